#include <filesystem>
#include <string>

#include "history/history_location.h"

namespace orvanta::history {

std::string HistoryPathFor(const std::string& settingsPath) {
  namespace fs = std::filesystem;
  const fs::path settings(std::u8string(settingsPath.begin(), settingsPath.end()));
  const std::u8string path = (settings.parent_path() / kPortableHistoryName).u8string();
  return std::string(path.begin(), path.end());
}

bool HistoryFolderIsMade(const std::string&) {
  return false;  // beside the settings file, whose folder is the program's
}

}  // namespace orvanta::history
