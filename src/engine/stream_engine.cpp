#include "engine/stream_engine.h"

#include <curl/curl.h>

#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "engine/input/hls_playlist.h"
#include "engine/input/playlist.h"
#include "platform/utf_text.h"

namespace orvanta::engine {
namespace {

// A list that names itself (or lists that name each other) must end somewhere.
constexpr int kMaxPlaylistDepth = 3;
constexpr int kMaxOpenAttempts = 12;  // connections per BASS_StreamCreateURL, lists included

constexpr DWORD kFftSizeMask = 0x8000000F;  // the size bits of a BASS_DATA_FFT request

void GlobalInit() {
  // Not thread-safe in libcurl 7.88: once per process, before any handle exists.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Damaged network streams would flood stderr; failures reach the caller as codes.
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)done;
}

}  // namespace

StreamEngine::StreamEngine() : StreamEngine(EngineOptions{}) {}

StreamEngine::StreamEngine(EngineOptions options) : options_(std::move(options)) {
  GlobalInit();
}

StreamEngine::~StreamEngine() {
  BASS_Free();
}

bool StreamEngine::fail(int code) noexcept {
  lastError_.store(code);
  return false;
}

bool StreamEngine::ok() noexcept {
  lastError_.store(BASS_OK);
  return true;
}

DWORD StreamEngine::BASS_GetVersion() {
  ok();
  return (BASS_VERSION_WORD << 16) | 0x0001;
}

bool StreamEngine::BASS_Init(int device, DWORD freq, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
  std::lock_guard lock(mutex_);
  if (mixer_) return fail(BASS_ERROR_ALREADY);
  if (device != -1 && device != 1) return fail(BASS_ERROR_DEVICE);  // -1 and 1: the default output
  if (freq == 0) freq = 44100;
  if (freq < 8000 || freq > 192000) return fail(BASS_ERROR_FORMAT);
  try {
    auto mixer = std::make_unique<Mixer>(options_.sdlDriver, options_.diskOutputPath, static_cast<int>(freq));
    if (!mixer->ok()) return fail(BASS_ERROR_DEVICE);
    analyser_ = std::make_unique<SpectrumAnalyser>();
    mixer_ = std::move(mixer);
  } catch (const std::bad_alloc&) {
    return fail(BASS_ERROR_MEM);
  }
  return ok();
}

bool StreamEngine::BASS_SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(mutex_);
  switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
      connectTimeoutMs_ = static_cast<int>(std::min<DWORD>(value == 0 ? 5000 : value, 600000));
      return ok();
    case BASS_CONFIG_NET_PREBUF:
      // We never pre-buffer inside creation; the caller's own wait watches the fill.
      return ok();
    case BASS_CONFIG_NET_PLAYLIST:
      playlists_ = value != 0;
      return ok();
    default:
      return fail(BASS_ERROR_ILLTYPE);
  }
}

StreamEngine::Created StreamEngine::open(const std::string& url, int depth, const StreamSettings& settings,
                                         int& attempts) {
  if (!IsHttpUrl(url)) return {nullptr, BASS_ERROR_ILLPARAM};
  if (++attempts > kMaxOpenAttempts) return {nullptr, BASS_ERROR_FILEFORM};

  auto stream = std::make_shared<Stream>(url, settings);
  if (const int result = stream->connect(); result != BASS_OK) return {nullptr, result};
  bool playlists = false;
  {
    std::lock_guard lock(mutex_);
    playlists = playlists_;
  }
  // HLS plays whether or not station lists are followed; a list is only read as one.
  if (stream->isPlaylist() && (playlists || stream->mayBeHls())) {
    const std::string text = stream->readPlaylist();
    stream.reset();
    if (LooksLikeHls(text)) {
      if (++attempts > kMaxOpenAttempts) return {nullptr, BASS_ERROR_FILEFORM};
      auto hls = std::make_shared<Stream>(url, settings);
      if (const int result = hls->connectHls(); result != BASS_OK) return {nullptr, result};
      if (const int result = hls->openDecoder(); result != BASS_OK) return {nullptr, result};
      return {std::move(hls), BASS_OK};
    }
    if (!playlists) return {nullptr, BASS_ERROR_FILEFORM};
    if (depth >= kMaxPlaylistDepth) return {nullptr, BASS_ERROR_FILEFORM};
    int lastError = BASS_ERROR_FILEFORM;  // a list with no usable entry holds no audio
    for (const auto& entry : ParsePlaylist(text)) {
      Created created = open(entry, depth + 1, settings, attempts);
      if (created.stream) return created;
      lastError = created.error;
    }
    return {nullptr, lastError};
  }
  if (const int result = stream->openDecoder(); result != BASS_OK) return {nullptr, result};
  return {std::move(stream), BASS_OK};
}

