// HLS stations through the real engine over loopback: segment sets made by ffmpeg's
// HLS muxer (tests/fixtures/make_hls_media.sh) served as VOD playlists and as a
// sliding live window, with the tone checked in what is played; and servers that
// trickle or never end a segment, restart their sequence or state absurd durations.
//
// Scripts run on the server's threads and may outlive a test's locals: they capture
// by value.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "fixture_server.h"
#include "engine/encoder/ogg_opus_writer.h"
#include "recording/stream_recorder.h"

namespace orvanta::engine {
namespace {

using testing::CreateStream;
using testing::FftPeak;
using testing::FixtureConnection;
using testing::FixtureServer;
using testing::TagLines;
using testing::WaitUntil;
using namespace std::chrono_literals;

const std::string kPlaylistType = "application/vnd.apple.mpegurl";

std::string HlsFile(const std::string& name) {
  return FixtureServer::ReadFile(std::string(ORVANTA_HLS_MEDIA_DIR "/") + name);
}

void Answer(FixtureConnection& c, const std::string& type, const std::string& body) {
  c.send("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n");
  c.send(body);
}

void NotFound(FixtureConnection& c) {
  c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

bool Requested(const FixtureServer& server, const std::string& path) {
  for (const auto& request : server.requests()) {
    if (!request.empty() && request.front().find(" " + path + " ") != std::string::npos) return true;
  }
  return false;
}

class EngineHls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.BASS_Init(-1, 44100, 0, nullptr, nullptr)) << engine_.BASS_ErrorGetCode();
    engine_.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  }

  HSTREAM Create(const std::string& url) { return CreateStream(engine_, url); }

  // Serves a segment set's files under /<set>/ (the playlist with `type`).
  void ServeSet(const std::string& set, const std::string& type = kPlaylistType) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ORVANTA_HLS_MEDIA_DIR "/") + set)) {
      const std::string name = entry.path().filename().string();
      const std::string body = FixtureServer::ReadFile(entry.path().string());
      const std::string fileType = name.ends_with(".m3u8") ? type : "application/octet-stream";
      server_.route("/" + set + "/" + name, [=](FixtureConnection& c) { Answer(c, fileType, body); });
    }
    const std::string key = HlsFile("aes.key");
    server_.route("/" + set + "/key.bin",
                  [=](FixtureConnection& c) { Answer(c, "application/octet-stream", key); });
  }

  double Peak(HSTREAM h) {
    const auto peak = FftPeak(engine_, h);
    return peak ? peak->first : -1.0;
  }

  bool PlaysTone(HSTREAM h, double hz) {
    const double binHz = engine_.outputRate() / 1024.0;
    return WaitUntil([&] {
      const auto peak = FftPeak(engine_, h);
      return peak && std::abs(peak->first - hz) <= 1.5 * binHz && peak->second > 0.05f;
    });
  }

  StreamEngine engine_{EngineOptions{.sdlDriver = "dummy",
                                     .diskOutputPath = {},
                                     .limits = {.readStallMs = 15000},
                                     .bufferMs = 2000,
                                     .reconnect = {.baseMs = 200}}};
  FixtureServer server_;
};

