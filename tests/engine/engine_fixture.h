#pragma once
// What the engine tests share: starting an engine as the program does, creating a stream as
// Play does, waiting on the network without hanging, scripted HTTP heads, the generated
// tone media, and reading the played tone back from the FFT.
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/stream_engine.h"
#include "support/wait_until.h"
#ifdef ORVANTA_ENGINE_MEDIA_DIR
#include "fixture_server.h"
#endif

namespace orvanta::testing {

using namespace std::chrono_literals;
using engine::StreamEngine;

// The engine set up as the program's start-up leaves it.
inline bool StartLikeTheProgram(StreamEngine& engine) {
  if (!engine.BASS_Init(-1, 44100, 0, nullptr, nullptr)) return false;
  engine.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  engine.BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
  return true;
}

// As Play passes it: UTF-16 with the play flags.
inline HSTREAM CreateStream(StreamEngine& engine, const std::string& url, DWORD flags = kPlayStreamFlags) {
  const std::u16string wide(url.begin(), url.end());
  return engine.BASS_StreamCreateURL(wide.c_str(), 0, flags, nullptr, nullptr);
}

// A response head: the status line, the header lines, the blank line.
inline std::string HttpHead(const std::string& statusLine, const std::vector<std::string>& headers) {
  std::string out = statusLine + "\r\n";
  for (const auto& h : headers) out += h + "\r\n";
  return out + "\r\n";
}

// The lines of a tag list (NUL-separated, ending in an empty string).
inline std::vector<std::string> TagLines(const char* tags) {
  std::vector<std::string> lines;
  for (const char* p = tags; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) lines.emplace_back(p);
  return lines;
}

// One field of what ffprobe reads in `path` ("format=duration", "stream=codec_name"),
// trimmed; empty when it reads nothing.
inline std::string ProbeField(const std::filesystem::path& path, const std::string& entry) {
  const std::string command =
      "ffprobe -v error -show_entries " + entry + " -of csv=p=0 '" + path.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
  return text;
}

#ifdef ORVANTA_ENGINE_MEDIA_DIR
// A generated tone file (tests/fixtures/make_engine_media.sh).
inline std::string Media(const std::string& name) {
  return orvanta::testing::FixtureServer::ReadFile(std::string(ORVANTA_ENGINE_MEDIA_DIR "/") + name);
}

// The route's first connection runs scripts[0], the second scripts[1], ...; every later
// one runs the last script.
inline void RouteByConnection(FixtureServer& server, const std::string& path,
                              std::vector<FixtureServer::Script> scripts) {
  auto count = std::make_shared<std::atomic<std::size_t>>(0);
  server.route(path, [count, scripts](FixtureConnection& c) {
    scripts[std::min(count->fetch_add(1), scripts.size() - 1)](c);
  });
}

// A time point that a server thread sets and the test reads.
struct Moment {
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> ticks{0};
  void mark() { ticks.store(Clock::now().time_since_epoch().count()); }
  std::optional<Clock::time_point> get() const {
    const auto t = ticks.load();
    if (t == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(t));
  }
};
#endif

// Frequency of the strongest FFT bin (bin 0 left out) and its magnitude; nullopt when the
// stream gives no FFT.
inline std::optional<std::pair<double, float>> FftPeak(StreamEngine& engine, HSTREAM h) {
  std::array<float, 513> fft{};
  if (engine.BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT1024) == kDataError) return std::nullopt;
  const auto it = std::max_element(fft.begin() + 1, fft.begin() + 512);
  return std::pair{static_cast<double>(it - fft.begin()) * engine.outputRate() / 1024.0, *it};
}

}  // namespace orvanta::testing
