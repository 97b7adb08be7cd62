#pragma once
// What the HTTP/ICY and the HLS source share: the download thread and its stop, the
// waits it sleeps in, and the counters every StreamSource reports.
//
// Threads: the derived class's run() is the download thread; start() launches it at the
// end of the derived constructor, and the derived destructor calls stop() while its own
// members still exist. requestStop() marks the stop under `mutex_` before it wakes
// anything (the waits below, a waitForHeaders(), the transfer under way through
// wakeTransfer()): a wait cannot miss it, and a transfer that the wake ends is never
// taken for a drop. `mutex_` also guards the derived class's shared state.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/buffer/byte_ring.h"
#include "engine/input/connection_limits.h"
#include "engine/input/stream_source.h"

namespace orvanta::engine {

class ThreadedSource : public StreamSource {
 public:
  ThreadedSource(const ThreadedSource&) = delete;
  ThreadedSource& operator=(const ThreadedSource&) = delete;

  void requestStop() final;
  void stop() final;

  int connectionState() const final { return link_.load(); }
  int reconnects() const final { return reconnects_.load(); }
  std::uint64_t downloadedBytes() const final { return downloaded_.load(); }
  std::optional<Clock::time_point> firstFullAt() const final;

  void setHighMark(std::size_t bytes) final { highMark_.store(bytes); }
  // While held (the listener paused), a failed connection is not retried: the attempts,
  // and the outage's clock, start when the hold ends.
  void setHeld(bool held) final;
  void setStreaming() final { streaming_.store(true); }
  void setNetworkDown(bool down) final;
  void reconnectNow() final;

 protected:
  // The ring must outlive the source.
  ThreadedSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings);
  ~ThreadedSource() override = default;

  // Launches run() on the download thread; the last step of the derived constructor.
  void start();
  virtual void run() = 0;
  // Makes the transfer under way (if any) notice the stop at once. Any thread.
  virtual void wakeTransfer() noexcept = 0;

  bool stopRequested() const noexcept { return stopRequested_.load(); }
  // Both false once stopped. sleepFor() ends early on reconnectNow(); waitWhileHeld()
  // waits while the listener has paused or the network is down (`wasHeld`: it did).
  bool sleepFor(std::chrono::milliseconds wait);
  bool waitWhileHeld(bool& wasHeld);
  // A reconnectNow() not yet acted on; clears it.
  bool takeReconnectRequest() noexcept { return reconnectNow_.exchange(false); }
  // The first time the ring held the fill target (for measurements).
  void markFull();

  const std::string url_;
  ByteRing& ring_;
  const SourceSettings settings_;

  mutable std::mutex mutex_;
  std::condition_variable headersCv_;
  std::atomic<int> link_{kConnected};
  std::atomic<int> reconnects_{0};
  std::atomic<bool> streaming_{false};
  std::atomic<std::size_t> highMark_;
  std::atomic<std::uint64_t> downloaded_{0};

 private:
  std::condition_variable stopCv_;  // wakes a retry wait (stop, end of a hold)
  bool held_ = false;
  bool networkDown_ = false;
  std::atomic<bool> reconnectNow_{false};
  std::optional<Clock::time_point> firstFullAt_;
  std::atomic<bool> stopRequested_{false};
  std::thread thread_;
};

}  // namespace orvanta::engine
