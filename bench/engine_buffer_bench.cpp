// What the fill targets cost and buy. For several start targets and rebuffer targets (ms
// of audio; the output holds for the latter after a dry-out) it measures, against a
// scripted loopback server:
//   - the buffering wait after Play on a server that bursts its backlog (as Icecast
//     and Shoutcast do) and on one that only sends in real time;
//   - how often playback runs dry on a weak link that stops for GAP ms every 5 s and
//     then catches up at twice the rate, over 30 s of playback (with the silence that
//     filled, the holds that ended at the rebuffer target and any reconnects).
// Usage: engine_buffer_bench [GAP=2500]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/stream_engine.h"
#include "fixture_server.h"

using namespace orvanta;
using Clock = std::chrono::steady_clock;
using orvanta::testing::FixtureConnection;
using orvanta::testing::FixtureServer;

namespace {

constexpr std::size_t kBytesPerSecond = 16000;  // 128 kbit/s

double WaitForFullMs(engine::StreamEngine& eng, HSTREAM h, Clock::time_point since) {
  for (;;) {
    const QWORD end = eng.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    if (end == 0 || end == kFilePosError) return -1;
    if (eng.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The weak link's silence (ms); default 2500.
  const std::size_t kGapMs = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 2500;
  std::string audio;
  const std::string tone = FixtureServer::ReadFile(ORVANTA_ENGINE_MEDIA_DIR "/tone_1000_44k_stereo.mp3");
  while (audio.size() < 60 * kBytesPerSecond) audio += tone;

  FixtureServer server;
  const auto head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-br:128\r\n\r\n";
  server.route("/burst", [=](FixtureConnection& c) {
    c.send(head);
    c.send(std::string_view(audio).substr(0, 64 * 1024));
    c.sendPaced(std::string_view(audio).substr(64 * 1024), kBytesPerSecond);
  });
  server.route("/plain", [=](FixtureConnection& c) {
    c.send(head);
    c.sendPaced(audio, kBytesPerSecond);
  });
  server.route("/weak", [=](FixtureConnection& c) {
    c.send(head);
    // Real time, then a gap, then the missed audio comes at twice the rate: the link
    // falls behind by `gap` and catches up, as a weak mobile link does.
    const std::size_t steady = 5 * kBytesPerSecond;
    const std::size_t missed = kBytesPerSecond * kGapMs / 1000;
    std::string_view rest(audio);
    while (rest.size() > steady + 2 * missed) {
      if (!c.sendPaced(rest.substr(0, steady), kBytesPerSecond)) return;
      if (!c.pause(static_cast<int>(kGapMs))) return;
      if (!c.sendPaced(rest.substr(steady, 2 * missed), 2 * kBytesPerSecond)) return;
      rest.remove_prefix(steady + 2 * missed);
    }
  });

  struct Targets {
    int start;
    int rebuffer;  // equal to start: no hold beyond the start target
  };
  std::printf("%9s %11s %14s %14s %14s %9s %10s %10s\n", "start ms", "rebuffer ms", "wait, burst", "wait, no burst",
              "dry-outs/30 s", "holds", "silence", "reconnects");
  for (const auto [target, rebuffer] : {Targets{500, 500}, Targets{500, 2000}, Targets{750, 750},
                                        Targets{750, 2000}, Targets{1000, 2000}, Targets{2000, 2000}}) {
    engine::StreamEngine eng(engine::EngineOptions{.sdlDriver = "dummy",
                                                   .diskOutputPath = {},
                                                   .limits = {.readStallMs = 15000},
                                                   .bufferMs = target,
                                                   .rebufferMs = rebuffer});
    if (!eng.BASS_Init(-1, 44100, 0, nullptr, nullptr)) return 1;
    double waits[2] = {};
    const char* paths[2] = {"/burst", "/plain"};
    for (int i = 0; i < 2; ++i) {
      const auto start = Clock::now();
      const HSTREAM h =
          eng.BASS_StreamCreateURL(server.url(paths[i]).c_str(), 0, BASS_STREAM_AUTOFREE, nullptr, nullptr);
      waits[i] = h != 0 ? WaitForFullMs(eng, h, start) : -1;
      eng.BASS_StreamFree(h);
    }
    const HSTREAM h =
        eng.BASS_StreamCreateURL(server.url("/weak").c_str(), 0, BASS_STREAM_AUTOFREE, nullptr, nullptr);
    WaitForFullMs(eng, h, Clock::now());
    eng.BASS_ChannelPlay(h, false);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    const auto times = eng.streamTimes(h);
    const engine::StreamTimes t = times.value_or(engine::StreamTimes{});
    std::printf("%9d %11d %11.0f ms %11.0f ms %14u %9u %7.0f ms %10d\n", target, rebuffer, waits[0], waits[1],
                t.underruns, t.rebuffers, t.starvedFrames * 1000.0 / std::max(eng.outputRate(), 1), t.reconnects);
    std::fflush(stdout);
    eng.BASS_Free();
  }
  return 0;
}
