// Recording what plays: a scripted ICY station whose title changes at known stream
// positions, the real engine handing its bytes to a StreamRecorder, and the files read
// back (bytes and ffprobe durations). Titles quoted with ' or " or not quoted, Ogg under
// each of its content types. Failures stop the recording, never the stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/engine_fixture.h"
#include "fixture_server.h"
#include "recording/stream_recorder.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;
using testing::CreateStream;
using testing::FixtureConnection;
using testing::FixtureServer;
using testing::WaitUntil;

constexpr std::size_t kMetaint = 16000;  // one second of 128 kbit/s MP3
constexpr double kFrameSeconds = 1152.0 / 44100.0;

// A recorded MP3 or AAC file's bytes behind its ID3v2 tag; the tag must be there.
std::string WithoutId3(const std::string& bytes) {
  EXPECT_EQ(bytes.substr(0, 3), "ID3");
  if (bytes.size() < 10 || bytes.substr(0, 3) != "ID3") return bytes;
  std::size_t size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]) & 0x7F);
  return bytes.substr(10 + size);
}

// The format's tags as ffprobe reads them: "key=value" lines.
std::map<std::string, std::string> ProbeTags(const std::filesystem::path& path) {
  const std::string command =
      "ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1:nokey=0 '" + path.string() +
      "' 2>/dev/null";
  std::map<std::string, std::string> tags;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return tags;
  char line[1024] = {};
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text.substr(0, eq);
    if (key.rfind("TAG:", 0) == 0) key = key.substr(4);
    tags[key] = text.substr(eq + 1);
  }
  ::pclose(pipe);
  return tags;
}

double ProbeDuration(const std::filesystem::path& path) {
  const std::string command =
      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1.0;
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return got ? std::atof(line) : -1.0;
}

class EngineRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::StartLikeTheProgram(engine_));
    folder_ = std::filesystem::temp_directory_path() /
              ("orvanta-rec-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    audio_ = testing::Media("tone_1000_44k_stereo.mp3");
    RouteStation("/radio", {"StreamTitle='Artist - A';", "", "StreamTitle='Artist - B';", "",
                            "StreamTitle='Artist - C';"});
  }

  // An MP3 station whose metadata blocks come one a second: titles at known places, as
  // A after the 1st second, B after the 3rd, C after the 5th.
  void RouteStation(const std::string& path, const std::vector<std::string>& blocks) {
    const std::string wire = FixtureServer::WithIcyMetadata(audio_, kMetaint, blocks);
    server_.route(path, [wire](FixtureConnection& c) {
      c.send(
          testing::HttpHead("ICY 200 OK", {"Content-Type: audio/mpeg", "icy-metaint:16000", "icy-name:Rec FM"}));
      c.sendPaced(wire, 48 * 1024);
      c.stall();
    });
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::shared_ptr<StreamRecorder> Recorder(const std::filesystem::path& folder) {
    auto counter = std::make_shared<int>(0);
    return std::make_shared<StreamRecorder>(RecorderOptions{folder, "Rec FM / Loopback", [counter] {
                                                              return "2026-01-01 00-00-0" +
                                                                     std::to_string((*counter)++);
                                                            },
                                                            {}});
  }

  // Plays `path` with a recorder into `folder` until `total` audio bytes have come, then
  // ends the recording and frees the stream. `attached` runs once the recorder is on.
  // Null when a step failed (reported).
  std::shared_ptr<StreamRecorder> RecordAll(const std::string& path, std::size_t total,
                                            const std::filesystem::path& folder,
                                            const std::function<void()>& attached = {}) {
    const HSTREAM h = CreateStream(engine_, server_.url(path));
    EXPECT_NE(h, 0u) << engine_.BASS_ErrorGetCode() << " " << engine_.LastCreateFailure().reason;
    if (h == 0) return nullptr;
    auto recorder = Recorder(folder);
    bool recorded = engine_.SetRecordingSink(h, recorder);
    if (recorded && attached) attached();
    recorded =
        recorded && engine_.BASS_ChannelPlay(h, false) &&
        WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD) == total; }) &&
        engine_.SetRecordingSink(h, nullptr);
    EXPECT_TRUE(recorded) << engine_.BASS_ErrorGetCode();
    recorder->close();
    engine_.BASS_StreamFree(h);
    return recorded ? recorder : nullptr;
  }

  StreamEngine engine_{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .limits = {.readStallMs = 15000}}};
  FixtureServer server_;
  std::filesystem::path folder_;
  std::string audio_;
};

