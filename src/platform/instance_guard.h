#pragma once
// The single-instance guard: one running copy per installation folder.
#include <string>
#include <string_view>

namespace orvanta {

// The executable's full path with every backslash, colon and full stop removed, cut to
// 260 characters; letter case kept.
std::u16string GuardNameFromPath(std::u16string_view exePath);

enum class GuardStatus { Acquired, AlreadyRunning, Failed };

struct GuardResult {
  GuardStatus status = GuardStatus::Failed;
  std::string error;  // the system's text when status is Failed
};

// Takes the guard named `guardName` for the rest of the process's life. The system releases
// it when the process ends, also on a crash. Linux: flock on a file in $XDG_RUNTIME_DIR
// (fallback: a per-user folder in /tmp). Windows: a named mutex.
GuardResult AcquireInstanceGuard(std::u16string_view guardName);

}  // namespace orvanta
