/*
 * Passes float samples through a circular store whose sizes and indices count samples, not bytes
 * or frames. write() splits a large block into as many pieces as the room requires and sleeps
 * while there is none; read() takes what is there and wakes it. finish() sets the flag that
 * drained() combines with an empty store.
 */
#include "engine/buffer/pcm_fifo.h"

#include <algorithm>
#include <cstring>

namespace orvanta::engine {

PcmFifo::PcmFifo(std::size_t capacitySamples) : data_(capacitySamples) {}

bool PcmFifo::write(std::span<const float> samples) {
  while (!samples.empty()) {
    std::unique_lock lock(mutex_);
    roomReady_.wait(lock, [&] { return aborted_ || size_ < data_.size(); });
    // Pieces stored in earlier rounds stay in the FIFO, so false does not mean that nothing was
    // written.
    if (aborted_) return false;
    const std::size_t n = std::min(samples.size(), data_.size() - size_);
    const std::size_t tail = (head_ + size_) % data_.size();
    const std::size_t first = std::min(n, data_.size() - tail);
    std::memcpy(data_.data() + tail, samples.data(), first * sizeof(float));
    std::memcpy(data_.data(), samples.data() + first, (n - first) * sizeof(float));
    size_ += n;
    levelCopy_.store(size_, std::memory_order_relaxed);
    // If 600 places are free for 1000 samples, 600 go in now and 400 wait for the next round, with
    // the lock released in between.
    samples = samples.subspan(n);
  }
  return true;
}

std::size_t PcmFifo::read(std::span<float> out) {
  std::size_t n = 0;
  {
    std::lock_guard lock(mutex_);
    n = std::min(out.size(), size_);
    if (n == 0) return 0;
    const std::size_t first = std::min(n, data_.size() - head_);
    std::memcpy(out.data(), data_.data() + head_, first * sizeof(float));
    std::memcpy(out.data() + first, data_.data(), (n - first) * sizeof(float));
    head_ = (head_ + n) % data_.size();
    size_ -= n;
    levelCopy_.store(size_, std::memory_order_relaxed);
  }
  if (n > 0) roomReady_.notify_one();
  return n;
}

void PcmFifo::finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  finishedCopy_.store(true, std::memory_order_relaxed);
}

void PcmFifo::abort() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  roomReady_.notify_all();
}

std::size_t PcmFifo::level() const {
  std::lock_guard lock(mutex_);
  return size_;
}

bool PcmFifo::drained() const {
  std::lock_guard lock(mutex_);
  return finished_ && size_ == 0;
}

}  // namespace orvanta::engine