TEST_F(EngineRecording, EachTitleGetsItsOwnFileWithTheBytesAsReceivedAndNoIcyBlocks) {
  const HSTREAM h = CreateStream(engine_, server_.url("/radio"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  auto recorder = Recorder(folder_);
  ASSERT_TRUE(engine_.SetRecordingSink(h, recorder));
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  ASSERT_TRUE(WaitUntil(
      [&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD) == audio_.size(); }));
  ASSERT_TRUE(engine_.SetRecordingSink(h, nullptr));
  recorder->close();
  EXPECT_FALSE(recorder->failure().has_value());

  const auto files = recorder->files();
  ASSERT_GE(files.size(), 3u);
  // The station's folder, named safely.
  EXPECT_EQ(files.front().parent_path(), folder_ / "Rec FM _ Loopback");
  std::string joined;
  std::map<std::string, std::filesystem::path> byTitle;
  for (const auto& f : files) {
    // Behind the file's own tag, the bytes as received.
    const std::string bytes = WithoutId3(FixtureServer::ReadFile(f.string()));
    EXPECT_EQ(bytes.find("StreamTitle"), std::string::npos) << f;
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(0)), 0xFF) << f << ": starts with a frame";
    joined += bytes;
    byTitle[f.filename().string()] = f;
  }
  // Nothing lost, nothing added: the files together are the stream's tail as sent.
  EXPECT_TRUE(audio_.ends_with(joined));
  const auto a = byTitle.find("2026-01-01 00-00-0" + std::to_string(files.size() - 3) + " Artist - A.mp3");
  const auto b = byTitle.find("2026-01-01 00-00-0" + std::to_string(files.size() - 2) + " Artist - B.mp3");
  const auto c = byTitle.find("2026-01-01 00-00-0" + std::to_string(files.size() - 1) + " Artist - C.mp3");
  ASSERT_NE(a, byTitle.end());
  ASSERT_NE(b, byTitle.end());
  ASSERT_NE(c, byTitle.end());
  // A and B each ran for 2 s of stream (two metadata intervals): within one frame.
  for (const auto& file : {a->second, b->second}) {
    const double seconds = ProbeDuration(file);
    EXPECT_NEAR(seconds, 2.0, kFrameSeconds) << file;
  }
  EXPECT_GT(ProbeDuration(c->second), 0.5);
  engine_.BASS_StreamFree(h);
}

