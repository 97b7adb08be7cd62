/*
 * Checks that a guard name has one holder at a time, first within the test process and then
 * between real processes. The in-process tests call detail::AcquireInstanceGuardIn with folders of
 * their own, which lets them choose where the lock file should land. The process tests start
 * guard_holder through Holder, which passes the folder in XDG_RUNTIME_DIR, and judge it by its
 * report lines. Those lines also set the order: a test that needs the guard taken reads "Acquired"
 * before it starts the next holder.
 */
#include "platform/instance_guard.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/executable_path.h"
#include "platform/instance_guard_unix.h"
#include "platform/utf_text.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A guard name no other test (or earlier run) uses.
std::string UniqueName(const std::string& label) {
  // The process id keeps runs apart and the label keeps tests apart. Two calls with one label give
  // the same string, so each test needs its own label.
  return "/orvanta/test/" + label + "/" + std::to_string(getpid());
}

// One guard_holder process with a pipe on its stdin (closing it ends the holder) and one
// on its stdout (its report lines).
class Holder {
 public:
  // O_CLOEXEC keeps these pipe ends out of holders started later. A later one with a copy of this
  // stdin's write end would stop this holder from seeing end of file when the test closes its own.
  Holder(const std::string& guardName, const std::string& runtimeDir, bool spawnChild = false) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The copies dup2 makes lack the close-on-exec flag, so stdin and stdout survive execl while
      // the original pipe ends close.
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
      // Without spawnChild the first nullptr already ends the argument list, so the holder sees
      // argc 2 and starts no program.
      execl(ORVANTA_GUARD_HOLDER, "guard_holder", guardName.c_str(), spawnChild ? "spawn" : nullptr,
            static_cast<char*>(nullptr));
      // Reached when execl fails. _exit skips the exit handlers and stdio buffers copied from the
      // test process; ReadLine then meets end of file and returns an empty line.
      _exit(127);
    }
    close(in[0]);
    // A write end left open here would keep ReadLine from ever seeing end of file once the holder
    // is gone.
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Holder() {
    Release();
    if (stdout_ >= 0) close(stdout_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // The next report line; blocks until the holder writes it (or ends).
  std::string ReadLine() {
    // Reads single bytes so that nothing behind the newline is taken from the pipe and lost to the
    // next call.
    std::string line;
    char c = 0;
    while (read(stdout_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Ends the holder the hard way and reaps it.
  void Kill() {
    // Leaves stdin_ open, so a spawned cat goes on waiting for input. Call this before Release,
    // not after: Reap sets pid_ to -1, which kill() takes as every process it may signal.
    kill(pid_, SIGKILL);
    Reap();
  }
  // Lets the holder end normally.
  void Release() {
    // Must come before Reap: the holder reads until end of file, so waiting for it first would
    // block. The -1 lets the destructor call Release again after a test has done so.
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    Reap();
  }

 private:
  // Once waitpid returns, the kernel has closed the holder's descriptors, so a holder started next
  // does not race with its exit.
  void Reap() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

// The last case fixes the order, removal before the cut to 260 units. Its 266 units lose a colon,
// a backslash and a full stop, leaving 263, and the cut drops "exe". Cutting first would leave
// only 257 of the 259 letters c.
TEST(GuardNameFromPath, RemovesBackslashesColonsAndFullStops) {
  const struct {
    std::u16string path;
    std::u16string name;
  } cases[] = {
      {u"C:\\Program Files\\Radio\\player.exe", u"CProgram FilesRadioplayerexe"},
      {u"D:\\a.b\\player.exe", u"Dabplayerexe"},
      {u"D:\\ab\\player.exe", u"Dabplayerexe"},
      {u"D:\\AB\\Player.EXE", u"DABPlayerEXE"},  // letter case stays
      {u"/opt/orvanta.d/Orvanta", u"/opt/orvantad/Orvanta"},
      {u"C:\\\u0420\u0430\u0434\u0438\u043E\\x.exe", u"C\u0420\u0430\u0434\u0438\u043Exexe"},
      {u"", u""},
      {u".:\\", u""},
      {std::u16string(300, u'a'), std::u16string(260, u'a')},
      {std::u16string(260, u'b'), std::u16string(260, u'b')},
      {u"C:\\" + std::u16string(259, u'c') + u".exe", u"C" + std::u16string(259, u'c')},
  };
  for (const auto& c : cases) EXPECT_EQ(GuardNameFromPath(c.path), c.name) << Utf16ToUtf8(c.path);
}

TEST(ExecutablePath, IsTheRunningProgram) {
  const std::u16string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), u'/');
  // program_invocation_name is argv[0], and canonical resolves a relative one against the working
  // directory. The test must therefore be started by a path, not found through PATH.
  EXPECT_EQ(fs::path(Utf16ToUtf8(path)), fs::canonical(program_invocation_name));
}

TEST(InstanceGuard, SameNameTwiceInOneProcessIsRefused) {
  TempDir runtime;
  const std::u16string name = Utf8ToUtf16(UniqueName("twice"));
  // The returned GuardResult is gone at the end of this statement, yet the next call must be
  // refused: the guard is expected to outlast its result.
  EXPECT_EQ(detail::AcquireInstanceGuardIn(name, runtime.path().c_str(), (runtime / "fb").string()).status,
            GuardStatus::Acquired);
  EXPECT_EQ(detail::AcquireInstanceGuardIn(name, runtime.path().c_str(), (runtime / "fb").string()).status,
            GuardStatus::AlreadyRunning);
  EXPECT_TRUE(fs::exists(runtime.path() / detail::GuardLockFileName(name)));
}

TEST(InstanceGuard, NamesDifferingOnlyInNonAsciiLettersAreDifferentGuards) {
  TempDir runtime;
  const std::u16string base = Utf8ToUtf16(UniqueName("letters"));
  // Same length, same ASCII: MD5Hex would give both the same digest.
  const std::u16string first = base + u"\u0420\u0430\u0434\u0438\u043E";
  const std::u16string second = base + u"\u041F\u0435\u0441\u043D\u044F";
  EXPECT_EQ(detail::AcquireInstanceGuardIn(first, runtime.path().c_str(), (runtime / "fb").string()).status,
            GuardStatus::Acquired);
  EXPECT_EQ(detail::AcquireInstanceGuardIn(second, runtime.path().c_str(), (runtime / "fb").string()).status,
            GuardStatus::Acquired);
}

TEST(InstanceGuard, LockFolderChoice) {
  TempDir temp;
  const std::string privateDir = (temp / "private").string();
  const std::string openDir = (temp / "open").string();
  fs::create_directory(privateDir);
  fs::permissions(privateDir, fs::perms(0700));
  fs::create_directory(openDir);
  // Set apart from the creation because the umask trims the mode of a new folder: 0777 under umask
  // 022 would be 0755, no longer world-writable.
  fs::permissions(openDir, fs::perms(0777));
  const struct {
    const char* label;
    const char* runtime;
    std::string fallback;
    std::string expectedFolder;
  } cases[] = {
      {"usable runtime folder", privateDir.c_str(), (temp / "fb1").string(), privateDir},
      {"no runtime folder", nullptr, (temp / "fb2").string(), (temp / "fb2").string()},
      {"relative runtime folder", "relative", (temp / "fb3").string(), (temp / "fb3").string()},
      {"world-writable runtime folder", openDir.c_str(), (temp / "fb4").string(), (temp / "fb4").string()},
      {"missing runtime folder", "/nonexistent/orvanta", (temp / "fb5").string(), (temp / "fb5").string()},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives each case a fresh name, so none can meet a guard that an earlier case
    // still holds.
    const std::u16string name = Utf8ToUtf16(UniqueName("folder") + "/" + std::to_string(n++));
    const GuardResult result = detail::AcquireInstanceGuardIn(name, c.runtime, c.fallback);
    ASSERT_EQ(result.status, GuardStatus::Acquired) << c.label << ": " << result.error;
    const fs::path lock = fs::path(c.expectedFolder) / detail::GuardLockFileName(name);
    struct stat info {};
    // lstat does not follow links, so a symlink in place of the lock file would fail the
    // regular-file check.
    ASSERT_EQ(lstat(lock.c_str(), &info), 0) << c.label;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << c.label;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << c.label;
    struct stat folder {};
    ASSERT_EQ(stat(c.expectedFolder.c_str(), &folder), 0);
    if (c.expectedFolder != privateDir) {
      EXPECT_EQ(folder.st_mode & 0777, 0700u) << c.label;  // made by the guard
    }
  }
}

TEST(InstanceGuard, UnsafeFallbackFoldersAreRefused) {
  TempDir temp;
  const std::string target = (temp / "target").string();
  fs::create_directory(target);
  // Private and owned by the test's user, so the symlink is the one thing left to refuse in its
  // case.
  fs::permissions(target, fs::perms(0700));
  fs::create_directory_symlink(target, (temp / "link").string());
  fs::create_directory((temp / "shared").string());
  fs::permissions((temp / "shared").string(), fs::perms(0770));
  testing::WriteBytes(temp / "file", "x");
  std::vector<std::pair<std::string, std::string>> cases = {{"a symlink", (temp / "link").string()},
                                                            {"group-writable", (temp / "shared").string()},
                                                            {"under a file", (temp / "file/fb").string()}};
  // Giving a folder to another user takes root, so other runs leave this case out. Mode 0700
  // leaves the owner as the only objection.
  if (geteuid() == 0) {
    fs::create_directory((temp / "foreign").string());
    fs::permissions((temp / "foreign").string(), fs::perms(0700));
    ASSERT_EQ(chown((temp / "foreign").c_str(), 65534, 65534), 0);
    cases.emplace_back("owned by someone else", (temp / "foreign").string());
  }
  for (const auto& [label, fallback] : cases) {
    // With no runtime folder the fallback has to decide the outcome, and the error must name it.
    const GuardResult result =
        detail::AcquireInstanceGuardIn(Utf8ToUtf16(UniqueName("unsafe")), nullptr, fallback);
    EXPECT_EQ(result.status, GuardStatus::Failed) << label;
    EXPECT_NE(result.error.find(fallback), std::string::npos) << label << ": " << result.error;
  }
  EXPECT_TRUE(fs::is_empty(target));  // nothing went through the symlink
}

TEST(InstanceGuardProcesses, SameNameRefusedDifferentNamesBothRun) {
  TempDir runtime;
  const std::string name = UniqueName("procs");
  Holder first(name, runtime.path());
  ASSERT_EQ(first.ReadLine(), "Acquired");
  Holder second(name, runtime.path());
  EXPECT_EQ(second.ReadLine(), "AlreadyRunning");
  Holder other(name + "/other", runtime.path());
  EXPECT_EQ(other.ReadLine(), "Acquired");
  // The refused copy leaves the holder untouched: a third start is still refused.
  second.Release();
  Holder third(name, runtime.path());
  EXPECT_EQ(third.ReadLine(), "AlreadyRunning");
}

TEST(InstanceGuardProcesses, OnlyOneOfManySimultaneousStartsRuns) {
  TempDir runtime;
  const std::string name = UniqueName("race");
  std::vector<std::unique_ptr<Holder>> holders;
  // Nothing is read until all six have started, so they compete. The vector keeps the winner's
  // stdin open; a winner that ended early would let another acquire the guard. Holder cannot be
  // copied or moved, hence the pointers.
  for (int i = 0; i < 6; ++i) holders.push_back(std::make_unique<Holder>(name, runtime.path()));
  int acquired = 0;
  int refused = 0;
  for (auto& holder : holders) {
    const std::string line = holder->ReadLine();
    // A holder that reports anything else adds to neither count, so 1 and 5 account for all six.
    acquired += line == "Acquired";
    refused += line == "AlreadyRunning";
  }
  EXPECT_EQ(acquired, 1);
  EXPECT_EQ(refused, 5);
}

TEST(InstanceGuardProcesses, AKilledHolderReleasesTheGuard) {
  TempDir runtime;
  const std::string name = UniqueName("killed");
  Holder first(name, runtime.path());
  ASSERT_EQ(first.ReadLine(), "Acquired");
  first.Kill();
  Holder next(name, runtime.path());
  EXPECT_EQ(next.ReadLine(), "Acquired");
}

TEST(InstanceGuardProcesses, ProgramsTheHolderStartsDoNotInheritTheGuard) {
  TempDir runtime;
  const std::string name = UniqueName("inherit");
  Holder first(name, runtime.path(), /*spawnChild=*/true);
  ASSERT_EQ(first.ReadLine(), "Acquired");
  const std::string childLine = first.ReadLine();
  ASSERT_EQ(childLine.rfind("child ", 0), 0u) << childLine;
  // "child 4242" has its number from index 6 on, giving 4242.
  const pid_t child = static_cast<pid_t>(std::stol(childLine.substr(6)));
  first.Kill();
  // Signal 0 only tests that the process exists. Without this check, a cat that had already ended
  // would let the next holder succeed and prove nothing.
  ASSERT_EQ(kill(child, 0), 0) << "the started program should outlive the holder";
  Holder next(name, runtime.path());
  EXPECT_EQ(next.ReadLine(), "Acquired");
  kill(child, SIGKILL);  // it is no child of ours any more, so it cannot be reaped here
}

}  // namespace
}  // namespace orvanta
