/*
 * Turns engine error codes into text in two forms: the symbolic name from the kEngineErrors table
 * and a sentence in plain words. ComposeAudioErrorText puts the name behind the caller's text,
 * while ComposeStreamErrorDetails builds a report of several lines that prefers the reasons it is
 * given and falls back on GeneralReason. Both lookups have a default, so an unlisted code still
 * yields text.
 */
#include "playback/error_names.h"

#include "engine/errors.h"

namespace orvanta {

// AudioErrorName falls back on the front entry, so moving another code there stops the build.
static_assert(kEngineErrors.front().code == BASS_ERROR_UNKNOWN,
              "a code without a name of its own reads as the first");

std::string_view AudioErrorName(int code) noexcept {
  for (const auto& error : kEngineErrors) {
    if (error.code == code) return error.name;
  }
  return kEngineErrors.front().name;
}

std::u16string ComposeAudioErrorText(std::u16string_view callerText, int code) {
  std::u16string text(callerText);
  text += u"\r\n(error code: ";
  for (char c : AudioErrorName(code)) text += static_cast<char16_t>(c);  // names are ASCII
  text += u')';
  return text;
}

}  // namespace orvanta

namespace orvanta {
namespace {

// The views point at string literals, so they stay valid after the call.
std::u16string_view GeneralReason(int code) noexcept {
  switch (code) {
    case BASS_ERROR_MEM:
      return u"Out of memory.";
    case BASS_ERROR_FILEOPEN:
      return u"The stream could not be opened.";
    case BASS_ERROR_INIT:
    case BASS_ERROR_DEVICE:
      return u"The sound output is not ready.";
    case BASS_ERROR_SSL:
      return u"The secure (TLS) connection failed.";
    case BASS_ERROR_ILLPARAM:
      return u"Only http: and https: addresses can be played.";
    case BASS_ERROR_NOTAVAIL:
      return u"The server refused access to the stream.";
    case BASS_ERROR_TIMEOUT:
      return u"Timed out: the server did not answer in time.";
    case BASS_ERROR_FILEFORM:
      return u"Not an audio stream.";
    case BASS_ERROR_CODEC:
      return u"No decoder for the stream's format.";
    default:
      return u"The stream could not be started.";
  }
}

}  // namespace

std::u16string ComposeStreamErrorDetails(std::u16string_view url, std::u16string_view reason, int code,
                                         std::span<const TriedAddress> tried) {
  std::u16string text = u"Station: ";
  text += url;
  text += u"\nReason: ";
  text += reason.empty() ? GeneralReason(code) : reason;
  // Without addresses the text ends after the reason, with no heading over an empty list.
  if (tried.empty()) return text;
  text += u"\n\nAddresses tried, in order:";
  int number = 0;
  for (const TriedAddress& address : tried) {
    text += u"\n";
    for (char c : std::to_string(++number)) text += static_cast<char16_t>(c);
    text += u". ";
    text += address.url;
    text += u"\n    ";
    // `code` belongs to the whole start, so addresses without a reason of their own all show the
    // same sentence.
    text += address.reason.empty() ? GeneralReason(code) : std::u16string_view(address.reason);
  }
  return text;
}

}  // namespace orvanta
