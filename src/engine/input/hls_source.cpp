#include "engine/input/hls_source.h"

#include <algorithm>
#include <cstring>

#include "engine/errors.h"
#include "engine/input/aes128.h"
#include "engine/input/id3_tags.h"
#include "engine/lib/curl/curl_errors.h"
#include "engine/thread_name.h"

namespace orvanta::engine {
namespace {

constexpr std::size_t kWriteChunk = 16 * 1024;
constexpr std::size_t kMaxKeyBytes = 1024;
constexpr std::size_t kMaxCachedKeys = 16;
constexpr std::size_t kMaxPendingTitles = 64;

bool IsTransportStream(std::span<const std::uint8_t> b) {
  return b.size() >= 188 && b[0] == 0x47 && (b.size() < 189 || b[188] == 0x47);
}

bool IsAdts(std::span<const std::uint8_t> b) {
  return b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xF6) == 0xF0;
}

bool IsMpegAudio(std::span<const std::uint8_t> b) {
  return b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x06) != 0;
}

bool IsMp4(std::span<const std::uint8_t> b) {
  if (b.size() < 8) return false;
  const std::string_view box(reinterpret_cast<const char*>(b.data() + 4), 4);
  return box == "ftyp" || box == "styp" || box == "moof" || box == "moov" || box == "sidx" || box == "emsg";
}

bool StartsWithText(std::span<const std::uint8_t> b, std::string_view text) {
  return b.size() >= text.size() && std::memcmp(b.data(), text.data(), text.size()) == 0;
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

HlsSource::HlsSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings)
    : ThreadedSource(std::move(url), ring, highMark, std::move(settings)), fetcher_(settings_.limits) {
  start();
}

HlsSource::~HlsSource() {
  stop();
}

int HlsSource::waitForHeaders() {
  std::unique_lock lock(mutex_);
  const bool done = headersCv_.wait_until(lock, settings_.openDeadline,
                                          [&] { return headersDone_ || ended_ || stopRequested(); });
  if (headersDone_) return BASS_OK;
  if (!done) {
    timedOut_ = true;
    lock.unlock();
    requestStop();
    return BASS_ERROR_TIMEOUT;
  }
  if (stopRequested() && !ended_) return BASS_ERROR_ENDED;
  return error_ != BASS_OK ? error_ : BASS_ERROR_FILEFORM;
}

std::string HlsSource::failureReason() const {
  std::lock_guard lock(mutex_);
  if (timedOut_) return "Timed out: the HLS station sent no playable segment in time.";
  switch (error_) {
    case BASS_OK:
      return {};
    case BASS_ERROR_FILEOPEN:
      return "The HLS playlist or one of its segments could not be loaded.";
    case BASS_ERROR_TIMEOUT:
      return "Timed out while loading the HLS playlist or a segment.";
    case BASS_ERROR_CODEC:
      return "The HLS segments are encrypted in a way that cannot be played.";
    case BASS_ERROR_FILEFORM:
      return "The HLS playlist holds no playable audio.";
    default:
      return "The HLS station could not be played.";
  }
}

std::vector<std::string> HlsSource::headerLines() const {
  std::lock_guard lock(mutex_);
  return headerLines_;
}

std::string HlsSource::contentType() const {
  std::lock_guard lock(mutex_);
  return contentType_;
}

std::string HlsSource::lastMetadata() const {
  const std::uint64_t read = ring_.totalRead();
  std::lock_guard lock(mutex_);
  while (!pendingTitles_.empty() && pendingTitles_.front().first <= read) {
    title_ = std::move(pendingTitles_.front().second);
    pendingTitles_.pop_front();
  }
  return title_;
}

int HlsSource::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void HlsSource::finish(int error) {
  link_.store(kEnded);
  ring_.finish();
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    error_ = error;
  }
  headersCv_.notify_all();
}

