#include "recording/stream_recorder.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/content_type.h"
#include "metadata/tag_parser.h"
#include "platform/utf_text.h"
#include "recording/id3v2_tag.h"

namespace orvanta {
namespace {

constexpr std::size_t kMaxNameBytes = 120;
// A file name's limit on the usual file systems (ext4, NTFS in UTF-16 units, more than that).
constexpr std::size_t kMaxFileNameBytes = 255;
// Room kept behind the title for " (999)" and the dot.
constexpr std::size_t kNameSuffixBytes = 7;

}  // namespace

StreamRecorder::StreamRecorder(RecorderOptions options) : options_(std::move(options)) {}

StreamRecorder::~StreamRecorder() {
  close();
}

std::string StreamRecorder::LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

std::string StreamRecorder::SafeName(std::string_view name) { return SafeName(name, kMaxNameBytes); }

std::string StreamRecorder::SafeName(std::string_view name, std::size_t maxBytes) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Windows' reserved characters too: recordings get copied around.
    if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr) {
      out.push_back('_');
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > maxBytes) {
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    out.resize(cut);
  }
  const auto edge = [](char c) { return c == ' ' || c == '.'; };
  while (!out.empty() && edge(out.back())) out.pop_back();
  std::size_t first = 0;
  while (first < out.size() && edge(out[first])) ++first;
  out.erase(0, first);
  return out.empty() ? "Unknown" : out;
}

std::string StreamRecorder::TitleOf(std::string_view metadata) {
  return Utf16ToUtf8(StreamTitleOf(metadata).value_or(u""));
}

std::string StreamRecorder::ExtensionFor(std::string_view contentType) {
  return std::string(engine::ContentTypeOf(contentType).extension);
}

const std::string& StreamRecorder::titleIn(const std::string& metadata) {
  if (metadata != lastMetadata_) {
    lastMetadata_ = metadata;
    lastTitle_ = TitleOf(metadata);
  }
  return lastTitle_;
}

void StreamRecorder::fail(const std::string& why) {
  if (!failure_) failure_ = why;
  file_ = std::ofstream();  // drops what the full disk would not take
}

bool StreamRecorder::maySplit() const {
  if (!fileStartedAt_ || options_.minSplit.count() <= 0) return true;
  const auto now = options_.now ? options_.now() : std::chrono::steady_clock::now();
  return now - *fileStartedAt_ >= options_.minSplit;
}

bool StreamRecorder::mayAddFile() {
  if (files_.size() < kMaxFiles) return true;
  fail("Recording stopped: it has made " + std::to_string(kMaxFiles) +
       " files, as many as one recording may make.");
  return false;
}

void StreamRecorder::fileStarted() {
  fileStartedAt_ = options_.now ? options_.now() : std::chrono::steady_clock::now();
}

std::filesystem::path StreamRecorder::newPath(const std::string& title) {
  const std::filesystem::path folder = options_.folder / SafeName(options_.station);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    fail("Cannot create the recording folder " + folder.string() + ": " + ec.message());
    return {};
  }
  const std::string stamp = options_.timestamp ? options_.timestamp() : LocalTimestamp();
  std::string base = stamp;
  // The whole title as far as the file system takes a name.
  const std::size_t fixed = stamp.size() + 1 + kNameSuffixBytes + extension_.size();
  if (!title.empty() && fixed < kMaxFileNameBytes) base += " " + SafeName(title, kMaxFileNameBytes - fixed);
  stamp_ = stamp;
  std::filesystem::path path = folder / (base + "." + extension_);
  // Two titles within one second, or a title repeated: never overwrite a recording.
  for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n) {
    path = folder / (base + " (" + std::to_string(n) + ")." + extension_);
  }
  return path;
}

bool StreamRecorder::retitle(const std::string& title) {
  // The file began before the station's first title (a recording started with the first
  // sound), and the title came too soon for a file of its own: the file takes its name.
  const std::filesystem::path from = files_.back();
  if (!closeFile()) return false;
  std::filesystem::path path = newPath(title);
  std::error_code ec;
  if (path.empty() || (std::filesystem::rename(from, path, ec), ec)) path = from;
  errno = 0;
  file_.open(path, std::ios::binary | std::ios::app);
  if (!file_) {
    fail("Cannot write " + path.string() + ": " + std::strerror(errno != 0 ? errno : EACCES));
    return false;
  }
  files_.back() = path;
  title_ = title;
  return true;
}

