// Scripts run on the server's threads and may outlive a test's locals: they capture
// by value.
//
// Whole streams through the real engine over loopback: a scripted server plays a
// station, the engine downloads, decodes and plays it on SDL's dummy (or disk)
// driver, and the tests read back what the callers read: handles, positions, tags,
// FFT and error codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/decoder/format_hint.h"
#include "engine_fixture.h"
#include "fixture_server.h"
#include "orvanta/build_config.h"
#include "support/temp_dir.h"
#include "untrusted_tls_server.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;
using testing::FixtureConnection;
using testing::FixtureServer;
using testing::UntrustedTlsServer;
using namespace orvanta::testing;

// Used by the lifecycle and output tests, which call BASS_StreamCreateURL themselves; the
// fixture's Create goes through CreateStream instead. Because auto-free is set, a stopped or
// played-out stream takes its handle with it.
constexpr DWORD kFlags = BASS_STREAM_AUTOFREE | BASS_STREAM_BLOCK | BASS_STREAM_STATUS;
// A port on 127.0.0.1 that nothing listens on.
unsigned short ClosedPort() {
  // The socket is bound but never put into listening state, and it is closed before the return, so
  // a later connect to the port is refused rather than accepted or left hanging. The tests build
  // their "connection refused" addresses from it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The braces above leave sin_port at 0, which asks the kernel to choose a free port. A fixed
  // number could already be taken by another process on the machine.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // getsockname reads this length as the size of the buffer and writes back the size it used, so
  // it must hold the full size before the call. The call fills in the port the kernel chose.
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // The kernel stores the port in network byte order. Callers print it into a URL as a decimal
  // number, so it must be in host order: port 8080 read unswapped on a little-endian machine would
  // come out as 36895.
  return ntohs(a.sin_port);
}

// Base of the tests that need a started engine and a scripted server. GoogleTest builds a new
// object for each test, so routes, configuration changes and streams of one test do not reach the
// next. A test adds routes to server_, creates a stream from one of its URLs and then polls
// engine_, because downloading and decoding run alongside the test thread. Members are destroyed
// in reverse order: the server goes first, then the engine.
class EngineStreams : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can take a running
  // engine for granted and do not check for it themselves.
  void SetUp() override { ASSERT_TRUE(StartLikeTheProgram(engine_)) << engine_.BASS_ErrorGetCode(); }

  // Returns 0 when the creation fails. The reason must then be read from BASS_ErrorGetCode or
  // LastCreateFailure before another engine call, since the code belongs to the latest call.
  HSTREAM Create(const std::string& url) { return CreateStream(engine_, url); }

  // Frequency of the strongest FFT bin (bin 0 left out), and its magnitude.
  std::pair<double, float> Peak(HSTREAM h) { return FftPeak(engine_, h).value_or(std::pair{-1.0, 0.0f}); }

  // Polls the spectrum until its strongest bin lies within one and a half bins of the wanted tone,
  // or the wait runs out. With an output rate of 44100 Hz a bin is 43.07 Hz wide, so a 1000 Hz
  // tone is accepted from about 935 to 1065 Hz.
  bool PlaysTone(HSTREAM h, double hz) {
    const double binHz = engine_.outputRate() / 1024.0;
    return WaitUntil([&] {
      // When no spectrum can be read, Peak gives -1 Hz with magnitude 0. The magnitude check
      // rejects that, and also near-silence, where the strongest bin would be mere noise that
      // happens to fall near the tone.
      const auto [peakHz, magnitude] = Peak(h);
      return std::abs(peakHz - hz) <= 1.5 * binHz && magnitude > 0.05f;
    });
  }

  // Sends no Content-Length, so in HTTP/1.0 the body ends where the connection closes. The
  // connection closes when the script returns; a script that wants it to stay open has to call
  // stall after this.
  static void ServeFile(FixtureConnection& c, const std::string& contentType, const std::string& body) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: " + contentType}));
    c.send(body);
  }

  // The 15 s stall limit is far above the 2 s that the stop and free test allows. A release that
  // sat out the stall would therefore fail that test clearly instead of slipping under its bound.
  // Designated initializers must keep the order in which EngineOptions declares its fields.
  StreamEngine engine_{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {.readStallMs = 15000}}};
  FixtureServer server_;
};

