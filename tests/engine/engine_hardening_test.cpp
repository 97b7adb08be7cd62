// Scripts run on the server's threads and may outlive a test's locals: they capture
// by value.
//
// Hostile servers over loopback: one that sends its headers and then a byte a second,
// a station list served the same way, a station that trickles after a few seconds of
// audio, header numbers with text in them, an oversized header line; and Stop while
// the download waits on a full buffer. The fixture server counts the connections, so
// "no new connection" is checked as a count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine_fixture.h"
#include "fixture_server.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FixtureConnection;
using testing::FixtureServer;
using namespace orvanta::testing;

// "Does not hang" bound for waits here: a reconnect takes its waits.
constexpr auto kHardeningPatience = 30s;

constexpr int kMediaSeconds = 6;  // every tone file lasts this long
// Creation's total limit in these tests; far below the default so the tests stay short.
constexpr int kOpenTimeoutMs = 1500;

// Sends `bytes` one at a time, a second apart, until they run out or the client goes.
void Trickle(FixtureConnection& c, std::string_view bytes) {
  for (const char byte : bytes) {
    if (!c.send(std::string_view(&byte, 1)) || !c.pause(1000)) return;
  }
  c.stall();
}

long long Ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

class EngineHardening : public ::testing::Test {
 protected:
  static EngineOptions Options() {
    EngineOptions o;
    o.sdlDriver = "dummy";
    o.limits.openTimeoutMs = kOpenTimeoutMs;
    o.reconnect.baseMs = 200;
    o.reconnect.maxWaitMs = 1000;
    o.reconnect.limitMs = 20000;
    return o;
  }

  void Start(EngineOptions options = Options()) {
    engine_ = std::make_unique<StreamEngine>(std::move(options));
    ASSERT_TRUE(StartLikeTheProgram(*engine_)) << engine_->BASS_ErrorGetCode();
  }

  HSTREAM Create(const std::string& url, DWORD flags = kPlayStreamFlags) {
    return CreateStream(*engine_, url, flags);
  }

  QWORD Pos(HSTREAM h, DWORD mode) { return engine_->BASS_StreamGetFilePosition(h, mode); }

  // Frequency of the strongest FFT bin when a tone is there, else nullopt.
  std::optional<double> ToneHz(HSTREAM h) {
    const auto peak = FftPeak(*engine_, h);
    if (!peak || peak->second < 0.05f) return std::nullopt;
    return peak->first;
  }

  bool PlaysTone(HSTREAM h, double hz) {
    return WaitUntil([&] {
      const auto got = ToneHz(h);
      return got && std::abs(*got - hz) <= 1.5 * engine_->outputRate() / 1024.0;
    }, kHardeningPatience);
  }

  std::unique_ptr<StreamEngine> engine_;
};

// Servers that answer at once and then send a byte a second: creation must not wait
// for them beyond its limit, however steadily the bytes keep coming.
struct TrickleCase {
  const char* name;
  std::string path;
  std::string head;
  std::string body;  // sent a byte a second
};

std::vector<TrickleCase> TrickleCases() {
  const std::string mp3 = Media("tone_1000_44k_stereo.mp3");
  return {
      {"audio, format never complete", "/trickle.mp3",
       HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}), mp3},
      {"ICY with a malformed metaint", "/trickle-icy",
       HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-metaint: 16abc"}), mp3},
      {"station list", "/trickle.pls", HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/x-scpls"}),
       "[playlist]\nFile1=http://127.0.0.1:9/never.mp3\nNumberOfEntries=1\n"},
  };
}

