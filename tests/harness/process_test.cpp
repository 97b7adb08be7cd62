// ChildProcess and TestUser: what later end-to-end tests rely on when they start the program.
#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "temp_dir.h"
#include "test_user.h"
#include "wait_until.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

bool processGone(pid_t pid) {
  // A zombie that nobody reaps counts as gone: it runs no more.
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(ChildProcessTest, PassesEnvironmentCapturesOutputAndReportsExitCodes) {
  TempDir dir("orvanta-harness");
  ChildProcess child({.argv = {"sh", "-c", "echo \"$ORVANTA_PROBE\"; echo oops >&2; exit 7"},
                      .env = {{"ORVANTA_PROBE", "hello there"}},
                      .stdoutPath = dir / "out",
                      .stderrPath = dir / "err"});
  EXPECT_EQ(child.waitFor(10s), 7);
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.readStdout(), "hello there\n");
  EXPECT_EQ(child.readStderr(), "oops\n");

  EXPECT_THROW(ChildProcess({.argv = {"/nonexistent/program"}}), std::system_error);
}

TEST(ChildProcessTest, TerminateEndsTheWholeProcessGroup) {
  TempDir dir("orvanta-harness");
  pid_t grandchild = 0;
  {
    // The shell ignores SIGTERM, so the group needs the SIGKILL that follows the grace period.
    ChildProcess child(
        {.argv = {"sh", "-c", "trap '' TERM; sleep 300 & echo $!; wait"}, .stdoutPath = dir / "out"});
    EXPECT_FALSE(child.waitFor(200ms).has_value());
    WaitUntil([&] { return !child.readStdout().empty(); }, 10s, 10ms);
    grandchild = std::stoi(child.readStdout());
    EXPECT_FALSE(processGone(grandchild));
    EXPECT_EQ(child.terminate(300ms), 128 + SIGKILL);
  }
  // SIGKILL is delivered asynchronously: the grandchild goes a moment later.
  WaitUntil([&] { return processGone(grandchild); }, 10s, 10ms);
  EXPECT_TRUE(processGone(grandchild));
}

TEST(ChildProcessTest, RunsAsTheTestUserInAFolderItOwns) {
  TempDir dir("orvanta-harness");
  const TestUser& user = TestUser::get();
  user.giveOwnership(dir.path());
  SpawnOptions options{.argv = {"sh", "-c", "id -u; id -g; touch written"}, .workingDirectory = dir.path()};
  user.applyTo(options);
  const RunResult result = runProcess(options, 10s);
  ASSERT_TRUE(result.ok()) << result.err;
  EXPECT_EQ(result.out, std::to_string(user.uid()) + "\n" + std::to_string(user.gid()) + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "written"));
  if (::geteuid() == 0) {
    EXPECT_NE(user.uid(), 0u);
  }
}

}  // namespace
}  // namespace orvanta::testing
