// The whole program against VLC and mpv, interleaved in one run, on the same local Icecast
// station (MP3 128 kbit/s) and the same PulseAudio null sink, under Xvfb:
//   - Orvanta installed with `cmake --install` into a fresh folder, AutoPlay on, its main
//     window shown (so the spectrum is drawn while it plays);
//   - VLC `cvlc --no-video` and mpv `--no-config --no-video`, with their default settings.
// Round after round, each player plays for the same time, one after the other. For each:
//   - first audio: process start to the first audible sample at the sink, found in a
//     recording of the sink's monitor;
//   - CPU while playing: user + system time of all threads (/proc/PID/stat) from kSettle
//     after the start to the end, as % of one core; also the total CPU time from the start;
//   - peak RSS (VmHWM) and PSS (smaps_rollup) at the end;
//   - wake-ups per second: the growth of every thread's voluntary + involuntary context
//     switches (/proc/PID/task/*/status) over the same window as the CPU;
//   - for Orvanta also per thread (by thread name), and, after Stop is clicked in its window,
//     the stopped figures (CPU and wake-ups over kStoppedSeconds).
// Medians over the rounds, with the range. The first Orvanta run's memory is broken down per
// mapping (/proc/PID/smaps, grouped by file; heap, stacks and anonymous memory apart).
//
// Usage: program_bench [seconds=30] [runs=5] [--baseline PREFIX] [--extra] [--perf DIR] [--shots DIR]
//   --baseline PREFIX  also runs an Orvanta installed earlier into PREFIX (e.g. before a change)
//   --extra            also "Orvanta, nothing shown" (HideOnStart, no tray icon) and ffplay
//   --perf DIR         records `perf record -g` of each Orvanta run's playing window into DIR
//   --shots DIR        PNGs of the screen and of each Orvanta's main window while it plays,
//                      first round, into DIR
//   --env NAME=VALUE   sets NAME in the environment of each Orvanta run (repeatable)
//   --no-peers         Orvanta alone (and the baseline): no VLC, no mpv
//   --widget           Orvanta shows its desktop widget (larger spectrum) instead of the window
//   --normalize        also "Orvanta, loudness evened out" (Normalize=1), beside the same
//                      program with it off
//   --no-history       also "Orvanta, no title history" (HistoryLimit=0), beside the same
//                      program keeping titles
//   --streams          instead: first sound per kind of stream (Vorbis VBR, Opus, AAC, MP3 32 and
//                      320 kbit/s), Orvanta against mpv, with and without the server's backlog,
//                      and a 60 s Orvanta run per stream for dry-outs (seconds default 12, runs 3);
//                      --only TEXT keeps the streams whose name contains TEXT;
//                      --without-backlog plays only the mounts that send none
// Needs cvlc (Debian vlc-bin, vlc-plugin-base; scripts/install-deps.sh --bench); a player that
// is not installed is skipped.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

using namespace orvanta::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSinkRate = 44100;
constexpr int kSinkChannels = 2;
// Quieter than -40 dBFS counts as silence; the station's tone peaks at -18 dBFS.
constexpr int kAudibleSample = 328;
// Start-up is over by then; CPU and wake-ups are counted from here to the end.
constexpr double kSettle = 5.0;
constexpr int kStoppedSeconds = 10;

const std::string kMainTitle = "^Orvanta - internet radio client by Morvessa$";
constexpr int kButtonRowY = 80;
constexpr int kStopButtonX = 116 + 21;

struct ThreadSample {
  std::string name;
  double cpuSeconds = 0;
  long long switches = 0;
};

// One look at a process: CPU of all threads, and each thread by id.
struct Sample {
  double cpuSeconds = 0;
  long long switches = 0;
  std::map<pid_t, ThreadSample> threads;
};

// "pid (comm) state ...": the fields after the closing parenthesis, from field 3 on.
std::vector<std::string> StatFields(const std::string& stat, std::string* comm = nullptr) {
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {};
  if (comm != nullptr) *comm = stat.substr(open + 1, close - open - 1);
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  return f;
}

double Ticks(const std::vector<std::string>& f) {
  // utime is field 14, stime field 15.
  if (f.size() < 13) return 0;
  return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long long Switches(const std::string& status) {
  long long n = 0;
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      n += std::stoll(line.substr(line.find(':') + 1));
    }
  }
  return n;
}