void HlsSource::publishHeaders(const std::string& type) {
  std::vector<std::string> lines = firstHeaders_;
  const bool named = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.size() > 9 && std::equal(l.begin(), l.begin() + 9, "icy-name:", [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  });
  // The playlist's own name stands in for the station name a radio server would send.
  if (!named && !name_.empty()) lines.push_back("icy-name:" + name_);
  {
    std::lock_guard lock(mutex_);
    headerLines_ = std::move(lines);
    contentType_ = type;
    headersDone_ = true;
  }
  headersCv_.notify_all();
}

HlsSource::Step HlsSource::classify(const FetchResult& r) const {
  if (stopRequested()) return Step::kStopped;
  if (r.error == BASS_OK) return Step::kOk;
  if (r.tooLarge) return Step::kFatal;
  if (r.result == CURLE_HTTP_RETURNED_ERROR && (r.httpStatus == 404 || r.httpStatus == 410))
    return Step::kSkip;
  if (r.timedOut || ShouldRetryTransfer(r.result, r.httpStatus, false)) return Step::kRetry;
  return Step::kFatal;
}

HlsSource::Step HlsSource::fetch(const std::string& url, std::size_t maxBytes, FetchResult& out,
                                 const FetchWatch& watch) {
  out = fetcher_.get(url, maxBytes, watch);
  return classify(out);
}

FetchWatch HlsSource::segmentWatch(const HlsSegment& segment) {
  FetchWatch watch;
  double seconds = segment.duration > 0 ? segment.duration : kMaxHlsSegmentSeconds;
  seconds = std::max(seconds, kMinHlsTargetSeconds);
  watch.deadline = Clock::now() + std::chrono::milliseconds(settings_.limits.connectTimeoutMs) +
                   std::chrono::milliseconds(static_cast<long long>(kSegmentTimeFactor * seconds * 1000));
  if (settings_.silenceMs) {
    dryOutput_.clear();
    watch.giveUp = [this] {
      return streaming_.load() && dryOutput_.starved(Clock::now(), settings_.silenceMs());
    };
    watch.every = DryOutput::kCheck;
  }
  return watch;
}

std::chrono::milliseconds HlsSource::reloadInterval(bool loadBroughtNew) const {
  double seconds = media_.targetDuration > 0 ? media_.targetDuration : kMinHlsTargetSeconds;
  // A target far above the segments' lengths would leave the listener waiting.
  double longest = 0;
  for (const HlsSegment& s : media_.segments) longest = std::max(longest, s.duration);
  if (longest > 0) seconds = std::min(seconds, std::max(longest, kMinHlsTargetSeconds));
  return std::chrono::milliseconds(static_cast<long long>(seconds * (loadBroughtNew ? 1000 : 500)));
}

int HlsSource::loadPlaylists() {
  std::string url = url_;
  for (int hop = 0;; ++hop) {
    FetchResult r;
    const Step step = fetch(url, kMaxHlsPlaylistBytes, r);
    if (step == Step::kStopped) return BASS_OK;
    if (step != Step::kOk) return r.error != BASS_OK ? r.error : BASS_ERROR_FILEOPEN;
    if (hop == 0) firstHeaders_ = r.headerLines;
    auto parsed = ParseHlsPlaylist(r.body, r.effectiveUrl);
    if (parsed.error != BASS_OK) return parsed.error;
    if (name_.empty()) name_ = parsed.playlist.name;
    if (!parsed.playlist.master) {
      media_ = std::move(parsed.playlist);
      mediaUrl_ = url;
      return BASS_OK;
    }
    if (hop >= kMaxMasterHops) return BASS_ERROR_FILEFORM;
    const HlsVariant* variant = ChooseHlsVariant(parsed.playlist);
    if (variant == nullptr) return BASS_ERROR_FILEFORM;
    url = HlsMediaUri(parsed.playlist, *variant);
  }
}

