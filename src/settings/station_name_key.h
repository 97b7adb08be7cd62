#pragma once
// The one rule by which two station names are the same station, wherever names meet
// (the station list, the add dialog, imports, the directory's add).
//
// The settings file folds key names letter by letter (SettingsFile::FoldName); a user
// expects the full Unicode case folding a text editor uses ("STRASSE" is "Straße", a
// final sigma is a sigma). The two differ, and whichever takes more names for one wins:
// the key is the full case folding of the file's fold, so two names the file takes for
// one key always get the same key, and a name never lands on an entry it would replace.
#include <string>
#include <string_view>

namespace orvanta {

// Equal keys: one station. Only for comparing; a name is stored as given.
std::string StationNameKey(std::string_view name);

}  // namespace orvanta
