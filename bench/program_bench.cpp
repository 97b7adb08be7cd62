// The whole program against mpv and ffplay, in one run, on the same local Icecast station
// and the same PulseAudio null sink:
//   - Orvanta installed with `cmake --install` into a fresh folder, AutoPlay on, its main
//     window shown on Xvfb (so the spectrum is drawn every 100 ms while it plays);
//   - mpv --no-video and ffplay -nodisp, with their default settings.
// Each plays for the same time, one after the other. For each: CPU time (user + system of
// all its threads, /proc/PID/stat, read just before it is told to end), peak RSS (VmHWM) and
// the time from starting the process to the first audible sample at the sink, found in a
// recording of the sink's monitor.
//
// Usage: program_bench [seconds=60]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "icecast_station.h"
#include "installed_program.h"
#include "process.h"
#include "pulse_sink.h"
#include "temp_dir.h"
#include "test_user.h"
#include "xvfb_display.h"

using namespace orvanta::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSinkRate = 44100;
constexpr int kSinkChannels = 2;
// Quieter than -40 dBFS counts as silence; the station's tone peaks at -18 dBFS.
constexpr int kAudibleSample = 328;

struct Result {
  std::string name;
  bool ran = false;
  double cpuSeconds = 0;
  double peakRssMiB = 0;
  std::optional<double> firstAudibleMs;
  double audibleSeconds = 0;  // of the recording, to see that it played throughout
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// utime + stime of the whole process, in seconds.
std::optional<double> CpuSeconds(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  // After "pid (comm)": state is field 3, utime field 14, stime field 15.
  if (f.size() < 13) return std::nullopt;
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return (std::stod(f[11]) + std::stod(f[12])) / ticks;
}

std::optional<double> PeakRssMiB(pid_t pid) {
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return std::nullopt;
}

// The sink's recording: s16le frames behind a 44-byte WAV header.
std::vector<int16_t> ReadSamples(const fs::path& wav) {
  const std::string bytes = readFile(wav);
  std::vector<int16_t> samples;
  if (bytes.size() <= 44) return samples;
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

class Bench {
 public:
  explicit Bench(int seconds) : seconds_(seconds) {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"home", "config", "runtime"}) {
      fs::create_directories(dir_.path() / sub);
      TestUser::get().giveOwnership(dir_.path() / sub);
    }
    fs::permissions(dir_.path() / "runtime", fs::perms::owner_all);
  }

  Result Measure(const std::string& name, std::vector<std::string> argv) {
    Result result;
    result.name = name;
    const fs::path wav = dir_.path() / (name + ".wav");
    pulse_.startRecording(wav);
    SpawnOptions options{.argv = std::move(argv), .workingDirectory = dir_.path() / "home"};
    options.env = x_.env();
    for (auto& entry : pulse_.serverEnv()) options.env.push_back(entry);
    options.env.push_back({"HOME", (dir_.path() / "home").string()});
    options.env.push_back({"XDG_CONFIG_HOME", (dir_.path() / "config").string()});
    options.env.push_back({"XDG_RUNTIME_DIR", (dir_.path() / "runtime").string()});
    options.stderrPath = dir_.path() / (name + ".stderr");
    TestUser::get().applyTo(options);

    // The recording's position maps to time since the start: it grows in real time, and
    // the largest lead seen over elapsed time is the one delivered with the least delay.
    const double recordedAtStart = pulse_.recordedSeconds();
    const auto start = Clock::now();
    ChildProcess player(std::move(options));
    double lead = recordedAtStart;
    std::optional<double> cpu;
    std::optional<double> rss;
    while (SecondsSince(start) < seconds_ && player.running()) {
      lead = std::max(lead, pulse_.recordedSeconds() - SecondsSince(start));
      cpu = CpuSeconds(player.pid());
      rss = PeakRssMiB(player.pid());
      std::this_thread::sleep_for(20ms);
    }
    result.ran = player.running();
    if (!result.ran) std::fprintf(stderr, "%s ended early:\n%s\n", name.c_str(), player.readStderr().c_str());
    player.terminate();
    pulse_.stopRecording();
    result.cpuSeconds = cpu.value_or(0);
    result.peakRssMiB = rss.value_or(0);

    const std::vector<int16_t> samples = ReadSamples(wav);
    const auto first = std::find_if(samples.begin(), samples.end(),
                                    [](int16_t s) { return std::abs(static_cast<int>(s)) > kAudibleSample; });
    if (first != samples.end()) {
      const double at = static_cast<double>((first - samples.begin()) / kSinkChannels) / kSinkRate;
      result.firstAudibleMs = (at - lead) * 1000.0;
      std::fprintf(stderr,
                   "%s: recorded %.3f s at start, lead %.3f s, first audible at %.3f s of the recording\n",
                   name.c_str(), recordedAtStart, lead, at);
    }
    const auto audible = std::count_if(samples.begin(), samples.end(), [](int16_t s) {
      return std::abs(static_cast<int>(s)) > kAudibleSample;
    });
    // A sine is above the mark for most of its period; report seconds of sound, roughly.
    result.audibleSeconds = static_cast<double>(audible) / kSinkChannels / kSinkRate;
    return result;
  }