// Takes each file through a whole life: create, check the positions and how much was read to
// detect the format, play, listen, read the tags, stop. The route is registered again on every
// pass under the same path, so the stream of one case must be gone before the next begins; the
// stop at the end frees it.
TEST_F(EngineStreams, PlaysEveryFormatAtItsToneAndShowsCommentTitles) {
  struct Case {
    const char* file;
    const char* contentType;  // empty: none sent, the engine probes the bytes
    double hz;
    const char* meta;  // expected BASS_TAG_META, null: none
  };
  // The two Ogg rows expect a title made from the comments inside the stream, in the same
  // StreamTitle form that ICY metadata uses. The other rows have no title source, so their tag
  // must be null rather than an empty string.
  const std::vector<Case> cases = {
      {"tone_1000_44k_stereo.mp3", "audio/mpeg", 1000, nullptr},
      {"tone_700_22k_mono.mp3", "", 700, nullptr},
      {"tone_1500_22k_mono.aac", "audio/aacp", 1500, nullptr},
      {"tone_2000_48k_stereo.ogg", "application/ogg", 2000, "StreamTitle='Vorbis Artist - Vorbis Song';"},
      {"tone_800_48k_stereo.opus", "audio/ogg", 800, "StreamTitle='Opus Artist - Opus Song';"},
      {"tone_1200_32k_mono.flac", "application/octet-stream", 1200, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string body = Media(c.file);
    const std::string type = c.contentType;
    server_.route("/station", [=](FixtureConnection& conn) {
      // An empty type has to leave the header line out altogether. A "Content-Type: " line with
      // nothing after it would be a different case from a server that sends none.
      conn.send(HttpHead("HTTP/1.0 200 OK", type.empty()
                                                    ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"Content-Type: " + type}));
      // 64 KiB a second is about four times what a 128 kbit/s station sends (16000 bytes a
      // second), so the buffer fills quickly without the whole file arriving at once. The stall
      // afterwards keeps the connection open; closing it would look like a drop and bring in the
      // reconnect logic.
      conn.sendPaced(body, 64 * 1024);
      conn.stall();
    });
    const HSTREAM h = Create(server_.url("/station"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_OK);
    // Callers divide by this position to get the fill percentage, so zero must not come back. The
    // error value is checked separately because, as an unsigned number, it can pass the "greater
    // than 0" test.
    const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    EXPECT_GT(end, 0u);
    EXPECT_NE(end, kFilePosError);
    // Format detection reads a few kilobytes, more only when no content type helps.
    const auto format = engine_.streamFormat(h);
    ASSERT_TRUE(format.has_value());
    // A content type that maps to a demuxer allows 24 KiB (24576 bytes) of probing; one that maps
    // to nothing, such as the missing type, allows twice that. Raising these bounds would hide a
    // detection step that delays the start of playback.
    EXPECT_LE(format->probeBytes, DemuxerForContentType(type).empty() ? 48u * 1024 : 24u * 1024);
    EXPECT_TRUE(engine_.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(PlaysTone(h, c.hz)) << Peak(h).first;
    const char* meta = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
    if (c.meta != nullptr) {
      ASSERT_NE(meta, nullptr);
      EXPECT_STREQ(meta, c.meta);
    } else {
      EXPECT_EQ(meta, nullptr);
    }
    // The server answered with an HTTP status line, so its headers belong under the HTTP tag and
    // the ICY tag stays null. The ICY test below checks the mirror image.
    EXPECT_EQ(engine_.BASS_ChannelGetTags(h, BASS_TAG_ICY), nullptr);
    EXPECT_NE(engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP), nullptr);
    EXPECT_TRUE(engine_.BASS_ChannelStop(h));
  }
}

// The first title must show before playback has been started, and the second is awaited after it.
// The whole file is sent at once, so the change of title has to come from the engine working its
// way into the next part of the chain, not from new data arriving late.
TEST_F(EngineStreams, ChainedOggTitlesFollowTheNewComments) {
  for (const char* file : {"chained_vorbis.ogg", "chained_opus.opus"}) {
    SCOPED_TRACE(file);
    const std::string body = Media(file);
    server_.route("/chained", [=](FixtureConnection& c) {
      c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: application/ogg"}));
      c.send(body);
      c.stall();
    });
    const HSTREAM h = Create(server_.url("/chained"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    // A null tag counts as "not yet", so the wait covers the time before the first comments are
    // parsed. The text is compared whole: a leftover of the old title beside the new one would not
    // match.
    const auto metaIs = [&](const std::string& expected) {
      return WaitUntil([&] {
        const char* m = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
        return m != nullptr && std::string(m) == expected;
      });
    };
    EXPECT_TRUE(metaIs("StreamTitle='First Artist - First Song';"));
    engine_.BASS_ChannelPlay(h, false);
    EXPECT_TRUE(metaIs("StreamTitle='Next Artist - Next Song';"));
    engine_.BASS_StreamFree(h);
  }
}

TEST_F(EngineStreams, IcyStationGivesHeadersAndChangingTitlesSplitAcrossReads) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  // The same list is sent and later expected back from the tags, status line included, in the same
  // order and letter case. The icy-metaint value must equal the interval given to WithIcyMetadata
  // below, or the engine would cut the audio at the wrong bytes.
  const std::vector<std::string> head = {"ICY 200 OK",
                                         "icy-notice1:<BR>fixture",
                                         "icy-name:Fixture FM",
                                         "icy-genre:Test Tones",
                                         "icy-url:http://127.0.0.1/home",
                                         "icy-br:128",
                                         "content-type:audio/mpeg",
                                         "icy-metaint:8192"};
  // One metadata block follows every 8192 audio bytes, and an empty one means "title unchanged".
  // The second title sits in the fifth block, after 5 x 8192 = 40960 audio bytes, about 2.6 s of a
  // 128 kbit/s stream. Pieces of 997 bytes do not line up with 8192, so their edges keep shifting
  // against the blocks.
  server_.route("/icy", [=](FixtureConnection& c) {
    std::string wire = head.front() + "\r\n";
    for (std::size_t i = 1; i < head.size(); ++i) wire += head[i] + "\r\n";
    c.send(wire + "\r\n");
    // Small odd pieces cut the length byte and the blocks at every kind of place.
    c.sendInPieces(FixtureServer::WithIcyMetadata(
                       audio, 8192,
                       {"StreamTitle='First Song';", "", "", "", "StreamTitle='Second; Song';StreamUrl='';"}),
                   997, 5);
    c.stall();
  });
  const HSTREAM h = Create(server_.url("/icy"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  EXPECT_EQ(TagLines(engine_.BASS_ChannelGetTags(h, BASS_TAG_ICY)), head);
  // The error code is read straight after this call because it reports the latest one: asking for
  // a kind of tag the stream does not have gives null and sets NOTAVAIL.
  EXPECT_EQ(engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP), nullptr);
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  EXPECT_TRUE(WaitUntil([&] {
    const char* m = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
    return m != nullptr && std::string(m) == "StreamTitle='First Song';";
  }));
  // The title contains a semicolon, the same character that separates the fields. The tag must
  // hold the block's text in full; a reader that split it at the first semicolon would leave
  // "StreamTitle='Second".
  EXPECT_TRUE(WaitUntil([&] {
    const char* m = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
    return m != nullptr && std::string(m) == "StreamTitle='Second; Song';StreamUrl='';";
  }));
  // Metadata cut out cleanly: the decoder hears only the tone.
  EXPECT_TRUE(PlaysTone(h, 1000));

  // Without the Icy-MetaData line in the request a server would not mix titles into the audio, so
  // the titles seen above depend on it. The comparison is exact, letter case included.
  const auto requests = server_.requests();
  ASSERT_FALSE(requests.empty());
  const auto& request = requests.back();
  EXPECT_NE(std::find(request.begin(), request.end(), "Icy-MetaData: 1"), request.end());
  EXPECT_TRUE(std::any_of(request.begin(), request.end(), [](const std::string& l) {
    // rfind with start position 0 can match at the very beginning alone, which makes this a
    // "starts with" test. Text after the version number is allowed.
    return l.rfind("User-Agent: Orvanta/" + std::string(build::kVersion), 0) == 0;
  }));
}

TEST_F(EngineStreams, IcecastStyleHttpResponseAfterARedirect) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  // ICY headers under an HTTP status line: the kind of tag follows the status line, not the icy-
  // names. The whole list must come back from the final response, so neither the 302 line nor its
  // Location may appear in it.
  const std::vector<std::string> head = {"HTTP/1.0 200 OK",   "Content-Type: audio/mpeg",
                                         "icy-br:128",        "icy-name:Redirected FM",
                                         "icy-metaint:16000", "Server: Icecast 2.4.4"};
  // The Location is a bare path, so the engine has to resolve it against the address it asked
  // first.
  server_.route("/old", [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 302 Found", {"Location: /new", "Content-Length: 0"}));
  });
  server_.route("/new", [=](FixtureConnection& c) {
    std::string wire;
    for (const auto& l : head) wire += l + "\r\n";
    c.send(wire + "\r\n");
    c.send(FixtureServer::WithIcyMetadata(audio, 16000, {"StreamTitle='After Redirect';"}));
    c.stall();
  });
  const HSTREAM h = Create(server_.url("/old"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  EXPECT_EQ(TagLines(engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP)), head);
  EXPECT_EQ(engine_.BASS_ChannelGetTags(h, BASS_TAG_ICY), nullptr);
  // Playback is never started in this test: the title has to appear from the download and
  // buffering alone.
  EXPECT_TRUE(WaitUntil([&] {
    const char* m = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
    return m != nullptr && std::string(m) == "StreamTitle='After Redirect';";
  }));
}

TEST_F(EngineStreams, FailuresGiveTheirErrorCodes) {
  std::string random(64 * 1024, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. At 64 KiB the
  // body is also longer than the 48 KiB of probing allowed above: detection has to give up on it,
  // not merely run out of data.
  std::mt19937 rng(7);
  for (auto& ch : random) ch = static_cast<char>(rng());
  const std::string html =
      "<!DOCTYPE html><html><head><title>Radio</title></head><body>Listen here</body></html>";
  server_.route("/forbidden", [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 403 Forbidden", {"Content-Type: text/html", "Content-Length: 0"}));
  });
  server_.route("/auth", [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 401 Unauthorized", {"Content-Length: 0"}));
  });
  server_.route("/icy404", [](FixtureConnection& c) { c.send("ICY 404 Resource Not Found\r\n\r\n"); });
  server_.route("/html", [=](FixtureConnection& c) { ServeFile(c, "text/html", html); });
  server_.route("/garbage", [=](FixtureConnection& c) { ServeFile(c, "application/octet-stream", random); });
  server_.route("/garbage-mp3", [=](FixtureConnection& c) { ServeFile(c, "audio/mpeg", random); });
  server_.route("/empty", [=](FixtureConnection& c) { ServeFile(c, "audio/mpeg", ""); });
  server_.route("/endless-headers", [](FixtureConnection& c) {
    c.send("HTTP/1.0 200 OK\r\n");
    // Each line is 112 bytes long, so the full loop would send about 11 MB of headers. It stops as
    // soon as a send fails, which is what happens once the engine has given up and closed the
    // connection.
    for (int i = 0; i < 100000 && c.send("X-Filler: " + std::string(100, 'x') + "\r\n"); ++i) {
    }
  });
  server_.route("/loop", [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 302 Found", {"Location: /loop", "Content-Length: 0"}));
  });
  // A playlist whose one entry is its own address. Following it must stop at some depth; otherwise
  // this creation would fetch the same list for ever.
  const std::string selfList = "[playlist]\nFile1=" + server_.url("/self.pls") + "\nNumberOfEntries=1\n";
  server_.route("/self.pls", [=](FixtureConnection& c) { ServeFile(c, "audio/x-scpls", selfList); });
  server_.route("/silent", [](FixtureConnection& c) { c.stall(); });
  server_.route("/ftp-redirect", [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 302 Found", {"Location: ftp://127.0.0.1/x", "Content-Length: 0"}));
  });

  struct Case {
    std::string url;
    int code;
  };
  // The codes separate the stage that failed. Refused access (401, 403) gives NOTAVAIL; no usable
  // response (404, refused port, redirect loop, endless headers) gives FILEOPEN; a response
  // without playable audio gives FILEFORM. An ftp address is ILLPARAM when the caller passes it,
  // but FILEOPEN when a redirect leads to it, because the caller's own address was valid.
  const std::vector<Case> cases = {
      {server_.url("/missing"), BASS_ERROR_FILEOPEN},
      {server_.url("/forbidden"), BASS_ERROR_NOTAVAIL},
      {server_.url("/auth"), BASS_ERROR_NOTAVAIL},
      {server_.url("/icy404"), BASS_ERROR_FILEOPEN},
      {server_.url("/html"), BASS_ERROR_FILEFORM},
      {server_.url("/garbage"), BASS_ERROR_FILEFORM},
      {server_.url("/garbage-mp3"), BASS_ERROR_FILEFORM},
      {server_.url("/empty"), BASS_ERROR_FILEFORM},
      {server_.url("/endless-headers"), BASS_ERROR_FILEOPEN},
      {server_.url("/loop"), BASS_ERROR_FILEOPEN},
      {server_.url("/self.pls"), BASS_ERROR_FILEFORM},
      {server_.url("/silent"), BASS_ERROR_TIMEOUT},
      {server_.url("/ftp-redirect"), BASS_ERROR_FILEOPEN},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", BASS_ERROR_FILEOPEN},
      {"ftp://127.0.0.1/stream.mp3", BASS_ERROR_ILLPARAM},
      {"file:///etc/passwd", BASS_ERROR_ILLPARAM},
  };
  // Has to come before the loop: the silent route never answers, and its TIMEOUT case lasts as
  // long as this limit, here 700 ms.
  ASSERT_TRUE(engine_.BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 700));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Create(c.url), 0u);
    EXPECT_EQ(engine_.BASS_ErrorGetCode(), c.code);
  }
}

TEST_F(EngineStreams, PlaylistsAreFollowedPastDeadEntries) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  server_.route("/station", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg", "icy-name:Listed FM"}));
    c.send(audio);
    c.stall();
  });
  const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  // Two different dead entries stand before the live one: a refused connection and a 404. Both
  // must be passed over, so a creation that stops at the first failure, or copes with just one
  // kind of it, does not reach the station.
  const std::string pls = "[playlist]\r\nNumberOfEntries=3\r\nFile1=" + dead +
                          "\r\nFile2=" + server_.url("/missing") + "\r\nFile3=" + server_.url("/station") +
                          "\r\n";
  // The first entry has a scheme the engine does not play. It must be skipped like a dead server
  // and not fail the list with the ILLPARAM it would give as a direct address.
  const std::string m3u = "#EXTM3U\n#EXTINF:-1,Listed\nftp://127.0.0.1/no\n" + server_.url("/station") + "\n";
  server_.route("/list.pls", [=](FixtureConnection& c) { ServeFile(c, "audio/x-scpls", pls); });
  server_.route("/listen",
                [=](FixtureConnection& c) { ServeFile(c, "text/plain", m3u); });  // known by content
  // The body is a bare address without an #EXTM3U line, and it leads to another list. The creation
  // therefore goes through two lists, then past two dead entries, before it reaches audio.
  const std::string nested = server_.url("/list.pls");
  server_.route("/nested.m3u", [=](FixtureConnection& c) { ServeFile(c, "audio/mpegurl", nested); });

  for (const char* path : {"/list.pls", "/listen", "/nested.m3u"}) {
    SCOPED_TRACE(path);
    const HSTREAM h = Create(server_.url(path));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    // The icy-name line is sent by the station alone, so finding it shows that the tags come from
    // the stream that was opened and not from the response that carried the list.
    const auto lines = TagLines(engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "icy-name:Listed FM"), lines.end());
    EXPECT_TRUE(engine_.BASS_StreamFree(h));
  }
  // With lists switched off the same URL is just text, not audio.
  engine_.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 0);
  // Kept for the end because the setting stays in force on this engine: the list cases above would
  // fail after it.
  EXPECT_EQ(Create(server_.url("/list.pls")), 0u);
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
}

