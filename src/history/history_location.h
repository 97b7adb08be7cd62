#pragma once
// Where the title history's database lives: beside a portable settings file as
// "Orvanta-history.sqlite"; for a system install (settings in the configuration folder) in
// the data folder, <data home>/orvanta/history.sqlite. Windows: always beside the settings.
#include <string>

namespace orvanta::history {

inline constexpr const char* kPortableHistoryName = "Orvanta-history.sqlite";
inline constexpr const char* kInstalledHistoryName = "history.sqlite";

// `settingsPath`: the settings file's path (UTF-8). The answer is UTF-8 too.
std::string HistoryPathFor(const std::string& settingsPath);
// Whether the database's folder is made when missing: the data folder of a system install is;
// a portable folder is the settings file's own, which the history does not make.
bool HistoryFolderIsMade(const std::string& settingsPath);

}  // namespace orvanta::history
