// Scripts run on the server's threads and may outlive a test's locals: they capture
// by value.
//
// Resilient playback over loopback: a scripted server drops, stalls, refuses or
// forgets a station while the engine plays it. The stream keeps its handle and plays
// on from a new connection, or ends when the server says the stream is gone. What is
// heard is checked by the FFT of the played tones (each connection sends its own).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "fixture_server.h"
#include "untrusted_tls_server.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FixtureConnection;
using testing::FixtureServer;
using testing::UntrustedTlsServer;
using namespace orvanta::testing;

// "Does not hang" bound for waits here: longer than elsewhere, a reconnect takes its waits.
constexpr auto kReconnectPatience = 30s;

// Created like Play does, but without auto-free, so that an ended stream can still be asked.
constexpr DWORD kKeepFlags = kPlayStreamFlags & ~BASS_STREAM_AUTOFREE;
constexpr int kMediaSeconds = 6;  // every tone file lasts this long

bool HasLine(const char* tags, const std::string& wanted) {
  for (const char* p = tags; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
    if (wanted == p) return true;
  }
  return false;
}

std::string Text(const char* p) {
  return p != nullptr ? std::string(p) : std::string("(none)");
}

class EngineReconnect : public ::testing::Test {
 protected:
  static EngineOptions Options() {
    EngineOptions o;
    o.sdlDriver = "dummy";
    o.reconnect.baseMs = 200;
    o.reconnect.maxWaitMs = 1000;
    o.reconnect.limitMs = 20000;
    return o;
  }

  void Start(EngineOptions options = Options()) {
    engine_ = std::make_unique<StreamEngine>(std::move(options));
    ASSERT_TRUE(StartLikeTheProgram(*engine_)) << engine_->BASS_ErrorGetCode();
  }

  HSTREAM Create(const std::string& url, DWORD flags = kPlayStreamFlags) { return CreateStream(*engine_, url, flags); }

  // The controller's buffering wait: until the buffer is full or the download ended.
  bool BufferingWait(HSTREAM h) {
    const QWORD end = engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    return end != kFilePosError && end > 0 && WaitUntil([&] {
             return engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99 ||
                    engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == 0;
           }, kReconnectPatience);
  }

  QWORD Connected(HSTREAM h) { return engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED); }

  // Frequency of the strongest FFT bin when a tone is there, else nullopt.
  std::optional<double> ToneHz(HSTREAM h) {
    const auto peak = FftPeak(*engine_, h);
    if (!peak || peak->second < 0.05f) return std::nullopt;
    return peak->first;
  }

  bool Near(std::optional<double> hz, double wanted) {
    return hz && std::abs(*hz - wanted) <= 1.5 * engine_->outputRate() / 1024.0;
  }

  bool PlaysTone(HSTREAM h, double hz) {
    return WaitUntil([&] { return Near(ToneHz(h), hz); }, kReconnectPatience);
  }

  void RecordSilence(HSTREAM h, const std::string& name) {
    const auto times = engine_->streamTimes(h);
    if (!times) return;
    const auto ms = times->starvedFrames * 1000 / static_cast<std::uint64_t>(engine_->outputRate());
    RecordProperty(name + " silence (ms)", static_cast<int>(ms));
    std::printf("%s: %d reconnect(s), %llu ms of silence heard\n", name.c_str(), times->reconnects,
                static_cast<unsigned long long>(ms));
  }

  std::unique_ptr<StreamEngine> engine_;
};

