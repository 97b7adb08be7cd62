#include <unistd.h>

#include <filesystem>

#include "platform/config_home.h"
#include "settings/settings_location.h"

namespace orvanta {

SettingsLocation SettingsLocationFor(const std::string& exePath) {
  const std::filesystem::path folder = std::filesystem::path(exePath).parent_path();
  // The question is whether this user may write there, so access() and not the mode bits.
  if (access(folder.c_str(), W_OK) == 0) return {(folder / kSettingsFileName).string()};
  return {(ConfigHomeFolder() / kSettingsFolderName / kSettingsFileName).string(),
          SettingsFile::MissingFolder::Create};
}

}  // namespace orvanta
