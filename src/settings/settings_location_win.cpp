#include <filesystem>

#include "platform/utf_text.h"
#include "settings/settings_location.h"

namespace orvanta {

SettingsLocation SettingsLocationFor(const std::string& exePath) {
  // Windows installs stay portable folders: the settings sit beside the program.
  const std::filesystem::path exe(Utf8ToUtf16(exePath));
  return {Utf16ToUtf8((exe.parent_path() / kSettingsFileName).u16string())};
}

}  // namespace orvanta