TEST_F(EngineReconnect, DroppedConnectionPlaysTheBufferThenTheNewConnection) {
  struct Case {
    const char* name;
    const char* first;  // the first connection's tone file, cut off after half of it
    double firstHz;
    const char* second;  // the new connection's
    double secondHz;
    const char* contentType;
    bool icy;                 // ICY status line and metadata blocks, else HTTP and in-stream comments
    const char* titleBefore;  // BASS_TAG_META before and after the reconnect; null: none
    const char* titleAfter;
  };
  const std::vector<Case> cases = {
      {"MP3 over ICY", "tone_1000_44k_stereo.mp3", 1000, "tone_700_22k_mono.mp3", 700, "audio/mpeg", true,
       "StreamTitle='One';", "StreamTitle='Two';"},
      {"Ogg: a new logical stream", "tone_800_48k_stereo.opus", 800, "tone_2000_48k_stereo.ogg", 2000,
       "application/ogg", false, "StreamTitle='Opus Artist - Opus Song';",
       "StreamTitle='Vorbis Artist - Vorbis Song';"},
      {"AAC", "tone_1500_22k_mono.aac", 1500, "tone_1500_22k_mono.aac", 1500, "audio/aac", false, nullptr,
       nullptr},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    const std::string first = Media(c.first);
    const std::string second = Media(c.second);
    const std::string type = c.contentType;
    const bool icy = c.icy;
    const auto closed = std::make_shared<Moment>();
    const auto head = [=](int n) {
      std::vector<std::string> lines = {"Content-Type: " + type, "icy-name:Connection " + std::to_string(n)};
      if (icy) lines.push_back("icy-metaint:4000");
      return HttpHead(icy ? "ICY 200 OK" : "HTTP/1.0 200 OK", lines);
    };
    RouteByConnection(
        server, "/live",
        {[=](FixtureConnection& conn) {
           // Half the file at the pace of a live station, then the connection drops.
           std::string wire =
               icy ? FixtureServer::WithIcyMetadata(first, 4000, {"StreamTitle='One';"}) : first;
           const std::size_t rate = wire.size() / kMediaSeconds;
           conn.send(head(1));
           conn.sendPaced(std::string_view(wire).substr(0, wire.size() / 2), rate);
           closed->mark();
         },
         [=](FixtureConnection& conn) {
           // The new title only comes with the fourth block, well after the reconnect.
           std::string wire =
               icy ? FixtureServer::WithIcyMetadata(second, 4000, {"", "", "", "StreamTitle='Two';"})
                   : second;
           conn.send(head(2));
           conn.sendPaced(wire, wire.size() / kMediaSeconds);
           conn.stall();
         }});
    const HSTREAM h = Create(server.url("/live"));
    ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
    const DWORD headerKind = icy ? BASS_TAG_ICY : BASS_TAG_HTTP;
    ASSERT_TRUE(BufferingWait(h));
    ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
    EXPECT_TRUE(PlaysTone(h, c.firstHz));
    EXPECT_TRUE(HasLine(engine_->BASS_ChannelGetTags(h, headerKind), "icy-name:Connection 1"));

    // Watch what is heard and shown until the new connection's tone has played long
    // after the old one's bytes must have run out.
    bool firstAfterClose = false;
    bool secondHeard = false;
    bool firstAfterSecond = false;
    bool secondLate = false;
    std::optional<std::string> titleWhenSwitched;
    bool connectedAlways = true;
    WaitUntil([&] {
      const auto hz = ToneHz(h);
      const auto close = closed->get();
      const auto now = Clock::now();
      if (Near(hz, c.firstHz) && close && now > *close) firstAfterClose = true;
      if (c.firstHz != c.secondHz && Near(hz, c.firstHz) && secondHeard) firstAfterSecond = true;
      if (Near(hz, c.secondHz) && close && now > *close + 1s) secondHeard = true;
      // The first connection held at most its fill target and the decoded half second.
      if (Near(hz, c.secondHz) && close && now > *close + 4s) secondLate = true;
      if (!titleWhenSwitched &&
          HasLine(engine_->BASS_ChannelGetTags(h, headerKind), "icy-name:Connection 2")) {
        titleWhenSwitched = Text(engine_->BASS_ChannelGetTags(h, BASS_TAG_META));
      }
      const QWORD connected = Connected(h);
      connectedAlways = connectedAlways && (connected == 1 || connected == 2);
      return secondLate && titleWhenSwitched;
    }, kReconnectPatience);
    EXPECT_TRUE(firstAfterClose) << "what was buffered plays first";
    EXPECT_TRUE(secondHeard);
    EXPECT_TRUE(secondLate) << "audio keeps flowing from the new connection";
    EXPECT_FALSE(firstAfterSecond);
    EXPECT_TRUE(connectedAlways) << "CONNECTED stays non-zero while reconnecting";
    ASSERT_TRUE(titleWhenSwitched.has_value()) << "the new connection's headers become the tags";
    // The title keeps showing until the new connection brings its own.
    EXPECT_EQ(*titleWhenSwitched, Text(c.titleBefore));
    EXPECT_TRUE(WaitUntil([&] {
      return Text(engine_->BASS_ChannelGetTags(h, BASS_TAG_META)) == Text(c.titleAfter);
    }, kReconnectPatience)) << Text(engine_->BASS_ChannelGetTags(h, BASS_TAG_META));
    EXPECT_EQ(Connected(h), 1u);
    EXPECT_EQ(server.connectionCount(), 2);
    RecordSilence(h, std::string("drop, ") + c.name);
    EXPECT_TRUE(engine_->BASS_ChannelStop(h));
  }
}