// A station list names alternate servers: the first that starts plays; when none does,
// the failure lists every address with its own reason and ends as the last one did.
TEST_F(EngineStreams, StationListsTryEachAddressInTurnAndListWhyEachFailed) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  server_.route("/live", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.sendPaced(audio, 64 * 1024);
    c.stall();
  });
  server_.route("/page",
                [](FixtureConnection& c) { ServeFile(c, "text/html", "<html><body>Radio</body></html>"); });
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/stream";
  const std::string gone = server_.url("/gone");
  const std::string page = server_.url("/page");
  const std::string live = server_.url("/live");
  const std::string kRefused = "Connection refused: nothing accepts connections at this address and port.";
  const std::string kGone = "The server refused the stream: HTTP 404 Not Found.";
  const std::string kPage = "Not an audio stream: the server sent content type \"text/html\".";

  // Entry numbers in this format start at 1, hence i + 1. For two addresses the text holds File1
  // and File2, and NumberOfEntries=2 follows after them.
  const auto pls = [](const std::vector<std::string>& entries) {
    std::string text = "[playlist]\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      text += "File" + std::to_string(i + 1) + "=" + entries[i] + "\r\nTitle" + std::to_string(i + 1) +
              "=Server\r\n";
    }
    return text + "NumberOfEntries=" + std::to_string(entries.size()) + "\r\nVersion=2\r\n";
  };
  const auto m3u = [](const std::vector<std::string>& entries) {
    std::string text = "#EXTM3U\n";
    for (const auto& e : entries) text += "#EXTINF:-1,Server\n" + e + "\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string path;
    std::string contentType;
    std::string body;
    bool plays;
    int code;                                                // when it does not
    std::vector<std::pair<std::string, std::string>> tried;  // address, reason (its start)
  };
  // The dead lists end in different kinds of failure to show that the last address decides. The
  // first ends with the HTML page and expects FILEFORM although its earlier entries failed with
  // FILEOPEN; the second has the page first and the refused port last, and expects FILEOPEN.
  const std::vector<Case> cases = {
      {"pls, refused then live", "/a.pls", "audio/x-scpls", pls({refused, live}), true, BASS_OK, {}},
      {"m3u, not found then live", "/a.m3u", "audio/mpegurl", m3u({gone, live}), true, BASS_OK, {}},
      {"pls, all dead",
       "/dead.pls",
       "audio/x-scpls",
       pls({refused, gone, page}),
       false,
       BASS_ERROR_FILEFORM,
       {{refused, kRefused}, {gone, kGone}, {page, kPage}}},
      {"m3u, all dead",
       "/dead.m3u",
       "audio/x-mpegurl",
       m3u({page, refused}),
       false,
       BASS_ERROR_FILEOPEN,
       {{page, kPage}, {refused, kRefused}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string type = c.contentType;
    const std::string body = c.body;
    server_.route(c.path, [=](FixtureConnection& conn) { ServeFile(conn, type, body); });
    const HSTREAM h = Create(server_.url(c.path));
    // Read directly after the creation it describes, before another creation can replace it. When
    // a later entry plays, the list of attempts must be empty, even though the first entry did
    // fail.
    const AudioEngine::CreateFailure failure = engine_.LastCreateFailure();
    if (c.plays) {
      ASSERT_NE(h, 0u) << failure.reason;
      EXPECT_TRUE(failure.attempts.empty());
      ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
      EXPECT_TRUE(PlaysTone(h, 1000)) << Peak(h).first;
      EXPECT_TRUE(engine_.BASS_StreamFree(h));
      continue;
    }
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(failure.code, c.code);
    // Fatal on purpose: the loop below indexes both lists with the same counter, and the check
    // after it calls back(), which needs at least one attempt.
    ASSERT_EQ(failure.attempts.size(), c.tried.size());
    for (std::size_t i = 0; i < c.tried.size(); ++i) {
      EXPECT_EQ(failure.attempts[i].url, c.tried[i].first);
      // Compares just as many characters as are expected, so the engine may add detail after the
      // sentence. A reason shorter than expected still fails, since substr then returns the
      // shorter text.
      EXPECT_EQ(failure.attempts[i].reason.substr(0, c.tried[i].second.size()), c.tried[i].second)
          << failure.attempts[i].reason;
    }
    // The failure as a whole is the last address's.
    EXPECT_EQ(failure.reason, failure.attempts.back().reason);
  }
  // A single address lists nothing beyond its own reason.
  EXPECT_EQ(Create(refused), 0u);
  EXPECT_TRUE(engine_.LastCreateFailure().attempts.empty());
  EXPECT_EQ(engine_.LastCreateFailure().reason.substr(0, kRefused.size()), kRefused);
}

TEST_F(EngineStreams, FiniteResponsePlaysOutWhatWasBufferedThenFreesItself) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3").substr(0, 40000);  // ~2.5 s, cut mid-frame
  // A known length, all of it received: the end of the stream, not a drop.
  server_.route("/short", [=](FixtureConnection& c) {
    // With the length announced and fully received, the closing connection counts as the natural
    // end. Without this header the same close would be taken for a drop and the engine would
    // connect again, which the connection count at the end rules out.
    c.send(HttpHead("HTTP/1.0 200 OK",
                        {"Content-Type: audio/mpeg", "Content-Length: " + std::to_string(audio.size())}));
    c.send(audio);
  });
  const HSTREAM h = Create(server_.url("/short"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  // The download has to be over before playback starts. What is heard afterwards can then come
  // from the buffer alone, which the next check shows is not empty.
  ASSERT_TRUE(WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == 0; }));
  EXPECT_GT(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER), 0u);
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  // The tone must be recognised while the roughly 2.5 s of audio last, because the stream frees
  // itself at its end and the spectrum can no longer be read through the handle.
  EXPECT_TRUE(PlaysTone(h, 1000));
  // Played to its end: released, and its handle no longer works.
  EXPECT_TRUE(
      WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END) == kFilePosError; }));
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_FALSE(engine_.BASS_ChannelPlay(h, false));
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_EQ(server_.connectionCount(), 1);  // no reconnect
}