TEST_F(EngineHardening, TricklingServerAfterTheHeadersTimesOutWithinTheOpenLimit) {
  Start();
  for (const TrickleCase& c : TrickleCases()) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    const std::string head = c.head;
    const std::string body = c.body;
    server.route(c.path, [=](FixtureConnection& conn) {
      conn.send(head);
      Trickle(conn, body);
    });
    const auto before = Clock::now();
    EXPECT_EQ(Create(server.url(c.path)), 0u);
    const auto took = Clock::now() - before;
    EXPECT_EQ(engine_->BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);
    // Ends at its limit, not when the server gives up (it never would here).
    EXPECT_GE(Ms(took), kOpenTimeoutMs - 50);
    EXPECT_LT(Ms(took), kOpenTimeoutMs + 3000);
    RecordProperty(std::string(c.name) + ": creation ended after (ms)", static_cast<int>(Ms(took)));
    std::printf("%s: creation failed with TIMEOUT after %lld ms (limit %d ms)\n", c.name, Ms(took),
                kOpenTimeoutMs);
    EXPECT_EQ(server.connectionCount(), 1) << "the list's entry is never tried";
  }
}

// The entries of a station list share the creation's one time limit: an entry that uses
// it up leaves none for the next, which is listed as not tried and never connected.
TEST_F(EngineHardening, StationListEntriesShareOneTimeLimit) {
  Start();
  const std::string mp3 = Media("tone_1000_44k_stereo.mp3");
  FixtureServer slow;
  slow.route("/trickle.mp3", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    Trickle(c, mp3);
  });
  FixtureServer live;
  live.route("/live.mp3", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.send(mp3);
    c.stall();
  });
  const std::string list = "[playlist]\nFile1=" + slow.url("/trickle.mp3") +
                           "\nFile2=" + live.url("/live.mp3") + "\nNumberOfEntries=2\n";
  slow.route("/list.pls", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/x-scpls"}));
    c.send(list);
  });
  EXPECT_EQ(Create(slow.url("/list.pls")), 0u);
  const AudioEngine::CreateFailure failure = engine_->LastCreateFailure();
  EXPECT_EQ(failure.code, BASS_ERROR_TIMEOUT) << failure.reason;
  ASSERT_EQ(failure.attempts.size(), 2u);
  EXPECT_EQ(failure.attempts[0].url, slow.url("/trickle.mp3"));
  EXPECT_TRUE(failure.attempts[0].reason.starts_with("Timed out")) << failure.attempts[0].reason;
  EXPECT_EQ(failure.attempts[1].url, live.url("/live.mp3"));
  EXPECT_EQ(failure.attempts[1].reason, "Not tried: the time limit for starting the station had passed.");
  EXPECT_EQ(live.connectionCount(), 0) << "the second entry got a time limit of its own";
  // The live server alone starts at once: only the shared limit kept it from playing above.
  const HSTREAM h = Create(live.url("/live.mp3"));
  EXPECT_NE(h, 0u) << engine_->LastCreateFailure().reason;
}