TEST_F(EngineReconnect, StationThatDropsEarlyIsReconnected) {
  // About 2 s of audio, then the connection closes: at once (before the format is known,
  // or while it is being found) or a little after the first fill.
  struct Case {
    const char* name;
    int closeAfterMs;
  };
  Start();
  const std::string first = Media("tone_1000_44k_stereo.mp3");
  const std::string second = Media("tone_700_22k_mono.mp3");
  for (const Case& c : {Case{"closes at once", 0}, Case{"closes after the first fill", 300}}) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    const int closeAfterMs = c.closeAfterMs;
    const auto head = HttpHead("ICY 200 OK", {"Content-Type: audio/mpeg", "icy-br:128"});
    RouteByConnection(server, "/burst",
                      {[=](FixtureConnection& conn) {
                         conn.send(head);
                         conn.send(std::string_view(first).substr(0, first.size() / kMediaSeconds * 2));
                         conn.pause(closeAfterMs);
                       },
                       [=](FixtureConnection& conn) {
                         conn.send(head);
                         conn.sendPaced(second, second.size() / kMediaSeconds);
                         conn.stall();
                       }});
    const HSTREAM h = Create(server.url("/burst"));
    ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
    ASSERT_TRUE(BufferingWait(h));
    ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
    EXPECT_TRUE(PlaysTone(h, 700)) << "the new connection is heard";
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_NE(Connected(h), 0u);
    EXPECT_TRUE(engine_->BASS_ChannelStop(h));
  }
}

TEST_F(EngineReconnect, StalledConnectionIsReplaced) {
  struct Case {
    const char* name;
    bool play;
    int sentSeconds;  // of audio, before the server falls silent
    int minGapMs;     // the silence the engine waits out before it reconnects
  };
  const EngineOptions options = Options();  // the default stall limit, as the program has it
  const std::vector<Case> cases = {
      // Playing: once the buffer has run dry (2 s without a byte), not later.
      {"playing, the buffer runs dry", true, 3, 2000},
      // Nothing drains the buffer: the stall limit.
      {"buffering, not yet playing", false, 1, options.limits.readStallMs},
  };
  Start(options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    const std::string first = Media("tone_1000_44k_stereo.mp3");
    const std::string second = Media("tone_700_22k_mono.mp3");
    const auto lastByte = std::make_shared<Moment>();
    const auto reconnected = std::make_shared<Moment>();
    const std::size_t sent = first.size() * static_cast<std::size_t>(c.sentSeconds) / kMediaSeconds;
    RouteByConnection(server, "/half-open",
                      {[=](FixtureConnection& conn) {
                         conn.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-br:128"}));
                         conn.sendPaced(std::string_view(first).substr(0, sent),
                                        first.size() / kMediaSeconds);
                         lastByte->mark();
                         conn.stall();  // open, silent: a half-open connection looks the same
                       },
                       [=](FixtureConnection& conn) {
                         reconnected->mark();
                         conn.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-br:48"}));
                         conn.sendPaced(second, second.size() / kMediaSeconds);
                         conn.stall();
                       }});
    const HSTREAM h = Create(server.url("/half-open"));
    ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
    if (c.play) {
      ASSERT_TRUE(BufferingWait(h));
      ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
      EXPECT_TRUE(PlaysTone(h, 1000));
    }
    bool connectedAlways = true;
    EXPECT_TRUE(WaitUntil([&] {
      const QWORD connected = Connected(h);
      connectedAlways = connectedAlways && (connected == 1 || connected == 2);
      return reconnected->get().has_value();
    }, kReconnectPatience));
    EXPECT_TRUE(connectedAlways);
    if (!c.play) {
      ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
    }
    EXPECT_TRUE(PlaysTone(h, 700));
    ASSERT_TRUE(lastByte->get() && reconnected->get());
    // Not before the limit (measured from the last byte sent, which came in later).
    EXPECT_GE(*reconnected->get() - *lastByte->get(), std::chrono::milliseconds(c.minGapMs));
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(Connected(h), 1u);
    if (c.play) RecordSilence(h, "stall");
    EXPECT_TRUE(engine_->BASS_ChannelStop(h));
  }
}

