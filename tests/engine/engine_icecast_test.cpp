// End to end against a real Icecast server fed by ffmpeg with a sine tone: download,
// ICY tags, title changes, decode, output on SDL's dummy driver, and the FFT of what
// was played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "icecast_station.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;
using testing::IcecastStation;
using namespace orvanta::testing;

// Reads the header list the way the metadata poller does: "key:" prefix, value trimmed.
std::string HeaderValue(const char* tags, const std::string& key) {
  // The list is a run of zero-terminated strings closed by an empty one, so each step skips the
  // text and its terminator. A null list is treated as empty.
  for (const char* p = tags; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
    const std::string line = p;
    // A match at position 0 makes this a prefix test. It is case-sensitive, and the first matching
    // line wins.
    if (line.rfind(key, 0) == 0) {
      std::string value = line.substr(key.size());
      value.erase(0, value.find_first_not_of(' '));
      // A value of spaces only is already empty here; find_last_not_of then gives npos, and adding
      // one wraps to 0, which is a valid position.
      value.erase(value.find_last_not_of(' ') + 1);
      return value;
    }
  }
  return {};
}

// GoogleTest builds a new fixture for each test, so every test starts with its own engine and no
// streams left from another.
class EngineIcecast : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running against an engine that did not
  // start.
  void SetUp() override { ASSERT_TRUE(StartLikeTheProgram(engine_)) << engine_.BASS_ErrorGetCode(); }

  HSTREAM Create(const std::string& url) { return CreateStream(engine_, url); }

  double PeakHz(HSTREAM h) {
    const auto peak = FftPeak(engine_, h);
    // The -1 doubles as "not yet" for the polling callers: its distance from 1000 Hz is 1001, far
    // outside their tolerance.
    if (!peak || peak->second < 0.01f) return -1;  // silence (the station's tone is at 1/8 of full scale)
    return peak->first;
  }

  StreamEngine engine_{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {.readStallMs = 15000}}};
};

TEST_F(EngineIcecast, TagsTitlesAndTheToneArriveEndToEnd) {
  IcecastStation station({.toneHz = 1000,
                          .name = "Orvanta Engine FM",
                          .genre = "Sine Tones",
                          .url = "http://127.0.0.1/engine-fm",
                          .initialTitle = "First Title"});
  const HSTREAM h = Create(station.url());
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode() << station.diagnostics();

  // Icecast answers HTTP/1.0 with icy-* lines: the poller falls back from ICY to HTTP.
  EXPECT_EQ(engine_.BASS_ChannelGetTags(h, BASS_TAG_ICY), nullptr);
  const char* headers = engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP);
  ASSERT_NE(headers, nullptr);
  EXPECT_EQ(HeaderValue(headers, "icy-name:"), "Orvanta Engine FM");
  EXPECT_EQ(HeaderValue(headers, "icy-genre:"), "Sine Tones");
  EXPECT_EQ(HeaderValue(headers, "icy-url:"), "http://127.0.0.1/engine-fm");

  // The controller's buffering wait.
  const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
  // The value is the divisor in the wait below, so zero has to stop the test first.
  ASSERT_GT(end, 0u);
  ASSERT_TRUE(
      WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99; }));
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));

  // Titles arrive inside the stream some time after the connection, so this polls, and a null
  // pointer just means none yet. Comparing only the start allows further fields after the title.
  const auto metaIs = [&](const std::string& expected) {
    return WaitUntil([&] {
      const char* m = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
      return m != nullptr && std::string(m).rfind(expected, 0) == 0;
    });
  };
  // The first title has to be seen before the station changes it, or a late poll would find only
  // the second.
  EXPECT_TRUE(metaIs("StreamTitle='First Title';"));
  station.setTitle("Second Title");
  EXPECT_TRUE(metaIs("StreamTitle='Second Title';"));

  // One FFT bin is the output rate divided by 1024, about 43 Hz at 44100. A peak within 1.5 bins
  // passes, so at that rate roughly 935 to 1065 Hz counts as the 1000 Hz tone.
  const double binHz = engine_.outputRate() / 1024.0;
  EXPECT_TRUE(WaitUntil([&] { return std::abs(PeakHz(h) - 1000) <= 1.5 * binHz; })) << PeakHz(h);
  EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), 1u);
  EXPECT_TRUE(engine_.BASS_ChannelStop(h));
}

// Every codec gets its own frequency, further apart than the tolerance, so sound left from one
// station cannot pass for the next.
TEST_F(EngineIcecast, EveryCodecAStationSendsPlaysItsTone) {
  struct Case {
    const char* name;
    IcecastStation::Codec codec;
    double hz;
  };
  for (const Case& c :
       {Case{"Vorbis", IcecastStation::Codec::Vorbis, 1500}, Case{"Opus", IcecastStation::Codec::Opus, 750},
        Case{"Aac", IcecastStation::Codec::Aac, 2000}}) {
    SCOPED_TRACE(c.name);
    // The station lives for one round of the loop, and the stream is freed before it goes away.
    IcecastStation station({.toneHz = c.hz, .codec = c.codec});
    const HSTREAM h = Create(station.url());
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode() << station.diagnostics();
    ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
    const double binHz = engine_.outputRate() / 1024.0;
    EXPECT_TRUE(WaitUntil([&] { return std::abs(PeakHz(h) - c.hz) <= 1.5 * binHz; })) << PeakHz(h);
    // Freed rather than just stopped, since the next round creates a new stream on the same
    // engine.
    EXPECT_TRUE(engine_.BASS_StreamFree(h));
  }
}

