// What the installed program costs while nothing plays and it sits in the tray: CPU time
// and wake-ups per second, and whether it keeps a stream open at the sound server.
//
// Under Xvfb with a tray (trayer) and a private PulseAudio daemon whose only sink is a null
// sink, the program runs from a fresh folder in two states, each measured for the given time:
//   - never played: HideOnStart on, no AutoPlay;
//   - after Stop: AutoPlay on a local Icecast station, then Stop and Hide clicked in the
//     main window.
// CPU: user + system time of all threads (/proc/PID/stat). Wake-ups: the growth of every
// thread's voluntary + involuntary context switches (/proc/PID/task/*/status), per second.
// Sink inputs: `pactl list short sink-inputs` at the end (an open output device is one).
//
// Usage: idle_bench [seconds=20] [build folder to install from=this build]
// The second argument measures another build (e.g. the one before a change).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "icecast_station.h"
#include "installed_program.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "temp_dir.h"
#include "test_user.h"
#include "xvfb_display.h"

using namespace orvanta::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kMainTitle = "^Orvanta - internet radio client by Morvessa$";
constexpr int kButtonRowY = 80;
constexpr int kStopButtonX = 116 + 21;
constexpr int kHideButtonX = 309 + 18;

struct Sample {
  double cpuSeconds = 0;
  long long switches = 0;
};

std::optional<Sample> Read(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  // After "pid (comm)": utime is field 14, stime field 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  Sample s;
  s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::istringstream status(readFile(task.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        s.switches += std::stoll(line.substr(line.find(':') + 1));
      }
    }
  }
  return s;
}

int SinkInputs(PulseSink& pulse) {
  int n = 0;
  std::istringstream lines(pulse.pactl({"list", "short", "sink-inputs"}).out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ++n;
  }
  return n;
}

void Measure(const char* name, pid_t pid, int seconds, PulseSink& pulse) {
  std::this_thread::sleep_for(2s);  // settle after the last action
  const auto before = Read(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = Read(pid);
  if (!before || !after) {
    std::printf("%-14s  (process gone)\n", name);
    return;
  }
  const double cpu = (after->cpuSeconds - before->cpuSeconds) / seconds * 100.0;
  const double wakeups = static_cast<double>(after->switches - before->switches) / seconds;
  std::printf("%-14s  %6.2f %%  %8.1f /s  %d\n", name, cpu, wakeups, SinkInputs(pulse));
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path buildDir = argc > 2 ? fs::path(argv[2]) : fs::path(ORVANTA_BUILD_DIR);
  TempDir dir("orvanta-idle-bench");
  ProgramSession session(dir.path(), /*forTestUser=*/true);
  IcecastStation station({.toneHz = 1000, .name = "Idle FM", .initialTitle = "Morvessa - Idle"});
  PulseSink pulse;
  XvfbDisplay x;
  x.startTrayer();
  std::printf("build %s, %d s per state; CPU of one core, wake-ups, sink inputs open\n", buildDir.c_str(),
              seconds);
  std::printf("%-14s  %8s  %10s  %s\n", "state", "CPU", "wake-ups", "inputs");

  // ---- never played, in the tray ----
  {
    const fs::path folder = dir.path() / "never";
    const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, buildDir, folder);
    std::ofstream(folder / "Orvanta.ini") << "[Orvanta]\nHideOnStart=1\nurl=" << station.url()
                                          << "\n[urls]\nIdle FM=" << station.url() << "\n";
    TestUser::get().giveOwnership(folder / "Orvanta.ini");
    ChildProcess app(session.options(program, x, pulse, "never"));
    std::this_thread::sleep_for(3s);
    Measure("never played", app.pid(), seconds, pulse);
  }
  // ---- played, then Stop and Hide ----
  {
    const fs::path folder = dir.path() / "stopped";
    const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, buildDir, folder);
    std::ofstream(folder / "Orvanta.ini") << "[Orvanta]\nAutoPlay=1\nurl=" << station.url()
                                          << "\n[urls]\nIdle FM=" << station.url() << "\n";
    TestUser::get().giveOwnership(folder / "Orvanta.ini");
    ChildProcess app(session.options(program, x, pulse, "stopped"));
    const std::string main = x.waitForWindow(app.pid(), kMainTitle);
    if (main.empty()) {
      std::printf("no main window\n");
      return 1;
    }
    std::this_thread::sleep_for(3s);
    Measure("playing", app.pid(), seconds, pulse);
    x.click(main, kStopButtonX, kButtonRowY);
    x.click(main, kHideButtonX, kButtonRowY);
    Measure("after Stop", app.pid(), seconds, pulse);
  }
  return 0;
}
