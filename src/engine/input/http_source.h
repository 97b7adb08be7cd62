#pragma once
// Downloads one HTTP/HTTPS/ICY response into a ByteRing.
//
// Threads: run() is the download thread; every other member may be called from any
// thread (the UI thread and the decoder thread read state, stop() comes from the
// owner). The libcurl handles are touched only on the download thread; the others
// reach it through CurlMulti::wakeup() and the ring's condition variables. Shared
// state (headers, metadata, status) is guarded by `mutex_`; plain flags are atomics.
//
// Back-pressure: when the ring holds `highMark` bytes the write callback pauses the
// transfer; the thread then sleeps on the ring until the level falls to the low mark
// and resumes it. Memory stays at the ring's fixed size.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/buffer/byte_ring.h"
#include "engine/input/curl_easy.h"
#include "engine/input/curl_multi.h"
#include "engine/input/icy_metadata.h"

namespace orvanta::engine {

struct HttpSourceSettings {
  int connectTimeoutMs = 5000;  // also the limit for a response that never comes
  int readStallMs = 15000;      // no byte for this long while streaming: the server is dead
  int maxRedirects = 5;
};

class HttpSource {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the download thread at once. The ring must outlive the source.
  HttpSource(std::string url, ByteRing& ring, std::size_t highMark, HttpSourceSettings settings);
  ~HttpSource();
  HttpSource(const HttpSource&) = delete;
  HttpSource& operator=(const HttpSource&) = delete;

  // Blocks until the final response's headers are in (BASS_OK) or the transfer failed
  // first (its error code).
  int waitForHeaders();

  // Asks the thread to end and joins it. The owner aborts the ring first when the
  // thread may be waiting on it.
  void stop();

  // The final response's status line and header lines as received, without CR LF.
  std::vector<std::string> headerLines() const;
  bool isIcyResponse() const;
  std::string contentType() const;
  std::size_t metaint() const;
  std::optional<int> icyBitrateKbps() const;
  // The last metadata block received, empty when none came.
  std::string lastMetadata() const;
  bool hasIcyMetadata() const { return metaint() > 0; }

  bool connected() const noexcept { return connected_.load(); }
  // BASS_OK, or the error that ended the transfer (also after the headers came).
  int error() const;
  std::uint64_t downloadedBytes() const noexcept { return downloaded_.load(); }
  std::optional<Clock::time_point> firstFullAt() const;

  // The fill target; the transfer pauses there. Any thread.
  void setHighMark(std::size_t bytes) noexcept { highMark_.store(bytes); }
  std::size_t highMark() const noexcept { return highMark_.load(); }
  // After the format is known the stall limit switches from the connect timeout.
  void setStreaming() noexcept { streaming_.store(true); }

 private:
  void run();
  void setUpTransfer();
  std::size_t onHeader(const char* data, std::size_t size);
  std::size_t onBody(const char* data, std::size_t size);
  void finishHeaders();
  void finishTransfer(int error);
  std::size_t lowMark() const noexcept { return highMark_.load() * 3 / 4; }

  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);

  const std::string url_;
  ByteRing& ring_;
  const HttpSourceSettings settings_;

  // Download thread only.
  CurlEasy easy_;
  CurlStringList requestHeaders_;
  CurlStringList icyAliases_;
  CurlMulti multi_;  // declared after easy_: detaches it before it is cleaned up
  std::optional<IcyMetadataStripper> stripper_;
  std::vector<std::string> pendingLines_;  // the response being received
  std::size_t pendingBytes_ = 0;
  bool headerOverflow_ = false;
  bool paused_ = false;
  Clock::time_point lastActivity_;

  mutable std::mutex mutex_;
  std::condition_variable headersCv_;
  bool headersDone_ = false;
  bool ended_ = false;
  int error_ = 0;
  std::vector<std::string> headerLines_;
  bool icy_ = false;
  std::string contentType_;
  std::size_t metaint_ = 0;
  std::optional<int> icyBitrate_;
  std::string lastMeta_;
  std::optional<Clock::time_point> firstFullAt_;

  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> connected_{true};
  std::atomic<bool> streaming_{false};
  std::atomic<std::size_t> highMark_;
  std::atomic<std::uint64_t> downloaded_{0};
  std::thread thread_;
};

}  // namespace orvanta::engine
