#include <windows.h>

#include <string>

#include "platform/executable_path.h"

namespace orvanta {

std::u16string ExecutablePath() {
  // GetModuleFileNameW fills the buffer completely (and truncates) when the path is longer.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return {};  // longer than any path Windows allows
    buffer.resize(buffer.size() * 2);
  }
  return std::u16string(buffer.begin(), buffer.end());
}

}  // namespace orvanta