HSTREAM StreamEngine::BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, void* downloadProc,
                                           void* /*user*/) {
  StreamSettings settings;
  {
    std::lock_guard lock(mutex_);
    if (!mixer_) return fail(BASS_ERROR_INIT), 0;
    settings.connectTimeoutMs = connectTimeoutMs_;
    settings.outputRate = mixer_->sampleRate();
    settings.outputChannels = mixer_->channels();
  }
  reapFinished();
  if (url == nullptr || offset != 0) return fail(BASS_ERROR_ILLPARAM), 0;
  if (downloadProc != nullptr) return fail(BASS_ERROR_NOTAVAIL), 0;  // we offer no download callback
  settings.readStallMs = options_.readStallMs;
  settings.bufferMs = options_.bufferMs;
  settings.reconnectBaseMs = options_.reconnectBaseMs;
  settings.reconnectMaxWaitMs = options_.reconnectMaxWaitMs;
  settings.reconnectLimitMs = options_.reconnectLimitMs;
  settings.reconnectNotFoundMs = options_.reconnectNotFoundMs;
  const std::string text = (flags & BASS_UNICODE) != 0 ? Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(url)))
                                                       : std::string(static_cast<const char*>(url));
  Created created;
  int attempts = 0;
  try {
    created = open(text, 0, settings, attempts);
  } catch (const std::bad_alloc&) {
    created = {nullptr, BASS_ERROR_MEM};
  } catch (const std::system_error&) {
    created = {nullptr, BASS_ERROR_MEM};  // no thread could be started
  }
  if (!created.stream) return fail(created.error), 0;

  std::lock_guard lock(mutex_);
  if (!mixer_) return fail(BASS_ERROR_INIT), 0;  // freed meanwhile from another thread
  while (nextHandle_ == 0 || streams_.count(nextHandle_) != 0) ++nextHandle_;
  const HSTREAM handle = nextHandle_++;
  streams_.emplace(handle, Entry{std::move(created.stream), flags});
  ok();
  return handle;
}

std::shared_ptr<Stream> StreamEngine::find(DWORD handle) {
  auto it = streams_.find(handle);
  if (it == streams_.end()) {
    fail(mixer_ ? BASS_ERROR_HANDLE : BASS_ERROR_INIT);
    return nullptr;
  }
  return it->second.stream;
}

void StreamEngine::release(std::shared_ptr<Stream> stream) {
  if (!stream) return;
  if (mixer_) mixer_->remove(stream.get());
  stream->shutdown();
}

void StreamEngine::reapFinished() {
  std::vector<std::shared_ptr<Stream>> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = streams_.begin(); it != streams_.end();) {
      Stream& s = *it->second.stream;
      if (s.state() == Stream::State::kPlaying && s.playedOut()) {
        s.setState(Stream::State::kStopped);
        if (mixer_) mixer_->remove(&s);
        if ((it->second.flags & BASS_STREAM_AUTOFREE) != 0) {
          done.push_back(std::move(it->second.stream));
          it = streams_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
  for (auto& stream : done) stream->shutdown();
}

bool StreamEngine::BASS_StreamFree(HSTREAM handle) {
  reapFinished();
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard lock(mutex_);
    stream = find(handle);
    if (!stream) return false;
    streams_.erase(handle);
    if (mixer_) mixer_->remove(stream.get());
  }
  stream->shutdown();
  return ok();
}

bool StreamEngine::BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
  if (std::isnan(value)) return fail(BASS_ERROR_ILLPARAM);
  stream->setVolume(std::clamp(value, 0.0f, 1.0f));
  return ok();
}

