#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::testing {

struct SpawnOptions {
  // argv[0] is looked up in PATH when it has no slash.
  std::vector<std::string> argv{};
  // Added to (or replacing entries of) this process's environment.
  std::vector<std::pair<std::string, std::string>> env{};
  // Run as this user (needs root); the supplementary groups become just `gid`.
  std::optional<uid_t> uid{};
  std::optional<gid_t> gid{};
  // Empty: /dev/null. Files are created (truncated) before the program starts.
  std::filesystem::path stdoutPath{};
  std::filesystem::path stderrPath{};
  std::filesystem::path workingDirectory{};
  // File descriptors of this process handed to the child under the same number.
  std::vector<int> keepFds{};
  // SIGKILL the child when the spawning thread dies (a crashed test leaves nothing behind).
  // Off when the child is started from a thread that ends before the child should.
  bool killWithParent = true;
};

// A child process in its own process group. The destructor ends the whole group
// (SIGTERM, then SIGKILL after a grace period) and reaps the child, so nothing
// outlives a test, also when an assertion fails half-way.
class ChildProcess {
 public:
  static constexpr std::chrono::milliseconds kDefaultGrace{3000};

  explicit ChildProcess(SpawnOptions options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const noexcept { return pid_; }
  bool running();
  // Exit code (128 + signal number when killed by a signal), or nothing on timeout.
  std::optional<int> waitFor(std::chrono::milliseconds timeout);
  void signalGroup(int signal) noexcept;
  // SIGTERM to the group, SIGKILL after `grace`; returns the exit code once the child is
  // reaped. Other members of the group get SIGKILL too and are gone a moment later.
  int terminate(std::chrono::milliseconds grace = kDefaultGrace);
  // SIGKILL to the group; returns the exit code.
  int kill();
  std::optional<int> exitCode() const noexcept { return exitCode_; }

  std::string readStdout() const;
  std::string readStderr() const;
  const SpawnOptions& options() const noexcept { return options_; }

 private:
  bool waitExited(std::chrono::milliseconds timeout);
  void reap();

  SpawnOptions options_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  std::optional<int> exitCode_;
};

struct RunResult {
  std::optional<int> exitCode;  // nothing: timed out and was killed
  std::string out;
  std::string err;
  bool ok() const noexcept { return exitCode == 0; }
};

// Runs a program to its end, killing it after `timeout`; output is captured in memory.
RunResult runProcess(SpawnOptions options, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short findFreeTcpPort();

// A port for a server that may stop and start again on it (Icecast): below the range the
// kernel hands out to outgoing connections, so no client socket of a parallel test takes
// it while the server is down, and reserved for an hour across the test processes.
unsigned short reserveServerTcpPort();

// Waits until something accepts TCP connections on 127.0.0.1:port, or the deadline passes.
// Stops early when `process` (if given) has exited.
bool waitForTcpPort(unsigned short port, std::chrono::milliseconds timeout, ChildProcess* process = nullptr);

}  // namespace orvanta::testing
