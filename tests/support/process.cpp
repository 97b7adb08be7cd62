/*
 * Starts programs with fork and exec in process groups of their own, follows them to their exit,
 * and finds TCP ports for servers under test. The constructor returns once exec has succeeded, or
 * throws with the child's errno. Waiting and collecting are separate steps: waitExited() normally
 * leaves the ended child as a zombie, which keeps its pid and group id reserved, and reap() then
 * kills the rest of the group and stores exitCode_. Once exitCode_ is set, no more signals are
 * sent.
 */
#include "process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "temp_dir.h"

extern char** environ;

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// Owns one descriptor and closes it on scope exit, so the throwing paths below leak nothing; a
// negative value means none. Copying is disabled because two owners would close the same number
// twice.
class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A name containing a slash is returned unchecked, and a bad one surfaces later as an exec
// failure. Otherwise the first executable match wins, and empty PATH entries are skipped instead
// of meaning the current directory.
std::string resolveProgram(const std::string& name, const std::string& pathVariable) {
  if (name.find('/') != std::string::npos) return name;
  std::stringstream dirs(pathVariable);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error("program not found in PATH: " + name);
}

// An empty path discards the output, and an existing file is emptied. Close-on-exec applies to
// this descriptor; the copies that dup2 makes in the child stay open.
int openOutput(const std::filesystem::path& path) {
  const char* target = path.empty() ? "/dev/null" : path.c_str();
  int fd = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throwErrno(std::string("open ") + target);
  return fd;
}

// Follows the shell convention: exit 3 gives 3, and death by SIGKILL (9) gives 137, so a program
// that itself exits with 137 looks the same.
int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Sends errno to the parent, saved first because write may change it. _exit skips exit handlers
// and the stdio buffers copied from the parent, which would otherwise be flushed twice.
[[noreturn]] void reportAndExit(int errorPipe) {
  int error = errno;
  ssize_t ignored = ::write(errorPipe, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// Between fork and exec only async-signal-safe calls: everything else is prepared before.
[[noreturn]] void childAfterFork(const SpawnOptions& options, const char* program, char* const* argv,
                                 char* const* envp, int outFd, int errFd, int errorPipe, pid_t parent) {
  auto fail = [errorPipe]() { reportAndExit(errorPipe); };
  ::setpgid(0, 0);
  // The blocked-signal mask and ignored signals survive exec, so both are reset here; otherwise a
  // mask set by the test could keep the program from seeing SIGTERM.
  sigset_t all;
  ::sigemptyset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  int nullIn = ::open("/dev/null", O_RDONLY);
  if (nullIn < 0 || ::dup2(nullIn, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) fail();
  // Clears close-on-exec in the child's own descriptor table, so these stay open at the same
  // numbers while the parent's copies keep their flag.
  for (int fd : options.keepFds) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) < 0) fail();
  }
  // Groups come before the user, because after setuid the process may no longer have the right to
  // change them. setgroups also drops the supplementary groups inherited from the caller.
  if (options.gid) {
    gid_t gid = *options.gid;
    if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0) fail();
  }
  if (options.uid && ::setuid(*options.uid) != 0) fail();
  // Set after the user change, which would clear it.
  if (options.killWithParent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    // The parent may have died between fork and prctl, in which case no death signal would ever
    // come. A changed parent pid reveals that.
    if (::getppid() != parent) ::_exit(127);
  }
  if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) fail();
  ::execve(program, argv, envp);
  reportAndExit(errorPipe);
}

}  // namespace

