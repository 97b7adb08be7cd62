// orvanta-play: plays a URL through our engine and prints its tags and buffer fill.
// Usage: orvanta-play URL [seconds] [--driver dummy|disk] [--no-playlist]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "engine/stream_engine.h"

using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

// The list is strings laid end to end, each with its own NUL, and an empty string ends it:
// "a\0b\0\0" prints a, then b. A null list prints nothing.
void PrintHeaders(const char* list) {
  for (const char* p = list; p != nullptr && *p != '\0'; p += std::char_traits<char>::length(p) + 1) {
    std::printf("  %s\n", p);
  }
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [seconds] [--driver NAME] [--no-playlist]\n", argv[0]);
    return 2;
  }
  std::string url = argv[1];
  int seconds = 10;
  engine::EngineOptions options;
  bool playlists = true;
  // The value of --driver is taken by stepping i past it. Whatever is no known option counts as
  // the seconds, where atoi gives 0 for text without a leading number, and with 0 the polling loop
  // is not entered.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--driver" && i + 1 < argc) {
      options.sdlDriver = argv[++i];
    } else if (arg == "--no-playlist") {
      playlists = false;
    } else {
      seconds = std::atoi(argv[i]);
    }
  }
  engine::StreamEngine engine(options);
  if (!engine.BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
    std::fprintf(stderr, "init failed, error %d\n", engine.BASS_ErrorGetCode());
    return 1;
  }
  engine.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, playlists ? 1 : 0);
  engine.BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
  // Creation blocks while it connects, so the time printed below covers the network as well as the
  // engine's own work.
  const auto started = Clock::now();
  const HSTREAM stream = engine.BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_AUTOFREE, nullptr, nullptr);
  if (stream == 0) {
    std::fprintf(stderr, "stream creation failed, error %d\n", engine.BASS_ErrorGetCode());
    return 1;
  }
  std::printf("created in %.1f ms\n", Ms(started, Clock::now()));
  if (auto f = engine.streamFormat(stream)) {
    std::printf("format: %s/%s %d Hz %d ch %lld bit/s, known after %llu bytes\n", f->demuxer.c_str(),
                f->codec.c_str(), f->sampleRate, f->channels, static_cast<long long>(f->bitRate),
                static_cast<unsigned long long>(f->probeBytes));
  }
  // Read once before playing: it is the full mark that the fill percentage in the loop is measured
  // against.
  const QWORD end = engine.BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END);
  std::printf("buffer target: %llu bytes\n", static_cast<unsigned long long>(end));
  engine.BASS_ChannelPlay(stream, false);
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  bool headersShown = false;
  while (Clock::now() < until) {
    const QWORD buffered = engine.BASS_StreamGetFilePosition(stream, BASS_FILEPOS_BUFFER);
    // This value in place of a byte count ends the loop early. The error code is fetched at once,
    // before another engine call can replace it.
    if (buffered == kFilePosError) {
      std::printf("stream ended (error %d)\n", engine.BASS_ErrorGetCode());
      break;
    }
    const QWORD connected = engine.BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CONNECTED);
    // Multiplied before dividing, since integer division would otherwise give 0 for a part-filled
    // buffer: 48000 of 64000 bytes gives 4800000 / 64000 = 75. An end of 0 shows as 0 % instead of
    // dividing by zero.
    std::printf("fill %3llu %%  connected %llu\n",
                static_cast<unsigned long long>(end ? buffered * 100 / end : 0),
                static_cast<unsigned long long>(connected));
    if (const char* meta = engine.BASS_ChannelGetTags(stream, BASS_TAG_META))
      std::printf("  meta: %s\n", meta);
    // Headers are printed in the first round only, the ICY ones if there are any, otherwise the
    // HTTP ones; the meta tag above is asked for anew in each round.
    if (!headersShown) {
      headersShown = true;
      if (const char* icy = engine.BASS_ChannelGetTags(stream, BASS_TAG_ICY)) {
        std::printf("  icy:\n");
        PrintHeaders(icy);
      } else if (const char* http = engine.BASS_ChannelGetTags(stream, BASS_TAG_HTTP)) {
        std::printf("  http:\n");
        PrintHeaders(http);
      }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // Asked for before BASS_ChannelStop and BASS_Free, while the handle can still be looked up; the
  // result is empty when there are no times for it.
  if (auto t = engine.streamTimes(stream)) {
    if (t->bufferFull) std::printf("create -> full buffer: %.1f ms\n", Ms(t->created, *t->bufferFull));
    if (t->firstAudible)
      std::printf("create -> first audible sample: %.1f ms\n", Ms(t->created, *t->firstAudible));
    const int rate = engine.outputRate();
    // Frames become milliseconds through the output rate: 22050 starved frames at 44100 Hz are 500
    // ms. The check on rate keeps a rate of 0 out of the division.
    std::printf("reconnects: %d, dry spells: %u, silence heard: %llu ms\n", t->reconnects, t->underruns,
                static_cast<unsigned long long>(
                    rate > 0 ? t->starvedFrames * 1000 / static_cast<unsigned>(rate) : 0));
  }
  engine.BASS_ChannelStop(stream);
  engine.BASS_Free();
  return 0;
}
