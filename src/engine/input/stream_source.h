#pragma once
// What a stream needs from the input that fills its byte ring: one HTTP/ICY
// response (HttpSource) or an HLS playlist's segments (HlsSource). Both run their own
// download thread (ThreadedSource); every member here may be called from any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::engine {

class StreamSource {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~StreamSource() = default;

  // What BASS_FILEPOS_CONNECTED reads: 1 while a connection delivers, 2 while
  // reconnecting, 0 once the download has ended for good.
  static constexpr int kEnded = 0;
  static constexpr int kConnected = 1;
  static constexpr int kReconnecting = 2;

  // Blocks until the source knows what it delivers (BASS_OK) or failed (its code).
  virtual int waitForHeaders() = 0;
  // Marks the stop without waiting, so that a transfer ended next is no drop to retry.
  virtual void requestStop() = 0;
  // Ends the download thread and joins it; the owner aborts the ring first.
  virtual void stop() = 0;

  virtual std::vector<std::string> headerLines() const = 0;
  virtual bool isIcyResponse() const = 0;
  // The content type of what is being delivered now (asked again after a boundary).
  virtual std::string contentType() const = 0;
  virtual std::optional<int> icyBitrateKbps() const = 0;
  virtual bool hasIcyMetadata() const = 0;
  // The last title the input itself carries ("StreamTitle='...';"), empty when none.
  virtual std::string lastMetadata() const = 0;

  virtual int connectionState() const = 0;  // kEnded, kConnected or kReconnecting
  virtual int reconnects() const = 0;
  virtual int error() const = 0;
  // Why it failed, in plain words (empty when it did not).
  virtual std::string failureReason() const = 0;
  virtual std::uint64_t downloadedBytes() const = 0;
  virtual std::optional<Clock::time_point> firstFullAt() const = 0;

  virtual void setHighMark(std::size_t bytes) = 0;
  virtual void setHeld(bool held) = 0;
  virtual void setStreaming() = 0;
  // The system says the network is down: a dropped connection waits for it instead of
  // using up its attempts (and its outage's clock).
  virtual void setNetworkDown(bool down) = 0;
  // Connects again at once: ends a retry wait, or drops the connection under way and
  // makes a new one (a new outage, so with its whole time limit).
  virtual void reconnectNow() = 0;
};

}  // namespace orvanta::engine