// Everything that allocates happens before the fork. The argv and envp arrays point into
// options_.argv and envStrings, so neither may change until the child has called exec.
ChildProcess::ChildProcess(SpawnOptions options) : options_(std::move(options)) {
  if (options_.argv.empty()) throw std::invalid_argument("ChildProcess: empty argv");

  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto eq = text.find('=');
    if (eq != std::string::npos) environment[text.substr(0, eq)] = text.substr(eq + 1);
  }
  // Applied after the inherited variables, so the caller's values win. The program lookup below
  // therefore uses the child's PATH, not necessarily the test's own.
  for (const auto& [key, value] : options_.env) environment[key] = value;
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : environment) envStrings.push_back(key + "=" + value);

  const std::string program = resolveProgram(options_.argv.front(), environment["PATH"]);
  std::vector<char*> argv;
  for (auto& arg : options_.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  Fd out(openOutput(options_.stdoutPath));
  Fd err(openOutput(options_.stderrPath));
  int pipeFds[2];
  // Close-on-exec turns the pipe into a success signal: a working exec closes the child's end and
  // the parent reads 0 bytes, while a failed step writes its errno first.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throwErrno("pipe2");
  Fd pipeRead(pipeFds[0]);
  Fd pipeWrite(pipeFds[1]);

  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throwErrno("fork");
  if (pid_ == 0) {
    childAfterFork(options_, program.c_str(), argv.data(), envp.data(), out.get(), err.get(), pipeWrite.get(),
                   parent);
  }
  // Both sides set the group so that signalling it right away cannot miss the child.
  ::setpgid(pid_, pid_);
  // The parent must drop its own write end, or the read below would never see end of file after a
  // successful exec.
  pipeWrite.reset();
  int childErrno = 0;
  ssize_t got;
  do {
    got = ::read(pipeRead.get(), &childErrno, sizeof childErrno);
  } while (got < 0 && errno == EINTR);
  // Opened while the child is still uncollected, so the pid cannot belong to another process. A
  // failure leaves -1, and waitExited() then polls with short sleeps.
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // The destructor does not run for a constructor that throws, so the child is collected and the
  // pidfd closed by hand.
  if (got > 0) {
    reap();
    if (pidFd_ >= 0) ::close(pidFd_);
    throw std::system_error(childErrno, std::generic_category(), "cannot start " + program);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exitCode_) terminate();
  if (pidFd_ >= 0) ::close(pidFd_);
}

