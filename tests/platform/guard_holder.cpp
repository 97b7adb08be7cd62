// Test helper: takes the instance guard named by argv[1] and reports the outcome on stdout
// ("Acquired", "AlreadyRunning" or "Failed <text>"). Holding it, it waits until its stdin
// closes. With "spawn" it first starts /bin/cat on the same stdin and reports
// "child <pid>", to show that programs it starts do not inherit the guard.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/instance_guard.h"
#include "platform/utf_text.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const orvanta::GuardResult result = orvanta::AcquireInstanceGuard(orvanta::Utf8ToUtf16(argv[1]));
  switch (result.status) {
    case orvanta::GuardStatus::Acquired:
      std::printf("Acquired\n");
      break;
    case orvanta::GuardStatus::AlreadyRunning:
      std::printf("AlreadyRunning\n");
      return 0;
    case orvanta::GuardStatus::Failed:
      std::printf("Failed %s\n", result.error.c_str());
      return 1;
  }
  if (argc > 2 && std::strcmp(argv[2], "spawn") == 0) {
    // posix_spawn returns once cat runs: a forked copy not yet past its exec would still
    // hold every descriptor, the guard's too, and the test would see that instead.
    pid_t child = 0;
    char* args[] = {const_cast<char*>("cat"), nullptr};
    if (posix_spawn(&child, "/bin/cat", nullptr, nullptr, args, environ) != 0) return 1;
    std::printf("child %d\n", static_cast<int>(child));
  }
  std::fflush(stdout);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