TEST_F(EngineStreams, StopAndFreeReturnPromptlyWhileTheServerStalls) {
  // At 128 kbit/s, 48000 bytes are 3 s of audio: enough to hear the tone, after which the open
  // connection brings nothing more. Each release below therefore meets a download that is waiting
  // for data.
  const std::string audio = Media("tone_1000_44k_stereo.mp3").substr(0, 48000);
  server_.route("/stall", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.send(audio);
    c.stall();
  });
  struct Case {
    const char* name;
    bool play;
    std::function<bool(StreamEngine&, HSTREAM)> release;
  };
  const std::vector<Case> cases = {
      {"stop while playing", true, [](StreamEngine& e, HSTREAM h) { return e.BASS_ChannelStop(h); }},
      {"free while buffering", false, [](StreamEngine& e, HSTREAM h) { return e.BASS_StreamFree(h); }},
      {"free while playing", true, [](StreamEngine& e, HSTREAM h) { return e.BASS_StreamFree(h); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HSTREAM h = Create(server_.url("/stall"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    if (c.play) {
      engine_.BASS_ChannelPlay(h, false);
      EXPECT_TRUE(PlaysTone(h, 1000));
    }
    // 1 means connected, as opposed to 2 while reconnecting. This makes sure that the release is
    // timed against a connection that is open but silent, which is the case under test.
    EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), 1u);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.release(engine_, h));
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, 2s);  // returns at all, no stall wait
    RecordProperty(std::string(c.name) + " (us)",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    // Stop and free must both leave a dead handle: the stop does so through auto-free. An unknown
    // handle gives the error value, not 0, which would mean "disconnected".
    EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), kFilePosError);
    EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
  // And the whole engine with a stalled stream in it.
  ASSERT_NE(Create(server_.url("/stall")), 0u);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(engine_.BASS_Free());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

