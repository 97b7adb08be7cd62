// Pure pieces of recording: frame boundaries across any chunking, safe file names,
// titles and extensions; how often a recording may start a file, on a clock of the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "recording/frame_tracker.h"
#include "recording/id3v2_tag.h"
#include "recording/stream_recorder.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

// A stream of frames with known starts: headers followed by filler that never syncs.
struct Frames {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;
};

Frames MakeFrames(FrameTracker::Kind kind, int count) {
  Frames f;
  std::mt19937 random(7);
  for (int i = 0; i < count; ++i) {
    f.starts.push_back(f.bytes.size());
    std::vector<std::uint8_t> header;
    std::size_t length = 0;
    if (kind == FrameTracker::Kind::kMpegAudio) {
      const bool padded = i % 3 == 0;
      header = {0xFF, 0xFB, static_cast<std::uint8_t>(padded ? 0x92 : 0x90), 0x64, 0x00, 0x00, 0x00};
      length = padded ? 418 : 417;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
    } else {
      length = 200 + static_cast<std::size_t>(random() % 300);
      header = {0xFF,
                0xF1,
                0x50,
                static_cast<std::uint8_t>(0x80 | ((length >> 11) & 0x03)),
                static_cast<std::uint8_t>((length >> 3) & 0xFF),
                static_cast<std::uint8_t>(((length & 0x07) << 5) | 0x1F),
                0xFC};
    }
    EXPECT_EQ(FrameTracker::FrameLength(kind, header.data()), length);
    f.bytes.insert(f.bytes.end(), header.begin(), header.end());
    for (std::size_t j = header.size(); j < length; ++j)
      f.bytes.push_back(static_cast<std::uint8_t>(random() % 0xF0));
  }
  return f;
}

TEST(FrameTracker, FindsEveryFrameStartWhateverTheChunks) {
  for (const auto kind : {FrameTracker::Kind::kMpegAudio, FrameTracker::Kind::kAdts}) {
    const Frames frames = MakeFrames(kind, 60);
    for (const std::size_t chunk : {1u, 3u, 7u, 100u, 417u, 4096u}) {
      SCOPED_TRACE(chunk);
      FrameTracker tracker(kind);
      // Joined in mid-frame, as a recording that starts while the stream runs.
      const std::size_t from = 150;
      std::vector<std::size_t> found;
      std::vector<std::uint8_t> passed;  // what the tracker let through, in order
      for (std::size_t at = from; at < frames.bytes.size(); at += chunk) {
        const auto piece = std::span(frames.bytes).subspan(at, std::min(chunk, frames.bytes.size() - at));
        const auto ready = tracker.feed(piece);
        for (const std::size_t s : ready.starts) found.push_back(from + passed.size() + s);
        passed.insert(passed.end(), ready.bytes.begin(), ready.bytes.end());
      }
      const auto held = tracker.takeHeld();
      passed.insert(passed.end(), held.begin(), held.end());
      EXPECT_TRUE(std::equal(passed.begin(), passed.end(),
                             frames.bytes.begin() + static_cast<std::ptrdiff_t>(from), frames.bytes.end()) &&
                  passed.size() == frames.bytes.size() - from);
      std::vector<std::size_t> expected;
      for (const std::size_t s : frames.starts) {
        if (s >= from) expected.push_back(s);
      }
      EXPECT_EQ(found, expected);
    }
  }
  FrameTracker none(FrameTracker::Kind::kNone);
  const std::vector<std::uint8_t> anything(100, 0xFF);
  EXPECT_TRUE(none.feed(anything).starts.empty());
  EXPECT_EQ(none.feed(anything).bytes.size(), anything.size());
  EXPECT_EQ(FrameTracker::KindFor("audio/mpeg"), FrameTracker::Kind::kMpegAudio);
  EXPECT_EQ(FrameTracker::KindFor("Audio/AACP; x=1"), FrameTracker::Kind::kAdts);
  EXPECT_EQ(FrameTracker::KindFor("application/ogg"), FrameTracker::Kind::kNone);
}

