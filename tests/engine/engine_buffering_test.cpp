// Scripts run on the server's threads and may outlive a test's locals: they capture
// by value.
//
// The two fill targets through the real engine over loopback: the first sound waits for
// the short start target only, and after a dry-out the output holds until the rebuffer
// target is buffered, so the next gap of the same link plays through.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine_fixture.h"
#include "fixture_server.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;
using testing::FixtureConnection;
using testing::FixtureServer;
using namespace orvanta::testing;

// Sends `bytes` at `bytesPerSecond`, paced against the clock (not send by send), so the
// link keeps real time on a loaded machine too.
bool SendInRealTime(FixtureConnection& c, std::string_view bytes, double bytesPerSecond) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto due = std::min(bytes.size(), static_cast<std::size_t>(seconds * bytesPerSecond));
    if (due > sent) {
      if (!c.send(bytes.substr(sent, due - sent))) return false;
      sent = due;
    }
    if (!c.pause(20)) return false;
  }
  return true;
}

class EngineBuffering : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartLikeTheProgram(engine_)) << engine_.BASS_ErrorGetCode(); }

  bool WaitForFullBuffer(HSTREAM h) {
    return WaitUntil([&] {
      const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
      return end != 0 && end != kFilePosError && engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99;
    });
  }

  StreamTimes Times(HSTREAM h) { return engine_.streamTimes(h).value_or(StreamTimes{}); }

  StreamEngine engine_{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {.readStallMs = 15000}}};
  FixtureServer server_;
};

// A station that has sent audio halfway between the two targets and then nothing more: the
// start target is reached and the first sound comes, on every codec and whatever the
// headers promise. Had the first start waited for the rebuffer target, it never would.
TEST_F(EngineBuffering, FirstSoundWaitsForTheStartTargetOnly) {
  static_assert(StreamSettings::kDefaultBufferMs < StreamSettings::kDefaultRebufferMs);
  struct Case {
    const char* file;
    const char* contentType;
    double seconds;  // the file's length
    const char* icyBr;
  };
  const std::vector<Case> cases = {
      {"tone_440_22k_32k.mp3", "audio/mpeg", 6.06, "32"},
      {"tone_1000_44k_stereo.mp3", "audio/mpeg", 6.0, nullptr},
      {"tone_800_48k_stereo.opus", "audio/ogg", 6.0, nullptr},
  };
  const int sentMs = (StreamSettings::kDefaultBufferMs + StreamSettings::kDefaultRebufferMs) / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string body = Media(c.file);
    const auto sent = static_cast<std::size_t>(static_cast<double>(body.size()) * sentMs / 1000.0 / c.seconds);
    std::vector<std::string> head = {std::string("Content-Type: ") + c.contentType};
    if (c.icyBr != nullptr) head.push_back(std::string("icy-br: ") + c.icyBr);
    server_.route("/station", [=](FixtureConnection& conn) {
      conn.send(HttpHead("HTTP/1.0 200 OK", head));
      conn.send(std::string_view(body).substr(0, sent));
      conn.stall();
    });
    const HSTREAM h = CreateStream(engine_, server_.url("/station"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    ASSERT_TRUE(WaitForFullBuffer(h));
    // The wait's 100 % is the start target: no more than what was sent.
    const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    EXPECT_LE(end, sent);
    ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(WaitUntil([&] { return Times(h).firstAudible.has_value(); }));
    EXPECT_TRUE(engine_.BASS_StreamFree(h));
  }
}

// A link that stops for longer than the audio buffered: the output runs dry once, then holds
// while the link refills in real time until the rebuffer target is buffered, and then plays
// through a second gap of 1.5 s without running dry again. The hold's silence is no shortfall
// of the server's: no reconnect.
TEST_F(EngineBuffering, AfterADryOutTheOutputHoldsForTheRebufferTarget) {
  const std::string tone = Media("tone_1000_44k_stereo.mp3");
  std::string audio;
  while (audio.size() < 8 * tone.size()) audio += tone;  // 48 s
  const double bytesPerSecond = static_cast<double>(tone.size()) / 6.0;
  const auto bytesOf = [&](int ms) { return static_cast<std::size_t>(bytesPerSecond * ms / 1000.0); };
  // Enough for the first sound, less than the 2 s gap that follows.
  const std::size_t first = bytesOf(StreamSettings::kDefaultBufferMs + 300);
  const std::size_t refill = bytesOf(StreamSettings::kDefaultRebufferMs + 3000);
  const std::size_t after = bytesOf(4000);
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto pastSecondGap = std::make_shared<std::atomic<bool>>(false);
  auto connections = std::make_shared<std::atomic<int>>(0);
  server_.route("/weak", [=](FixtureConnection& c) {
    if (connections->fetch_add(1) > 0) return c.stall();  // a reconnect gets nothing
    c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-br: 128\r\n\r\n");
    std::string_view rest(audio);
    c.send(rest.substr(0, first));
    rest.remove_prefix(first);
    while (!gate->load()) {
      if (!c.pause(10)) return;
    }
    if (!SendInRealTime(c, rest.substr(0, refill), bytesPerSecond)) return;
    rest.remove_prefix(refill);
    if (!c.pause(1500)) return;
    if (!SendInRealTime(c, rest.substr(0, bytesOf(1000)), bytesPerSecond)) return;
    pastSecondGap->store(true);
    rest.remove_prefix(bytesOf(1000));
    if (!SendInRealTime(c, rest.substr(0, after), bytesPerSecond)) return;
    c.stall();
  });
  const HSTREAM h = CreateStream(engine_, server_.url("/weak"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  ASSERT_TRUE(WaitForFullBuffer(h));
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  ASSERT_TRUE(WaitUntil([&] { return Times(h).underruns == 1; }));
  EXPECT_EQ(Times(h).rebuffers, 0u);
  gate->store(true);

  ASSERT_TRUE(WaitUntil([&] { return Times(h).rebuffers == 1; }));
  const StreamTimes resumed = Times(h);
  EXPECT_EQ(resumed.underruns, 1u);
  // The hold ended with the rebuffer target in hand, not with whatever had come first.
  EXPECT_GE(resumed.resumedWithMs, StreamSettings::kDefaultRebufferMs);
  EXPECT_LT(resumed.resumedWithMs, StreamSettings::kDefaultRebufferMs * 3 / 2);

  ASSERT_TRUE(WaitUntil([&] { return pastSecondGap->load(); }, 30s));
  const StreamTimes later = Times(h);
  EXPECT_EQ(later.underruns, 1u) << "ran dry again in the 1.5 s gap";
  EXPECT_EQ(later.reconnects, 0);
  EXPECT_EQ(connections->load(), 1);
  EXPECT_TRUE(engine_.BASS_StreamFree(h));
}

}  // namespace
}  // namespace orvanta::engine