TEST_F(EngineStreams, FullBufferPausesTheDownload) {
  std::string big;
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  while (big.size() < 2 * 1024 * 1024) big += audio;
  // Sent without pacing, so the server offers data faster than it could be played. What holds the
  // download back must then be the engine, not the server.
  server_.route("/big", [=](FixtureConnection& c) {
    ServeFile(c, "audio/mpeg", big);
    c.stall();
  });
  const HSTREAM h = Create(server_.url("/big"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
  // The caller's wait: fill = BUFFER * 100 / END passes 99.
  ASSERT_TRUE(
      WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99; }));
  // Gives a download that failed to pause the time to run on. Measured right at the moment the
  // buffer is full, the count could still lie under the bound by chance.
  std::this_thread::sleep_for(300ms);
  // Not playing: what came in is the buffer, the decoder's small look-ahead and one network chunk.
  const QWORD downloaded = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD);
  EXPECT_LT(downloaded, Stream::kRingBytes + 64 * 1024);
  // Pausing means leaving the rest unread on an open connection. Closing it would show as 0 here
  // and cost a new connection later.
  EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), 1u);
  EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER), end);
}

// The wait before playback holds the same time of audio on every stream: what a stream
// really sends decides, not the bit rate its headers promise.
TEST_F(EngineStreams, StartBufferHoldsTheSameTimeOfAudioWhateverTheHeadersPromise) {
  struct Case {
    const char* file;
    const char* contentType;
    double seconds;       // the file's length
    const char* icyBr;    // an icy-br header, null: none
  };
  // The first two rows send the same file with and without an icy-br header and must both land in
  // the same window, so the header cannot be what sets the buffer size.
  const std::vector<Case> cases = {
      {"vbr_500_44k_nominal128.ogg", "application/ogg", 20.0, "128"},
      {"vbr_500_44k_nominal128.ogg", "application/ogg", 20.0, nullptr},
      {"tone_440_22k_32k.mp3", "audio/mpeg", 6.06, "32"},
      {"tone_1000_44k_stereo.mp3", "audio/mpeg", 6.0, "128"},
      {"tone_800_48k_stereo.opus", "audio/ogg", 6.0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.icyBr ? " icy-br" : ""));
    const std::string body = Media(c.file);
    std::vector<std::string> head = {std::string("Content-Type: ") + c.contentType};
    if (c.icyBr != nullptr) head.push_back(std::string("icy-br: ") + c.icyBr);
    server_.route("/station", [=](FixtureConnection& conn) {
      conn.send(HttpHead("HTTP/1.0 200 OK", head));
      conn.sendPaced(body, 64 * 1024);
      conn.stall();
    });
    const HSTREAM h = Create(server_.url("/station"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    // The caller's wait, reading both positions afresh on every pass.
    ASSERT_TRUE(WaitUntil([&] {
      // The zero check guards the division. The integer division makes the test strict: with END
      // at 32000, a BUFFER of 31999 gives 99 and waits on, and 32000 gives 100 and passes.
      const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
      return end != 0 && engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_BUFFER) * 100 / end > 99;
    }));
    // Size divided by length gives the file's true average rate, and the buffer size is turned
    // into seconds with it. A 6 s file of 96000 bytes runs at 16000 bytes a second, so an END of
    // 32000 would hold 2 s. The window is relative: a default of 2000 ms, say, would accept 1.6 to
    // 2.5 s.
    const double bytesPerSecond = static_cast<double>(body.size()) / c.seconds;
    const double held = static_cast<double>(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END)) / bytesPerSecond;
    const double wanted = StreamSettings::kDefaultBufferMs / 1000.0;
    EXPECT_GT(held, wanted * 0.8);
    EXPECT_LT(held, wanted * 1.25);
    EXPECT_TRUE(engine_.BASS_StreamFree(h));
  }
}