// However the station writes StreamTitle, each title gets its own file named after it.
TEST_F(EngineRecording, TitlesQuotedWithDoubleQuotesOrNotQuotedGiveAFilePerTitle) {
  struct Case {
    const char* path;
    std::vector<std::string> blocks;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"/double",
       {"StreamTitle=\"O'Neil - A\";StreamUrl=\"x\";", "", "StreamTitle=\"O'Neil - B\";", "",
        "StreamTitle=\"O'Neil - C\";"},
       {"O'Neil - A", "O'Neil - B", "O'Neil - C"}},
      {"/plain",
       {"StreamTitle=Plain - A;StreamUrl=x;", "", "StreamTitle=Plain - B;", "", "StreamTitle=Plain - C"},
       {"Plain - A", "Plain - B", "Plain - C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RouteStation(c.path, c.blocks);
    const auto recorder = RecordAll(c.path, audio_.size(), folder_ / (c.path + 1));
    ASSERT_NE(recorder, nullptr);
    ASSERT_FALSE(recorder->failure().has_value()) << *recorder->failure();

    // The last three files are the three titles in order, and all together are the stream.
    const auto files = recorder->files();
    ASSERT_GE(files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t n = files.size() - 3 + i;
      EXPECT_EQ(files[n].filename().string(),
                "2026-01-01 00-00-0" + std::to_string(n) + " " + c.titles[i] + ".mp3");
    }
    std::string joined;
    for (const auto& f : files) joined += WithoutId3(FixtureServer::ReadFile(f.string()));
    EXPECT_TRUE(audio_.ends_with(joined));
  }
}

// MP3 and AAC files carry an ID3v2 tag that players read: the title and artist split at
// " - ", the station as album, the date the file was begun. A long title is kept whole in
// the file name as far as a 255-byte name allows.
TEST_F(EngineRecording, Mp3AndAacFilesCarryTheirTitleAndStationAndTheWholeTitleInTheName) {
  const std::string longTitle = "Long Artist - " + std::string(186, 'L');  // 200 characters
  ASSERT_EQ(longTitle.size(), 200u);
  struct Case {
    const char* path;
    const char* media;
    const char* type;
    const char* extension;
    const char* codec;
  };
  for (const Case& c : {Case{"/mp3", "tone_1000_44k_stereo.mp3", "audio/mpeg", ".mp3", "mp3"},
                        Case{"/aac", "tone_1500_22k_mono.aac", "audio/aac", ".aac", "aac"}}) {
    SCOPED_TRACE(c.path);
    const std::string media = testing::Media(c.media);
    const std::string wire =
        FixtureServer::WithIcyMetadata(media, kMetaint,
                                       {"StreamTitle='Artist - First Song';", "StreamTitle='" + longTitle + "';"});
    const std::string type = c.type;
    server_.route(c.path, [wire, type](FixtureConnection& conn) {
      conn.send(testing::HttpHead("ICY 200 OK", {"Content-Type: " + type, "icy-metaint:16000"}));
      conn.sendPaced(wire, 48 * 1024);
      conn.stall();
    });
    const auto recorder = RecordAll(c.path, media.size(), folder_ / (c.path + 1));
    ASSERT_NE(recorder, nullptr);
    ASSERT_FALSE(recorder->failure().has_value()) << *recorder->failure();
    const auto files = recorder->files();
    ASSERT_GE(files.size(), 2u);
    const auto& first = files[files.size() - 2];
    const auto& last = files.back();
    EXPECT_TRUE(first.filename().string().ends_with(" Artist - First Song" + std::string(c.extension))) << first;
    // The whole 200-character title, not one cut at 120 bytes.
    EXPECT_EQ(last.filename().string(), "2026-01-01 00-00-0" + std::to_string(files.size() - 1) + " " + longTitle +
                                            c.extension);
    EXPECT_LE(last.filename().string().size(), 255u);

    auto tags = ProbeTags(first);
    EXPECT_EQ(tags["title"], "First Song");
    EXPECT_EQ(tags["artist"], "Artist");
    EXPECT_EQ(tags["album"], "Rec FM / Loopback");
    EXPECT_EQ(tags["date"].substr(0, 10), "2026-01-01") << tags["date"];
    tags = ProbeTags(last);
    EXPECT_EQ(tags["title"], std::string(186, 'L'));
    EXPECT_EQ(tags["artist"], "Long Artist");
    // The tag does not hide the audio from a player.
    EXPECT_EQ(testing::ProbeField(last, "stream=codec_name"), c.codec);
  }
}

TEST_F(EngineRecording, AnUnwritableFolderOrAFullDiskStopsTheRecordingButNotThePlayback) {
  // A folder below a plain file cannot be made (chmod would not stop root).
  const auto blocker = folder_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  struct Case {
    const char* what;
    std::filesystem::path folder;
    rlim_t sizeLimit;  // RLIM_INFINITY: none
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unwritable folder", blocker / "recordings", RLIM_INFINITY, "Cannot create the recording folder"},
      {"disk full (file size limit)", folder_ / "full", 20000, "Recording stopped: File too large"},
  };
  ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HSTREAM h = CreateStream(engine_, server_.url("/radio"));
    ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = c.sizeLimit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    auto recorder = Recorder(c.folder);
    ASSERT_TRUE(engine_.SetRecordingSink(h, recorder));
    ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(WaitUntil([&] { return recorder->failure().has_value(); }));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(recorder->failure().value_or("").find(c.message), std::string::npos)
        << recorder->failure().value_or("");
    // The stream plays on to the end of what the station sends.
    EXPECT_TRUE(WaitUntil(
        [&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD) == audio_.size(); }));
    EXPECT_EQ(engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_CONNECTED), 1u);
    engine_.BASS_StreamFree(h);
  }
  ::signal(SIGXFSZ, SIG_DFL);
}