TEST_F(EngineReconnect, RefusalsEndTheStreamServerErrorsAreRetried) {
  const std::string first = Media("tone_1000_44k_stereo.mp3");
  const std::string second = Media("tone_700_22k_mono.mp3");
  const FixtureServer::Script dropAfterTwoSeconds = [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-name:Refusals"}));
    c.sendPaced(std::string_view(first).substr(0, first.size() / 3), first.size() / kMediaSeconds);
  };
  const FixtureServer::Script notFound = [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 404 Not Found", {"Content-Type: text/plain", "Content-Length: 0"}));
  };
  const FixtureServer::Script forbidden = [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 403 Forbidden", {"Content-Type: text/plain", "Content-Length: 0"}));
  };
  const FixtureServer::Script unavailable = [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 503 Service Unavailable", {"Content-Type: text/plain", "Content-Length: 0"}));
  };
  const FixtureServer::Script station = [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-name:Refusals"}));
    c.sendPaced(second, second.size() / kMediaSeconds);
    c.stall();
  };
  UntrustedTlsServer tls;
  ASSERT_TRUE(tls.ready());
  const std::string tlsUrl = tls.url();
  const FixtureServer::Script toUntrustedTls = [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 302 Found", {"Location: " + tlsUrl, "Content-Length: 0"}));
  };

  struct Case {
    const char* name;
    std::vector<FixtureServer::Script> scripts;
    bool playsAgain;
    int minConnections;
    int maxConnections;
  };
  const std::vector<Case> cases = {
      {"403 on the reconnect", {dropAfterTwoSeconds, forbidden}, false, 2, 2},
      {"TLS failure on the reconnect", {dropAfterTwoSeconds, toUntrustedTls}, false, 2, 2},
      // Retried only while it may be a mount whose source is coming back (1.5 s here).
      {"404 on every reconnect", {dropAfterTwoSeconds, notFound}, false, 3, 8},
      {"503, then the station is back", {dropAfterTwoSeconds, unavailable, station}, true, 3, 3},
  };
  // A limit far above the patience: a stream that ends within it did not keep retrying.
  EngineOptions options = Options();
  options.reconnect.limitMs = 120000;
  options.reconnect.notFoundMs = 1500;
  Start(options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureServer server;
    RouteByConnection(server, "/s", c.scripts);
    const HSTREAM h = Create(server.url("/s"), kKeepFlags);
    ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
    ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
    if (c.playsAgain) {
      EXPECT_TRUE(PlaysTone(h, 700));
      EXPECT_EQ(Connected(h), 1u);
    } else {
      EXPECT_TRUE(WaitUntil([&] { return Connected(h) == 0; }, kReconnectPatience)) << Connected(h);
      // What was buffered still plays out; then the stream has ended.
      EXPECT_TRUE(WaitUntil([&] {
        return !engine_->BASS_ChannelPlay(h, false) && engine_->BASS_ErrorGetCode() == BASS_ERROR_ENDED;
      }, kReconnectPatience));
    }
    EXPECT_GE(server.connectionCount(), c.minConnections);
    EXPECT_LE(server.connectionCount(), c.maxConnections);
    EXPECT_TRUE(engine_->BASS_StreamFree(h));
  }
}