TEST_F(EngineStreams, TransportAndBadHandles) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  server_.route("/s", [=](FixtureConnection& c) {
    ServeFile(c, "audio/mpeg", audio);
    c.stall();
  });
  const HSTREAM h = Create(server_.url("/s"));
  ASSERT_NE(h, 0u);
  // Pausing has two ways to fail, told apart by code: a stream that was never started gives
  // NOPLAY, one that is paused already gives ALREADY. The sequence of calls down to the stop
  // matters, since each result depends on the state left by the one before.
  EXPECT_FALSE(engine_.BASS_ChannelPause(h));
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
  EXPECT_TRUE(engine_.BASS_ChannelPlay(h, false));
  EXPECT_TRUE(engine_.BASS_ChannelPause(h));
  EXPECT_FALSE(engine_.BASS_ChannelPause(h));
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_TRUE(engine_.BASS_ChannelPlay(h, false));  // resume
  EXPECT_TRUE(engine_.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.3f));
  EXPECT_FALSE(engine_.BASS_ChannelSetAttribute(h, 99, 0.3f));
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
  EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, 77), kFilePosError);
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_TRUE(engine_.BASS_ChannelStop(h));  // auto-free: gone

  std::array<float, 513> fft{};
  // Three kinds of bad handle: zero, one that was valid until the stop above, and one that was
  // never given out. The middle one shows that a released handle is forgotten and not reused for
  // something else.
  for (const DWORD bad : {DWORD{0}, h, DWORD{0xDEADBEEF}}) {
    SCOPED_TRACE(bad);
    // The calls report failure in different ways: false, a null pointer or a special value. Each
    // is turned into a bool that is false on failure, so one loop can check them all.
    const std::vector<std::function<bool()>> calls = {
        [&] { return engine_.BASS_StreamFree(bad); },
        [&] { return engine_.BASS_ChannelSetAttribute(bad, BASS_ATTRIB_VOL, 0.5f); },
        [&] { return engine_.BASS_StreamGetFilePosition(bad, BASS_FILEPOS_END) != kFilePosError; },
        [&] { return engine_.BASS_StreamGetFilePosition(bad, BASS_FILEPOS_BUFFER) != kFilePosError; },
        [&] { return engine_.BASS_StreamGetFilePosition(bad, BASS_FILEPOS_CONNECTED) != kFilePosError; },
        [&] { return engine_.BASS_ChannelPlay(bad, false); },
        [&] { return engine_.BASS_ChannelPause(bad); },
        [&] { return engine_.BASS_ChannelStop(bad); },
        [&] { return engine_.BASS_ChannelGetTags(bad, BASS_TAG_META) != nullptr; },
        [&] { return engine_.BASS_ChannelGetData(bad, fft.data(), BASS_DATA_FFT1024) != kDataError; },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(i);
      // Without a successful call in between, the HANDLE code of the previous pass would still
      // stand, and a call that failed to set its own code would go unnoticed.
      engine_.BASS_GetVersion();  // resets the code to 0
      EXPECT_FALSE(calls[i]());
      EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
  }
}

