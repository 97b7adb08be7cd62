#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "orvanta/build_config.h"
#include "platform/config_home.h"
#include "settings/settings_location.h"

namespace orvanta {

namespace {

// A Linux-layout install (bin/orvanta with its desktop entry under ../share/applications)
// is a system install even where this user may write, as root may in /usr/bin.
bool IsSystemLayout(const std::filesystem::path& folder) {
  std::error_code error;
  const auto entry =
      folder.parent_path() / "share" / "applications" / (std::string(build::kAppId) + ".desktop");
  return std::filesystem::exists(entry, error);
}

}  // namespace

SettingsLocation SettingsLocationFor(const std::string& exePath) {
  const std::filesystem::path folder = std::filesystem::path(exePath).parent_path();
  // The question is whether this user may write there, so access() and not the mode bits.
  if (!IsSystemLayout(folder) && access(folder.c_str(), W_OK) == 0)
    return {(folder / kSettingsFileName).string()};
  return {(ConfigHomeFolder() / kSettingsFolderName / kSettingsFileName).string(),
          SettingsFile::MissingFolder::Create};
}

}  // namespace orvanta