bool StreamRecorder::openFile(const std::string& title) {
  if (!mayAddFile()) return false;
  const std::filesystem::path path = newPath(title);
  if (path.empty()) return false;
  errno = 0;
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) {
    fail("Cannot write " + path.string() + ": " + std::strerror(errno != 0 ? errno : EACCES));
    return false;
  }
  files_.push_back(path);
  title_ = title;
  fileStarted();
  // MP3 and AAC carry no titles of their own: an ID3v2 tag ahead of the first frame does.
  if (tracker_ && tracker_->kind() != FrameTracker::Kind::kNone) {
    const std::vector<std::uint8_t> tag = MakeId3v2Tag({title, options_.station, Id3TimeOf(stamp_)});
    if (!tag.empty()) return write(tag);
  }
  return true;
}

bool StreamRecorder::write(std::span<const std::uint8_t> bytes) {
  if (!file_.is_open()) return false;
  errno = 0;
  file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file_) {
    const int error = errno;
    fail("Recording stopped: " + std::string(std::strerror(error != 0 ? error : EIO)));
    return false;
  }
  return true;
}

bool StreamRecorder::closeFile() {
  if (!file_.is_open()) return true;
  errno = 0;
  file_.close();
  if (!file_) {
    const int error = errno;
    fail("Recording stopped: " + std::string(std::strerror(error != 0 ? error : EIO)));
    return false;
  }
  return true;
}

void StreamRecorder::audio(std::span<const std::uint8_t> bytes, const std::string& metadata,
                           const std::string& contentType) {
  std::lock_guard lock(mutex_);
  if (closed_ || failure_) return;
  const std::string title = titleIn(metadata);
  const bool titleChanged = title != heardTitle_;
  heardTitle_ = title;
  if (!tracker_) {
    const engine::ContentType type = engine::ContentTypeOf(contentType);
    tracker_.emplace(type.framing);
    extension_ = type.extension;
    oggLinks_ = type.demuxer == "ogg";
  }
  const FrameTracker::Ready ready = tracker_->feed(bytes);
  const std::span<const std::uint8_t> data(ready.bytes);
  const std::vector<std::size_t>& starts = ready.starts;
  const bool framed = tracker_->kind() != FrameTracker::Kind::kNone;
  if (!started_) {
    // A framed stream's file begins with a whole frame.
    if (framed && starts.empty()) return;
    const std::size_t from = framed ? starts.front() : 0;
    if (!openFile(title)) return;
    started_ = true;
    write(data.subspan(from));
    return;
  }
  // Ogg bytes come in whole pages, and a new title only where a new link (with its own
  // headers) begins: the file can end right here.
  // A link that begins sooner than minSplit stays in this file (a chained Ogg file).
  if (title != title_ && oggLinks_) {
    if (titleChanged && maySplit() && closeFile()) openFile(title);
    write(data);
    return;
  }
  if (title != title_ && framed && maySplit()) pendingTitle_ = title;
  if (title_.empty() && !title.empty() && framed && !pendingTitle_ && !maySplit() && !retitle(title)) return;
  if (!pendingTitle_ || starts.empty()) {
    write(data);
    return;
  }
  const std::size_t cut = starts.front();
  if (!write(data.first(cut)) || !closeFile() || !openFile(*pendingTitle_)) return;
  pendingTitle_.reset();
  write(data.subspan(cut));
}

bool StreamRecorder::closeEncoder() {
  if (!encoder_) return true;
  const bool ok = encoder_->finish();
  if (!ok) fail(encoder_->error());
  encoder_.reset();
  return ok;
}

void StreamRecorder::decoded(std::span<const float> samples, int sampleRate, int channels,
                             const std::string& metadata) {
  std::lock_guard lock(mutex_);
  if (closed_ || failure_) return;
  if (!options_.openEncoder) {
    fail("This stream cannot be recorded.");
    return;
  }
  const std::string title = titleIn(metadata);
  // Encoded audio can begin a file anywhere: a title change cuts here.
  if (encoder_ && title != title_ && maySplit() && !closeEncoder()) return;
  if (!encoder_) {
    if (!mayAddFile()) return;
    extension_ = "opus";
    const std::filesystem::path path = newPath(title);
    if (path.empty()) return;
    std::string error;
    encoder_ = options_.openEncoder(path, sampleRate, channels, title, error);
    if (!encoder_) {
      fail(error.empty() ? "Cannot write " + path.string() : error);
      return;
    }
    files_.push_back(path);
    title_ = title;
    fileStarted();
    started_ = true;
  }
  if (!encoder_->write(samples)) {
    fail(encoder_->error());
    encoder_.reset();
  }
}

void StreamRecorder::close() {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  if (tracker_ && started_ && !failure_) {
    const std::vector<std::uint8_t> held = tracker_->takeHeld();
    write(held);
  }
  closeFile();
  closeEncoder();
}

std::optional<std::string> StreamRecorder::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::vector<std::filesystem::path> StreamRecorder::files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

}  // namespace orvanta
