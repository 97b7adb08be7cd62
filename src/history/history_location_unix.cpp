#include <filesystem>
#include <system_error>

#include "history/history_location.h"
#include "platform/config_home.h"
#include "settings/settings_location.h"

namespace orvanta::history {

std::string HistoryPathFor(const std::string& settingsPath) {
  namespace fs = std::filesystem;
  const fs::path settings(settingsPath);
  const fs::path installed = ConfigHomeFolder() / kSettingsFolderName / kSettingsFileName;
  // Configuration and data are kept apart on a system install, as the XDG rules ask.
  if (settings.lexically_normal() == installed.lexically_normal())
    return (DataHomeFolder() / kSettingsFolderName / kInstalledHistoryName).string();
  return (settings.parent_path() / kPortableHistoryName).string();
}

}  // namespace orvanta::history
