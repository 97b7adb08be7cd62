#pragma once
// Decoded samples (interleaved float, output channel count) between the decoder
// thread (writer, blocks while full) and the audio callback (reader, never blocks:
// it takes what is there). One mutex guards the indices and is held only for a
// memcpy; `roomReady_` wakes the writer, abort() releases it for good. The level and
// the end are also kept in atomics, for readers that must not take the lock.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

namespace orvanta::engine {

class PcmFifo {
 public:
  explicit PcmFifo(std::size_t capacitySamples);

  // Blocks until everything is stored; false when aborted first.
  bool write(std::span<const float> samples);
  // Never blocks; returns the number of samples copied.
  std::size_t read(std::span<float> out);
  void finish();  // the writer has ended: once drained, the stream has played out
  void abort();

  std::size_t level() const;
  bool drained() const;  // finished and empty
  std::size_t levelNoLock() const noexcept { return levelCopy_.load(std::memory_order_relaxed); }
  bool finishedNoLock() const noexcept { return finishedCopy_.load(std::memory_order_relaxed); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable roomReady_;
  std::vector<float> data_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  bool finished_ = false;
  bool aborted_ = false;
  std::atomic<std::size_t> levelCopy_{0};   // size_, written under the lock
  std::atomic<bool> finishedCopy_{false};  // finished_, written under the lock
};

}  // namespace orvanta::engine
