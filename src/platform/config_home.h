#pragma once
// The user's configuration folder by the XDG base-directory rules (Linux only).
#include <filesystem>

namespace orvanta {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config ($HOME, or the password
// database when HOME is unset or relative).
std::filesystem::path ConfigHomeFolder();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path DataHomeFolder();

}  // namespace orvanta