TEST_F(EngineHls, PlaysTsFragmentedMp4AndEncryptedSetsAtTheirTones) {
  struct Case {
    const char* set;
    std::string type;  // of the playlist response
    double hz;
    bool followLists;
  };
  const std::vector<Case> cases = {
      {"ts_1000", kPlaylistType, 1000, true},
      {"fmp4_1500", "application/x-mpegurl", 1500, true},
      {"aes_iv_900", "audio/mpegurl", 900, true},                // IV from the key tag
      {"aes_seq_1200", "application/octet-stream", 1200, true},  // IV from the sequence number; body sniffed
      {"ts_1000", kPlaylistType, 1000, false},  // HLS plays with station lists switched off too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    engine_.BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, c.followLists ? 1 : 0);
    ServeSet(c.set, c.type);
    const HSTREAM h = Create(server_.url(std::string("/") + c.set + "/index.m3u8"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    EXPECT_EQ(engine_.BASS_ErrorGetCode(), BASS_OK);
    const QWORD end = engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    EXPECT_GT(end, 0u);
    EXPECT_NE(end, kFilePosError);
    EXPECT_TRUE(engine_.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(PlaysTone(h, c.hz)) << Peak(h);
    EXPECT_GT(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), 0u);
    EXPECT_EQ(engine_.BASS_ChannelGetTags(h, BASS_TAG_ICY), nullptr);
    const auto http = TagLines(engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP));
    ASSERT_FALSE(http.empty());
    EXPECT_EQ(http.front(), "HTTP/1.1 200 OK");
    EXPECT_TRUE(engine_.BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.5f));
    EXPECT_TRUE(engine_.BASS_ChannelPause(h));
    EXPECT_TRUE(engine_.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(engine_.BASS_ChannelStop(h));
  }
}

TEST_F(EngineHls, MasterPlaylistPlaysTheBestAudioVariantAndNamesTheStation) {
  for (const char* set : {"ts_600", "ts_800", "ts_1000"}) ServeSet(set);
  const std::string master =
      "#EXTM3U\n"
      "#EXT-X-SESSION-DATA:DATA-ID=\"com.apple.hls.title\",VALUE=\"Fixture HLS Radio\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\nts_600/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.4d401f,mp4a.40.2\"\nts_1000/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=192000,CODECS=\"mp4a.40.2\"\nts_800/index.m3u8\n";
  server_.route("/master.m3u8", [=](FixtureConnection& c) { Answer(c, kPlaylistType, master); });
  const HSTREAM h = Create(server_.url("/master.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  engine_.BASS_ChannelPlay(h, false);
  EXPECT_TRUE(PlaysTone(h, 800)) << Peak(h);
  const auto http = TagLines(engine_.BASS_ChannelGetTags(h, BASS_TAG_HTTP));
  EXPECT_NE(std::find(http.begin(), http.end(), "icy-name:Fixture HLS Radio"), http.end());
  EXPECT_TRUE(Requested(server_, "/ts_800/seg0.ts"));
  EXPECT_FALSE(Requested(server_, "/ts_600/index.m3u8"));
  EXPECT_FALSE(Requested(server_, "/ts_1000/index.m3u8"));
  engine_.BASS_StreamFree(h);
}

// A live station: 1000 Hz, then the source restarts with 600 Hz (a discontinuity), and
// one segment of the window is gone from the server. The window slides by one segment a
// second and starts six segments long.
TEST_F(EngineHls, LiveWindowStartsNearTheEdgeAndPlaysOnAcrossADiscontinuityAndAMissingSegment) {
  struct Segment {
    std::string body;
    bool discontinuity;
  };
  std::vector<Segment> program;
  for (int i = 0; i < 5; ++i) program.push_back({HlsFile("ts_1000/seg" + std::to_string(i) + ".ts"), false});
  for (int i = 0; i < 4; ++i) program.push_back({HlsFile("ts_600/seg" + std::to_string(i) + ".ts"), i == 0});
  constexpr int kMissing = 6;  // the second 600 Hz segment
  const auto start = std::chrono::steady_clock::now();
  const auto head = [start, n = static_cast<int>(program.size())] {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::min(n - 1, 5 + static_cast<int>(elapsed / 1s));
  };
  server_.route("/live.m3u8", [=](FixtureConnection& c) {
    const int last = head();
    const int first = std::max(0, last - 5);
    std::string text =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) +
        "\n";
    for (int seq = first; seq <= last; ++seq) {
      if (program[static_cast<std::size_t>(seq)].discontinuity) text += "#EXT-X-DISCONTINUITY\n";
      text += "#EXTINF:1.0,\nlive/" + std::to_string(seq) + ".ts\n";
    }
    Answer(c, kPlaylistType, text);
  });
  for (std::size_t seq = 0; seq < program.size(); ++seq) {
    const std::string body = program[seq].body;
    const bool missing = seq == kMissing;
    server_.route("/live/" + std::to_string(seq) + ".ts", [=](FixtureConnection& c) {
      if (missing) return NotFound(c);
      Answer(c, "video/mp2t", body);
    });
  }

  const HSTREAM h = Create(server_.url("/live.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  engine_.BASS_ChannelPlay(h, false);
  EXPECT_TRUE(PlaysTone(h, 1000)) << Peak(h);
  EXPECT_TRUE(PlaysTone(h, 600)) << Peak(h);
  EXPECT_TRUE(WaitUntil([&] { return Requested(server_, "/live/8.ts"); }));
  EXPECT_TRUE(PlaysTone(h, 600)) << Peak(h);
  EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), 1u);
  // Three segments from the live edge: the older ones of the first window were never asked for.
  EXPECT_TRUE(Requested(server_, "/live/3.ts"));
  EXPECT_FALSE(Requested(server_, "/live/2.ts"));
  EXPECT_TRUE(Requested(server_, "/live/6.ts"));
  EXPECT_TRUE(Requested(server_, "/live/7.ts"));
  engine_.BASS_StreamFree(h);
}

TEST_F(EngineHls, VodPlaysToItsEndAndTheStreamEnds) {
  ServeSet("ts_600");
  const HSTREAM h = Create(server_.url("/ts_600/index.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  engine_.BASS_ChannelPlay(h, false);
  EXPECT_TRUE(PlaysTone(h, 600)) << Peak(h);
  EXPECT_TRUE(WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == 0; }));
  // Played out with auto-free: the handle goes.
  EXPECT_TRUE(WaitUntil([&] {
    return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == kFilePosError &&
           engine_.BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
  }));
}

std::uint32_t AdtsFrameLength(const std::string& s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[at + i]); };
  return static_cast<std::uint32_t>((b(3) & 0x03) << 11 | b(4) << 3 | b(5) >> 5);
}

