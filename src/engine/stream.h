#pragma once
// One network stream: HTTP source -> ring of compressed bytes -> decoder -> PCM fifo,
// pulled by the mixer.
//
// Threads: the source's download thread and the decoder's thread run inside; the
// mixer calls mixInto() on SDL's audio thread; everything else comes from the
// engine's caller. The ring and the fifo synchronise the pipeline themselves; the
// transport state and volume are atomics; the played-sample history has its own
// small mutex, held by the audio thread only for a copy. shutdown() marks the source
// stopped first (so that nothing it wakes is taken for a drop and reconnected), aborts
// the ring and the fifo so that every thread wakes, then joins both. cancel() does the
// same without joining, from any thread, while the caller's thread is still creating
// the stream; `lifeMutex_` guards the two workers' creation against it.
//
// Reconnects happen inside the source (same thread, same ring, a boundary where the
// new connection begins) and inside the decoder (a fresh demuxer at the boundary),
// so the handle, the fifo and the output never notice beyond a possible dry spell.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/audio_engine.h"
#include "engine/buffer/byte_ring.h"
#include "engine/buffer/pcm_fifo.h"
#include "engine/decoder/decoder.h"
#include "engine/input/connection_limits.h"
#include "engine/input/ogg_links.h"
#include "engine/input/stream_source.h"
#include "engine/output/loudness_leveler.h"
#include "engine/output/mixer.h"

namespace orvanta::engine {

struct StreamSettings {
  // A short wait before the first sound; a link that has run dry once gets the longer
  // target from then on (docs/engine.md, "Start and rebuffer targets").
  static constexpr int kDefaultBufferMs = 600;
  static constexpr int kDefaultRebufferMs = 2000;
  int bufferMs = kDefaultBufferMs;      // fill target before the first sound, in ms of audio
  int rebufferMs = kDefaultRebufferMs;  // held for after a dry-out (at least bufferMs), ms of audio
  TimeLimits limits{};
  ReconnectPolicy reconnect{};
  int outputRate = 44100;
  int outputChannels = 2;
};

// Timestamps for measurements (benchmarks, the command-line tool).
struct StreamTimes {
  using Clock = std::chrono::steady_clock;
  Clock::time_point created;
  std::optional<Clock::time_point> headers;
  std::optional<Clock::time_point> formatKnown;
  std::optional<Clock::time_point> bufferFull;
  std::optional<Clock::time_point> firstAudible;
  std::uint32_t underruns = 0;      // times playback ran dry before the stream's end
  std::uint64_t starvedFrames = 0;  // output frames of silence those dry spells filled
  std::uint32_t rebuffers = 0;      // dry spells that ended with the rebuffer target held
  int resumedWithMs = 0;            // audio buffered when the last of them ended
  int reconnects = 0;               // connections made after the first
};

class Stream final : public PlaybackSource {
 public:
  enum class State { kStopped, kPlaying, kPaused };

  // The fill target is StreamSettings::bufferMs of audio: at the rate the first packets
  // show, else at the headers' bit rate within these bounds. The rebuffer target is
  // rebufferMs the same way; the transfer runs ahead up to the larger of the two.
  //
  // Holding: when the output runs dry while playing (before the stream's end), it stays
  // silent until rebufferMs of audio are buffered (at the current connection's rate), the
  // ring has reached the transfer's high mark or the stream has ended, then plays on. The
  // audio thread decides that from atomics alone.
  static constexpr std::size_t kMinBufferBytes = 16 * 1024;
  static constexpr std::size_t kMinTimedTargetBytes = 1024;
  static constexpr std::size_t kMaxBufferBytes = 256 * 1024;
  // Room above the largest target for one chunk of libcurl's (at most 16 KiB).
  static constexpr std::size_t kRingBytes = kMaxBufferBytes + 64 * 1024;
  // Fill target until the format is known; also the largest playlist we read.
  static constexpr std::size_t kInitialTargetBytes = 64 * 1024;
  static constexpr int kPcmMs = 500;

  // Creation ends at `openDeadline` if the format (or a station list) is not known by then;
  // the entries of a list share the list's deadline.
  Stream(std::string url, StreamSettings settings, std::chrono::steady_clock::time_point openDeadline);
  ~Stream() override;

  // Connects and waits for the final response's headers. BASS_OK or an error code.
  int connect();
  // Plays the URL as an HLS playlist instead: waits until its first segment's format
  // is known. BASS_OK or an error code.
  int connectHls();
  // True when the response is a station list (content type, extension or first bytes).
  bool isPlaylist();
  // True when the response may be an HLS playlist (its content type, or #EXTM3U first).
  bool mayBeHls();
  // The list's text (at most kInitialTargetBytes) into `text`: BASS_OK, or the error
  // that cut the transfer short (then only its complete lines are given). The transfer
  // is done with afterwards.
  int readPlaylist(std::string& text);
  // Starts the decoder and waits until the format is known. BASS_OK or an error code.
  int openDecoder();
  void shutdown();
  // Ends a creation under way from another thread: every wait in connect(),
  // readPlaylist() and openDecoder() returns at once, and no connection follows.
  void cancel();
  // Why connect(), readPlaylist() or openDecoder() failed, in plain words.
  std::string failureReason() const;

  const std::string& url() const noexcept { return url_; }
  StreamFormat format() const { return decoder_ ? decoder_->format() : StreamFormat{}; }

  // bufferMs of audio at `bytesPerSecond`, in bytes within the bounds above.
  static std::size_t TimedTarget(double bytesPerSecond, int bufferMs);