std::optional<Sample> Read(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto f = StatFields(readFile(proc + "/stat"));
  if (f.empty()) return std::nullopt;
  Sample s;
  s.cpuSeconds = Ticks(f);
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(proc + "/task", ec)) {
    ThreadSample t;
    const auto tf = StatFields(readFile(task.path() / "stat"), &t.name);
    if (tf.empty()) continue;  // ended meanwhile
    t.cpuSeconds = Ticks(tf);
    t.switches = Switches(readFile(task.path() / "status"));
    s.switches += t.switches;
    s.threads[std::stoi(task.path().filename().string())] = t;
  }
  return s;
}

std::optional<double> StatusMiB(pid_t pid, const std::string& key) {
  std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return std::nullopt;
}

std::optional<double> PssMiB(pid_t pid) {
  std::istringstream rollup(readFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Pss:", 0) == 0) return std::stod(line.substr(4)) / 1024.0;
  }
  return std::nullopt;
}

// Resident and proportional memory per mapped file (all its mappings together); anonymous
// memory by kind. In KiB, largest first.
struct Mapping {
  std::string name;
  long long rssKiB = 0;
  long long pssKiB = 0;
  long long privateKiB = 0;
  long long dirtyKiB = 0;  // private and written: relocations, data, heap; the rest can be dropped and read again
};