int HlsSource::reload() {
  FetchResult r;
  const Step step = fetch(mediaUrl_, kMaxHlsPlaylistBytes, r);
  if (step == Step::kStopped) return BASS_OK;
  if (step != Step::kOk) return r.error != BASS_OK ? r.error : BASS_ERROR_FILEOPEN;
  auto parsed = ParseHlsPlaylist(r.body, r.effectiveUrl);
  if (parsed.error != BASS_OK) return parsed.error;
  if (parsed.playlist.master) return BASS_ERROR_FILEFORM;
  media_ = std::move(parsed.playlist);
  return BASS_OK;
}

bool HlsSource::writeAll(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (stopRequested()) return false;
    const std::size_t high = highMark_.load();
    const std::size_t level = ring_.level();
    if (level >= high) {
      markFull();
      // Back-pressure: sleep until the decoder has made room (or the stream is stopped).
      if (!ring_.waitForLevelAtMost(high * 3 / 4)) return false;
      continue;
    }
    const std::size_t n =
        ring_.write(bytes.first(std::min({bytes.size(), kWriteChunk, ring_.capacity() - level})));
    if (n == 0) return false;
    downloaded_.fetch_add(n);
    written_ += n;
    bytes = bytes.subspan(n);
  }
  return true;
}

HlsSource::Step HlsSource::playSegment(const HlsSegment& segment, int& error) {
  std::optional<std::array<std::uint8_t, 16>> key;
  if (segment.key.method == HlsKey::Method::kOther) {
    error = BASS_ERROR_CODEC;  // SAMPLE-AES and the like: we cannot decrypt them
    return Step::kFatal;
  }
  if (segment.key.method == HlsKey::Method::kAes128) {
    if (segment.key.uri.empty()) {
      error = BASS_ERROR_FILEFORM;
      return Step::kFatal;
    }
    auto it = keys_.find(segment.key.uri);
    if (it == keys_.end()) {
      FetchResult r;
      const Step step = fetch(segment.key.uri, kMaxKeyBytes, r);
      if (step != Step::kOk) {
        error = r.error;
        return step == Step::kSkip ? Step::kRetry : step;
      }
      if (r.body.size() != 16) {
        error = BASS_ERROR_FILEFORM;
        return Step::kFatal;
      }
      if (keys_.size() >= kMaxCachedKeys) keys_.clear();
      std::array<std::uint8_t, 16> k{};
      std::memcpy(k.data(), r.body.data(), 16);
      it = keys_.emplace(segment.key.uri, k).first;
    }
    key = it->second;
  }
  const auto decrypt = [&](std::string& body, const std::array<std::uint8_t, 16>& iv) {
    auto plain = DecryptAes128Cbc(Bytes(body), *key, iv);
    if (!plain) return false;
    body.assign(reinterpret_cast<const char*>(plain->data()), plain->size());
    return true;
  };

  FetchResult r;
  if (const Step step = fetch(segment.uri, kMaxSegmentBytes, r, segmentWatch(segment)); step != Step::kOk) {
    error = r.error;
    if (step == Step::kRetry && r.cutShort) {
      // Fetched once more; cut short again, the listener hears the next segment instead.
      if (cutShortSequence_ == segment.sequence) {
        cutShortSequence_.reset();
        return Step::kSkip;
      }
      cutShortSequence_ = segment.sequence;
    }
    return step;
  }
  if (key && !decrypt(r.body, segment.key.iv.value_or(IvFromSequence(segment.sequence)))) {
    error = BASS_ERROR_FILEFORM;  // a wrong key or a damaged segment
    return Step::kSkip;
  }
  std::span<const std::uint8_t> data = Bytes(r.body);
  if (StartsWithText(data, "#EXTM3U")) {
    error = BASS_ERROR_FILEFORM;  // a playlist where audio should be
    return Step::kFatal;
  }
  std::string type;
  std::string title;
  if (segment.map) {
    type = "audio/mp4";
  } else if (IsTransportStream(data)) {
    type = "video/mp2t";  // timed ID3 rides in its own stream; the decoder reads it
  } else {
    // Packed audio starts with an ID3 tag (a timestamp, sometimes the title).
    if (const std::size_t tagSize = Id3TagSize(data); tagSize > 0) {
      const auto tag = data.first(std::min(tagSize, data.size()));
      title = Id3StreamTitle(tag);
      data = data.subspan(tag.size());
    }
    if (IsAdts(data)) {
      type = "audio/aac";
    } else if (IsMpegAudio(data)) {
      type = "audio/mpeg";
    } else if (IsMp4(data)) {
      type = "audio/mp4";
    } else {
      type = r.contentType;
    }
  }

  if (written_ > 0 && (boundaryDue_ || segment.discontinuity || type != typeWritten_)) {
    // The decoder starts afresh here, as after a reconnect.
    ring_.markBoundary();
    mapWritten_.reset();
  }
  boundaryDue_ = false;

  std::string init;
  if (segment.map && (!mapWritten_ || !(*mapWritten_ == *segment.map))) {
    FetchResult m;
    if (const Step step = fetch(segment.map->uri, kMaxSegmentBytes, m, segmentWatch(segment)); step != Step::kOk) {
      error = m.error;
      return step;
    }
    // An encrypted init section: its key tag must carry the IV.
    if (key && segment.key.iv && !IsMp4(Bytes(m.body)) && !decrypt(m.body, *segment.key.iv)) {
      error = BASS_ERROR_FILEFORM;
      return Step::kSkip;
    }
    init = std::move(m.body);
  }

  if (written_ == 0) {
    publishHeaders(type);
  } else {
    std::lock_guard lock(mutex_);
    contentType_ = type;
  }
  typeWritten_ = type;
  if (!init.empty()) {
    if (!writeAll(Bytes(init))) return Step::kStopped;
    mapWritten_ = segment.map;
  }
  if (!title.empty()) {
    // The title is the listener's once the decoder reaches this segment, not when it arrives.
    std::lock_guard lock(mutex_);
    if (pendingTitles_.size() >= kMaxPendingTitles) {
      title_ = std::move(pendingTitles_.front().second);
      pendingTitles_.pop_front();
    }
    pendingTitles_.emplace_back(ring_.totalWritten(), std::move(title));
  }
  if (!writeAll(data)) return Step::kStopped;
  return Step::kOk;
}