TEST_F(EngineHardening, CreationIsCancelledFromAnotherThread) {
  struct Case {
    const char* name;
    std::function<void(StreamEngine&)> cancel;
    int error;
  };
  const std::vector<Case> cancels = {
      {"Stop while connecting", [](StreamEngine& e) { e.CancelPendingCreates(); }, BASS_ERROR_ENDED},
      {"Exit while connecting", [](StreamEngine& e) { e.BASS_Free(); }, BASS_ERROR_INIT},
  };
  EngineOptions options = Options();
  options.limits.openTimeoutMs = 120000;  // only the cancellation can end these
  for (const TrickleCase& t : TrickleCases()) {
    for (const Case& c : cancels) {
      SCOPED_TRACE(std::string(t.name) + ", " + c.name);
      Start(options);
      FixtureServer server;
      const std::string head = t.head;
      const std::string body = t.body;
      const auto answered = std::make_shared<Moment>();
      server.route(t.path, [=](FixtureConnection& conn) {
        conn.send(head);
        answered->mark();
        Trickle(conn, body);
      });
      auto creation = std::async(std::launch::async, [&] {
        const HSTREAM h = Create(server.url(t.path));
        return std::make_pair(h, engine_->BASS_ErrorGetCode());
      });
      ASSERT_TRUE(WaitUntil([&] { return answered->get().has_value(); }, kHardeningPatience));
      std::this_thread::sleep_for(1500ms);  // a byte or two into the body
      ASSERT_EQ(creation.wait_for(0s), std::future_status::timeout) << "still creating";
      const auto before = Clock::now();
      c.cancel(*engine_);
      ASSERT_EQ(creation.wait_for(kHardeningPatience), std::future_status::ready);
      const auto took = Clock::now() - before;
      const auto [handle, error] = creation.get();
      EXPECT_EQ(handle, 0u);
      EXPECT_EQ(error, c.error);
      EXPECT_LT(took, 1s) << "the waits are interrupted, not slept through";
      RecordProperty(std::string(t.name) + ", " + c.name + " (us)",
                     static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
      std::printf(
          "%s, %s: creation returned %lld us after the call\n", t.name, c.name,
          static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(server.connectionCount(), 1) << "a cancelled creation connects nowhere else";
      engine_.reset();
    }
  }
}

// An HLS station whose segment never comes: the creation ends at its time limit with a
// reason, or at once when cancelled (Stop while connecting), like any other station's.
TEST_F(EngineHardening, HlsCreationEndsAtItsLimitOrWhenCancelled) {
  const std::string playlist =
      "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\nseg0.ts\n";
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "time limit");
    EngineOptions options = Options();
    if (cancel) options.limits.openTimeoutMs = 120000;  // only the cancellation can end it
    Start(options);
    FixtureServer server;
    const auto segmentAsked = std::make_shared<Moment>();
    server.route("/live.m3u8", [=](FixtureConnection& conn) {
      conn.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: application/vnd.apple.mpegurl"}) + playlist);
    });
    server.route("/seg0.ts", [=](FixtureConnection& conn) {
      segmentAsked->mark();
      conn.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: video/mp2t"}));
      conn.stall();
    });
    auto creation = std::async(std::launch::async, [&] {
      const HSTREAM h = Create(server.url("/live.m3u8"));
      return std::make_tuple(h, engine_->BASS_ErrorGetCode(), engine_->LastCreateFailure().reason);
    });
    ASSERT_TRUE(WaitUntil([&] { return segmentAsked->get().has_value(); }, kHardeningPatience));
    if (cancel) {
      std::this_thread::sleep_for(300ms);
      ASSERT_EQ(creation.wait_for(0s), std::future_status::timeout) << "still creating";
      engine_->CancelPendingCreates();
    }
    ASSERT_EQ(creation.wait_for(kHardeningPatience), std::future_status::ready);
    const auto [handle, error, reason] = creation.get();
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(error, cancel ? BASS_ERROR_ENDED : BASS_ERROR_TIMEOUT);
    if (!cancel) {
      EXPECT_NE(reason.find("Timed out"), std::string::npos) << reason;
    }
    engine_.reset();
  }
}

TEST_F(EngineHardening, StopWhileTheDownloadWaitsOnAFullBufferMakesNoNewConnection) {
  std::string big;
  const std::string tone = Media("tone_1000_44k_stereo.mp3");
  while (big.size() < 2 * 1024 * 1024) big += tone;
  struct Case {
    const char* name;
    bool play;
    std::function<bool(StreamEngine&, HSTREAM)> release;
  };
  const std::vector<Case> cases = {
      {"stop, buffering", false, [](StreamEngine& e, HSTREAM h) { return e.BASS_ChannelStop(h); }},
      {"stop, playing", true, [](StreamEngine& e, HSTREAM h) { return e.BASS_ChannelStop(h); }},
      {"free, buffering", false, [](StreamEngine& e, HSTREAM h) { return e.BASS_StreamFree(h); }},
      {"engine free, playing", true, [](StreamEngine& e, HSTREAM) { return e.BASS_Free(); }},
  };
  // The race this shows lost about every other time: two rounds of each case.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      Start();
      FixtureServer server;
      server.route("/radio", [=](FixtureConnection& conn) {
        // An endless radio response: a drop would be reconnected.
        conn.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:128"}));
        conn.send(big);
        conn.stall();
      });
      const HSTREAM h = Create(server.url("/radio"));
      ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
      if (c.play) {
        ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
      }
      const QWORD end = Pos(h, BASS_FILEPOS_END);
      // Full: the download is paused and waits for room.
      ASSERT_TRUE(WaitUntil([&] { return Pos(h, BASS_FILEPOS_BUFFER) == end; }, kHardeningPatience));
      std::this_thread::sleep_for(100ms);
      EXPECT_TRUE(c.release(*engine_, h));
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(server.connectionCount(), 1) << "Stop made a new connection";
      engine_.reset();
    }
  }
}

