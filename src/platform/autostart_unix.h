#pragma once
// The Linux side of start-with-login: XDG autostart entries.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

// $XDG_CONFIG_HOME/autostart when that is an absolute path, else ~/.config/autostart.
std::filesystem::path AutostartFolder();

// The entry file of this executable: AutostartFolder() / (AutoRunValueName + ".desktop").
std::filesystem::path AutostartEntryPath(std::u16string_view exePath);

// The value of the Exec key that runs `path` (UTF-8) with no arguments: one argument in
// double quotes, escaped by the desktop-entry rules (quoting, then the string escapes of
// key files, and %% for a literal percent sign), so no path can become another command.
std::string DesktopEntryExecValue(std::string_view path);

// The whole entry file for `path` (UTF-8).
std::string AutostartEntryText(std::string_view path);

}  // namespace orvanta