// Connecting before the engine starts: the first creation for the same address takes
// that stream over (one connection); a first creation for another address drops it; a
// prepared creation that failed fails the first creation with its code and reason.
TEST(EnginePrepared, TheFirstCreationTakesThePreparedStreamOver) {
  // Shared by the three blocks below, each with an engine of its own. Its connection and request
  // counts therefore keep growing, and the later blocks have to allow for what came before.
  FixtureServer server;
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  auto served = std::make_shared<std::atomic<int>>(0);
  for (const std::string path : {"/early", "/other"}) {
    server.route(path, [=](FixtureConnection& c) {
      served->fetch_add(1);
      c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
      c.sendPaced(audio, 64 * 1024);
      c.stall();
    });
  }
  // Copies each byte into one 16-bit unit, which is correct for plain ASCII such as these loopback
  // addresses. Text with multi-byte UTF-8 characters would come out wrong.
  const auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  {
    StreamEngine engine{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {}}};
    engine.PrepareStream(wide(server.url("/early")), kEngineOutputRate);
    // Waits for the request before the engine is started. This proves that preparing connects by
    // itself, and that the creation further down finds a connection it can take over.
    ASSERT_TRUE(WaitUntil([&] { return served->load() == 1; })) << "no connection before the engine started";
    ASSERT_TRUE(StartLikeTheProgram(engine));
    const HSTREAM h = CreateStream(engine, server.url("/early"));
    ASSERT_NE(h, 0u) << engine.BASS_ErrorGetCode();
    EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_OK);
    EXPECT_TRUE(engine.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(WaitUntil([&] { return engine.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT) > 0; }));
    EXPECT_EQ(server.connectionCount(), 1) << "the prepared stream was not taken over";
  }
  {
    StreamEngine engine{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {}}};
    const int before = server.connectionCount();
    engine.PrepareStream(wide(server.url("/early")), kEngineOutputRate);
    // The counter is 1 from the first block, so 2 means that this block's prepared connection has
    // been served. Creating earlier could drop the prepared stream before it ever connected, and
    // the count of two below would not hold.
    ASSERT_TRUE(WaitUntil([&] { return served->load() == 2; }));
    ASSERT_TRUE(StartLikeTheProgram(engine));
    const HSTREAM h = CreateStream(engine, server.url("/other"));
    ASSERT_NE(h, 0u) << engine.BASS_ErrorGetCode();
    EXPECT_EQ(server.connectionCount() - before, 2);
    const auto paths = server.requests();
    ASSERT_GE(paths.size(), 2u);
    // The first line of a recorded request is its request line, which holds the path. The last
    // request must be the one for the address that was really asked for.
    EXPECT_NE(paths.back().front().find("/other"), std::string::npos) << paths.back().front();
  }
  {
    StreamEngine engine{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {}}};
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gone";
    engine.PrepareStream(wide(refused), kEngineOutputRate);
    ASSERT_TRUE(StartLikeTheProgram(engine));
    EXPECT_EQ(CreateStream(engine, refused), 0u);
    const auto failure = engine.LastCreateFailure();
    EXPECT_NE(failure.code, BASS_OK);
    EXPECT_FALSE(failure.reason.empty());
  }
}

TEST(EngineLifecycle, VersionInitAndDevice) {
  StreamEngine engine(EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {.readStallMs = 15000}});
  // The upper 16 bits hold the major and minor version, one byte each, so 0x0204 stands for 2.4.
  // The lower half may change without failing the test.
  EXPECT_EQ(engine.BASS_GetVersion() >> 16, 0x0204u);
  EXPECT_EQ(engine.BASS_StreamCreateURL("http://127.0.0.1:1/", 0, kFlags, nullptr, nullptr), 0u);
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(engine.BASS_Free());
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_ERROR_INIT);
  // A failed start must leave the engine as it was: the next start with the default device (-1)
  // has to succeed, not answer ALREADY.
  EXPECT_FALSE(engine.BASS_Init(7, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  EXPECT_TRUE(engine.BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_OK);
  EXPECT_FALSE(engine.BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  EXPECT_FALSE(engine.BASS_SetConfig(12345, 1));
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
  EXPECT_TRUE(engine.BASS_Free());
  EXPECT_TRUE(engine.BASS_Init(-1, 44100, 0, nullptr, nullptr));  // and again after a free
}

TEST(EngineLifecycle, NoOutputDeviceFailsCleanly) {
  StreamEngine engine(
      EngineOptions{.sdlDriver = "no-such-driver", .diskOutputPath = {}, .limits = {.readStallMs = 15000}});
  // A driver name that SDL does not know must make the start itself fail, so the caller learns of
  // it here and not at the first attempt to play.
  EXPECT_FALSE(engine.BASS_Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(engine.BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
}

TEST(EngineOutput, VolumeScalesTheSamplesButNotTheSpectrum) {
  const TempDir dir("orvanta-disk");
  const auto file = dir / "output.raw";
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  FixtureServer server;
  server.route("/s", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.send(audio);
    c.stall();
  });
  // Declared outside the block because the engine must be gone before the file is read, while the
  // spectrum can be read only while the stream exists.
  float spectrumPeak = 0.0f;
  {
    StreamEngine engine(
        EngineOptions{.sdlDriver = "disk", .diskOutputPath = file.string(), .limits = {.readStallMs = 15000}});
    ASSERT_TRUE(engine.BASS_Init(-1, 44100, 0, nullptr, nullptr)) << engine.BASS_ErrorGetCode();
    const HSTREAM h = engine.BASS_StreamCreateURL(server.url("/s").c_str(), 0, kFlags, nullptr, nullptr);
    ASSERT_NE(h, 0u) << engine.BASS_ErrorGetCode();
    // Set before playback starts. The check below looks for the loudest sample in the whole file,
    // so even a short stretch at full volume would spoil it.
    engine.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.25f);
    engine.BASS_ChannelPlay(h, false);
    // 400000 bytes are 100000 float samples, enough for the tone to be well under way both in the
    // file and in the spectrum taken next.
    ASSERT_TRUE(WaitUntil(
        [&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 400000; }));
    std::array<float, 513> fft{};
    ASSERT_NE(engine.BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT1024), kDataError);
    // Covers bins 1 to 511. Bin 0 holds the constant offset of the signal, not a tone, and is left
    // out as in Peak.
    spectrumPeak = *std::max_element(fft.begin() + 1, fft.begin() + 512);
    engine.BASS_Free();
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples(std::filesystem::file_size(file) / sizeof(float));
  in.read(reinterpret_cast<char*>(samples.data()),
          static_cast<std::streamsize>(samples.size() * sizeof(float)));
  // The comparison goes by absolute value, so a deep negative swing counts as loud, and the outer
  // abs removes its sign. A plain maximum would miss a signal whose peaks are larger on the
  // negative side.
  const float loudest = std::abs(*std::max_element(
      samples.begin(), samples.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
  // The tone is at half scale: 0.5 x 0.25 after the volume.
  EXPECT_NEAR(loudest, 0.125f, 0.02f);
  // The spectrum is taken before the volume: a half-scale sine reads about 0.21 to 0.25.
  EXPECT_GT(spectrumPeak, 0.15f);
}

TEST_F(EngineStreams, UntrustedCertificateIsATlsError) {
  UntrustedTlsServer tls;
  ASSERT_TRUE(tls.ready());
  // The server is up and reachable, so the failure has to come from the certificate. It must keep
  // its own code and not be folded into FILEOPEN with the other connection failures.
  EXPECT_EQ(Create(tls.url()), 0u);
  EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_ERROR_SSL);
}

TEST_F(EngineStreams, FailuresSayWhyInPlainWords) {
  UntrustedTlsServer tls;
  ASSERT_TRUE(tls.ready());
  server_.route("/gone", [](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.1 404 Not Found", {"Content-Type: text/html", "Content-Length: 0"}));
  });
  server_.route("/page", [](FixtureConnection& c) {
    ServeFile(c, "text/html; charset=utf-8", "<!DOCTYPE html><html><body>Listen here</body></html>");
  });
  server_.route("/silent", [](FixtureConnection& c) { c.stall(); });
  struct Case {
    std::string url;
    int code;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", BASS_ERROR_FILEOPEN,
       "Connection refused: nothing accepts connections at this address and port."},
      {server_.url("/gone"), BASS_ERROR_FILEOPEN, "The server refused the stream: HTTP 404 Not Found."},
      {server_.url("/page"), BASS_ERROR_FILEFORM,
       "Not an audio stream: the server sent content type \"text/html; charset=utf-8\"."},
      {server_.url("/silent"), BASS_ERROR_TIMEOUT, "Timed out: the server did not answer within 1 s."},
      {tls.url(), BASS_ERROR_SSL, "TLS certificate rejected"},
      {"ftp://127.0.0.1/stream.mp3", BASS_ERROR_ILLPARAM, "Only http: and https: addresses can be played."},
  };
  // The message for the silent server speaks of 1 s because the 700 ms are rounded up to whole
  // seconds. Changing this value can change the expected text as well.
  ASSERT_TRUE(engine_.BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 700));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Create(c.url), 0u);
    const AudioEngine::CreateFailure failure = engine_.LastCreateFailure();
    EXPECT_EQ(failure.code, c.code);
    // Only the beginning has to match, which matters for the TLS row: its expected text stops
    // before any detail about the certificate.
    EXPECT_EQ(failure.reason.substr(0, c.reason.size()), c.reason) << failure.reason;
  }
}