std::string Id3Title(const std::string& artist, const std::string& title) {
  const auto frame = [](const char* id, const std::string& text) {
    const std::size_t size = text.size() + 1;
    std::string f(id, 4);
    f += std::string{0, 0, 0, static_cast<char>(size), 0, 0, 3};
    return f + text;
  };
  const std::string body = frame("TPE1", artist) + frame("TIT2", title);
  return std::string("ID3\x04\x00\x00\x00\x00\x00", 9) + static_cast<char>(body.size()) + body;
}

// ADTS segments of about a second each (22 frames of 1024 samples at 22.05 kHz), every
// one starting with an ID3 tag as packed audio does; the title changes with the fourth.
// Served as the VOD playlist /packed.m3u8; returns the segments' count.
std::size_t ServePackedAudio(FixtureServer& server_) {
  const std::string adts = testing::Media("tone_1500_22k_mono.aac");
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at + 7 <= adts.size()) {
    std::string segment;
    for (int frames = 0; frames < 22 && at + 7 <= adts.size(); ++frames) {
      const std::uint32_t length = AdtsFrameLength(adts, at);
      if (length <= 7) return 0;
      segment += adts.substr(at, length);
      at += length;
    }
    segments.push_back(std::move(segment));
  }
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string body =
        (i < 3 ? Id3Title("First Artist", "First Song") : Id3Title("Next Artist", "Next Song")) + segments[i];
    server_.route("/aac/" + std::to_string(i) + ".aac",
                  [=](FixtureConnection& c) { Answer(c, "audio/aac", body); });
    playlist += "#EXTINF:1.0,\naac/" + std::to_string(i) + ".aac\n";
  }
  playlist += "#EXT-X-ENDLIST\n";
  server_.route("/packed.m3u8", [=](FixtureConnection& c) { Answer(c, kPlaylistType, playlist); });

  return segments.size();
}

TEST_F(EngineHls, PackedAudioSegmentsCarryTheirTitlesInId3) {
  ASSERT_GE(ServePackedAudio(server_), 5u);
  const HSTREAM h = Create(server_.url("/packed.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  const auto metaIs = [&](const std::string& expected) {
    return WaitUntil([&] {
      const char* m = engine_.BASS_ChannelGetTags(h, BASS_TAG_META);
      return m != nullptr && std::string(m) == expected;
    });
  };
  EXPECT_TRUE(metaIs("StreamTitle='First Artist - First Song';"));
  engine_.BASS_ChannelPlay(h, false);
  EXPECT_TRUE(PlaysTone(h, 1500)) << Peak(h);
  EXPECT_TRUE(metaIs("StreamTitle='Next Artist - Next Song';"));
  engine_.BASS_StreamFree(h);
}

TEST_F(EngineHls, HostilePlaylistsFailWithClearErrors) {
  const std::string ts = HlsFile("ts_1000/seg0.ts");
  const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n";
  std::string huge = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  while (huge.size() < 1536 * 1024) huge += "#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00.000Z\n";
  server_.route("/seg.ts", [=](FixtureConnection& c) { Answer(c, "video/mp2t", ts); });
  struct Case {
    const char* what;
    std::string playlist;
    int error;
  };
  const std::vector<Case> cases = {
      {"over 1 MiB", huge, BASS_ERROR_FILEFORM},
      {"master naming itself", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\nlist.m3u8\n",
       BASS_ERROR_FILEFORM},
      {"media naming itself as a segment", media + "list.m3u8\n#EXT-X-ENDLIST\n", BASS_ERROR_FILEFORM},
      {"file: segment", media + "file:///etc/passwd\n", BASS_ERROR_ILLPARAM},
      {"key that fails",
       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-KEY:METHOD=AES-128,URI=\"/nokey\"\n"
       "#EXTINF:1.0,\n/seg.ts\n#EXT-X-ENDLIST\n",
       BASS_ERROR_FILEOPEN},
      {"SAMPLE-AES",
       "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"/seg.ts\"\n"
       "#EXTINF:1.0,\n/seg.ts\n#EXT-X-ENDLIST\n",
       BASS_ERROR_CODEC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.playlist;
    server_.route("/list.m3u8", [=](FixtureConnection& conn) { Answer(conn, kPlaylistType, text); });
    EXPECT_EQ(Create(server_.url("/list.m3u8")), 0u);
    EXPECT_EQ(engine_.BASS_ErrorGetCode(), c.error);
  }
}

}  // namespace
}  // namespace orvanta::engine

