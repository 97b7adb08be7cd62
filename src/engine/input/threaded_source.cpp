#include "engine/input/threaded_source.h"

namespace orvanta::engine {

ThreadedSource::ThreadedSource(std::string url, ByteRing& ring, std::size_t highMark, SourceSettings settings)
    : url_(std::move(url)), ring_(ring), settings_(std::move(settings)), highMark_(highMark) {}

void ThreadedSource::start() {
  thread_ = std::thread([this] { run(); });
}

void ThreadedSource::requestStop() {
  {
    // Under the lock, so that a wait cannot miss it.
    std::lock_guard lock(mutex_);
    stopRequested_.store(true);
  }
  stopCv_.notify_all();
  headersCv_.notify_all();
  wakeTransfer();
}

void ThreadedSource::stop() {
  requestStop();
  if (thread_.joinable()) thread_.join();
}

std::optional<StreamSource::Clock::time_point> ThreadedSource::firstFullAt() const {
  std::lock_guard lock(mutex_);
  return firstFullAt_;
}

void ThreadedSource::markFull() {
  std::lock_guard lock(mutex_);
  if (!firstFullAt_) firstFullAt_ = Clock::now();
}

void ThreadedSource::setHeld(bool held) {
  {
    std::lock_guard lock(mutex_);
    held_ = held;
  }
  stopCv_.notify_all();
}

void ThreadedSource::setNetworkDown(bool down) {
  {
    std::lock_guard lock(mutex_);
    networkDown_ = down;
  }
  stopCv_.notify_all();
}

void ThreadedSource::reconnectNow() {
  {
    std::lock_guard lock(mutex_);
    reconnectNow_.store(true);
  }
  stopCv_.notify_all();
  // A connection under way notices it in its next round.
  wakeTransfer();
}

bool ThreadedSource::sleepFor(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  stopCv_.wait_for(lock, wait, [&] { return stopRequested_.load() || reconnectNow_.load(); });
  reconnectNow_.store(false);  // the wait it asked to end is over
  return !stopRequested_.load();
}

bool ThreadedSource::waitWhileHeld(bool& wasHeld) {
  std::unique_lock lock(mutex_);
  wasHeld = held_ || networkDown_;
  stopCv_.wait(lock, [&] { return stopRequested_.load() || (!held_ && !networkDown_); });
  // Once the hold ends the attempt goes at once; a request made meanwhile is that one.
  if (wasHeld) reconnectNow_.store(false);
  return !stopRequested_.load();
}

}  // namespace orvanta::engine