TEST_F(EngineStreams, CancelEndsACreationWaitingForASlowServer) {
  // Headers only after 3 s: the creation on another thread ends as soon as it is cancelled.
  server_.route("/slow", [](FixtureConnection& c) {
    // When the pause is cut short, the script ends without answering, so no late headers are sent
    // to a client that is no longer waiting.
    if (!c.pause(3000)) return;
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.stall();
  });
  std::atomic<bool> done{false};
  // Starts as 1 so that the 0 checked at the end must have been written by the failed creation. It
  // is a plain variable: the creator thread writes it and this thread reads it after the join,
  // which orders the two.
  HSTREAM h = 1;
  std::thread creator([&] {
    h = Create(server_.url("/slow"));
    done.store(true);
  });
  // The cancel must not come before the creation is under way. It leaves later creations alone, so
  // one that had not yet begun would wait for the slow server in full.
  ASSERT_TRUE(WaitUntil([&] { return server_.connectionCount() == 1; }));
  EXPECT_FALSE(done.load());
  engine_.CancelPendingCreates();
  // Well before the server would answer.
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 1500ms));
  creator.join();
  EXPECT_EQ(h, 0u);
  // A creation after the cancel is not affected.
  server_.route("/ok", [audio = Media("tone_1000_44k_stereo.mp3")](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.send(audio);
    c.stall();
  });
  const HSTREAM ok = Create(server_.url("/ok"));
  EXPECT_NE(ok, 0u) << engine_.BASS_ErrorGetCode();
}

TEST_F(EngineStreams, OutputDeviceIsOpenOnlyWhileSomethingPlays) {
  const std::string audio = Media("tone_1000_44k_stereo.mp3");
  server_.route("/tone", [=](FixtureConnection& c) {
    c.send(HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/mpeg"}));
    c.send(audio);
    c.stall();
  });
  EXPECT_FALSE(engine_.outputOpen()) << "never played";
  const HSTREAM h = Create(server_.url("/tone"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  EXPECT_FALSE(engine_.outputOpen()) << "created, not yet playing";
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  // Checked at once, without a wait: the device has to be open by the time ChannelPlay returns. In
  // the same way it has to be closed when the pause and the stop return.
  EXPECT_TRUE(engine_.outputOpen());
  EXPECT_TRUE(PlaysTone(h, 1000));
  ASSERT_TRUE(engine_.BASS_ChannelPause(h));
  EXPECT_FALSE(engine_.outputOpen()) << "paused";
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  EXPECT_TRUE(engine_.outputOpen());
  EXPECT_TRUE(PlaysTone(h, 1000)) << "the reopened device plays on";
  ASSERT_TRUE(engine_.BASS_ChannelStop(h));
  EXPECT_FALSE(engine_.outputOpen()) << "stopped";
}

}  // namespace
}  // namespace orvanta::engine