std::vector<Mapping> Mappings(pid_t pid, const Sample& threads) {
  std::map<std::string, Mapping> byName;
  std::istringstream smaps(readFile("/proc/" + std::to_string(pid) + "/smaps"));
  Mapping* current = nullptr;
  long long lastSizeKiB = 0;
  for (std::string line; std::getline(smaps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      // "start-end perms offset dev inode   path"
      std::istringstream head(line);
      std::string range, perms, offset, dev, inode, path;
      head >> range >> perms >> offset >> dev >> inode;
      std::getline(head, path);
      path.erase(0, path.find_first_not_of(' '));
      std::string name = path;
      if (name.empty()) name = "[anonymous]";
      if (name.rfind("[stack:", 0) == 0) name = "[stack]";
      if (name.rfind("/memfd:", 0) == 0) name = "[memfd]";
      if (name.rfind("/dev/shm/", 0) == 0) name = "[shared memory]";
      if (name.find("/fonts/") != std::string::npos) name = "[font files]";
      current = &byName[name];
      current->name = name;
      (void)perms;
      continue;
    }
    if (current == nullptr) continue;
    auto value = [&](const char* key) -> std::optional<long long> {
      const std::size_t n = std::strlen(key);
      if (line.compare(0, n, key) != 0) return std::nullopt;
      return std::stoll(line.substr(n));
    };
    if (auto v = value("Size:")) lastSizeKiB = *v;
    if (auto v = value("Rss:")) current->rssKiB += *v;
    if (auto v = value("Pss:")) current->pssKiB += *v;
    if (auto v = value("Private_Clean:")) current->privateKiB += *v;
    if (auto v = value("Private_Dirty:")) {
      current->privateKiB += *v;
      current->dirtyKiB += *v;
    }
  }
  (void)lastSizeKiB;
  (void)threads;
  std::vector<Mapping> out;
  for (auto& [name, m] : byName) out.push_back(m);
  std::sort(out.begin(), out.end(), [](const Mapping& a, const Mapping& b) { return a.rssKiB > b.rssKiB; });
  return out;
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

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ThreadFigures {
  double cpuPercent = 0;
  double wakeups = 0;
  int count = 0;  // threads of that name
};

struct Result {
  bool ran = false;
  std::optional<double> firstAudibleMs;
  double cpuPercent = 0;   // playing window
  double cpuSeconds = 0;   // start to end
  double peakRssMiB = 0;
  double pssMiB = 0;
  double wakeups = 0;
  double audibleSeconds = 0;
  // Longest silence at the sink between the first audible sample and the end: a dry-out
  // of the player shows as one (the tone itself is never quiet for more than 1 ms).
  double longestGapMs = 0;
  double longestGapAt = 0;  // its start, seconds after the first audible sample
  std::map<std::string, ThreadFigures> threads;
  std::optional<double> stoppedCpuPercent;
  std::optional<double> stoppedWakeups;
  std::vector<Mapping> mappings;
};

struct Player {
  std::string name{};
  std::vector<std::string> argv{};
  bool orvanta = false;
  std::vector<Result> results{};
};

std::map<std::string, ThreadFigures> ThreadsBetween(const Sample& a, const Sample& b, double seconds) {
  std::map<std::string, ThreadFigures> out;
  for (const auto& [tid, after] : b.threads) {
    const auto before = a.threads.find(tid);
    const double cpu = after.cpuSeconds - (before != a.threads.end() ? before->second.cpuSeconds : 0);
    const long long sw = after.switches - (before != a.threads.end() ? before->second.switches : 0);
    ThreadFigures& f = out[after.name];
    f.cpuPercent += cpu / seconds * 100.0;
    f.wakeups += static_cast<double>(sw) / seconds;
    ++f.count;
  }
  return out;
}

class Bench {
 public:
  Bench(int seconds, std::optional<fs::path> perfDir, std::optional<fs::path> shotDir)
      : seconds_(seconds), perfDir_(std::move(perfDir)), shotDir_(std::move(shotDir)) {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"home", "config", "runtime"}) {
      fs::create_directories(dir_.path() / sub);
      TestUser::get().giveOwnership(dir_.path() / sub);
    }
    fs::permissions(dir_.path() / "runtime", fs::perms::owner_all);
  }

  Result Measure(const Player& player, int round) {
    Result result;
    const std::string tag = Slug(player.name) + "-" + std::to_string(round);
    const fs::path wav = dir_.path() / (tag + ".wav");
    std::vector<std::string> argv = player.argv;
    if (player.orvanta) {
      // Every round from a fresh copy of the installation: the settings the last round
      // stored on exit (window place, volume) would make the rounds differ.
      const fs::path installed = fs::path(argv[0]).parent_path();
      const fs::path copy = dir_.path() / tag;
      fs::remove_all(copy);  // --streams: the same round again on the next stream
      fs::copy(installed, copy, fs::copy_options::recursive);
      TestUser::get().giveOwnership(copy);
      argv[0] = (copy / fs::path(argv[0]).filename()).string();
    }
    pulse_.startRecording(wav);
    SpawnOptions options{.argv = std::move(argv), .workingDirectory = dir_.path() / "home"};
    options.env = x_.env();
    for (auto& entry : pulse_.serverEnv()) options.env.push_back(entry);
    options.env.push_back({"HOME", (dir_.path() / "home").string()});
    options.env.push_back({"XDG_CONFIG_HOME", (dir_.path() / "config").string()});
    options.env.push_back({"XDG_RUNTIME_DIR", (dir_.path() / "runtime").string()});
    if (player.orvanta) {
      for (const auto& [key, value] : orvantaEnv_) options.env.push_back({key, value});
    }
    options.stderrPath = dir_.path() / (tag + ".stderr");
    TestUser::get().applyTo(options);

    // The recording's position maps to time since the start: it grows in real time, and
    // the largest lead seen over elapsed time is the one delivered with the least delay.
    const double recordedAtStart = pulse_.recordedSeconds();
    const auto start = Clock::now();
    ChildProcess child(std::move(options));
    const pid_t pid = child.pid();
    double lead = recordedAtStart;
    std::optional<Sample> settled;
    std::optional<Sample> last;
    double settledAt = 0;
    double lastAt = 0;
    std::optional<double> rss;
    std::optional<double> pss;
    std::unique_ptr<ChildProcess> perf;
    while (SecondsSince(start) < seconds_ && child.running()) {
      lead = std::max(lead, pulse_.recordedSeconds() - SecondsSince(start));
      if (!settled && SecondsSince(start) >= kSettle) {
        settled = Read(pid);
        settledAt = SecondsSince(start);
        if (player.orvanta && perfDir_) perf = StartPerf(pid, *perfDir_ / (tag + ".data"));
        if (player.orvanta && shotDir_ && round == 1) {
          x_.screenshot(*shotDir_ / (Slug(player.name) + "-screen.png"));
          const std::string main = x_.waitForWindow(pid, kMainTitle, 2s);
          if (!main.empty()) x_.windowShot(main, *shotDir_ / (Slug(player.name) + ".png"));
        }
      }
      if (auto s = Read(pid)) {
        last = s;
        lastAt = SecondsSince(start);
      }
      rss = StatusMiB(pid, "VmHWM");
      std::this_thread::sleep_for(20ms);
    }
    pss = PssMiB(pid);
    result.ran = child.running();
    if (result.ran && player.orvanta && round == 1) result.mappings = Mappings(pid, *last);
    if (perf) perf->waitFor(10s);
    if (result.ran && player.orvanta && measureStopped_) MeasureStopped(pid, result);
    if (!result.ran) std::fprintf(stderr, "%s ended early:\n%s\n", player.name.c_str(), child.readStderr().c_str());
    child.terminate();
    pulse_.stopRecording();
    if (settled && last && lastAt > settledAt) {
      const double window = lastAt - settledAt;
      result.cpuPercent = (last->cpuSeconds - settled->cpuSeconds) / window * 100.0;
      result.wakeups = static_cast<double>(last->switches - settled->switches) / window;
      result.threads = ThreadsBetween(*settled, *last, window);
    }
    result.cpuSeconds = last ? last->cpuSeconds : 0;
    result.peakRssMiB = rss.value_or(0);
    result.pssMiB = pss.value_or(0);

    const std::vector<int16_t> samples = ReadSamples(wav);
    const auto first = std::find_if(samples.begin(), samples.end(),
                                    [](int16_t s) { return std::abs(static_cast<int>(s)) > kAudibleSample; });
    if (first != samples.end()) {
      const double at = static_cast<double>((first - samples.begin()) / kSinkChannels) / kSinkRate;
      result.firstAudibleMs = (at - lead) * 1000.0;
    }
    // Up to the end of the playing time: a run measured after Stop records on.
    const auto playedEnd =
        samples.begin() + static_cast<std::ptrdiff_t>(std::min<double>(
                              static_cast<double>(samples.size()),
                              std::max(0.0, lead + seconds_) * kSinkRate * kSinkChannels));
    const auto audible = std::count_if(samples.begin(), playedEnd, [](int16_t s) {
      return std::abs(static_cast<int>(s)) > kAudibleSample;
    });
    // A sine is above the mark for most of its period; report seconds of sound, roughly.
    result.audibleSeconds = static_cast<double>(audible) / kSinkChannels / kSinkRate;
    if (first != samples.end()) {
      const auto firstFrame = samples.begin() + (first - samples.begin()) / kSinkChannels * kSinkChannels;
      std::ptrdiff_t run = 0;
      std::ptrdiff_t longest = 0;
      for (auto it = firstFrame; it + kSinkChannels <= playedEnd; it += kSinkChannels) {
        const bool quiet = std::all_of(it, it + kSinkChannels, [](int16_t s) {
          return std::abs(static_cast<int>(s)) <= kAudibleSample;
        });
        run = quiet ? run + 1 : 0;
        if (run > longest) {
          longest = run;
          result.longestGapAt = static_cast<double>((it - firstFrame) / kSinkChannels - run + 1) / kSinkRate;
        }
      }
      result.longestGapMs = static_cast<double>(longest) * 1000.0 / kSinkRate;
    }
    if (shotDir_ && round == 1) fs::copy_file(wav, *shotDir_ / wav.filename(), fs::copy_options::overwrite_existing);
    fs::remove(wav);
    std::fprintf(stderr,
                 "  %-24s round %d: first audio %s ms, CPU %.2f %%, RSS %.1f MiB, %.0f wake-ups/s, sound %.1f s, "
                 "longest gap %.0f ms at %.2f s%s\n",
                 player.name.c_str(), round,
                 result.firstAudibleMs ? std::to_string(static_cast<int>(*result.firstAudibleMs)).c_str() : "n/a",
                 result.cpuPercent, result.peakRssMiB, result.wakeups, result.audibleSeconds, result.longestGapMs,
                 result.longestGapAt,
                 player.orvanta && measureStopped_ ? (result.stoppedWakeups ? ", stopped" : ", Stop not clicked") : "");
    return result;
  }

  const fs::path& folder() const { return dir_.path(); }
  void setSeconds(int seconds) { seconds_ = seconds; }
  void setMeasureStopped(bool on) { measureStopped_ = on; }
  void addOrvantaEnv(const std::string& key, const std::string& value) { orvantaEnv_.push_back({key, value}); }

 private:
  static std::string Slug(std::string name) {
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    }
    return name;
  }

  std::unique_ptr<ChildProcess> StartPerf(pid_t pid, const fs::path& out) {
    const int window = std::max(1, seconds_ - static_cast<int>(kSettle) - 1);
    return std::make_unique<ChildProcess>(
        SpawnOptions{.argv = {"perf", "record", "-q", "-e", "cpu-clock", "-F", "999", "-g", "-p",
                              std::to_string(pid), "-o", out.string(), "--", "sleep", std::to_string(window)},
                     .stderrPath = out.string() + ".log"});
  }

  // Stop clicked in the main window: what the program costs with nothing playing.
  void MeasureStopped(pid_t pid, Result& result) {
    const std::string main = x_.waitForWindow(pid, kMainTitle, 5s);
    if (main.empty() || !x_.click(main, kStopButtonX, kButtonRowY)) return;
    std::this_thread::sleep_for(2s);  // settle after the click
    const auto before = Read(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kStoppedSeconds));
    const auto after = Read(pid);
    if (!before || !after) return;
    result.stoppedCpuPercent = (after->cpuSeconds - before->cpuSeconds) / kStoppedSeconds * 100.0;
    result.stoppedWakeups = static_cast<double>(after->switches - before->switches) / kStoppedSeconds;
  }

  int seconds_;
  bool measureStopped_ = true;
  std::vector<std::pair<std::string, std::string>> orvantaEnv_;
  std::optional<fs::path> perfDir_;
  std::optional<fs::path> shotDir_;
  TempDir dir_{"orvanta-program-bench"};
  PulseSink pulse_{{.sampleRate = kSinkRate, .channels = kSinkChannels}};
  XvfbDisplay x_;
};

