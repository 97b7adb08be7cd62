#pragma once
// What a stream needs from the input that fills its byte ring: one HTTP/ICY
// response (HttpSource) or an HLS playlist's segments (HlsSource). Both run their own
// download thread; every member here may be called from any thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/http_source.h"

namespace orvanta::engine {

class StreamSource {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~StreamSource() = default;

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

  virtual int connectionState() const = 0;  // HttpSource::kEnded/kConnected/kReconnecting
  virtual int reconnects() const = 0;
  virtual int error() const = 0;
  // Why it failed, in plain words (empty when it did not).
  virtual std::string failureReason() const = 0;
  virtual std::uint64_t downloadedBytes() const = 0;
  virtual std::optional<Clock::time_point> firstFullAt() const = 0;

  virtual void setHighMark(std::size_t bytes) = 0;
  virtual void setHeld(bool held) = 0;
  virtual void setStreaming() = 0;
};

// The HTTP/ICY source behind the same face.
class HttpStreamSource final : public StreamSource {
 public:
  HttpStreamSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings)
      : source_(std::move(url), ring, highMark, settings) {}

  int waitForHeaders() override { return source_.waitForHeaders(); }
  void requestStop() override { source_.requestStop(); }
  void stop() override { source_.stop(); }
  std::vector<std::string> headerLines() const override { return source_.headerLines(); }
  bool isIcyResponse() const override { return source_.isIcyResponse(); }
  std::string contentType() const override { return source_.contentType(); }
  std::optional<int> icyBitrateKbps() const override { return source_.icyBitrateKbps(); }
  bool hasIcyMetadata() const override { return source_.hasIcyMetadata(); }
  std::string lastMetadata() const override { return source_.lastMetadata(); }
  int connectionState() const override { return source_.connectionState(); }
  int reconnects() const override { return source_.reconnects(); }
  int error() const override { return source_.error(); }
  std::string failureReason() const override { return source_.failureReason(); }
  std::uint64_t downloadedBytes() const override { return source_.downloadedBytes(); }
  std::optional<Clock::time_point> firstFullAt() const override { return source_.firstFullAt(); }
  void setHighMark(std::size_t bytes) override { source_.setHighMark(bytes); }
  void setHeld(bool held) override { source_.setHeld(held); }
  void setStreaming() override { source_.setStreaming(); }

 private:
  HttpSource source_;
};

}  // namespace orvanta::engine
