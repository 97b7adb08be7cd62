#pragma once
// Where the program keeps its settings file Orvanta.ini.
//
// A portable folder the user can write keeps it beside the program, as it always has. A
// program installed where the user cannot write, or in the Linux layout of the package
// (bin/ beside share/applications/), keeps it in the user's configuration folder,
// <config home>/orvanta/, made on the first write.
// Windows: always beside the program.
#include <string>

#include "settings/settings_file.h"

namespace orvanta {

inline constexpr const char* kSettingsFileName = "Orvanta.ini";
// The folder under the configuration home, named like the installed program.
inline constexpr const char* kSettingsFolderName = "orvanta";

struct SettingsLocation {
  std::string path;  // UTF-8
  SettingsFile::MissingFolder missingFolder = SettingsFile::MissingFolder::Refuse;
};

// The settings file of the program at `exePath` (UTF-8).
SettingsLocation SettingsLocationFor(const std::string& exePath);

}  // namespace orvanta
