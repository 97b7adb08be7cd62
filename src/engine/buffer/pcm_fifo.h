#pragma once
// Decoded samples (interleaved float, output channel count) between the decoder
// thread (writer, blocks while full) and the audio callback (reader, never blocks:
// it takes what is there). One mutex guards the indices and is held only for a
// memcpy; `roomReady_` wakes the writer, abort() releases it for good.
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

 private:
  mutable std::mutex mutex_;
  std::condition_variable roomReady_;
  std::vector<float> data_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  bool finished_ = false;
  bool aborted_ = false;
};

}  // namespace orvanta::engine
