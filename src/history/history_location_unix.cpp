#include <filesystem>
#include <system_error>

#include "history/history_location.h"
#include "platform/config_home.h"
#include "settings/settings_location.h"

namespace orvanta::history {

namespace {

bool IsInstalled(const std::filesystem::path& settings) {
  const std::filesystem::path installed = ConfigHomeFolder() / kSettingsFolderName / kSettingsFileName;
  return settings.lexically_normal() == installed.lexically_normal();
}

}  // namespace

std::string HistoryPathFor(const std::string& settingsPath) {
  namespace fs = std::filesystem;
  const fs::path settings(settingsPath);
  // Configuration and data are kept apart on a system install, as the XDG rules ask.
  if (IsInstalled(settings)) return (DataHomeFolder() / kSettingsFolderName / kInstalledHistoryName).string();
  return (settings.parent_path() / kPortableHistoryName).string();
}

bool HistoryFolderIsMade(const std::string& settingsPath) {
  return IsInstalled(settingsPath);
}

}  // namespace orvanta::history