TEST(StreamRecorder, NamesTitlesAndExtensions) {
  struct NameCase {
    std::string in;
    std::string out;
  };
  const std::vector<NameCase> names = {
      {"Artist - Song", "Artist - Song"},
      {"AC/DC: Back in Black?", "AC_DC_ Back in Black_"},
      {"..\\..\\etc", "_.._etc"},
      {"  ..  ", "Unknown"},
      {"", "Unknown"},
      {"Line\nbreak\t\"quoted\" <x>|*", "Line_break__quoted_ _x___"},
      {std::string(200, 'a'), std::string(120, 'a')},
      {std::string(119, 'a') + "\xC3\xA9", std::string(119, 'a')},  // never half a character
  };
  for (const auto& c : names) EXPECT_EQ(StreamRecorder::SafeName(c.in), c.out) << c.in;
  EXPECT_EQ(StreamRecorder::TitleOf("StreamTitle='It''s - Me';StreamUrl='x';"), "It''s - Me");
  EXPECT_EQ(StreamRecorder::TitleOf("StreamTitle='';"), "");
  EXPECT_EQ(StreamRecorder::TitleOf("nothing"), "");
  EXPECT_EQ(StreamRecorder::ExtensionFor("audio/mpeg"), "mp3");
  EXPECT_EQ(StreamRecorder::ExtensionFor("audio/aacp"), "aac");
  EXPECT_EQ(StreamRecorder::ExtensionFor("application/ogg"), "ogg");
  EXPECT_EQ(StreamRecorder::ExtensionFor("audio/opus"), "opus");
  EXPECT_EQ(StreamRecorder::ExtensionFor("audio/flac"), "flac");
  EXPECT_EQ(StreamRecorder::ExtensionFor("application/octet-stream"), "audio");
}

// The recorder reads titles as the labels do (metadata/tag_parser), in UTF-8 for the names.
TEST(StreamRecorder, ReadsTitlesAsTheTagParserDoes) {
  struct TitleCase {
    std::string metadata;
    std::string title;
  };
  const std::vector<TitleCase> cases = {
      {"StreamTitle='A - B';", "A - B"},
      {"StreamTitle=\"It's - Me\";StreamUrl=\"x\";", "It's - Me"},
      {"StreamTitle=Plain - Title;StreamUrl=x;", "Plain - Title"},
      {"StreamUrl='x';StreamTitle=' padded ';", "padded"},
      {"StreamTitle='Caf\xE9';", "Caf\xC3\xA9"},  // Windows-1252 bytes become UTF-8
      {"StreamTitle=\"\";", ""},
      {"StreamUrl='x';", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StreamRecorder::TitleOf(c.metadata), c.title) << c.metadata;
}

// A station that changes its title in every metadata block (icy-metaint 418: about one
// MP3 frame), 38 frames a second, for `seconds` of the test's clock.
struct FlappingStation {
  std::chrono::seconds minSplit;
  int seconds;
  std::size_t files = 0;
  std::string firstFileName{};
  std::optional<std::string> failure{};
};

// MP3 frames to a recorder one by one, each with its title block, on a clock of the
// test's own that moves `step` per frame.
struct ClockedRecording {
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                              std::chrono::hours(1));
  StreamRecorder recorder;

  ClockedRecording(const std::filesystem::path& folder, const std::string& station, std::chrono::seconds minSplit)
      : recorder(Options(folder, station, minSplit, now)) {}

  static RecorderOptions Options(const std::filesystem::path& folder, const std::string& station,
                                 std::chrono::seconds minSplit,
                                 std::shared_ptr<std::chrono::steady_clock::time_point> now) {
    RecorderOptions options{folder, station, [n = 0]() mutable { return std::to_string(n++); }, {}};
    options.minSplit = minSplit;
    options.now = [now] { return *now; };
    return options;
  }

  template <typename TitleOf>
  void Feed(const Frames& frames, std::chrono::milliseconds step, TitleOf titleOf) {
    for (std::size_t i = 0; i < frames.starts.size(); ++i) {
      const std::size_t end = i + 1 < frames.starts.size() ? frames.starts[i + 1] : frames.bytes.size();
      const std::span<const std::uint8_t> frame(frames.bytes.data() + frames.starts[i], end - frames.starts[i]);
      recorder.audio(frame, titleOf(i), "audio/mpeg");
      *now += step;
    }
    recorder.close();
  }
};

FlappingStation Record(FlappingStation station) {
  testing::TempDir folder;
  ClockedRecording recording(folder.path(), "Flapping FM", station.minSplit);
  StreamRecorder& recorder = recording.recorder;
  constexpr int kFramesPerSecond = 38;
  const Frames frames = MakeFrames(FrameTracker::Kind::kMpegAudio, kFramesPerSecond * station.seconds);
  recording.Feed(frames, std::chrono::milliseconds(1000 / kFramesPerSecond), [](std::size_t i) {
    return i % 2 == 0 ? "StreamTitle='Song A';" : "StreamTitle='Song B';";
  });
  const auto files = recorder.files();
  station.files = files.size();
  if (!files.empty()) station.firstFileName = files.front().filename().string();
  station.failure = recorder.failure();
  std::size_t onDisk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
    onDisk += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(onDisk, files.size());
  return station;
}