TEST_F(EngineHardening, TrickleAfterSecondsOfAudioIsADropAndReconnects) {
  Start();
  FixtureServer server;
  const std::string first = Media("tone_1000_44k_stereo.mp3");
  const std::string second = Media("tone_700_22k_mono.mp3");
  const auto trickleFrom = std::make_shared<Moment>();
  const auto reconnected = std::make_shared<Moment>();
  const std::size_t fiveSeconds = first.size() * 5 / kMediaSeconds;
  RouteByConnection(server, "/s",
                    {[=](FixtureConnection& c) {
                       c.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:128"}));
                       c.sendPaced(std::string_view(first).substr(0, fiveSeconds),
                                   first.size() / kMediaSeconds);
                       trickleFrom->mark();
                       Trickle(c, std::string_view(first).substr(fiveSeconds));
                     },
                     [=](FixtureConnection& c) {
                       reconnected->mark();
                       c.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:48"}));
                       c.sendPaced(second, second.size() / kMediaSeconds);
                       c.stall();
                     }});
  const HSTREAM h = Create(server.url("/s"));
  ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
  ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
  EXPECT_TRUE(PlaysTone(h, 1000));
  ASSERT_TRUE(WaitUntil([&] { return reconnected->get().has_value(); }, kHardeningPatience))
      << "connected " << Pos(h, BASS_FILEPOS_CONNECTED);
  EXPECT_TRUE(PlaysTone(h, 700)) << "the new connection is heard";
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(Pos(h, BASS_FILEPOS_CONNECTED), 1u);
  ASSERT_TRUE(trickleFrom->get().has_value());
  const auto gap = *reconnected->get() - *trickleFrom->get();
  // Generous (measured 1.5 to 2.5 s); the stall limit itself never fires on a trickle.
  EXPECT_LT(gap, 10s) << "the trickle was judged by its throughput";
  const auto times = engine_->streamTimes(h);
  ASSERT_TRUE(times.has_value());
  const auto silenceMs = static_cast<int>(times->starvedFrames * 1000 / engine_->outputRate());
  RecordProperty("trickle start to reconnect (ms)", static_cast<int>(Ms(gap)));
  RecordProperty("silence heard (ms)", silenceMs);
  std::printf("trickle: reconnected %lld ms after the trickle began, %d ms of silence heard\n", Ms(gap),
              silenceMs);
}

