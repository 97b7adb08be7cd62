// Plays the local Icecast station for a while through our engine and through mpv,
// one after the other in the same run, and prints for each: CPU time, peak RSS,
// the time from opening the stream to a full buffer and to the first audible sample.
//
// Both play to a null output that runs in real time (SDL's dummy driver, mpv's
// --ao=null), so neither pays for a sound server. Each player runs as its own child
// process; CPU and peak RSS come from wait4().
//
// Usage: engine_stream_bench [seconds=60]
//        engine_stream_bench --child URL seconds   (internal: our player)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/stream_engine.h"
#include "icecast_station.h"

using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Our player, as the program drives the engine: create, buffering wait, play, then
// the tag poll every 1.5 s and the FFT every 100 ms.
int RunChild(const std::string& url, int seconds) {
  const auto start = Clock::now();
  engine::StreamEngine eng(
      engine::EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {.readStallMs = 15000}});
  if (!eng.BASS_Init(-1, 44100, 0, nullptr, nullptr)) return 2;
  eng.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  eng.BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
  const std::u16string wide(url.begin(), url.end());
  const auto createCalled = Clock::now();
  const HSTREAM h = eng.BASS_StreamCreateURL(wide.c_str(), 0, kPlayStreamFlags, nullptr, nullptr);
  if (h == 0) return 3;
  const auto created = Clock::now();
  for (;;) {  // the controller's wait, at the UI's ~10 ms tick
    const QWORD end = eng.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    if (end == 0 || end == kFilePosError) break;
    if (eng.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99) break;
    if (eng.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto waited = Clock::now();
  eng.BASS_ChannelPlay(h, false);
  std::array<float, 513> fft{};
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  int tick = 0;
  while (Clock::now() < until) {
    eng.BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT1024);
    if (++tick % 15 == 0) {
      eng.BASS_ChannelGetTags(h, BASS_TAG_META);
      eng.BASS_ChannelGetTags(h, BASS_TAG_ICY) || eng.BASS_ChannelGetTags(h, BASS_TAG_HTTP);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto times = eng.streamTimes(h);
  std::printf("create_ms=%.1f\n", Ms(created - createCalled));
  std::printf("wait_end_ms=%.1f\n", Ms(waited - createCalled));
  if (times && times->headers) std::printf("headers_ms=%.1f\n", Ms(*times->headers - createCalled));
  if (times && times->formatKnown) std::printf("format_ms=%.1f\n", Ms(*times->formatKnown - createCalled));
  if (times && times->bufferFull) std::printf("full_ms=%.1f\n", Ms(*times->bufferFull - createCalled));
  if (times && times->firstAudible) {
    std::printf("audible_ms=%.1f\n", Ms(*times->firstAudible - createCalled));
    std::printf("audible_from_start_ms=%.1f\n", Ms(*times->firstAudible - start));
  }
  const auto stopping = Clock::now();
  eng.BASS_ChannelStop(h);
  std::printf("stop_ms=%.2f\n", Ms(Clock::now() - stopping));
  eng.BASS_Free();
  return 0;
}

struct Run {
  int status = -1;
  double cpuSeconds = 0;
  long maxRssKb = 0;
  double wallMs = 0;
  std::string out;
};

Run Spawn(const std::vector<std::string>& argv, const std::string& outFile, int killAfterSeconds) {
  Run run;
  std::fflush(stdout);  // the child must not print our buffered lines again
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(outFile.c_str(), "w", stdout);
    ::dup2(::fileno(stdout), STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  const auto deadline = start + std::chrono::seconds(killAfterSeconds);
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGTERM);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  run.wallMs = Ms(Clock::now() - start);
  run.status = status;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.maxRssKb = usage.ru_maxrss;
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  run.out = text.str();
  return run;
}

std::optional<double> Value(const std::string& out, const std::string& key) {
  const auto at = out.find(key + "=");
  if (at == std::string::npos) return std::nullopt;
  return std::atof(out.c_str() + at + key.size() + 1);
}

// mpv --msg-time prefixes each line with "[ seconds]".
std::optional<double> MpvTime(const std::string& out, const std::string& needle) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(needle) == std::string::npos) continue;
    const auto open = line.find('[');
    if (open != std::string::npos) return std::atof(line.c_str() + open + 1) * 1000.0;
  }
  return std::nullopt;
}

void Print(const char* what, std::optional<double> ms) {
  if (ms) {
    std::printf("  %-44s %8.1f ms\n", what, *ms);
  } else {
    std::printf("  %-44s %8s\n", what, "n/a");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv[2], std::atoi(argv[3]));
  const int seconds = argc >= 2 ? std::atoi(argv[1]) : 60;

  orvanta::testing::IcecastStation station({.toneHz = 1000, .name = "Bench FM", .initialTitle = "Bench Title"});
  const std::string url = station.url();
  // A station on the air for a while has its burst-on-connect backlog (64 KB) ready,
  // as every real one has; a fresh source has only its first second or two.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const std::string self = "/proc/self/exe";
  char selfPath[4096] = {};
  const ssize_t n = ::readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (n <= 0) return 1;
  const std::string dir = std::filesystem::temp_directory_path().string();

  std::printf("station %s, %d s each, null outputs in real time\n", url.c_str(), seconds);
  const Run ours = Spawn({selfPath, "--child", url, std::to_string(seconds)},
                         dir + "/orvanta-bench-engine.txt", seconds + 30);
  const Run mpv = Spawn({"mpv", "--no-config", "--no-video", "--ao=null", "--cache=auto", "--msg-level=all=v",
                         "--msg-time", "--length=" + std::to_string(seconds), url},
                        dir + "/orvanta-bench-mpv.txt", seconds + 30);

  std::printf("\nOrvanta engine (exit status %d)\n", ours.status);
  std::printf("  %-44s %8.2f s\n", "CPU time (user + system)", ours.cpuSeconds);
  std::printf("  %-44s %8ld KiB\n", "peak RSS", ours.maxRssKb);
  Print("BASS_StreamCreateURL returned after", Value(ours.out, "create_ms"));
  Print("create -> full buffer", Value(ours.out, "full_ms"));
  Print("create -> buffering wait over", Value(ours.out, "wait_end_ms"));
  Print("create -> first audible sample", Value(ours.out, "audible_ms"));
  Print("process start -> first audible sample", Value(ours.out, "audible_from_start_ms"));
  Print("BASS_ChannelStop while playing", Value(ours.out, "stop_ms"));

  const auto opening = MpvTime(mpv.out, "Opening " + url);
  const auto playing = MpvTime(mpv.out, "starting audio playback");
  std::printf("\nmpv (exit status %d)\n", mpv.status);
  std::printf("  %-44s %8.2f s\n", "CPU time (user + system)", mpv.cpuSeconds);
  std::printf("  %-44s %8ld KiB\n", "peak RSS", mpv.maxRssKb);
  Print("open -> first audio handed to the output",
        (opening && playing) ? std::optional<double>(*playing - *opening) : std::nullopt);
  Print("process start -> first audio handed to output", playing);
  if (!playing) std::printf("  (mpv log: %s/orvanta-bench-mpv.txt)\n", dir.c_str());
  return ours.status == 0 ? 0 : 1;
}