bool OnPath(const std::string& program) {
  return runProcess({.argv = {"sh", "-c", "command -v " + program}}).ok();
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median (min–max)" of one figure over a player's runs.
template <typename F>
std::string Figure(const std::vector<Result>& runs, F get, int decimals) {
  std::vector<double> v;
  for (const Result& r : runs) {
    if (auto x = get(r)) v.push_back(*x);
  }
  if (v.empty()) return "n/a";
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  auto number = [decimals](double x) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return std::string(text);
  };
  return number(Median(v)) + " (" + number(*lo) + "–" + number(*hi) + ")";
}

// --streams: first sound per kind of stream, Orvanta against mpv, each stream served by a
// mount with icecast's default backlog (64 KiB, the station on the air long enough to fill
// it) and by one that sends none (every byte in real time: the start buffer is waited for
// in full). Then one longer Orvanta run per stream without backlog, for dry-outs.
struct StreamCase {
  std::string name;
  IcecastStation::Codec codec;
  int kbps;
};

struct StreamRow {
  std::string stream;
  std::string backlog;
  std::string realKbps;
  std::vector<Result> orvanta;
  std::vector<Result> mpv;
  std::optional<Result> longRun;
};

int RunStreams(int seconds, int runs, int longSeconds, const std::string& only, bool withBacklog) {
  const std::vector<StreamCase> cases = {
      {"Ogg/Vorbis VBR, 128 kbit/s nominal", IcecastStation::Codec::Vorbis, 128},
      {"Ogg/Opus 64 kbit/s (VBR)", IcecastStation::Codec::Opus, 64},
      {"AAC-LC 48 kbit/s (ADTS)", IcecastStation::Codec::Aac, 48},
      {"MP3 32 kbit/s", IcecastStation::Codec::Mp3, 32},
      {"MP3 320 kbit/s", IcecastStation::Codec::Mp3, 320},
  };
  Bench bench(seconds, std::nullopt, std::nullopt);
  bench.setMeasureStopped(false);
  const fs::path folder = bench.folder() / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  TestUser::get().giveOwnership(folder);
  const bool haveMpv = OnPath("mpv");
  if (!haveMpv) std::fprintf(stderr, "mpv not found: Orvanta alone\n");

  std::vector<StreamRow> rows;
  for (const bool backlog : {true, false}) {
    if (backlog && !withBacklog) continue;
    for (const StreamCase& c : cases) {
      if (!only.empty() && c.name.find(only) == std::string::npos) continue;
      IcecastStation station({.toneHz = 1000,
                              .codec = c.codec,
                              .bitrateKbps = c.kbps,
                              .name = "Bench FM",
                              .burstBytes = backlog ? std::nullopt : std::optional<int>(0)});
      StreamRow row{.stream = c.name, .backlog = backlog ? "64 KiB (default)" : "none"};
      if (backlog) {
        // Long enough for 64 KiB even at the lowest real rate here (~25 kbit/s).
        std::this_thread::sleep_for(24s);
      } else {
        // What the mount really sends per second (no backlog: all of it in real time).
        const auto got = runProcess({.argv = {"sh", "-c", "curl -s --max-time 10 " + station.url() + " | wc -c"}});
        row.realKbps = std::to_string(static_cast<int>(std::lround(std::atof(got.out.c_str()) * 8 / 10 / 1000)));
      }
      std::ofstream(folder / "Orvanta.ini") << "[Orvanta]\nAutoPlay=1\nurl=" << station.url()
                                            << "\n[urls]\nBench FM=" << station.url() << "\n";
      TestUser::get().giveOwnership(folder);
      const Player orvanta{.name = "Orvanta", .argv = {program.string()}, .orvanta = true};
      const Player mpv{.name = "mpv", .argv = {"mpv", "--no-config", "--no-video", "--ao=pulse", station.url()}};
      std::fprintf(stderr, "%s, backlog %s\n", c.name.c_str(), row.backlog.c_str());
      bench.setSeconds(seconds);
      for (int round = 1; round <= runs; ++round) {
        row.orvanta.push_back(bench.Measure(orvanta, round + 1));
        if (haveMpv) row.mpv.push_back(bench.Measure(mpv, round + 1));
      }
      if (!backlog && longSeconds > 0) {
        bench.setSeconds(longSeconds);
        row.longRun = bench.Measure(orvanta, runs + 2);
      }
      rows.push_back(std::move(row));
    }
  }

  std::printf("\nfirst audible sample at the sink after the process starts, ms: median (min–max) of %d rounds\n\n", runs);
  std::printf("| stream | backlog | real kbit/s | Orvanta | mpv | Orvanta / mpv | longest gap in %d s (Orvanta) |\n"
              "|---|---|---|---|---|---|---|\n", longSeconds);
  for (const StreamRow& row : rows) {
    auto first = [](const Result& x) { return x.firstAudibleMs; };
    std::vector<double> o, m;
    for (const Result& r : row.orvanta) if (r.firstAudibleMs) o.push_back(*r.firstAudibleMs);
    for (const Result& r : row.mpv) if (r.firstAudibleMs) m.push_back(*r.firstAudibleMs);
    char ratio[32] = "n/a";
    if (!o.empty() && !m.empty()) std::snprintf(ratio, sizeof ratio, "%.2f", Median(o) / Median(m));
    char gap[64] = "–";
    if (row.longRun) {
      std::snprintf(gap, sizeof gap, "%.0f ms at %.1f s", row.longRun->longestGapMs, row.longRun->longestGapAt);
    }
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", row.stream.c_str(), row.backlog.c_str(),
                row.realKbps.empty() ? "–" : row.realKbps.c_str(), Figure(row.orvanta, first, 0).c_str(),
                Figure(row.mpv, first, 0).c_str(), ratio, gap);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  int runs = 5;
  bool extra = false;
  bool widget = false;
  bool normalize = false;
  bool noHistory = false;
  bool streams = false;
  bool peers = true;
  std::optional<fs::path> baseline;
  std::optional<fs::path> perfDir;
  std::optional<fs::path> shotDir;
  std::vector<std::string> positional;
  std::vector<std::string> orvantaEnv;
  std::string only;
  bool withBacklog = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--extra") {
      extra = true;
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--without-backlog") {
      withBacklog = false;
    } else if (arg == "--env" && i + 1 < argc) {
      orvantaEnv.push_back(argv[++i]);
    } else if (arg == "--no-peers") {
      peers = false;
    } else if (arg == "--streams") {
      streams = true;
    } else if (arg == "--widget") {
      widget = true;
    } else if (arg == "--normalize") {
      normalize = true;
    } else if (arg == "--no-history") {
      noHistory = true;
    } else if (arg == "--baseline" && i + 1 < argc) {
      baseline = fs::absolute(argv[++i]);
    } else if (arg == "--perf" && i + 1 < argc) {
      perfDir = fs::absolute(argv[++i]);
      fs::create_directories(*perfDir);
    } else if (arg == "--shots" && i + 1 < argc) {
      shotDir = fs::absolute(argv[++i]);
      fs::create_directories(*shotDir);
    } else {
      positional.push_back(arg);
    }
  }
  if (!positional.empty()) seconds = std::max(static_cast<int>(kSettle) + 5, std::atoi(positional[0].c_str()));
  if (positional.size() > 1) runs = std::max(1, std::atoi(positional[1].c_str()));

  if (streams) return RunStreams(positional.empty() ? 12 : seconds, positional.size() > 1 ? runs : 3, 60, only,
                                  withBacklog);

  IcecastStation station({.toneHz = 1000, .name = "Bench FM", .initialTitle = "Morvessa - Bench Tone"});
  // A station that has been on the air a while has its burst-on-connect backlog ready.
  std::this_thread::sleep_for(6s);
  Bench bench(seconds, perfDir, shotDir);
  for (const std::string& entry : orvantaEnv) {
    const auto eq = entry.find('=');
    bench.addOrvantaEnv(entry.substr(0, eq), eq == std::string::npos ? "" : entry.substr(eq + 1));
  }

  // Each Orvanta has a folder of its own (one running copy per folder).
  auto install = [&](const std::string& name, const std::string& extraSettings,
                     const std::optional<fs::path>& from) {
    const fs::path folder = bench.folder() / name;
    fs::path program;
    if (from) {
      fs::copy(*from, folder, fs::copy_options::recursive);
      program = folder / "Orvanta";
    } else {
      program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
    }
    std::ofstream(folder / "Orvanta.ini")
        << "[Orvanta]\nAutoPlay=1\n"
        << (widget ? "DesktopWidget=1\n" : "") << extraSettings << "url=" << station.url() << "\n[urls]\nBench FM=" << station.url() << "\n";
    TestUser::get().giveOwnership(folder);
    return program;
  };

  std::vector<Player> players;
  players.push_back({.name = "Orvanta", .argv = {install("Orvanta", "", std::nullopt).string()}, .orvanta = true});
  if (baseline) {
    players.push_back({.name = "Orvanta (baseline)",
                       .argv = {install("Orvanta-baseline", "", baseline).string()},
                       .orvanta = true});
  }
  if (normalize) {
    players.push_back({.name = "Orvanta, loudness evened out",
                       .argv = {install("Orvanta-normalize", "Normalize=1\n", std::nullopt).string()},
                       .orvanta = true});
  }
  if (noHistory) {
    players.push_back({.name = "Orvanta, no title history",
                       .argv = {install("Orvanta-no-history", "HistoryLimit=0\n", std::nullopt).string()},
                       .orvanta = true});
  }
  if (peers && OnPath("cvlc")) {
    players.push_back({.name = "VLC", .argv = {"cvlc", "--no-video", "--aout=pulse", station.url()}});
  } else if (peers) {
    std::fprintf(stderr, "cvlc not found (scripts/install-deps.sh --bench): VLC skipped\n");
  }
  if (peers && OnPath("mpv")) {
    players.push_back({.name = "mpv", .argv = {"mpv", "--no-config", "--no-video", "--ao=pulse", station.url()}});
  }
  if (extra) {
    players.push_back({.name = "Orvanta, nothing shown",
                       .argv = {install("Orvanta-hidden", "HideOnStart=1\nShowTrayIcon=0\n", std::nullopt).string()},
                       .orvanta = true});
    if (OnPath("ffplay")) {
      players.push_back({.name = "ffplay", .argv = {"ffplay", "-nodisp", "-loglevel", "error", station.url()}});
    }
  }

  std::printf("station %s, %d s each, %d rounds, one PulseAudio null sink, Xvfb; medians (min–max)\n",
              station.url().c_str(), seconds, runs);
  std::fflush(stdout);
  std::vector<Mapping> mappings;
  for (int round = 1; round <= runs; ++round) {
    for (Player& player : players) {
      player.results.push_back(bench.Measure(player, round));
      if (mappings.empty() && player.name == "Orvanta") mappings = player.results.back().mappings;
    }
  }

  std::printf(
      "\n| player | first audio, ms | CPU playing, %% of a core | CPU from start, s | peak RSS, MiB | PSS, MiB "
      "| wake-ups/s | sound heard, s |\n|---|---|---|---|---|---|---|---|\n");
  for (const Player& p : players) {
    const auto& r = p.results;
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", p.name.c_str(),
                Figure(r, [](const Result& x) { return x.firstAudibleMs; }, 0).c_str(),
                Figure(r, [](const Result& x) { return std::optional(x.cpuPercent); }, 2).c_str(),
                Figure(r, [](const Result& x) { return std::optional(x.cpuSeconds); }, 2).c_str(),
                Figure(r, [](const Result& x) { return std::optional(x.peakRssMiB); }, 1).c_str(),
                Figure(r, [](const Result& x) { return std::optional(x.pssMiB); }, 1).c_str(),
                Figure(r, [](const Result& x) { return std::optional(x.wakeups); }, 0).c_str(),
                Figure(r, [](const Result& x) { return std::optional(x.audibleSeconds); }, 1).c_str());
  }

  for (const Player& p : players) {
    if (!p.orvanta) continue;
    std::printf("\n%s, per thread while playing (medians; threads of one name together):\n\n", p.name.c_str());
    std::printf("| thread | threads | CPU, %% of a core | wake-ups/s |\n|---|---|---|---|\n");
    std::map<std::string, bool> names;
    for (const Result& r : p.results) {
      for (const auto& [name, f] : r.threads) names[name] = true;
    }
    for (const auto& [name, unused] : names) {
      auto get = [&name](const Result& x, auto field) -> std::optional<double> {
        const auto it = x.threads.find(name);
        return it == x.threads.end() ? std::optional<double>(0) : std::optional<double>(field(it->second));
      };
      std::printf("| %s | %s | %s | %s |\n", name.c_str(),
                  Figure(p.results, [&](const Result& x) { return get(x, [](const ThreadFigures& f) { return f.count; }); }, 0).c_str(),
                  Figure(p.results, [&](const Result& x) { return get(x, [](const ThreadFigures& f) { return f.cpuPercent; }); }, 2).c_str(),
                  Figure(p.results, [&](const Result& x) { return get(x, [](const ThreadFigures& f) { return f.wakeups; }); }, 1).c_str());
    }
    std::printf("\n%s after Stop (window shown, %d s): CPU %s %% of a core, %s wake-ups/s\n", p.name.c_str(),
                kStoppedSeconds,
                Figure(p.results, [](const Result& x) { return x.stoppedCpuPercent; }, 2).c_str(),
                Figure(p.results, [](const Result& x) { return x.stoppedWakeups; }, 1).c_str());
  }

  if (!mappings.empty()) {
    long long totalRss = 0, totalPss = 0;
    for (const Mapping& m : mappings) {
      totalRss += m.rssKiB;
      totalPss += m.pssKiB;
    }
    std::printf("\nOrvanta's memory at the end of its first run, per mapping (KiB; total RSS %lld, PSS %lld):\n\n",
                totalRss, totalPss);
    std::printf("| mapping | RSS | PSS | private | private dirty |\n|---|---|---|---|---|\n");
    for (const Mapping& m : mappings) {
      if (m.rssKiB < 256) continue;
      std::printf("| %s | %lld | %lld | %lld | %lld |\n", m.name.c_str(), m.rssKiB, m.pssKiB, m.privateKiB, m.dirtyKiB);
    }
  }
  bool allRan = true;
  for (const Player& p : players) {
    for (const Result& r : p.results) allRan = allRan && r.ran;
  }
  return allRan ? 0 : 1;
}
