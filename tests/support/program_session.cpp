/*
 * Prepares the folders of one program run and turns them into spawn options. The constructor sets
 * up the folders once; options() then joins the variables of the display, the sound server and the
 * session, and applies the test user as its last step. Nothing is started here.
 */
#include "program_session.h"

#include "pulse_sink.h"
#include "session_bus.h"
#include "test_user.h"
#include "xvfb_display.h"

namespace orvanta::testing {

namespace fs = std::filesystem;

ProgramSession::ProgramSession(fs::path root, bool forTestUser) : root_(std::move(root)), forTestUser_(forTestUser) {
  // fs::permissions throws when root_ does not exist, so for the test user the caller must have
  // created it; otherwise create_directories below makes it too.
  if (forTestUser_) {
    // The test user must reach the folders inside this one.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  for (const fs::path& sub : {home(), configHome(), runtimeDir()}) fs::create_directories(sub);
  fs::permissions(runtimeDir(), fs::perms::owner_all);
  if (forTestUser_) {
    for (const fs::path& sub : {home(), configHome(), runtimeDir()}) TestUser::get().giveOwnership(sub);
  }
}

std::vector<std::pair<std::string, std::string>> ProgramSession::env() const {
  return {{"LSAN_OPTIONS", std::string("suppressions=") + ORVANTA_LSAN_SUPP + ":print_suppressions=0"},
          {"HOME", home().string()},
          {"XDG_CONFIG_HOME", configHome().string()},
          {"XDG_RUNTIME_DIR", runtimeDir().string()},
          AbsentSessionBusEnv(runtimeDir())};
}

SpawnOptions ProgramSession::options(const fs::path& program, const XvfbDisplay& display, const PulseSink& sink,
                                     const std::string& logName, const fs::path& workingDirectory) const {
  SpawnOptions options{.argv = {program.string()}, .workingDirectory = workingDirectory};
  options.env = display.env();
  for (auto& entry : sink.serverEnv()) options.env.push_back(entry);
  for (auto& entry : env()) options.env.push_back(entry);
  // Files are truncated at each spawn, so two launches under one logName keep only the later
  // output.
  options.stderrPath = root_ / (logName + ".stderr");
  if (forTestUser_) TestUser::get().applyTo(options);
  return options;
}

}  // namespace orvanta::testing