TEST(StreamRecorder, ATitleInEveryBlockStartsAFileAtMostOncePerMinSplit) {
  // 20 s of a title flapping in every block: at 0 s, 10 s and 20 s at most.
  const FlappingStation merged = Record({std::chrono::seconds(10), 20});
  EXPECT_GE(merged.files, 2u);
  EXPECT_LE(merged.files, 3u);
  EXPECT_EQ(merged.firstFileName, "0 Song A.mp3");  // the file keeps its first title
  EXPECT_FALSE(merged.failure);
  // 0: a file per change, as before the rule (one per frame here).
  const FlappingStation unmerged = Record({std::chrono::seconds(0), 5});
  EXPECT_GE(unmerged.files, 150u);
  EXPECT_FALSE(unmerged.failure);
}

// A recording begun before the station's first title: the title that comes sooner than
// minSplit names the file (no file of its own, nothing lost); with minSplit 0 it starts one.
TEST(StreamRecorder, TheFirstTitleNamesAFileBegunWithoutOne) {
  using namespace std::chrono;
  struct Case {
    seconds minSplit;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {{seconds(10), {"1 Song A.mp3"}}, {seconds(0), {"0.mp3", "1 Song A.mp3"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minSplit.count());
    testing::TempDir folder;
    ClockedRecording recording(folder.path(), "Early FM", c.minSplit);
    const StreamRecorder& recorder = recording.recorder;
    const Frames frames = MakeFrames(FrameTracker::Kind::kMpegAudio, 76);
    recording.Feed(frames, milliseconds(26), [](std::size_t i) { return i < 20 ? "" : "StreamTitle='Song A';"; });
    std::vector<std::string> names;
    std::uintmax_t bytes = 0;
    for (const auto& f : recorder.files()) {
      names.push_back(f.filename().string());
      bytes += std::filesystem::file_size(f);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_GE(bytes, frames.bytes.size() - frames.starts.front());
    EXPECT_FALSE(recorder.failure());
  }
}

TEST(StreamRecorder, ARecordingStopsWithAMessageAtItsFileCap) {
  // 40 s at a file per frame would be about 1,500 files.
  const FlappingStation capped = Record({std::chrono::seconds(0), 40});
  EXPECT_EQ(capped.files, StreamRecorder::kMaxFiles);
  ASSERT_TRUE(capped.failure);
  EXPECT_NE(capped.failure->find("1000 files"), std::string::npos) << *capped.failure;
}

// The ID3v2.4 tag byte by byte: header with a syncsafe size, then UTF-8 text frames.
TEST(Id3v2Tag, FramesForTitleArtistAlbumAndDate) {
  const std::vector<std::uint8_t> tag =
      MakeId3v2Tag({"Caf\xC3\xA9 Trio - Night", "Rec FM", Id3TimeOf("2026-12-17 19-40-05")});
  const std::string text(tag.begin(), tag.end());
  const auto frame = [](const char* id, const std::string& value) {
    const std::size_t size = value.size() + 1;
    return std::string(id) + std::string{0, 0, 0, static_cast<char>(size)} + std::string{0, 0, 3} + value;
  };
  const std::string frames = frame("TIT2", "Night") + frame("TPE1", "Caf\xC3\xA9 Trio") + frame("TALB", "Rec FM") +
                             frame("TDRC", "2026-12-17T19:40:05");
  EXPECT_EQ(text.substr(0, 6), std::string("ID3\x04\x00\x00", 6));
  EXPECT_EQ(text.substr(6, 4), std::string({0, 0, 0, static_cast<char>(frames.size())}));
  EXPECT_EQ(text.substr(10), frames);
  // No " - ": all title, no artist frame; nothing at all: no tag.
  const std::vector<std::uint8_t> plain = MakeId3v2Tag({"Just a title", "", ""});
  EXPECT_EQ(std::string(plain.begin() + 10, plain.end()), frame("TIT2", "Just a title"));
  EXPECT_TRUE(MakeId3v2Tag({}).empty());
  // Sizes above 127 are spread over seven bits a byte.
  const std::vector<std::uint8_t> big = MakeId3v2Tag({std::string(300, 'x'), "", ""});
  EXPECT_EQ(big[8], 2);  // 311 = 2 * 128 + 55
  EXPECT_EQ(big[9], 55);
  EXPECT_EQ(Id3TimeOf("not a stamp"), "");
}

TEST(StreamRecorder, SafeNameKeepsWhatItsLimitAllows) {
  EXPECT_EQ(StreamRecorder::SafeName(std::string(240, 'a'), 230), std::string(230, 'a'));
  EXPECT_EQ(StreamRecorder::SafeName(std::string(200, 'a'), 230), std::string(200, 'a'));
}

}  // namespace
}  // namespace orvanta
