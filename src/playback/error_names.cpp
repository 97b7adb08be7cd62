#include "playback/error_names.h"

#include <array>
#include <utility>

namespace orvanta {

namespace {
constexpr std::array<std::pair<int, std::string_view>, 37> kNames{{
    {-1, "BASS_ERROR_UNKNOWN"}, {0, "BASS_OK"},
    {1, "BASS_ERROR_MEM"},      {2, "BASS_ERROR_FILEOPEN"},
    {3, "BASS_ERROR_DRIVER"},   {4, "BASS_ERROR_BUFLOST"},
    {5, "BASS_ERROR_HANDLE"},   {6, "BASS_ERROR_FORMAT"},
    {7, "BASS_ERROR_POSITION"}, {8, "BASS_ERROR_INIT"},
    {9, "BASS_ERROR_START"},    {10, "BASS_ERROR_SSL"},
    {14, "BASS_ERROR_ALREADY"}, {18, "BASS_ERROR_NOCHAN"},
    {19, "BASS_ERROR_ILLTYPE"}, {20, "BASS_ERROR_ILLPARAM"},
    {21, "BASS_ERROR_NO3D"},    {22, "BASS_ERROR_NOEAX"},
    {23, "BASS_ERROR_DEVICE"},  {24, "BASS_ERROR_NOPLAY"},
    {25, "BASS_ERROR_FREQ"},    {27, "BASS_ERROR_NOTFILE"},
    {29, "BASS_ERROR_NOHW"},    {31, "BASS_ERROR_EMPTY"},
    {32, "BASS_ERROR_NONET"},   {33, "BASS_ERROR_CREATE"},
    {34, "BASS_ERROR_NOFX"},    {37, "BASS_ERROR_NOTAVAIL"},
    {38, "BASS_ERROR_DECODE"},  {39, "BASS_ERROR_DX"},
    {40, "BASS_ERROR_TIMEOUT"}, {41, "BASS_ERROR_FILEFORM"},
    {42, "BASS_ERROR_SPEAKER"}, {43, "BASS_ERROR_VERSION"},
    {44, "BASS_ERROR_CODEC"},   {45, "BASS_ERROR_ENDED"},
    {46, "BASS_ERROR_BUSY"},
}};
}  // namespace

std::string_view AudioErrorName(int code) noexcept {
  for (const auto& [value, name] : kNames) {
    if (value == code) return name;
  }
  return "BASS_ERROR_UNKNOWN";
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

std::u16string_view GeneralReason(int code) noexcept {
  switch (code) {
    case 1:  // MEM
      return u"Out of memory.";
    case 2:  // FILEOPEN
      return u"The stream could not be opened.";
    case 8:  // INIT
    case 23:  // DEVICE
      return u"The sound output is not ready.";
    case 10:  // SSL
      return u"The secure (TLS) connection failed.";
    case 20:  // ILLPARAM
      return u"Only http: and https: addresses can be played.";
    case 37:  // NOTAVAIL
      return u"The server refused access to the stream.";
    case 40:  // TIMEOUT
      return u"Timed out: the server did not answer in time.";
    case 41:  // FILEFORM
      return u"Not an audio stream.";
    case 44:  // CODEC
      return u"No decoder for the stream's format.";
    default:
      return u"The stream could not be started.";
  }
}

}  // namespace

std::u16string ComposeStreamErrorDetails(std::u16string_view url, std::u16string_view reason, int code) {
  std::u16string text = u"Station: ";
  text += url;
  text += u"\nReason: ";
  text += reason.empty() ? GeneralReason(code) : reason;
  return text;
}

}  // namespace orvanta
