// Recording stations that write their titles or content types in the other accepted
// ways: titles quoted with '"' or not quoted at all, and Ogg sent as audio/vorbis. Scripted
// stations on 127.0.0.1, the real engine, a StreamRecorder, and the files read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "fixture_server.h"
#include "recording/stream_recorder.h"

namespace orvanta::engine {
namespace {

using test::CreateStream;
using test::FixtureConnection;
using test::FixtureServer;
using test::WaitUntil;

constexpr std::size_t kMetaint = 16000;  // one second of 128 kbit/s MP3

class RecordingStations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::StartLikeTheProgram(engine_));
    folder_ = std::filesystem::temp_directory_path() /
              ("orvanta-recst-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::shared_ptr<StreamRecorder> Recorder(const std::filesystem::path& folder) {
    auto counter = std::make_shared<int>(0);
    return std::make_shared<StreamRecorder>(RecorderOptions{
        folder, "Station", [counter] { return "2026-01-01 00-00-0" + std::to_string((*counter)++); }, {}});
  }

  // Plays `path` to the end of `total` bytes with a recorder attached; the recorder closed.
  std::shared_ptr<StreamRecorder> RecordToTheEnd(const std::string& path, std::size_t total,
                                                 const std::filesystem::path& folder,
                                                 const std::shared_ptr<std::atomic<bool>>& recording = {}) {
    const HSTREAM h = CreateStream(engine_, server_.url(path));
    EXPECT_NE(h, 0u) << engine_.BASS_ErrorGetCode() << " " << engine_.LastCreateFailure().reason;
    if (h == 0) return nullptr;
    auto recorder = Recorder(folder);
    EXPECT_TRUE(engine_.SetRecordingSink(h, recorder));
    if (recording) recording->store(true);
    EXPECT_TRUE(engine_.BASS_ChannelPlay(h, false));
    EXPECT_TRUE(WaitUntil([&] { return engine_.BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD) == total; }));
    EXPECT_TRUE(engine_.SetRecordingSink(h, nullptr));
    recorder->close();
    engine_.BASS_StreamFree(h);
    return recorder;
  }

  StreamEngine engine_{EngineOptions{.sdlDriver = "dummy", .diskOutputPath = {}, .readStallMs = 15000}};
  FixtureServer server_;
  std::filesystem::path folder_;
};

// Each title its own file, named after it, however the station writes StreamTitle.
TEST_F(RecordingStations, TitlesQuotedWithDoubleQuotesOrNotQuotedGiveAFilePerTitle) {
  struct Case {
    const char* what;
    std::vector<std::string> blocks;  // one per metadata interval: A after the 1st second, B, C
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"double quotes",
       {"StreamTitle=\"O'Neil - A\";StreamUrl=\"x\";", "", "StreamTitle=\"O'Neil - B\";", "",
        "StreamTitle=\"O'Neil - C\";"},
       {"O'Neil - A", "O'Neil - B", "O'Neil - C"}},
      {"no quotes",
       {"StreamTitle=Plain - A;StreamUrl=x;", "", "StreamTitle=Plain - B;", "", "StreamTitle=Plain - C"},
       {"Plain - A", "Plain - B", "Plain - C"}},
  };
  const std::string audio = test::Media("tone_1000_44k_stereo.mp3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wire = FixtureServer::WithIcyMetadata(audio, kMetaint, c.blocks);
    const std::string path = std::string("/") + (c.what[0] == 'd' ? "double" : "plain");
    server_.route(path, [wire](FixtureConnection& conn) {
      conn.send(test::HttpHead("ICY 200 OK", {"Content-Type: audio/mpeg", "icy-metaint:16000"}));
      conn.sendPaced(wire, 48 * 1024);
      conn.stall();
    });
    const auto recorder = RecordToTheEnd(path, audio.size(), folder_ / path.substr(1));
    ASSERT_NE(recorder, nullptr);
    ASSERT_FALSE(recorder->failure().has_value()) << *recorder->failure();

    const auto files = recorder->files();
    ASSERT_GE(files.size(), 3u);
    // The last three files are the three titles, in order, each beginning with a frame.
    std::string joined;
    for (const auto& f : files) {
      const std::string bytes = FixtureServer::ReadFile(f.string());
      ASSERT_FALSE(bytes.empty()) << f;
      EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << f;
      joined += bytes;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t n = files.size() - 3 + i;
      EXPECT_EQ(files[n].filename().string(),
                "2026-01-01 00-00-0" + std::to_string(n) + " " + c.titles[i] + ".mp3");
    }
    EXPECT_TRUE(audio.ends_with(joined));
  }
}

// audio/vorbis is Ogg: the recording is an .ogg file per link, like application/ogg.
TEST_F(RecordingStations, AnAudioVorbisStationRecordsOggFilesPerLink) {
  const std::string media = test::Media("chained_vorbis.ogg");
  std::size_t second = std::string::npos;  // where the second link's first page begins
  for (std::size_t at = media.find("OggS", 1); at != std::string::npos; at = media.find("OggS", at + 1)) {
    if ((static_cast<unsigned char>(media[at + 5]) & 0x02) != 0) {
      second = at;
      break;
    }
  }
  ASSERT_NE(second, std::string::npos);
  // Enough of the first link to create the stream, the rest once recording has begun.
  auto recording = std::make_shared<std::atomic<bool>>(false);
  server_.route("/vorbis", [=](FixtureConnection& conn) {
    conn.send(test::HttpHead("HTTP/1.0 200 OK", {"Content-Type: audio/vorbis"}));
    conn.send(media.substr(0, second - 2000));
    while (!recording->load()) {
      if (!conn.pause(20)) return;
    }
    conn.sendPaced(media.substr(second - 2000), media.size() / 2);
    conn.stall();
  });
  const auto recorder = RecordToTheEnd("/vorbis", media.size(), folder_, recording);
  ASSERT_NE(recorder, nullptr);
  ASSERT_FALSE(recorder->failure().has_value()) << *recorder->failure();

  const auto files = recorder->files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename().string(), "2026-01-01 00-00-00 First Artist - First Song.ogg");
  EXPECT_EQ(files[1].filename().string(), "2026-01-01 00-00-01 Next Artist - Next Song.ogg");
  EXPECT_TRUE(FixtureServer::ReadFile(files[1].string()) == media.substr(second));
  for (const auto& f : files) EXPECT_EQ(test::ProbeField(f, "stream=codec_name"), "vorbis") << f;
}

}  // namespace
}  // namespace orvanta::engine
