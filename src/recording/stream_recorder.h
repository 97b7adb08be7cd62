#pragma once
// Records what a station sends into files, one per title:
//   <folder>/<station>/<yyyy-mm-dd hh-mm-ss> <title>.<ext>
// (the whole title, as far as a 255-byte file name takes it). MP3 and AAC files begin with
// an ID3v2 tag: title, artist, the station as album, the date.
// The bytes are written as received (the engine has cut the ICY blocks out). A title
// change starts a new file at the next frame boundary for MP3 and AAC, and where the
// new link of a chained Ogg stream begins (the engine hands Ogg over in whole pages, a
// link's title with its first page); FLAC cannot start a file mid-stream, so it stays
// in one. Streams that deliver decoded
// audio instead (HLS) are encoded by `openEncoder` (Ogg/Opus, ".opus"), a new file at
// each title change.
//
// A station whose title changes every few seconds (or in every metadata block) must not
// fill the disk with files: a new file begins at most once per `minSplit`, a title that
// comes sooner goes into the current file (which keeps its first title's name), and a
// recording that has made kMaxFiles files stops with a message.
//
// Threads: audio() comes from the engine's download thread, everything else from the
// window; one mutex guards the file. A failed write (full disk, size limit) or a folder
// that cannot be made stops the recording for good and keeps the reason; the stream is
// never held up by it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "recording/frame_tracker.h"

namespace orvanta {

struct RecorderOptions {
  std::filesystem::path folder;  // the recordings' root, e.g. ~/Music/Orvanta
  std::string station;           // UTF-8
  // "yyyy-mm-dd hh-mm-ss" for a file's name; local time unless a test says otherwise.
  std::function<std::string()> timestamp;
  // Makes the encoder for decoded audio; empty: such streams are not recorded.
  std::function<std::unique_ptr<AudioFileWriter>(const std::filesystem::path& path, int sampleRate, int channels,
                                                 const std::string& title, std::string& error)>
      openEncoder;
  // The shortest time between two file starts; 0: a file at every title change.
  std::chrono::seconds minSplit{0};
  // The clock minSplit is measured on; steady_clock when empty (tests pass their own).
  std::function<std::chrono::steady_clock::time_point()> now{};
};

// The program's minSplit unless the settings file says otherwise ([Orvanta] RecordMinSplit).
inline constexpr int kDefaultRecordMinSplitSeconds = 10;

class StreamRecorder final : public RecordingSink {
 public:
  // Files one recording may make before it stops.
  static constexpr std::size_t kMaxFiles = 1000;

  explicit StreamRecorder(RecorderOptions options);
  ~StreamRecorder() override;

  void audio(std::span<const std::uint8_t> bytes, const std::string& metadata,
             const std::string& contentType) override;
  void decoded(std::span<const float> samples, int sampleRate, int channels, const std::string& metadata) override;
  // Closes the file; later bytes are ignored.
  void close();

  // The reason recording stopped by itself, nullopt while it works.
  std::optional<std::string> failure() const;
  std::vector<std::filesystem::path> files() const;

  // A name the file system takes: no separators, control or reserved characters, no
  // leading or trailing dots or spaces, at most 120 bytes of UTF-8; "Unknown" when empty.
  static std::string SafeName(std::string_view name);
  // The same within `maxBytes` (a recording's title: what is left of a 255-byte file name).
  static std::string SafeName(std::string_view name, std::size_t maxBytes);
  // The title of a metadata block as metadata/tag_parser reads it, in UTF-8; empty when
  // there is none.
  static std::string TitleOf(std::string_view metadata);
  // The file extension for a content type ("mp3", "aac", "ogg", ...; engine/content_type.h).
  static std::string ExtensionFor(std::string_view contentType);
  static std::string LocalTimestamp();

 private:
  const std::string& titleIn(const std::string& metadata);  // mutex_ held; cached
  bool openFile(const std::string& title);          // mutex_ held
  bool retitle(const std::string& title);           // mutex_ held
  std::filesystem::path newPath(const std::string& title);  // mutex_ held; empty after fail()
  bool closeEncoder();                                       // mutex_ held
  bool write(std::span<const std::uint8_t> bytes);  // mutex_ held
  bool closeFile();                                 // mutex_ held
  void fail(const std::string& why);                // mutex_ held
  // Whether a title change may start a new file now (minSplit since the last start).
  bool maySplit() const;  // mutex_ held
  // False, and the recording stopped, once kMaxFiles files were made.
  bool mayAddFile();  // mutex_ held
  void fileStarted();  // mutex_ held

  const RecorderOptions options_;
  mutable std::mutex mutex_;
  std::ofstream file_;
  std::unique_ptr<AudioFileWriter> encoder_;
  std::optional<FrameTracker> tracker_;
  std::string extension_;
  bool oggLinks_ = false;     // Ogg: whole pages, a new title only where a new link begins
  std::string lastMetadata_;  // the block TitleOf read last, and its title
  std::string lastTitle_;
  std::string title_;
  std::string heardTitle_;  // the title of the last block received
  std::optional<std::chrono::steady_clock::time_point> fileStartedAt_;
  std::string stamp_;  // of the file begun last
  std::optional<std::string> pendingTitle_;  // a change waiting for a frame boundary
  bool started_ = false;
  bool closed_ = false;
  std::optional<std::string> failure_;
  std::vector<std::filesystem::path> files_;
};

}  // namespace orvanta