TEST_F(EngineReconnect, StopAndFreeReturnPromptlyDuringABackoffWait) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  struct Case {
    const char* name;
    std::function<bool(StreamEngine&, HSTREAM)> release;
  };
  const std::vector<Case> cases = {
      {"stop", [](StreamEngine& e, HSTREAM h) { return e.BASS_ChannelStop(h); }},
      {"free", [](StreamEngine& e, HSTREAM h) { return e.BASS_StreamFree(h); }},
      {"engine free", [](StreamEngine& e, HSTREAM) { return e.BASS_Free(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions options = Options();
    options.reconnect.baseMs = 30000;  // the wait after the first failed attempt
    options.reconnect.maxWaitMs = 30000;
    options.reconnect.limitMs = 300000;
    Start(options);
    FixtureServer server;
    RouteByConnection(server, "/s",
                      {[=](FixtureConnection& conn) {
                         conn.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
                         // Paced, so that the drop comes after the stream was created.
                         conn.sendPaced(std::string_view(audio).substr(0, audio.size() / 3),
                                        audio.size() / kMediaSeconds);
                       },
                       [](FixtureConnection& conn) {
                         conn.send(HttpHead("HTTP/1.0 503 Service Unavailable", {"Content-Length: 0"}));
                       }});
    const HSTREAM h = Create(server.url("/s"));
    ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
    ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
    ASSERT_TRUE(WaitUntil([&] { return server.connectionCount() == 2; }, kReconnectPatience));
    std::this_thread::sleep_for(300ms);  // the 503 has come: the engine waits for its next attempt
    EXPECT_EQ(Connected(h), 2u) << "reconnecting";
    const auto before = Clock::now();
    EXPECT_TRUE(c.release(*engine_, h));
    const auto took = Clock::now() - before;
    EXPECT_LT(took, 1s) << "the wait is interrupted, not slept through";
    RecordProperty(std::string(c.name) + " during backoff (us)",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    EXPECT_EQ(server.connectionCount(), 2);
    engine_.reset();
  }
}

TEST_F(EngineReconnect, LongPauseOnAServerThatDropsPausedListenersThenResumePlays) {
  // The pause outlasts the stall limit and the whole reconnect window: neither runs while paused.
  EngineOptions options = Options();
  options.reconnect.limitMs = 3000;
  Start(options);
  FixtureServer server;
  std::string first;
  const std::string tone = Media("tone_1000_44k_stereo.mp3");
  for (int i = 0; i < 5; ++i) first += tone;
  const std::string second = Media("tone_700_22k_mono.mp3");
  RouteByConnection(server, "/s",
                    {[=](FixtureConnection& c) {
                       c.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:128"}));
                       c.sendPaced(first, tone.size() / kMediaSeconds);
                     },
                     [=](FixtureConnection& c) {
                       c.send(HttpHead("ICY 200 OK", {"content-type:audio/mpeg", "icy-br:48"}));
                       c.sendPaced(second, second.size() / kMediaSeconds);
                       c.stall();
                     }});
  const HSTREAM h = Create(server.url("/s"));
  ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
  ASSERT_TRUE(BufferingWait(h));
  ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
  EXPECT_TRUE(PlaysTone(h, 1000));
  ASSERT_TRUE(engine_->BASS_ChannelPause(h));
  // Paused: the buffer fills up and the download waits; then the server lets us go.
  const QWORD end = engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
  ASSERT_TRUE(WaitUntil([&] { return engine_->BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) == end; }, kReconnectPatience));
  server.dropConnections();
  std::this_thread::sleep_for(std::chrono::milliseconds(options.limits.readStallMs + 2000));
  EXPECT_NE(Connected(h), 0u);
  EXPECT_TRUE(engine_->BASS_ChannelPlay(h, false)) << engine_->BASS_ErrorGetCode();
  EXPECT_EQ(engine_->BASS_ErrorGetCode(), BASS_OK);
  EXPECT_TRUE(PlaysTone(h, 700)) << "the buffer, then a fresh connection";
  EXPECT_EQ(Connected(h), 1u);
  EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(EngineReconnect, PauseDuringAnOutageHoldsTheAttemptsUntilResume) {
  // The pause outlasts the reconnect window; the attempts wait for Resume instead.
  EngineOptions options = Options();
  options.reconnect.limitMs = 3000;
  Start(options);
  FixtureServer server;
  const std::string first = Media("tone_1000_44k_stereo.mp3");
  const std::string second = Media("tone_700_22k_mono.mp3");
  const auto up = std::make_shared<std::atomic<bool>>(false);
  RouteByConnection(server, "/s",
                    {[=](FixtureConnection& c) {
                       c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-br:128"}));
                       c.sendPaced(first + first + first, first.size() / kMediaSeconds);
                     },
                     [=](FixtureConnection& c) {
                       if (!up->load()) {
                         c.send(HttpHead("HTTP/1.0 503 Service Unavailable", {"Content-Length: 0"}));
                         return;
                       }
                       c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-br:48"}));
                       c.sendPaced(second, second.size() / kMediaSeconds);
                       c.stall();
                     }});
  const HSTREAM h = Create(server.url("/s"));
  ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
  ASSERT_TRUE(BufferingWait(h));
  ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
  EXPECT_TRUE(PlaysTone(h, 1000));
  server.dropConnections();  // and the server stays unavailable for now
  ASSERT_TRUE(WaitUntil([&] { return server.connectionCount() >= 2; }, kReconnectPatience));
  ASSERT_TRUE(engine_->BASS_ChannelPause(h));
  const int attemptsAtPause = server.connectionCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(options.reconnect.limitMs + 2000));
  EXPECT_EQ(Connected(h), 2u) << "still reconnecting, not given up";
  const int attemptsWhilePaused = server.connectionCount();
  up->store(true);
  EXPECT_TRUE(engine_->BASS_ChannelPlay(h, false)) << engine_->BASS_ErrorGetCode();
  EXPECT_TRUE(PlaysTone(h, 700)) << "a fresh connection after Resume";
  EXPECT_EQ(Connected(h), 1u);
  EXPECT_LE(attemptsWhilePaused, attemptsAtPause + 1) << "none while paused beyond the one under way";
}

}  // namespace
}  // namespace orvanta::engine