// Checks the child before the clock, so a timeout of 0 still gives one look, as running() needs. A
// true result leaves the exit code to reap(), except when the child was already collected
// elsewhere.
bool ChildProcess::waitExited(std::chrono::milliseconds timeout) {
  if (exitCode_) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the zombie in place. With WNOHANG a result of 0 can also mean that nothing
    // has ended; si_pid then stays 0, hence the zeroed info and the comparison.
    const int result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (result == 0 && info.si_pid == pid_) return true;
    if (result < 0 && errno == ECHILD) {
      // Reaped elsewhere (SIGCHLD ignored): gone, exit code unknown.
      exitCode_ = -1;
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    if (pidFd_ >= 0) {
      pollfd pfd{pidFd_, POLLIN, 0};
      ::poll(&pfd, 1, static_cast<int>(left.count()));
    } else {
      // No pidfd (old kernel): look again shortly.
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
}

// Blocks until the leader ends, so callers wait or kill first. Repeated calls do nothing. If
// waitpid fails the code becomes -1, so exitCode_ is set either way and terminate() and kill() can
// dereference it.
void ChildProcess::reap() {
  if (exitCode_ || pid_ <= 0) return;
  // The leader is a zombie now, so the group id cannot have been reused yet: clear stragglers.
  ::kill(-pid_, SIGKILL);
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  exitCode_ = result == pid_ ? decodeStatus(status) : -1;
}

// Not a pure query: when the leader has ended, this collects it and kills whatever is left of its
// group.
bool ChildProcess::running() {
  if (exitCode_) return false;
  if (waitExited(0ms)) {
    reap();
    return false;
  }
  return true;
}

// On timeout the child keeps running and nothing is returned; the caller decides whether to wait
// again or end it.
std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
  if (!waitExited(timeout)) return std::nullopt;
  reap();
  return exitCode_;
}

// The negative pid addresses the whole group, so helpers started by the program are reached too.
// After collection the number may be reused, hence the exitCode_ check.
void ChildProcess::signalGroup(int signal) noexcept {
  if (pid_ > 0 && !exitCode_) ::kill(-pid_, signal);
}

// Asks with SIGTERM, then forces with SIGKILL once the grace period is over. For a child already
// collected it just returns the stored code, so calling it twice is harmless.
int ChildProcess::terminate(std::chrono::milliseconds grace) {
  signalGroup(SIGTERM);
  if (!waitExited(grace)) signalGroup(SIGKILL);
  waitExited(std::chrono::hours(1));
  reap();
  return *exitCode_;
}

int ChildProcess::kill() {
  signalGroup(SIGKILL);
  waitExited(std::chrono::hours(1));
  reap();
  return *exitCode_;
}

std::string ChildProcess::readStdout() const {
  return readFile(options_.stdoutPath);
}
std::string ChildProcess::readStderr() const {
  return readFile(options_.stderrPath);
}

// Replaces any output paths the caller set. An empty exitCode in the result means the time ran out
// and the group was killed; the output written up to then is still returned. The inner scope ends
// the child before its folder goes away.
RunResult runProcess(SpawnOptions options, std::chrono::milliseconds timeout) {
  TempDir dir("orvanta-run");
  options.stdoutPath = dir / "stdout";
  options.stderrPath = dir / "stderr";
  RunResult result;
  {
    ChildProcess child(std::move(options));
    result.exitCode = child.waitFor(timeout);
    if (!result.exitCode) child.kill();
    result.out = child.readStdout();
    result.err = child.readStderr();
  }
  return result;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket
// closes on return, so the port is free at that moment but not held.
unsigned short findFreeTcpPort() {
  Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) throwErrno("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throwErrno("bind");
  socklen_t length = sizeof address;
  if (::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throwErrno("getsockname");
  return ntohs(address.sin_port);
}

// Picks a port below the ephemeral range and claims it with a marker file, so parallel tests avoid
// each other even while no server is listening. The marker stays behind and counts as stale after
// an hour.
unsigned short reserveServerTcpPort() {
  // Stays in force when the file cannot be opened, leaving 32768-20000 = 12768 candidates. A
  // system whose range starts at 20500 leaves 500, too few, and the kernel chooses instead.
  int ephemeralLow = 32768;
  {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> ephemeralLow;
  }
  constexpr int kLow = 20000;
  if (ephemeralLow - kLow < 1000) return findFreeTcpPort();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvanta-test-ports";
  std::error_code ec;
  // True only for the process that created the folder, which then opens it to all users whatever
  // the umask. The sticky bit keeps users from deleting each other's markers.
  if (std::filesystem::create_directory(folder, ec)) {
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit, ec);
  }
  std::random_device seed;
  std::mt19937 pick(seed() ^ static_cast<unsigned>(::getpid()));
  std::uniform_int_distribution<int> ports(kLow, ephemeralLow - 1);
  for (int tries = 0; tries < 200; ++tries) {
    const int port = ports(pick);
    const auto mark = folder / std::to_string(port);
    const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(mark, ec);
    if (!ec && age > std::chrono::hours(1)) std::filesystem::remove(mark, ec);
    // O_EXCL makes creation atomic, so of two tests picking the same number just one gets the
    // descriptor.
    const int fd = ::open(mark.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) continue;  // another test has it
    ::close(fd);
    Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    // The marker binds only those who use this folder; the trial bind detects other programs on
    // the port. If it fails, the marker stays and another number is drawn.
    if (sock.get() >= 0 && ::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      return static_cast<unsigned short>(port);
    }
  }
  return findFreeTcpPort();
}

// Tries to connect before it checks the process and the clock, so at least one attempt is made.
// Each round uses a new socket, since one whose connect failed is not reliably reusable. With a
// null process, only the timeout ends a failing wait.
bool waitForTcpPort(unsigned short port, std::chrono::milliseconds timeout, ChildProcess* process) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    if (process != nullptr && !process->running()) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Start-up readiness: look again shortly.
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace orvanta::testing
