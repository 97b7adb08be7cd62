#include "engine/stream.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_engine.h"
#include "engine/input/hls_playlist.h"
#include "engine/input/hls_source.h"
#include "engine/input/http_source.h"
#include "engine/input/playlist.h"

namespace orvanta::engine {
namespace {
constexpr std::size_t kSniffBytes = 64;
// How long the decoder may still take over what had arrived when the open deadline passed.
constexpr int kDecoderGraceMs = 1000;
}  // namespace

Stream::Stream(std::string url, StreamSettings settings, std::chrono::steady_clock::time_point openDeadline)
    : url_(std::move(url)),
      settings_(settings),
      ring_(kRingBytes),
      pcm_(static_cast<std::size_t>(settings.outputRate) * static_cast<std::size_t>(settings.outputChannels) *
           kPcmMs / 1000),
      openDeadline_(openDeadline) {
  times_.created = StreamTimes::Clock::now();
}

Stream::~Stream() {
  shutdown();
}

void Stream::shutdown() {
  ring_.setTap({});  // a recording ends with the stream
  if (decoder_) decoder_->setPcmTap({});
  cancel();
  if (decoder_) decoder_->stop();
  if (source_) source_->stop();
}

void Stream::cancel() {
  std::lock_guard lock(lifeMutex_);
  cancelled_ = true;
  // The stop is marked before the ring wakes the download thread: a transfer the
  // abort ends must not look like a drop to reconnect after.
  if (source_) source_->requestStop();
  if (decoder_) decoder_->requestStop();
  ring_.abort();
  pcm_.abort();
}

std::string Stream::failureReason() const {
  return failureReason_;
}

SourceSettings Stream::sourceSettings() {
  SourceSettings s{settings_.limits, settings_.reconnect, openDeadline_, {}};
  s.silenceMs = [this] { return drySilenceMs(); };
  return s;
}

int Stream::connect() {
  const SourceSettings s = sourceSettings();
  ring_.setTap([this](std::span<const std::uint8_t> bytes) { onReceived(bytes); });
  {
    std::lock_guard lock(lifeMutex_);
    if (cancelled_) return BASS_ERROR_ENDED;
    source_ = std::make_unique<HttpSource>(url_, ring_, kInitialTargetBytes, s);
  }
  return waitForSource();
}

int Stream::connectHls() {
  const SourceSettings s = sourceSettings();
  {
    std::lock_guard lock(lifeMutex_);
    if (cancelled_) return BASS_ERROR_ENDED;
    source_ = std::make_unique<HlsSource>(url_, ring_, kInitialTargetBytes, s);
  }
  hls_ = true;
  return waitForSource();
}

int Stream::waitForSource() {
  const int result = source_->waitForHeaders();
  if (result == BASS_OK) {
    std::lock_guard lock(timesMutex_);
    times_.headers = StreamTimes::Clock::now();
  } else {
    failureReason_ = source_->failureReason();
  }
  return result;
}

bool Stream::isPlaylist() {
  switch (GuessPlaylist(source_->contentType(), url_)) {
    case PlaylistGuess::kPlaylist:
      return true;
    case PlaylistGuess::kNotPlaylist:
      return false;
    case PlaylistGuess::kLookAtBody:
      break;
  }
  std::array<std::uint8_t, kSniffBytes> first{};
  const std::size_t n = ring_.peek(first, first.size());
  return BodyLooksLikePlaylist(std::string_view(reinterpret_cast<const char*>(first.data()), n));
}

bool Stream::mayBeHls() {
  if (IsHlsContentType(source_->contentType())) return true;
  std::array<std::uint8_t, kSniffBytes> first{};
  const std::size_t n = ring_.peek(first, first.size());
  return LooksLikeHlsStart(std::string_view(reinterpret_cast<const char*>(first.data()), n));
}

int Stream::readPlaylist(std::string& text) {
  // The transfer pauses at the fill target, so the whole list is here once it ends
  // or the buffer is full; a longer "list" is cut there.
  ring_.peek(std::span<std::uint8_t>{}, kInitialTargetBytes);
  text.clear();
  std::array<std::uint8_t, 4096> chunk{};
  while (text.size() < kInitialTargetBytes && ring_.level() > 0) {
    const std::size_t n = ring_.read(chunk);
    if (n == 0) break;
    text.append(reinterpret_cast<const char*>(chunk.data()), n);
  }
  int error = text.size() < kInitialTargetBytes ? source_->error() : BASS_OK;
  if (error != BASS_OK) {
    // Cut short (a server that trickled past the deadline, or fell silent): the last
    // line may be half a URL, so only complete lines count.
    const auto lastBreak = text.find_last_of("\r\n");
    text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  shutdown();
  return error;
}

int Stream::openDecoder() {
  DecoderSettings d;
  d.contentType = source_->contentType();
  d.outputRate = settings_.outputRate;
  d.outputChannels = settings_.outputChannels;
  d.titlesFromComments = !source_->hasIcyMetadata();
  // The source outlives the decoder (stopped first, destroyed first).
  d.currentContentType = [source = source_.get()] { return source->contentType(); };
  {
    std::lock_guard lock(lifeMutex_);
    if (cancelled_) return BASS_ERROR_ENDED;
    decoder_ = std::make_unique<Decoder>(ring_, pcm_, d);
  }
  // The source ends its transfer at the same deadline; this wait's own limit covers a
  // decoder still busy with what had arrived by then.
  int result = decoder_->waitUntilOpen(openDeadline_ + std::chrono::milliseconds(kDecoderGraceMs));
  if (result != BASS_OK) {
    // A transfer that failed explains more than "no format in what arrived".
    if (const int sourceError = source_->error(); sourceError != BASS_OK) {
      failureReason_ = source_->failureReason();
      return sourceError;
    }
    const std::string type = d.contentType.empty() ? "none" : "\"" + d.contentType + "\"";
    if (result == BASS_ERROR_CODEC) {
      failureReason_ = "No decoder for this audio format (content type " + type + ").";
    } else if (result == BASS_ERROR_FILEFORM) {
      failureReason_ = "Not an audio stream: the server sent content type " + type + ".";
    } else if (result == BASS_ERROR_TIMEOUT) {
      failureReason_ = "Timed out: the stream's audio format was not known in time.";
    }
    return result;
  }
  const StreamFormat format = decoder_->format();
  const std::size_t nominal = chooseTarget(format, settings_.bufferMs);
  const std::size_t nominalRebuffer = chooseTarget(format, rebufferMs());
  target_.store(nominal);
  bytesPerSecond_.store(static_cast<double>(nominalRebuffer) * 1000.0 / rebufferMs());
  // The transfer runs ahead to the larger target: a backlog fills it as before, and a hold
  // can reach it.
  setHighMark(nominalRebuffer);
  source_->setStreaming();
  {
    std::lock_guard lock(timesMutex_);
    times_.formatKnown = StreamTimes::Clock::now();
  }
  // The headers' bit rate can be far from what a VBR or quiet stream really sends: the
  // first packets tell how many bytes make bufferMs of audio. Their time is part of the
  // buffer the caller waits for anyway.
  decoder_->waitForMeasurement(openDeadline_ + std::chrono::milliseconds(kDecoderGraceMs));
  if (const auto rate = decoder_->measuredBytesPerSecond()) {
    const std::size_t timed = TimedTarget(*rate, settings_.bufferMs);
    const std::size_t timedRebuffer = TimedTarget(*rate, rebufferMs());
    bytesPerSecond_.store(*rate);
    target_.store(timed);
    if (timedRebuffer > nominalRebuffer) setHighMark(timedRebuffer);
  }
  return BASS_OK;
}

void Stream::setHighMark(std::size_t bytes) {
  highMark_.store(bytes);
  source_->setHighMark(bytes);
}

std::size_t Stream::TimedTarget(double bytesPerSecond, int bufferMs) {
  const double bytes = bytesPerSecond * bufferMs / 1000.0;
  if (!(bytes > 0)) return kMinTimedTargetBytes;
  return std::clamp(static_cast<std::size_t>(std::min(bytes, double(kMaxBufferBytes))), kMinTimedTargetBytes,
                    kMaxBufferBytes);
}

std::size_t Stream::chooseTarget(const StreamFormat& format, int bufferMs) const {
  std::int64_t bitsPerSecond = 0;
  if (const auto kbps = source_->icyBitrateKbps()) bitsPerSecond = std::int64_t{*kbps} * 1000;
  if (bitsPerSecond <= 0) bitsPerSecond = format.bitRate;
  if (bitsPerSecond <= 0 && format.codec == "flac") {
    // Lossless runs at roughly 60 % of 16-bit PCM.
    bitsPerSecond = std::int64_t{format.sampleRate} * format.channels * 16 * 6 / 10;
  }
  if (bitsPerSecond <= 0) bitsPerSecond = 128000;
  const auto bytes = static_cast<std::size_t>(bitsPerSecond / 8 * bufferMs / 1000);
  return std::clamp(bytes, kMinBufferBytes, kMaxBufferBytes);
}

std::uint64_t Stream::heldBytesNoLock() const noexcept {
  // Decoded audio waiting for the output counts as the bytes it was made from.
  const double pcmSeconds = static_cast<double>(pcm_.levelNoLock()) /
                            (static_cast<double>(settings_.outputRate) * std::max(settings_.outputChannels, 1));
  const auto pcmBytes = static_cast<std::uint64_t>(pcmSeconds * bytesPerSecond_.load());
  return ring_.levelNoLock() + pcmBytes;
}

std::int64_t Stream::heldFramesNoLock() const noexcept {
  const std::optional<double> connectionRate = decoder_ ? decoder_->connectionBytesPerSecond() : std::nullopt;
  const double rate = connectionRate.value_or(bytesPerSecond_.load());
  const double ringFrames =
      rate > 0 ? static_cast<double>(ring_.levelNoLock()) / rate * settings_.outputRate : 0.0;
  return static_cast<std::int64_t>(ringFrames) +
         static_cast<std::int64_t>(pcm_.levelNoLock() / static_cast<std::size_t>(std::max(settings_.outputChannels, 1)));
}

std::uint64_t Stream::bufferedBytes() const {
  return std::min<std::uint64_t>(heldBytesNoLock(), target_.load());
}

std::uint64_t Stream::drySilenceMs() const noexcept {
  return drySilenceFrames_.load() * 1000 / static_cast<std::uint64_t>(std::max(settings_.outputRate, 1));
}

std::uint64_t Stream::downloadedBytes() const {
  return source_ ? source_->downloadedBytes() : 0;
}

std::uint64_t Stream::decodedBytes() const {
  return ring_.totalRead();
}

void Stream::setState(State s) {
  state_.store(s);
  // Paused or stopped by the caller: a drop meanwhile is reconnected only on Play.
  if (source_) source_->setHeld(s != State::kPlaying);
}

void Stream::setNetworkDown(bool down) {
  std::lock_guard lock(lifeMutex_);
  if (source_) source_->setNetworkDown(down);
}

void Stream::reconnectNow() {
  std::lock_guard lock(lifeMutex_);
  if (source_) source_->reconnectNow();
}

int Stream::connectionState() const {
  return source_ ? source_->connectionState() : StreamSource::kEnded;
}

const char* Stream::tags(std::uint32_t kind) {
  if (!source_) return nullptr;
  std::string text;
  if (kind == BASS_TAG_META) {
    text = source_->hasIcyMetadata() ? source_->lastMetadata() : (decoder_ ? decoder_->commentTitle() : "");
    // HLS packed audio carries its titles in the segments' ID3 tags, read by the source.
    if (text.empty() && !source_->hasIcyMetadata()) text = source_->lastMetadata();
    if (text.empty()) return nullptr;
  } else if (kind == BASS_TAG_ICY || kind == BASS_TAG_HTTP) {
    if (source_->isIcyResponse() != (kind == BASS_TAG_ICY)) return nullptr;
    for (const auto& line : source_->headerLines()) {
      text += line;
      text.push_back('\0');
    }
    if (text.empty()) return nullptr;
  } else {
    return nullptr;
  }
  // std::string adds the closing NUL (for the header list: the empty last string).
  auto& slot = tagTexts_[kind];
  slot = std::move(text);
  return slot.c_str();
}

std::string Stream::currentTitleBlock() const {
  std::string text = decoder_ ? decoder_->commentTitle() : std::string();
  if (text.empty() && source_ && !source_->hasIcyMetadata()) text = source_->lastMetadata();
  return text;
}

bool Stream::setRecordingSink(std::shared_ptr<orvanta::RecordingSink> sink) {
  if (!source_) return false;
  if (hls_) {
    // Segments arrive in containers that cannot be cut per title as they come: the
    // decoded audio is recorded instead, with the title the decoder has reached.
    if (!decoder_) return false;
    if (!sink) {
      decoder_->setPcmTap({});
      return true;
    }
    decoder_->setPcmTap([this, sink = std::move(sink)](std::span<const float> samples) {
      sink->decoded(samples, settings_.outputRate, settings_.outputChannels, currentTitleBlock());
    });
    return true;
  }
  std::lock_guard lock(recordMutex_);
  recordSink_ = std::move(sink);
  recordStarted_ = false;
  return true;
}

void Stream::onReceived(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(recordMutex_);
  if (bytes.empty()) {  // a new connection: it may send something else
    oggLinks_.restart();
    received_ = Received::kUnknown;
    return;
  }
  if (received_ == Received::kUnknown) {
    received_ =
        bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0 ? Received::kOgg : Received::kOther;
  }
  if (received_ == Received::kOgg) {
    recordOggPieces(oggLinks_.feed(bytes));
    return;
  }
  // In stream order: a title block cut out before these bytes is already the source's
  // last metadata.
  if (recordSink_) {
    recordSink_->audio(bytes, source_->hasIcyMetadata() ? source_->lastMetadata() : std::string(),
                       source_->contentType());
  }
}

void Stream::recordOggPieces(std::vector<OggLinks::Piece> pieces) {
  if (!recordSink_) return;
  const std::string type = source_->contentType();
  for (auto& piece : pieces) {
    const std::string title = piece.title.empty() ? std::string() : "StreamTitle='" + piece.title + "';";
    if (!recordStarted_) {
      // Mid-link, the file begins with the link's header pages; not inside them.
      if (!piece.linkStart) {
        if (!piece.headers) continue;
        recordSink_->audio(*piece.headers, title, type);
      }
      recordStarted_ = true;
    }
    recordSink_->audio(piece.bytes, title, type);
  }
}

std::array<float, 1024> Stream::lastPlayed() const {
  std::array<float, 1024> ordered{};
  std::lock_guard lock(historyMutex_);
  std::copy(history_.begin() + static_cast<std::ptrdiff_t>(historyPos_), history_.end(), ordered.begin());
  std::copy(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(historyPos_),
            ordered.begin() + static_cast<std::ptrdiff_t>(history_.size() - historyPos_));
  return ordered;
}

StreamTimes Stream::times() const {
  StreamTimes t;
  {
    std::lock_guard lock(timesMutex_);
    t = times_;
  }
  if (source_) {
    t.bufferFull = source_->firstFullAt();
    t.reconnects = source_->reconnects();
  }
  t.underruns = underruns_.load();
  t.starvedFrames = starvedFrames_.load();
  t.rebuffers = rebuffers_.load();
  t.resumedWithMs = resumedWithMs_.load();
  return t;
}

void Stream::mixInto(std::span<float> mix, std::span<float> scratch) noexcept {
  if (state_.load() != State::kPlaying) return;
  const std::size_t channels = static_cast<std::size_t>(settings_.outputChannels);
  const std::size_t frames = scratch.size() / channels;
  if (holding_) {
    const std::int64_t held = heldFramesNoLock();
    // Held enough, or all there is room for (a reconnect may have brought a higher rate).
    const bool full = held * 1000 >= std::int64_t{rebufferMs()} * settings_.outputRate ||
                      ring_.levelNoLock() >= highMark_.load();
    if (full || ring_.finishedNoLock() || pcm_.finishedNoLock()) {
      holding_ = false;
      if (full) {
        resumedWithMs_.store(static_cast<int>(held * 1000 / std::max(settings_.outputRate, 1)));
        rebuffers_.fetch_add(1);
      }
    }
  }
  const std::size_t got = holding_ ? 0 : pcm_.read(scratch);
  std::fill(scratch.begin() + static_cast<std::ptrdiff_t>(got), scratch.end(), 0.0f);
  if (!holding_ && got < scratch.size() && pcm_.drained()) playedOut_.store(true);
  // Ran dry mid-stream: the network did not keep up (counted once per gap, the hold
  // that follows included).
  const bool starving = got < scratch.size() && audibleSeen_ && !playedOut_.load();
  if (starving && !starving_) underruns_.fetch_add(1);
  starving_ = starving;

  if (starving) {
    const std::size_t silent = (scratch.size() - got) / channels;
    starvedFrames_.fetch_add(silent);
    if (!holding_) {
      // The link has shown a gap: from here on the output waits for the larger target.
      holding_ = true;
      holdFrames_ = 0;
      holdShortfall_ = 0;
      holdStartFrames_ = heldFramesNoLock();
      drySilenceFrames_.fetch_add(silent);
    } else {
      // The source's dry-output rule judges the connection, not the hold: it sees the
      // silence the output would have had playing whatever arrived, i.e. how far arrivals
      // fell behind real time since the hold began (at its largest so far). A link that
      // refills in real time shows none; a trickle or undecodable bytes show nearly all.
      holdFrames_ += static_cast<std::int64_t>(frames);
      const std::int64_t shortfall = std::max(holdShortfall_, holdFrames_ - (heldFramesNoLock() - holdStartFrames_));
      drySilenceFrames_.fetch_add(static_cast<std::uint64_t>(shortfall - holdShortfall_));
      holdShortfall_ = shortfall;
    }
  }
  {
    std::lock_guard lock(historyMutex_);
    for (std::size_t f = 0; f < frames; ++f) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < channels; ++c) sum += scratch[f * channels + c];
      history_[historyPos_] = sum / static_cast<float>(channels);
      historyPos_ = (historyPos_ + 1) % history_.size();
    }
  }
  if (!audibleSeen_ && std::any_of(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(got),
                                   [](float s) { return s != 0.0f; })) {
    audibleSeen_ = true;
    std::lock_guard lock(timesMutex_);
    times_.firstAudible = StreamTimes::Clock::now();
  }
  // After the spectrum's copy: it shows the station as sent.
  if (LoudnessLeveler* leveler = leveler_.load(std::memory_order_acquire)) {
    if (normalize_.load()) {
      leveler->apply(scratch);
      leveling_ = true;
    } else if (leveling_) {
      leveling_ = leveler->release(scratch);
    }
  }
  const float volume = volume_.load();
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += scratch[i] * volume;
}

void Stream::setNormalize(bool on) {
  if (on && !levelerOwner_) {
    levelerOwner_ = LoudnessLeveler::Make(settings_.outputChannels, settings_.outputRate, loudnessStartDb_);
    leveler_.store(levelerOwner_.get(), std::memory_order_release);
  }
  normalize_.store(on);
}

std::optional<double> Stream::measuredGainDb() const {
  const LoudnessLeveler* leveler = leveler_.load(std::memory_order_acquire);
  return leveler != nullptr ? leveler->measuredDb() : std::nullopt;
}

}  // namespace orvanta::engine
