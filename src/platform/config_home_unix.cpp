/*
 * Finds the per-user folders from environment variables, accepting only values that start with a
 * slash, and otherwise builds them below the home folder.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/config_home.h"

namespace orvanta {

namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    // The returned path copies the text, because getpwuid's record may be overwritten by a later
    // call.
    return entry->pw_dir;
  }
  return {};
}

}  // namespace

std::filesystem::path ConfigHomeFolder() {
  // Relative values of XDG_CONFIG_HOME are invalid by the base-directory rules.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return config;
  }
  return HomeFolder() / ".config";
}

std::filesystem::path DataHomeFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') return data;
  return HomeFolder() / ".local" / "share";
}

}  // namespace orvanta
