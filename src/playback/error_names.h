#pragma once
// Names of the audio engine's error codes and the text shown when an engine call fails.
#include <span>
#include <string>
#include <string_view>

namespace orvanta {

// The name of an engine error code; every code without a name of its own is "BASS_ERROR_UNKNOWN".
std::string_view AudioErrorName(int code) noexcept;

// The caller's text, CR LF, then "(error code: NAME)". Nothing else is added.
std::u16string ComposeAudioErrorText(std::u16string_view callerText, int code);

}  // namespace orvanta

namespace orvanta {

// One address of a station list that was tried, and why it did not play.
struct TriedAddress {
  std::u16string url;
  std::u16string reason;
};

// What a failed start tells the user beyond the box's text: the station's address and why
// it failed in plain words (`reason` from the engine, or else a general text for `code`);
// for a station list, then every address it named with its own reason, in the order tried.
std::u16string ComposeStreamErrorDetails(std::u16string_view url, std::u16string_view reason, int code,
                                         std::span<const TriedAddress> tried = {});

}  // namespace orvanta