namespace orvanta::engine {
namespace {

// HLS segments cannot be cut per title as they arrive, so a recording keeps the decoded
// audio as Ogg/Opus: one file per title, together as long as what was played.
TEST_F(EngineHls, RecordingKeepsTheDecodedAudioAsOggOpusOneFilePerTitle) {
  const std::size_t segments = ServePackedAudio(server_);
  ASSERT_GE(segments, 5u);
  const auto folder = std::filesystem::temp_directory_path() / ("orvanta-hls-rec-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  RecorderOptions options{folder, "HLS FM", [n = 0]() mutable { return "2026-01-01 00-00-0" + std::to_string(n++); },
                          {}};
  options.openEncoder = [](const std::filesystem::path& path, int rate, int channels, const std::string& title,
                           std::string& error) -> std::unique_ptr<AudioFileWriter> {
    return OggOpusWriter::Open(path, rate, channels, title, error);
  };
  auto recorder = std::make_shared<StreamRecorder>(std::move(options));

  const HSTREAM h = Create(server_.url("/packed.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  ASSERT_TRUE(engine_.SetRecordingSink(h, recorder));
  engine_.BASS_ChannelPlay(h, false);
  // Played out: the VOD list ends and the handle goes with it.
  ASSERT_TRUE(WaitUntil([&] {
    return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED) == kFilePosError;
  }, 30s));
  recorder->close();
  ASSERT_FALSE(recorder->failure().has_value()) << *recorder->failure();

  const auto files = recorder->files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], folder / "HLS FM" / "2026-01-01 00-00-00 First Artist - First Song.opus");
  EXPECT_EQ(files[1], folder / "HLS FM" / "2026-01-01 00-00-01 Next Artist - Next Song.opus");
  double total = 0;
  for (const auto& file : files) {
    EXPECT_EQ(testing::ProbeField(file, "stream=codec_name"), "opus") << file;
    total += std::atof(testing::ProbeField(file, "format=duration").c_str());
  }
  // What was decoded before Record was chosen (at most the half second the fifo holds)
  // is not in the files; nothing after it is missing.
  const double segmentSeconds = 22.0 * 1024 / 22050;
  const double played = static_cast<double>(segments) * segmentSeconds;
  EXPECT_LE(total, played + 0.1);
  EXPECT_GE(total, played - 0.7);
  // The cut follows the title as shown, which may run ahead of the audio by the decoder's
  // read-ahead, never behind it: the second title's file holds all of its segments.
  const double second = std::atof(testing::ProbeField(files[1], "format=duration").c_str());
  EXPECT_GE(second, static_cast<double>(segments - 3) * segmentSeconds - 0.05);
  EXPECT_LE(second, static_cast<double>(segments - 3) * segmentSeconds + 0.7);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvanta::engine

namespace orvanta::engine {
namespace {

using testing::Moment;

std::chrono::milliseconds SilenceHeard(StreamEngine& engine, HSTREAM h) {
  const auto times = engine.streamTimes(h);
  if (!times) return std::chrono::milliseconds(-1);
  return std::chrono::milliseconds(times->starvedFrames * 1000 / static_cast<std::uint64_t>(engine.outputRate()));
}

int Requests(const FixtureServer& server, const std::string& path) {
  int n = 0;
  for (const auto& request : server.requests()) {
    if (!request.empty() && request.front().find(" " + path + " ") != std::string::npos) ++n;
  }
  return n;
}

// The head of a segment answer without a length: the body ends when the server says so.
const std::string kEndlessHead = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\n\r\n";

// A VOD list of three 1000 Hz segments and three 600 Hz ones, whose fourth (the first
// 600 Hz one, /v/3.ts) misbehaves: a trickle of a byte a second on its first fetch, or a
// body that never ends on every fetch. The listener must hear 600 Hz soon after the
// 1000 Hz segments have played: the segment fetched again, or skipped.
TEST_F(EngineHls, ATricklingOrEndlessSegmentIsFetchedAgainOrSkipped) {
  std::vector<std::string> bodies;
  for (int i = 0; i < 3; ++i) bodies.push_back(HlsFile("ts_1000/seg" + std::to_string(i) + ".ts"));
  for (int i = 0; i < 3; ++i) bodies.push_back(HlsFile("ts_600/seg" + std::to_string(i) + ".ts"));
  std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (i == 3) playlist += "#EXT-X-DISCONTINUITY\n";
    playlist += "#EXTINF:1.0,\nv/" + std::to_string(i) + ".ts\n";
  }
  playlist += "#EXT-X-ENDLIST\n";
  const std::string bad = bodies[3];
  struct Case {
    const char* what;
    FixtureServer::Script first;  // the first fetch of /v/3.ts
    FixtureServer::Script later;  // every later one
    bool skipped;
    std::chrono::milliseconds maxSilence;
  };
  const auto trickle = [bad](FixtureConnection& c) {
    c.send(kEndlessHead);
    for (const char byte : bad) {
      if (!c.send(std::string_view(&byte, 1)) || !c.pause(1000)) return;
    }
  };
  const auto endless = [bad](FixtureConnection& c) {
    c.send(kEndlessHead);
    // The segment, then filler at its own pace, for as long as the client listens.
    if (!c.send(bad)) return;
    const std::string filler(1024, '\x47');
    while (c.send(filler) && c.pause(100)) {
    }
  };
  const auto whole = [bad](FixtureConnection& c) { Answer(c, "video/mp2t", bad); };
  const std::vector<Case> cases = {
      // Noticed once three quarters of 2 s were silent, then fetched whole.
      {"trickling, then whole", trickle, whole, false, 5s},
      // Cut twice, each time within its bound (3 x 1 s + the 5 s connect time).
      {"never ending", endless, endless, true, 2 * (3s + 5s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureServer server;
    server.route("/v.m3u8", [=](FixtureConnection& conn) { Answer(conn, kPlaylistType, playlist); });
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      const std::string body = bodies[i];
      if (i != 3) server.route("/v/" + std::to_string(i) + ".ts", [=](FixtureConnection& conn) {
        Answer(conn, "video/mp2t", body);
      });
    }
    const auto firstFetch = std::make_shared<Moment>();
    testing::RouteByConnection(server, "/v/3.ts",
                               {[=](FixtureConnection& conn) {
                                  firstFetch->mark();
                                  c.first(conn);
                                },
                                c.later});
    const HSTREAM h = CreateStream(engine_, server.url("/v.m3u8"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    engine_.BASS_ChannelPlay(h, false);
    EXPECT_TRUE(PlaysTone(h, 1000)) << Peak(h);
    EXPECT_TRUE(PlaysTone(h, 600)) << Peak(h) << ", /v/3.ts asked for " << Requests(server, "/v/3.ts") << " times";
    const auto heardAt = std::chrono::steady_clock::now();
    const auto silence = SilenceHeard(engine_, h);
    EXPECT_GE(silence.count(), 0);
    EXPECT_LT(silence, c.maxSilence);
    EXPECT_EQ(Requests(server, "/v/3.ts"), 2);
    EXPECT_EQ(Requested(server, "/v/4.ts"), true);
    if (c.skipped) {
      // Each fetch ends at the latest 3 x its length + the connect time after it began.
      ASSERT_TRUE(firstFetch->get().has_value());
      EXPECT_LT(heardAt - *firstFetch->get(), 2 * (3s + 5s) + 3s);
    }
    std::printf("%s: %lld ms of silence heard\n", c.what, static_cast<long long>(silence.count()));
    engine_.BASS_StreamFree(h);
  }
}

// A live station whose list is served from the time since the test began: `list` gives
// the text for that moment.
void ServeLive(FixtureServer& server, const std::string& path,
               std::function<std::string(std::chrono::steady_clock::duration)> list) {
  const auto start = std::chrono::steady_clock::now();
  server.route(path, [=](FixtureConnection& c) {
    Answer(c, kPlaylistType, list(std::chrono::steady_clock::now() - start));
  });
}

// Sequences first..last of a live window, a segment a second; URIs <prefix><sequence>.ts.
std::string LiveWindow(const std::string& target, std::uint64_t first, std::uint64_t last,
                       const std::string& prefix) {
  std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" + target +
                     "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first) + "\n";
  for (std::uint64_t seq = first; seq <= last; ++seq) text += "#EXTINF:1.0,\n" + prefix + std::to_string(seq) + ".ts\n";
  return text;
}

// Routes /<prefix><n>.ts for n < count to the set's segments in turn.
void ServeSegments(FixtureServer& server, const std::string& prefix, const std::string& set, int setSize,
                   int count) {
  for (int n = 0; n < count; ++n) {
    const std::string body = HlsFile(set + "/seg" + std::to_string(n % setSize) + ".ts");
    server.route("/" + prefix + std::to_string(n) + ".ts",
                 [=](FixtureConnection& c) { Answer(c, "video/mp2t", body); });
  }
}

// An encoder restart: the 1000 Hz station's sequence runs 100, 101, ... and after 4 s the
// list starts again at 0 with the 600 Hz program. The station is heard again within two
// reloads and the buffering.
TEST_F(EngineHls, ALiveSequenceThatGoesBackRestartsAtTheLiveEdge) {
  constexpr auto kRestartAfter = 4s;
  const auto restartServed = std::make_shared<Moment>();
  ServeLive(server_, "/restart.m3u8", [=](std::chrono::steady_clock::duration elapsed) {
    if (elapsed < kRestartAfter) {
      const std::uint64_t last = 102 + static_cast<std::uint64_t>(elapsed / 1s);
      return LiveWindow("1", last - 2, last, "a/");
    }
    if (!restartServed->get()) restartServed->mark();
    const std::uint64_t last = static_cast<std::uint64_t>((elapsed - kRestartAfter) / 1s);
    return LiveWindow("1", last < 2 ? 0 : last - 2, last, "b/");
  });
  ServeSegments(server_, "a/", "ts_1000", 6, 200);
  ServeSegments(server_, "b/", "ts_600", 4, 100);
  const HSTREAM h = Create(server_.url("/restart.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  engine_.BASS_ChannelPlay(h, false);
  EXPECT_TRUE(PlaysTone(h, 1000)) << Peak(h);
  EXPECT_TRUE(PlaysTone(h, 600)) << Peak(h);
  ASSERT_TRUE(restartServed->get().has_value());
  EXPECT_TRUE(Requested(server_, "/b/0.ts"));
  // Two reloads (a second each) and the buffering of the first new segments.
  const auto silence = SilenceHeard(engine_, h);
  EXPECT_LT(silence, 6s);
  EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), 1u);
  std::printf("sequence reset: %lld ms of silence heard\n", static_cast<long long>(silence.count()));
  engine_.BASS_StreamFree(h);
}

// A target duration of 100000 s with segments of a second: the list is reloaded at the
// segments' pace (and never later than 30 s), so the live station plays on.
TEST_F(EngineHls, AHugeTargetDurationIsReloadedWithinTheClamp) {
  ServeLive(server_, "/huge.m3u8", [](std::chrono::steady_clock::duration elapsed) {
    const std::uint64_t last = 2 + static_cast<std::uint64_t>(elapsed / 1s);
    return LiveWindow("100000", last - 2, last, "h/");
  });
  ServeSegments(server_, "h/", "ts_1000", 6, 200);
  const HSTREAM h = Create(server_.url("/huge.m3u8"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  engine_.BASS_ChannelPlay(h, false);
  EXPECT_TRUE(PlaysTone(h, 1000)) << Peak(h);
  // Segments past the first list's window come only from reloads.
  EXPECT_TRUE(WaitUntil([&] { return Requested(server_, "/h/7.ts"); }, 30s))
      << Requests(server_, "/huge.m3u8") << " loads of the list";
  EXPECT_GE(Requests(server_, "/huge.m3u8"), 3);
  EXPECT_TRUE(PlaysTone(h, 1000)) << Peak(h);
  engine_.BASS_StreamFree(h);
}

}  // namespace
}  // namespace orvanta::engine