namespace orvanta::engine {
namespace {

// The system's word on the network steers the attempts: none while it is down, one at once
// when it is back; ReconnectNow ends a back-off wait, and replaces a playing connection.
TEST_F(EngineReconnect, NetworkDownHoldsTheAttemptsAndReconnectNowGoesAtOnce) {
  // Back-off waits far longer than the deadlines below: only the new calls can be in time.
  EngineOptions options = Options();
  options.reconnect.baseMs = 10000;
  options.reconnect.maxWaitMs = 10000;
  options.reconnect.limitMs = 120000;
  Start(options);
  FixtureServer server;
  const std::string first = Media("tone_1000_44k_stereo.mp3");
  const std::string second = Media("tone_700_22k_mono.mp3");
  const auto refuse = std::make_shared<std::atomic<bool>>(false);
  const auto station = [=](FixtureConnection& c) {
    if (refuse->load()) {
      c.send(HttpHead("HTTP/1.0 503 Service Unavailable", {"Content-Length: 0"}));
      return;
    }
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-br:48"}));
    c.sendPaced(second + second + second, second.size() / kMediaSeconds);
    c.stall();
  };
  RouteByConnection(server, "/s",
                    {[=](FixtureConnection& c) {
                       c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-br:128"}));
                       c.sendPaced(first + first + first, first.size() / kMediaSeconds);
                       c.stall();
                     },
                     station, station, station, station});
  const HSTREAM h = Create(server.url("/s"));
  ASSERT_NE(h, 0u) << engine_->BASS_ErrorGetCode();
  ASSERT_TRUE(BufferingWait(h));
  ASSERT_TRUE(engine_->BASS_ChannelPlay(h, false));
  EXPECT_TRUE(PlaysTone(h, 1000));

  // Down: the drop makes no attempt, however long it lasts.
  engine_->SetNetworkAvailable(false);
  server.dropConnections();
  ASSERT_TRUE(WaitUntil([&] { return Connected(h) == 2u; }, kReconnectPatience));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(server.connectionCount(), 1) << "no attempt while the network is down";
  EXPECT_EQ(Connected(h), 2u);

  // Up: connected again within a second, playing the new connection.
  engine_->SetNetworkAvailable(true);
  EXPECT_TRUE(WaitUntil([&] { return server.connectionCount() == 2; }, 1s));
  EXPECT_TRUE(PlaysTone(h, 700));

  // A refused attempt starts a 10 s back-off; ReconnectNow ends it.
  refuse->store(true);
  server.dropConnections();
  ASSERT_TRUE(WaitUntil([&] { return server.connectionCount() == 3; }, kReconnectPatience));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(server.connectionCount(), 3) << "the back-off holds";
  refuse->store(false);
  ASSERT_TRUE(engine_->ReconnectNow(h));
  EXPECT_TRUE(WaitUntil([&] { return server.connectionCount() == 4; }, 1s)) << "the wait ends at once";
  EXPECT_TRUE(WaitUntil([&] { return Connected(h) == 1u; }, kReconnectPatience));

  // While playing, ReconnectNow replaces the connection (another route).
  ASSERT_TRUE(WaitUntil([&] { return Near(ToneHz(h), 700); }, kReconnectPatience));
  ASSERT_TRUE(engine_->ReconnectNow(h));
  EXPECT_TRUE(WaitUntil([&] { return server.connectionCount() == 5; }, 2s));
  EXPECT_TRUE(PlaysTone(h, 700));
  EXPECT_EQ(Connected(h), 1u);
  EXPECT_FALSE(engine_->ReconnectNow(h + 100));
  EXPECT_EQ(engine_->BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

}  // namespace
}  // namespace orvanta::engine