// The same handle has to survive a server restart: the test never creates a second stream or calls
// play again.
TEST_F(EngineIcecast, StationPlaysAgainByItselfAfterTheServerRestarts) {
  IcecastStation station({.toneHz = 1000, .name = "Restart FM"});
  const HSTREAM h = Create(station.url());
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode() << station.diagnostics();
  const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
  ASSERT_TRUE(
      WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99; }));
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  const double binHz = engine_.outputRate() / 1024.0;
  EXPECT_TRUE(WaitUntil([&] { return std::abs(PeakHz(h) - 1000) <= 1.5 * binHz; })) << PeakHz(h);

  station.restart();  // down, up on the same port, the source again
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto times = engine_.streamTimes(h);
        // Both conditions are needed. The connected flag alone could still describe the old
        // connection, and the count alone does not say that the link is up now.
        return times && times->reconnects >= 1 &&
               engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == 1;
      },
      60s))
      << station.diagnostics();
  // The tone again, from the new connection: the buffer from before is long played out.
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(WaitUntil([&] { return std::abs(PeakHz(h) - 1000) <= 1.5 * binHz; })) << PeakHz(h);
  const auto times = engine_.streamTimes(h);
  ASSERT_TRUE(times.has_value()) << "same handle";
  // Frames for which the output had no data, turned into time: 22050 frames at 44100 Hz are 500
  // ms. The figure is recorded and printed, but no limit is set on it.
  const auto silenceMs = static_cast<int>(times->starvedFrames * 1000 / engine_.outputRate());
  RecordProperty("silence heard across the restart (ms)", silenceMs);
  std::printf("server restart: %d reconnect(s), %d ms of silence heard\n", times->reconnects, silenceMs);
  EXPECT_TRUE(engine_.BASS_ChannelStop(h));
}

// One stream goes through all ten rounds, so anything that builds up from restart to restart, such
// as a growing retry wait, shows in the later ones.
TEST_F(EngineIcecast, TenServerRestartsInARowAreEachRecovered) {
  IcecastStation station({.toneHz = 1000, .name = "Restart FM"});
  const HSTREAM h = Create(station.url());
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode() << station.diagnostics();
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  const double binHz = engine_.outputRate() / 1024.0;
  // Measures afresh on each call, so it serves both the first wait and the check after every
  // restart.
  const auto toneHeard = [&] { return std::abs(PeakHz(h) - 1000) <= 1.5 * binHz; };
  ASSERT_TRUE(WaitUntil(toneHeard)) << PeakHz(h);

  for (int restart = 1; restart <= 10; ++restart) {
    SCOPED_TRACE(restart);
    // The counters run on over the life of the stream, so each round takes its own starting
    // values.
    const auto before = engine_.streamTimes(h);
    ASSERT_TRUE(before.has_value()) << "same handle";
    station.restart();  // down, up on the same port, the source again
    // Taken after restart() returns, so the time the server was down is not charged to the engine.
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(
        [&] {
          const auto times = engine_.streamTimes(h);
          // Compared with this round's start and not with 1, because earlier rounds have already
          // raised the count.
          return times && times->reconnects > before->reconnects &&
                 engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == 1;
        },
        60s))
        << "connected " << engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) << "\n"
        << station.diagnostics();
    const auto reconnected = std::chrono::steady_clock::now();
    // Generous (measured: 0.4 to 1.7 s); restarts a few seconds apart once piled up into
    // one outage whose waits grew to 16 and 30 s.
    EXPECT_LT(reconnected - back, 10s) << "the new connection waited on a long back-off";
    // Past what the old connection left in the buffer: the new connection's sound.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(WaitUntil(toneHeard)) << PeakHz(h);
    const auto after = engine_.streamTimes(h);
    ASSERT_TRUE(after.has_value()) << "same handle";
    // The difference gives this round's silence alone, up to the moment the tone was heard again.
    const auto silenceMs =
        static_cast<long long>((after->starvedFrames - before->starvedFrames) * 1000 / engine_.outputRate());
    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(reconnected - back).count();
    std::printf("restart %d: reconnected %lld ms after the server was back, %lld ms of silence heard\n",
                restart, static_cast<long long>(waitedMs), silenceMs);
    // The round number is part of the key because GoogleTest keeps only the last value recorded
    // under one key.
    RecordProperty("restart " + std::to_string(restart) + " silence (ms)", static_cast<int>(silenceMs));
  }
  EXPECT_TRUE(engine_.BASS_ChannelStop(h));
}

}  // namespace
}  // namespace orvanta::engine