  // Positions in bytes of compressed audio.
  std::uint64_t targetBytes() const noexcept { return target_.load(); }
  std::uint64_t bufferedBytes() const;
  std::uint64_t downloadedBytes() const;
  std::uint64_t decodedBytes() const;
  // BASS_FILEPOS_CONNECTED: 1 connected, 2 reconnecting, 0 ended for good.
  int connectionState() const;

  // Tag text in the engine's layout; null when absent. Valid until the next call of
  // the same kind on this stream.
  const char* tags(std::uint32_t kind);

  State state() const noexcept { return state_.load(); }
  // Paused or stopped: the source holds its reconnect attempts until the stream plays again.
  void setState(State s);
  bool playedOut() const noexcept { return playedOut_.load(); }
  void setVolume(float v) noexcept { volume_.store(v); }
  // See StreamSource: the network's state from the system, and a new connection at once.
  void setNetworkDown(bool down);
  void reconnectNow();
  float volume() const noexcept { return volume_.load(); }
  // Evening out the loudness, from the caller's thread: the gain (dB) the station starts at,
  // given before it is switched on; on or off while it plays. Off, the samples pass untouched.
  void setLoudnessStart(double db) noexcept { loudnessStartDb_ = db; }
  void setNormalize(bool on);
  // The gain to start this station at next time; none until enough has been measured.
  std::optional<double> measuredGainDb() const;

  // Recording: the received bytes go to `sink` too (null: no longer). False for HLS,
  // whose segments are not one recordable stream of bytes.
  bool setRecordingSink(std::shared_ptr<orvanta::RecordingSink> sink);

  std::array<float, 1024> lastPlayed() const;
  StreamTimes times() const;

  void mixInto(std::span<float> mix, std::span<float> scratch) noexcept override;

 private:
  // The source's settings, with the creation's deadline.
  SourceSettings sourceSettings();
  // Waits for the source's headers (or its first segment's format) after connect*().
  int waitForSource();
  // The title block the decoder has reached ("StreamTitle='...';"), empty when none.
  std::string currentTitleBlock() const;
  // Every received byte, on the download thread: keeps an Ogg stream's link headers and
  // hands the bytes to a recording.
  void onReceived(std::span<const std::uint8_t> bytes);
  void recordOggPieces(std::vector<OggLinks::Piece> pieces);  // recordMutex_ held
  std::size_t chooseTarget(const StreamFormat& format, int bufferMs) const;
  int rebufferMs() const noexcept { return std::max(settings_.bufferMs, settings_.rebufferMs); }
  // Ring and decoded audio, as bytes of the stream at the measured rate; no lock.
  std::uint64_t heldBytesNoLock() const noexcept;
  // Ring and decoded audio in output frames, the ring at the current connection's rate (else
  // the measured one); no lock.
  std::int64_t heldFramesNoLock() const noexcept;
  void setHighMark(std::size_t bytes);
  // The silence the output has filled as the source's dry-output rule sees it (see mixInto).
  std::uint64_t drySilenceMs() const noexcept;

  const std::string url_;
  const StreamSettings settings_;
  ByteRing ring_;
  PcmFifo pcm_;
  mutable std::mutex lifeMutex_;
  bool cancelled_ = false;
  std::unique_ptr<StreamSource> source_;
  std::string failureReason_;  // creating thread only
  std::unique_ptr<Decoder> decoder_;
  const std::chrono::steady_clock::time_point openDeadline_;
  std::atomic<std::uint64_t> target_{kInitialTargetBytes};
  std::atomic<double> bytesPerSecond_{0.0};  // the rate the target was chosen at
  std::atomic<std::size_t> highMark_{kInitialTargetBytes};  // what the source was given

  std::atomic<State> state_{State::kStopped};
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> playedOut_{false};

  // Evening out: the leveler is made on the caller's thread when first switched on and kept
  // until the stream goes; the audio thread reaches it through `leveler_`.
  double loudnessStartDb_ = 0.0;
  std::unique_ptr<LoudnessLeveler> levelerOwner_;
  std::atomic<LoudnessLeveler*> leveler_{nullptr};
  std::atomic<bool> normalize_{false};
  bool leveling_ = false;  // audio thread only: the gain has not returned to 1 yet

  mutable std::mutex historyMutex_;
  std::array<float, 1024> history_{};  // mono, before volume; ring indexed by historyPos_
  std::size_t historyPos_ = 0;

  mutable std::mutex timesMutex_;
  StreamTimes times_;
  bool audibleSeen_ = false;  // audio thread only
  bool starving_ = false;     // audio thread only
  std::atomic<std::uint32_t> underruns_{0};
  std::atomic<std::uint64_t> starvedFrames_{0};
  // A hold (audio thread only): its frames so far, what was buffered when it began (in
  // frames of audio) and the largest shortfall of arrivals against those frames.
  bool holding_ = false;
  std::int64_t holdFrames_ = 0;
  std::int64_t holdStartFrames_ = 0;
  std::int64_t holdShortfall_ = 0;
  std::atomic<std::uint64_t> drySilenceFrames_{0};
  std::atomic<std::uint32_t> rebuffers_{0};
  std::atomic<int> resumedWithMs_{0};

  std::map<std::uint32_t, std::string> tagTexts_;  // caller's thread only
  bool hls_ = false;

  // Recording (download thread and setRecordingSink()).
  enum class Received { kUnknown, kOgg, kOther };
  std::mutex recordMutex_;
  std::shared_ptr<orvanta::RecordingSink> recordSink_;
  bool recordStarted_ = false;
  Received received_ = Received::kUnknown;  // what this connection sends
  OggLinks oggLinks_;
};

}  // namespace orvanta::engine