// Bytes that keep coming fast, in large writes, yet decode to nothing: the ring is
// never empty right after a write, but the listener hears silence.
TEST_F(EngineHardening, FastUndecodableBytesInLargeWritesAreADropAndReconnect) {
  Start();
  FixtureServer server;
  const std::string first = Media("tone_1000_44k_stereo.mp3");
  const std::string second = Media("tone_700_22k_mono.mp3");
  std::string garbage(64 * 1024 * 40, '\0');
  std::mt19937 random(29);
  // No 0xFF byte: no frame sync anywhere, so not a single frame decodes by chance.
  for (char& byte : garbage) byte = static_cast<char>(random() % 0xFF);
  const auto garbageFrom = std::make_shared<Moment>();
  const auto reconnected = std::make_shared<Moment>();
  const std::size_t threeSeconds = first.size() * 3 / kMediaSeconds;
  RouteByConnection(server, "/s",
                    {[=](FixtureConnection& c) {
                       c.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:128"}));
                       c.sendPaced(std::string_view(first).substr(0, threeSeconds),
                                   first.size() / kMediaSeconds);
                       garbageFrom->mark();
                       c.sendInPieces(garbage, 4096, 62);  // 64 KB/s in 4 KiB writes
                       c.stall();
                     },
                     [=](FixtureConnection& c) {
                       reconnected->mark();
                       c.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:48"}));
                       c.sendPaced(second, second.size() / kMediaSeconds);
                       c.stall();
                     }});
  const HSTREAM h = Create(server.url("/s"));
  ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
  ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
  EXPECT_TRUE(PlaysTone(h, 1000));
  ASSERT_TRUE(WaitUntil([&] { return reconnected->get().has_value(); }, kHardeningPatience))
      << "connected " << Pos(h, BASS_FILEPOS_CONNECTED);
  const auto atReconnect = engine_->streamTimes(h);
  EXPECT_TRUE(PlaysTone(h, 700)) << "the new connection is heard";
  EXPECT_EQ(server.connectionCount(), 2);
  ASSERT_TRUE(garbageFrom->get().has_value());
  ASSERT_TRUE(atReconnect.has_value());
  // The drop comes once three quarters of a 2 s window were silent (the buffered second
  // of audio plays first); never the stall limit, which a steady stream cannot reach.
  const auto silenceMs = static_cast<int>(atReconnect->starvedFrames * 1000 / engine_->outputRate());
  EXPECT_LT(silenceMs, 3000) << "silence heard before the new connection";
  const auto gap = *reconnected->get() - *garbageFrom->get();
  EXPECT_LT(gap, 10s);
  RecordProperty("garbage start to reconnect (ms)", static_cast<int>(Ms(gap)));
  RecordProperty("silence heard before the reconnect (ms)", silenceMs);
  std::printf("garbage: reconnected %lld ms after it began, %d ms of silence heard by then\n", Ms(gap),
              silenceMs);
}

TEST_F(EngineHardening, MetaintWithAnythingButDigitsMeansNoMetadata) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  struct Case {
    const char* value;
    bool metadata;  // taken as 16: the server interleaves blocks every 16 bytes
  };
  const std::vector<Case> cases = {{"16abc", false}, {"+16", false}, {" 16 ", true}, {"1e3", false}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    FixtureServer server;
    const std::string value = c.value;
    const bool metadata = c.metadata;
    server.route("/s", [=](FixtureConnection& conn) {
      conn.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-metaint:" + value}));
      conn.send(metadata ? FixtureServer::WithIcyMetadata(audio, 16, {"StreamTitle='Sixteen';"}) : audio);
      conn.stall();
    });
    const HSTREAM h = Create(server.url("/s"));
    ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
    ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
    EXPECT_TRUE(PlaysTone(h, 1000)) << "the audio is not cut up as if it carried blocks";
    const char* meta = engine_->BASS_ChannelGetTags(h, BASS_TAG_META);
    if (c.metadata) {
      ASSERT_NE(meta, nullptr);
      EXPECT_STREQ(meta, "StreamTitle='Sixteen';");
    } else {
      EXPECT_EQ(meta, nullptr);
      EXPECT_EQ(engine_->BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    }
    EXPECT_TRUE(engine_->BASS_StreamFree(h));
  }
}

TEST_F(EngineHardening, OversizedHeaderLineIsTheServersFault) {
  Start();
  FixtureServer server;
  server.route("/s", [](FixtureConnection& c) {
    // Over libcurl's own limit for one line (100 KiB), as well as ours for a block.
    c.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nX-Big: " + std::string(300 * 1024, 'x') +
           "\r\n\r\n");
    c.stall();
  });
  EXPECT_EQ(Create(server.url("/s")), 0u);
  EXPECT_EQ(engine_->BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

}  // namespace
}  // namespace orvanta::engine