// A chained Ogg station changes its title with a new link (new headers, new comments):
// each link gets its own file, cut where the link begins, and a recording that starts
// mid-link begins with that link's header pages, so it decodes. audio/vorbis is Ogg too.
TEST_F(EngineRecording, OggStationsGetAFilePerLinkThatBeginsWithItsHeaders) {
  struct Case {
    const char* file;
    const char* type;
    const char* codec;
    const char* extension;
  };
  for (const Case& c : {Case{"chained_vorbis.ogg", "application/ogg", "vorbis", ".ogg"},
                        Case{"chained_vorbis.ogg", "audio/vorbis", "vorbis", ".ogg"},
                        Case{"chained_opus.opus", "audio/opus", "opus", ".opus"}}) {
    SCOPED_TRACE(c.type);
    const std::string media = testing::Media(c.file);
    std::size_t second = std::string::npos;  // where the second link's first page begins
    for (std::size_t at = media.find("OggS", 1); at != std::string::npos; at = media.find("OggS", at + 1)) {
      if ((static_cast<unsigned char>(media[at + 5]) & 0x02) != 0) {
        second = at;
        break;
      }
    }
    ASSERT_NE(second, std::string::npos);
    const std::string type = c.type;
    // The first link but its last pages, then the rest only once recording has begun.
    auto recording = std::make_shared<std::atomic<bool>>(false);
    server_.route("/chained", [=](FixtureConnection& conn) {
      conn.send(testing::HttpHead("HTTP/1.0 200 OK", {"Content-Type: " + type}));
      conn.send(media.substr(0, second - 2000));
      while (!recording->load()) {
        if (!conn.pause(20)) return;
      }
      conn.sendPaced(media.substr(second - 2000), media.size() / 2);
      conn.stall();
    });
    const auto recorder = RecordAll("/chained", media.size(), folder_ / StreamRecorder::SafeName(c.type),
                                    [&] { recording->store(true); });
    ASSERT_NE(recorder, nullptr);
    ASSERT_FALSE(recorder->failure().has_value()) << *recorder->failure();

    const auto files = recorder->files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(
        files[0].filename().string().ends_with(" First Artist - First Song" + std::string(c.extension)))
        << files[0];
    EXPECT_TRUE(files[1].filename().string().ends_with(" Next Artist - Next Song" + std::string(c.extension)))
        << files[1];
    // The second file is the second link exactly; the first decodes from its first byte.
    EXPECT_TRUE(FixtureServer::ReadFile(files[1].string()) == media.substr(second));
    EXPECT_EQ(testing::ProbeField(files[0], "stream=codec_name"), c.codec);
    const double first = std::atof(testing::ProbeField(files[0], "format=duration").c_str());
    EXPECT_GT(first, 0.2);
    EXPECT_LT(first, 2.05);
    const std::string firstBytes = FixtureServer::ReadFile(files[0].string());
    ASSERT_GT(firstBytes.size(), 1000u);
    EXPECT_TRUE(media.substr(0, second).ends_with(firstBytes.substr(firstBytes.size() - 1000)));
  }
}

// A station whose title changes in every metadata block (icy-metaint 418: about one MP3
// frame) for 20 s, recorded as the program records (a new file at most every 10 s): at
// most three files, the first named after its first title, together the stream as sent.
TEST_F(EngineRecording, ATitleInEveryBlockForTwentySecondsGivesAtMostThreeFiles) {
  constexpr std::size_t kFlapMetaint = 418;
  const std::size_t perSecond = audio_.size() / 6;  // the tone file lasts 6 s
  std::string audio;
  while (audio.size() < 20 * perSecond) audio += audio_;
  audio.resize(20 * perSecond);
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i <= audio.size() / kFlapMetaint; ++i)
    blocks.push_back(i % 2 == 0 ? "StreamTitle='Flap - Even';" : "StreamTitle='Flap - Odd';");
  const std::string wire = FixtureServer::WithIcyMetadata(audio, kFlapMetaint, blocks);
  server_.route("/flap", [wire](FixtureConnection& c) {
    c.send(testing::HttpHead("ICY 200 OK", {"Content-Type: audio/mpeg", "icy-metaint:418", "icy-name:Flap FM"}));
    c.sendPaced(wire, wire.size() / 20);  // the audio at its own rate
    c.stall();
  });

  const HSTREAM h = CreateStream(engine_, server_.url("/flap"));
  ASSERT_NE(h, 0u) << engine_.BASS_ErrorGetCode();
  RecorderOptions options{folder_, "Flap FM", {}, {}};
  options.minSplit = std::chrono::seconds(kDefaultRecordMinSplitSeconds);
  auto recorder = std::make_shared<StreamRecorder>(options);
  ASSERT_TRUE(engine_.SetRecordingSink(h, recorder));
  ASSERT_TRUE(engine_.BASS_ChannelPlay(h, false));
  ASSERT_TRUE(WaitUntil(
      [&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD) == audio.size(); }, 60s));
  ASSERT_TRUE(engine_.SetRecordingSink(h, nullptr));
  recorder->close();
  engine_.BASS_StreamFree(h);

  EXPECT_FALSE(recorder->failure().has_value());
  const auto files = recorder->files();
  ASSERT_GE(files.size(), 1u);
  EXPECT_LE(files.size(), 3u);
  EXPECT_TRUE(files.front().filename().string().ends_with(" Flap - Even.mp3")) << files.front();
  std::string joined;
  for (const auto& f : files) joined += WithoutId3(FixtureServer::ReadFile(f.string()));  // behind each file's tag
  EXPECT_TRUE(audio.ends_with(joined));
  EXPECT_GT(joined.size(), audio.size() * 9 / 10);
  std::printf("a title in every block for 20 s: %zu files\n", files.size());
}

}  // namespace
}  // namespace orvanta::engine
