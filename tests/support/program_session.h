#pragma once
// The surroundings of one run of the built program under test: a home, a config home and a
// runtime folder of its own below a test folder, and the environment that points the
// program at them, at a display and at a sound server.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "process.h"

namespace orvanta::testing {

class PulseSink;
class XvfbDisplay;

class ProgramSession {
 public:
  // Creates home/, config/ and runtime/ (0700) below `root`. With `forTestUser` they are
  // handed to the unprivileged test user, and so is every program the session launches.
  explicit ProgramSession(std::filesystem::path root, bool forTestUser = false);

  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path configHome() const { return root_ / "config"; }
  std::filesystem::path runtimeDir() const { return root_ / "runtime"; }

  // HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, a session bus address with no bus behind it, and
  // the leak suppressions that keep the known leaks of system libraries (D-Bus, PulseAudio)
  // out of a sanitized program's exit code.
  std::vector<std::pair<std::string, std::string>> env() const;

  // Spawn options for `program` on `display` with `sink` as its sound server; stderr goes
  // to <root>/<logName>.stderr.
  SpawnOptions options(const std::filesystem::path& program, const XvfbDisplay& display, const PulseSink& sink,
                       const std::string& logName, const std::filesystem::path& workingDirectory = "/") const;

 private:
  std::filesystem::path root_;
  bool forTestUser_;
};

}  // namespace orvanta::testing