  const fs::path& folder() const { return dir_.path(); }
  XvfbDisplay& display() { return x_; }

 private:
  int seconds_;
  TempDir dir_{"orvanta-program-bench"};
  PulseSink pulse_{{.sampleRate = kSinkRate, .channels = kSinkChannels}};
  XvfbDisplay x_;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc >= 2 ? std::atoi(argv[1]) : 60;
  IcecastStation station({.toneHz = 1000, .name = "Bench FM", .initialTitle = "Morvessa - Bench Tone"});
  // A station that has been on the air a while has its burst-on-connect backlog ready.
  std::this_thread::sleep_for(6s);
  Bench bench(seconds);

  // Two installations: the main window shown (the spectrum drawn), and one that shows
  // nothing at all (HideOnStart, no tray icon), which separates drawing from playing.
  auto install = [&](const std::string& name, const std::string& extra) {
    const fs::path folder = bench.folder() / name;
    const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
    std::ofstream(folder / "Orvanta.ini")
        << "[Orvanta]\nAutoPlay=1\n"
        << extra << "url=" << station.url() << "\n[urls]\nBench FM=" << station.url() << "\n";
    TestUser::get().giveOwnership(folder);
    return program;
  };
  const fs::path program = install("Orvanta", "");
  const fs::path hidden = install("Orvanta-hidden", "HideOnStart=1\nShowTrayIcon=0\n");

  std::printf("station %s, %d s each, one PulseAudio null sink, Xvfb\n", station.url().c_str(), seconds);
  std::fflush(stdout);
  std::vector<Result> results;
  results.push_back(bench.Measure("Orvanta", {program.string()}));
  results.push_back(bench.Measure("Orvanta, nothing shown", {hidden.string()}));
  results.push_back(bench.Measure("mpv", {"mpv", "--no-config", "--no-video", "--ao=pulse", station.url()}));
  results.push_back(bench.Measure("ffplay", {"ffplay", "-nodisp", "-loglevel", "error", station.url()}));

  std::printf(
      "\n| player                 | CPU time (user+sys) | peak RSS  | process start -> first audible sample "
      "| "
      "sound heard |\n");
  std::printf(
      "|------------------------|--------------------:|----------:|--------------------------------------:|"
      "------------:|\n");
  for (const Result& r : results) {
    char audible[32] = "n/a";
    if (r.firstAudibleMs) std::snprintf(audible, sizeof audible, "%.0f ms", *r.firstAudibleMs);
    std::printf("| %-22s | %17.2f s | %5.1f MiB | %37s | %9.1f s |\n", r.name.c_str(), r.cpuSeconds,
                r.peakRssMiB, audible, r.audibleSeconds);
  }
  const bool allRan = std::all_of(results.begin(), results.end(), [](const Result& r) { return r.ran; });
  return allRan ? 0 : 1;
}
