// The Windows side of start-with-login: one REG_SZ value under the per-user Run key.
#include <windows.h>

#include <string>

#include "platform/autostart.h"

namespace orvanta {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t expected");

constexpr wchar_t kRunKeyPath[] = L"software\\microsoft\\windows\\currentversion\\run";

std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}
std::wstring WideAscii(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// The Run key, opened without creating it, for one operation. Closing flushes it first, so
// the value is on disk when the operation returns.
class RunKey {
 public:
  RunKey() {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~RunKey() {
    if (key_ != nullptr) {
      RegFlushKey(key_);
      RegCloseKey(key_);
    }
  }
  RunKey(const RunKey&) = delete;
  RunKey& operator=(const RunKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool IsAutoRunRegistered(std::u16string_view exePath) noexcept {
  try {
    RunKey key;
    if (key.get() == nullptr) return false;
    const std::wstring name = WideAscii(AutoRunValueName(exePath));
    return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  } catch (...) {
    return false;
  }
}

void RegisterAutoRun(std::u16string_view exePath) {
  const std::string name = AutoRunValueName(exePath);
  const std::wstring wideName = WideAscii(name);
  const std::wstring data = L"\"" + Wide(exePath) + L"\"";
  // The stored size includes the terminating null character.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  RunKey key;
  if (key.get() == nullptr ||
      RegSetValueExW(key.get(), wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     bytes) != ERROR_SUCCESS) {
    throw AutoRunWriteError(name);
  }
}

void UnregisterAutoRun(std::u16string_view exePath) noexcept {
  try {
    RunKey key;
    if (key.get() == nullptr) return;
    const std::wstring name = WideAscii(AutoRunValueName(exePath));
    RegDeleteValueW(key.get(), name.c_str());
  } catch (...) {
  }
}

}  // namespace orvanta
