// SetThreadDescription names the thread for debuggers and Process Explorer. Looked up at run
// time: Windows before 10 (1607) has no such call, and then the thread stays unnamed.
#include <windows.h>

#include <iterator>

#include "engine/thread_name.h"

namespace orvanta::engine {

void NameThisThread(const char* name) noexcept {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set == nullptr) return;
  wchar_t wide[64];  // our names are short and ASCII
  std::size_t i = 0;
  for (; name[i] != '\0' && i + 1 < std::size(wide); ++i) wide[i] = static_cast<unsigned char>(name[i]);
  wide[i] = L'\0';
  set(GetCurrentThread(), wide);
}

}  // namespace orvanta::engine
