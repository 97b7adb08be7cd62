#pragma once
// Start with the user's login: one registration per executable path, named
// "Orvanta-" + MD5Hex(path), so copies in different folders register separately and each
// copy's switch shows only its own registration. The registration is the only record;
// nothing about it lives in the settings file.
//
// Linux: an XDG autostart entry <config home>/autostart/<name>.desktop.
// Windows: a REG_SZ value <name> under HKCU\software\microsoft\windows\currentversion\run.
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr std::string_view kAutoRunPrefix = "Orvanta-";

// "Orvanta-" followed by the 32 upper-case hex digits of MD5Hex(exePath).
std::string AutoRunValueName(std::u16string_view exePath);

// Raised when the registration cannot be written: "Failed to set data for '<name>'".
class AutoRunWriteError : public std::runtime_error {
 public:
  explicit AutoRunWriteError(const std::string& valueName);
};

// Whether a registration of this name exists, whatever it holds; any failure counts as
// not registered.
bool IsAutoRunRegistered(std::u16string_view exePath) noexcept;

// Writes (or overwrites) the registration that starts `exePath`, quoted, with no arguments.
void RegisterAutoRun(std::u16string_view exePath);

// Removes the registration if it is there; a missing one is no error.
void UnregisterAutoRun(std::u16string_view exePath) noexcept;

}  // namespace orvanta
