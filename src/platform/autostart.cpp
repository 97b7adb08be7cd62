// Start with login: the registration name shared by the Linux and Windows implementations.
#include "platform/autostart.h"

#include "platform/md5hex.h"

namespace orvanta {

std::string AutoRunValueName(std::u16string_view exePath) {
  return std::string(kAutoRunPrefix) + MD5Hex(exePath);
}

AutoRunWriteError::AutoRunWriteError(const std::string& valueName)
    : std::runtime_error("Failed to set data for '" + valueName + "'") {}

}  // namespace orvanta