QWORD StreamEngine::BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return kFilePosError;
  QWORD result = 0;
  switch (mode) {
    case BASS_FILEPOS_CURRENT:
      result = stream->decodedBytes();
      break;
    case BASS_FILEPOS_DOWNLOAD:
      result = stream->downloadedBytes();
      break;
    case BASS_FILEPOS_END:
      result = stream->targetBytes();
      break;
    case BASS_FILEPOS_BUFFER:
      result = stream->bufferedBytes();
      break;
    case BASS_FILEPOS_CONNECTED:
      // Non-zero while reconnecting too: the caller's buffering wait keeps waiting.
      result = static_cast<QWORD>(stream->connectionState());
      break;
    default:
      fail(BASS_ERROR_ILLPARAM);
      return kFilePosError;
  }
  ok();
  return result;
}

bool StreamEngine::BASS_ChannelPlay(DWORD handle, bool /*restart*/) {
  reapFinished();
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard lock(mutex_);
    stream = find(handle);
    if (!stream) return false;
    if (stream->playedOut()) return fail(BASS_ERROR_ENDED);
    // A live stream cannot start over: restart plays on from where it is.
    stream->setState(Stream::State::kPlaying);
    mixer_->add(stream);
  }
  return ok();
}

bool StreamEngine::BASS_ChannelPause(DWORD handle) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  if (stream->state() == Stream::State::kPaused) return fail(BASS_ERROR_ALREADY);
  if (stream->state() != Stream::State::kPlaying) return fail(BASS_ERROR_NOPLAY);
  stream->setState(Stream::State::kPaused);
  mixer_->remove(stream.get());
  return ok();
}

bool StreamEngine::BASS_ChannelStop(DWORD handle) {
  reapFinished();
  std::shared_ptr<Stream> released;
  {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(handle);
    if (it == streams_.end()) return fail(mixer_ ? BASS_ERROR_HANDLE : BASS_ERROR_INIT);
    it->second.stream->setState(Stream::State::kStopped);
    mixer_->remove(it->second.stream.get());
    if ((it->second.flags & BASS_STREAM_AUTOFREE) != 0) {
      released = std::move(it->second.stream);
      streams_.erase(it);
    }
  }
  if (released) released->shutdown();
  return ok();
}

const char* StreamEngine::BASS_ChannelGetTags(DWORD handle, DWORD tags) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return nullptr;
  const char* text = stream->tags(tags);
  if (text == nullptr) {
    fail(BASS_ERROR_NOTAVAIL);
    return nullptr;
  }
  ok();
  return text;
}

DWORD StreamEngine::BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return kDataError;
  if (buffer == nullptr || (length & kFftSizeMask) != BASS_DATA_FFT1024) {
    fail(BASS_ERROR_ILLPARAM);
    return kDataError;
  }
  const auto played = stream->lastPlayed();
  analyser_->magnitudes(played, spectrum_);
  std::memcpy(buffer, spectrum_.data(), sizeof(spectrum_));
  ok();
  // As the classic call does: the amount of sample data the transform covered.
  return static_cast<DWORD>(SpectrumAnalyser::kSize * sizeof(float) *
                            static_cast<std::size_t>(mixer_->channels()));
}

int StreamEngine::BASS_ErrorGetCode() {
  return lastError_.load();
}

bool StreamEngine::BASS_Free() {
  std::map<HSTREAM, Entry> streams;
  std::unique_ptr<Mixer> mixer;
  {
    std::lock_guard lock(mutex_);
    if (!mixer_) return fail(BASS_ERROR_INIT);
    streams.swap(streams_);
    mixer = std::move(mixer_);
  }
  for (auto& [handle, entry] : streams) {
    mixer->remove(entry.stream.get());
    entry.stream->shutdown();
  }
  streams.clear();
  mixer.reset();
  return ok();
}

bool StreamEngine::SetRecordingSink(DWORD handle, std::shared_ptr<RecordingSink> sink) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  if (!stream->setRecordingSink(std::move(sink))) return fail(BASS_ERROR_NOTAVAIL);
  return ok();
}

std::optional<StreamTimes> StreamEngine::streamTimes(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return std::nullopt;
  return stream->times();
}

std::optional<StreamFormat> StreamEngine::streamFormat(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return std::nullopt;
  return stream->format();
}

int StreamEngine::outputRate() {
  std::lock_guard lock(mutex_);
  return mixer_ ? mixer_->sampleRate() : 0;
}

}  // namespace orvanta::engine
