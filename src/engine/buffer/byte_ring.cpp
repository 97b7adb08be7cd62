/*
 * Copies stream bytes into and out of a circular store described by a start index and a count, so
 * each write() works out its position afresh. Two running totals sit beside them, and a boundary
 * is simply a value of the written total that the read total has to reach. Indices, flags and
 * boundaries change under mutex_; waiters are notified once it is released, and the tap runs after
 * that under its own lock.
 */
#include "engine/buffer/byte_ring.h"

#include <algorithm>
#include <cstring>

namespace orvanta::engine {

ByteRing::ByteRing(std::size_t capacity) : data_(capacity) {}

std::size_t ByteRing::level() const {
  std::lock_guard lock(mutex_);
  return size_;
}

std::uint64_t ByteRing::totalWritten() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::uint64_t ByteRing::totalRead() const {
  std::lock_guard lock(mutex_);
  return read_;
}

std::size_t ByteRing::write(std::span<const std::uint8_t> bytes) {
  std::size_t n = 0;
  {
    std::lock_guard lock(mutex_);
    if (aborted_ || finished_) return 0;
    n = std::min(bytes.size(), data_.size() - size_);
    // A full ring and one of capacity 0 both end here, so the modulo below cannot divide by zero.
    if (n == 0) return 0;
    // With capacity 10, head_ 7 and size_ 2 the tail is 9: of 5 bytes, 1 goes to index 9 and 4 to
    // the front.
    const std::size_t tail = (head_ + size_) % data_.size();
    const std::size_t first = std::min(n, data_.size() - tail);
    std::memcpy(data_.data() + tail, bytes.data(), first);
    std::memcpy(data_.data(), bytes.data() + first, n - first);
    size_ += n;
    levelCopy_.store(size_, std::memory_order_relaxed);
    written_ += n;
  }
  if (n > 0) {
    dataReady_.notify_all();
    std::lock_guard lock(tapMutex_);
    // Sees just the accepted part, so bytes offered again after a short write are not recorded
    // twice.
    if (tap_) tap_(bytes.first(n));
  }
  return n;
}

void ByteRing::setTap(std::function<void(std::span<const std::uint8_t>)> tap) {
  std::lock_guard lock(tapMutex_);
  tap_ = std::move(tap);
}

bool ByteRing::waitForLevelAtMost(std::size_t mark) {
  std::unique_lock lock(mutex_);
  roomReady_.wait(lock, [&] { return aborted_ || size_ <= mark; });
  return !aborted_;
}

void ByteRing::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedCopy_.store(true, std::memory_order_relaxed);
  }
  dataReady_.notify_all();
}

void ByteRing::markBoundary() {
  {
    std::lock_guard lock(mutex_);
    if (aborted_ || finished_) return;
    // A connection that brought no bytes leaves nothing to start afresh on.
    if (!boundaries_.empty() && boundaries_.back() == written_) return;
    boundaries_.push_back(written_);
  }
  dataReady_.notify_all();
  std::lock_guard lock(tapMutex_);
  if (tap_) tap_({});
}

bool ByteRing::atBoundary() const {
  std::lock_guard lock(mutex_);
  return atBoundaryLocked();
}

void ByteRing::passBoundary() {
  std::lock_guard lock(mutex_);
  while (atBoundaryLocked()) boundaries_.pop_front();
}

std::size_t ByteRing::copyOut(std::span<std::uint8_t> out) const {
  const std::size_t n = std::min(out.size(), size_);
  if (n == 0) return 0;  // memcpy must not see the null pointer of an empty span
  const std::size_t first = std::min(n, data_.size() - head_);
  std::memcpy(out.data(), data_.data() + head_, first);
  std::memcpy(out.data() + first, data_.data(), n - first);
  return n;
}

std::size_t ByteRing::read(std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  std::size_t n = 0;
  {
    std::unique_lock lock(mutex_);
    dataReady_.wait(lock, [&] { return aborted_ || finished_ || size_ > 0 || atBoundaryLocked(); });
    if (aborted_ || atBoundaryLocked()) return 0;
    // With read_ at 900 and a boundary at 1000, at most 100 bytes are copied, however large the
    // buffer; once they are read, the next call returns 0.
    const std::uint64_t untilBoundary = boundaries_.empty() ? out.size() : boundaries_.front() - read_;
    n = copyOut(out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), untilBoundary))));
    head_ = (head_ + n) % data_.size();
    size_ -= n;
    levelCopy_.store(size_, std::memory_order_relaxed);
    read_ += n;
  }
  roomReady_.notify_all();
  return n;
}

std::size_t ByteRing::peek(std::span<std::uint8_t> out, std::size_t minBytes) {
  std::unique_lock lock(mutex_);
  // Boundaries are not looked at, so the copy may span two connections. A minBytes above the
  // capacity is met only by the end or an abort.
  dataReady_.wait(lock, [&] { return aborted_ || finished_ || size_ >= minBytes; });
  if (aborted_) return 0;
  return copyOut(out);
}

void ByteRing::abort() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  dataReady_.notify_all();
  roomReady_.notify_all();
}

bool ByteRing::aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

bool ByteRing::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

}  // namespace orvanta::engine
