#pragma once
// Plays an HLS playlist into a ByteRing: the segments' bytes, decrypted and with
// packed-audio ID3 tags taken out, one after another, as if one connection sent them.
//
// Threads: run() is the download thread (playlist loads, segment, key and init-segment
// fetches, ring writes); every public member may be called from any thread. Shared
// state is guarded by ThreadedSource's `mutex_`; counters are atomics. stop() sets the
// flag, cancels the fetch under way and wakes every wait; the owner aborts the ring first.
//
// The decoder starts afresh where the ring carries a boundary, exactly as after an
// HTTP reconnect: at a discontinuity tag, when the segment format changes, and after
// segments were skipped (missing from a live window, or the window moved past us).
//
// Live playlists start three segments from the live edge and are reloaded every
// target duration (half of it when a reload brought nothing new; never slower than the
// longest segment listed); VOD plays from the start and ends after its last segment.
// A live list that goes back (an encoder restart, its sequence reset) on two reloads in
// a row (one may be a stale copy from a cache) is started again at its live edge behind
// a boundary. Failing loads and fetches are retried with the HTTP source's
// waits (at once, base, 2 x base ... for at most the limit).
//
// A segment's fetch has the HTTP source's rules too: it is cut short when the output
// runs dry while it comes (a trickle), or after kSegmentTimeFactor times its length
// plus the connect time (a segment that never ends); it is fetched once more, and
// skipped when that is cut short as well (or the live window has moved on).
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>

#include "engine/input/dry_output.h"
#include "engine/input/hls_playlist.h"
#include "engine/input/http_fetch.h"
#include "engine/input/threaded_source.h"

namespace orvanta::engine {

class HlsSource final : public ThreadedSource {
 public:
  // A segment larger than this is no audio segment.
  static constexpr std::size_t kMaxSegmentBytes = 16 * 1024 * 1024;
  static constexpr int kLiveStartSegments = 3;
  // Masters that lead to masters: a list that names itself ends here.
  static constexpr int kMaxMasterHops = 3;
  // Segments missing one after another before a live stream counts as gone.
  static constexpr int kMaxMissingInARow = 20;
  // A segment's fetch may take this many times its length, plus the connect time.
  static constexpr int kSegmentTimeFactor = 3;
  // Reloads in a row whose list went back before the stream starts again at its live edge.
  static constexpr int kMaxReloadsBehind = 2;

  // Starts the download thread at once. The ring must outlive the source.
  HlsSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings);
  ~HlsSource() override;

  // BASS_OK once the playlist is loaded and the first segment's format is known.
  int waitForHeaders() override;

  std::vector<std::string> headerLines() const override;
  bool isIcyResponse() const override { return false; }
  std::string contentType() const override;
  std::optional<int> icyBitrateKbps() const override { return std::nullopt; }
  bool hasIcyMetadata() const override { return false; }
  std::string lastMetadata() const override;

  int error() const override;
  std::string failureReason() const override;

 private:
  enum class Step { kOk, kRetry, kSkip, kFatal, kStopped };

  void run() override;
  void wakeTransfer() noexcept override { fetcher_.cancel(); }
  int loadPlaylists();  // the first load: master (if any) to media playlist
  int reload();         // the media playlist again
  Step playSegment(const HlsSegment& segment, int& error);
  Step fetch(const std::string& url, std::size_t maxBytes, FetchResult& out, const FetchWatch& watch = {});
  FetchWatch segmentWatch(const HlsSegment& segment);
  // The wait before the next reload.
  std::chrono::milliseconds reloadInterval(bool loadBroughtNew) const;
  Step classify(const FetchResult& r) const;
  bool writeAll(std::span<const std::uint8_t> bytes);
  void publishHeaders(const std::string& type);
  void finish(int error);

  HttpFetcher fetcher_;

  // Download thread only.
  std::string mediaUrl_;
  HlsPlaylist media_;
  std::vector<std::string> firstHeaders_;
  std::string name_;
  std::map<std::string, std::array<std::uint8_t, 16>> keys_;
  std::optional<HlsMap> mapWritten_;  // the init segment the decoder has seen since the last boundary
  std::string typeWritten_;
  bool boundaryDue_ = false;
  std::uint64_t written_ = 0;
  DryOutput dryOutput_;
  std::optional<std::uint64_t> cutShortSequence_;  // the segment whose fetch was cut short last

  // Guarded by mutex_.
  bool headersDone_ = false;
  bool ended_ = false;
  bool timedOut_ = false;
  int error_ = 0;
  std::vector<std::string> headerLines_;
  std::string contentType_;
  // Titles from packed-audio ID3 tags, each with the ring offset where its segment
  // begins; the newest one the decoder has reached is the current title.
  mutable std::string title_;
  mutable std::deque<std::pair<std::uint64_t, std::string>> pendingTitles_;
};

}  // namespace orvanta::engine