void HlsSource::run() {
  NameThisThread("orv-hls");
  int error = BASS_ERROR_FILEFORM;
  try {
    error = loadPlaylists();
  } catch (const std::bad_alloc&) {
    error = BASS_ERROR_MEM;
  }
  if (stopRequested()) return finish(BASS_OK);
  if (error != BASS_OK) return finish(error);

  std::uint64_t next = media_.mediaSequence;
  if (!media_.segments.empty()) {
    const std::size_t count = media_.segments.size();
    const std::size_t first = media_.endList || count <= kLiveStartSegments
                                  ? 0
                                  : count - static_cast<std::size_t>(kLiveStartSegments);
    next = media_.segments[first].sequence;
  }
  auto lastLoad = Clock::now();
  std::uint64_t lastListed = media_.segments.empty() ? 0 : media_.segments.back().sequence;
  std::uint64_t lastMediaSequence = media_.mediaSequence;
  int reloadsBehind = 0;  // reloads in a row whose list ends before the segment we wait for
  bool loadBroughtNew = true;
  bool inOutage = false;
  int attempts = 0;
  Clock::time_point outageStart;
  int missingInARow = 0;
  int lastSkipError = BASS_ERROR_FILEOPEN;

  // A failure while streaming starts or continues an outage: wait as the HTTP source
  // does. False when the stream has ended (finish() was called).
  const auto waitOutOutage = [&](int failure) {
    if (!streaming_.load() || !settings_.reconnect.enabled()) {
      finish(failure);  // before the format is known a failure is the creation's error
      return false;
    }
    const auto now = Clock::now();
    if (!inOutage) {
      inOutage = true;
      attempts = 0;
      outageStart = now;
    }
    const std::chrono::milliseconds wait = settings_.reconnect.waitBefore(attempts);
    if (!settings_.reconnect.allows(outageStart, now + wait)) {
      finish(failure);
      return false;
    }
    link_.store(kReconnecting);
    ++attempts;
    bool wasHeld = false;
    if (!sleepFor(wait) || !waitWhileHeld(wasHeld)) {
      finish(BASS_OK);
      return false;
    }
    return true;
  };

  try {
    while (!stopRequested()) {
      const auto it = std::find_if(media_.segments.begin(), media_.segments.end(),
                                   [&](const HlsSegment& s) { return s.sequence == next; });
      if (it == media_.segments.end() && !media_.segments.empty() &&
          next < media_.segments.front().sequence) {
        // The live window moved past us (a long pause, a slow network): skip ahead.
        next = media_.segments.front().sequence;
        boundaryDue_ = true;
        continue;
      }
      if (it == media_.segments.end()) {
        if (media_.endList) return finish(BASS_OK);  // played to the end
        const auto due = lastLoad + reloadInterval(loadBroughtNew);
        if (const auto now = Clock::now(); due > now) {
          if (!sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(due - now)))
            return finish(BASS_OK);
        }
        const int loaded = reload();
        lastLoad = Clock::now();
        if (stopRequested()) return finish(BASS_OK);
        if (loaded != BASS_OK) {
          if (!waitOutOutage(loaded)) return;
          continue;
        }
        const std::uint64_t listed = media_.segments.empty() ? 0 : media_.segments.back().sequence;
        loadBroughtNew = listed > lastListed;
        lastListed = std::max(lastListed, listed);
        // The list went back (an encoder restart, a sequence reset): the segment we wait
        // for will never come. Once may be a stale copy from a cache; twice in a row is not.
        const bool wentBack = !media_.endList && !media_.segments.empty() &&
                              (next > listed + 1 || media_.mediaSequence < lastMediaSequence);
        reloadsBehind = wentBack ? reloadsBehind + 1 : 0;
        if (!wentBack) lastMediaSequence = media_.mediaSequence;
        if (reloadsBehind >= kMaxReloadsBehind) {
          // Start again at the live edge; the decoder starts afresh, as after a reconnect.
          const std::size_t count = media_.segments.size();
          next = media_.segments[count <= kLiveStartSegments ? 0 : count - kLiveStartSegments].sequence;
          boundaryDue_ = true;
          lastListed = listed;
          lastMediaSequence = media_.mediaSequence;
          loadBroughtNew = true;
          reloadsBehind = 0;
        }
        continue;
      }
      int failure = BASS_OK;
      const Step step = playSegment(*it, failure);
      switch (step) {
        case Step::kOk:
          ++next;
          missingInARow = 0;
          inOutage = false;
          if (link_.load() == kReconnecting) reconnects_.fetch_add(1);
          link_.store(kConnected);
          break;
        case Step::kSkip:
          // Missing from the live window (or undecryptable): the listener hears the next one.
          ++next;
          boundaryDue_ = true;
          lastSkipError = failure != BASS_OK ? failure : BASS_ERROR_FILEOPEN;
          if (++missingInARow > kMaxMissingInARow) return finish(lastSkipError);
          break;
        case Step::kRetry:
          if (!waitOutOutage(failure)) return;
          if (!media_.endList && reload() == BASS_OK) lastLoad = Clock::now();
          break;
        case Step::kFatal:
          return finish(failure != BASS_OK ? failure : BASS_ERROR_FILEOPEN);
        case Step::kStopped:
          return finish(BASS_OK);
      }
    }
  } catch (const std::bad_alloc&) {
    return finish(BASS_ERROR_MEM);
  }
  finish(BASS_OK);
}

}  // namespace orvanta::engine
