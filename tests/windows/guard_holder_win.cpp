// A second Windows process for the guard tests. It takes the guard named by its argument,
// or the one derived from its own path when there is none, and prints one line: Acquired,
// AlreadyRunning or Failed with the system's text. An acquired guard is held until stdin
// closes; then the process ends and the system releases it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/executable_path.h"
#include "platform/instance_guard.h"

int wmain(int argc, wchar_t** argv) {
  const std::u16string name = argc > 1 ? std::u16string(argv[1], argv[1] + wcslen(argv[1]))
                                       : orvanta::GuardNameFromPath(orvanta::ExecutablePath());
  const orvanta::GuardResult result = orvanta::AcquireInstanceGuard(name);
  switch (result.status) {
    case orvanta::GuardStatus::Acquired:
      std::fputs("Acquired\n", stdout);
      break;
    case orvanta::GuardStatus::AlreadyRunning:
      std::fputs("AlreadyRunning\n", stdout);
      break;
    case orvanta::GuardStatus::Failed:
      std::printf("Failed %s\n", result.error.c_str());
      break;
  }
  std::fflush(stdout);
  if (result.status != orvanta::GuardStatus::Acquired)
    return result.status == orvanta::GuardStatus::Failed ? 1 : 0;
  char ignored = 0;
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &read, nullptr) && read != 0) {
  }
  return 0;
}
