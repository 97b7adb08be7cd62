#include <windows.h>

#include <string>

#include "platform/instance_guard.h"
#include "platform/utf_text.h"

namespace orvanta {

namespace {

// "System Error.  Code: N." and the system's text for it.
std::string SystemErrorText(DWORD code) {
  std::string text = "System Error.  Code: " + std::to_string(code) + ".";
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  if (length != 0 && message != nullptr) {
    std::u16string wide(message, message + length);
    while (!wide.empty() && (wide.back() == u'\r' || wide.back() == u'\n' || wide.back() == u' '))
      wide.pop_back();
    text += "\r\n" + Utf16ToUtf8(wide);
  }
  if (message != nullptr) LocalFree(message);
  return text;
}

}  // namespace

GuardResult AcquireInstanceGuard(std::u16string_view guardName) {
  const std::wstring name(guardName.begin(), guardName.end());
  // Initially owned; the handle is never closed, so the guard lasts until the process ends.
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) return {GuardStatus::Failed, SystemErrorText(error)};
  if (error == ERROR_ALREADY_EXISTS) return {GuardStatus::AlreadyRunning, {}};
  return {GuardStatus::Acquired, {}};
}

}  // namespace orvanta
