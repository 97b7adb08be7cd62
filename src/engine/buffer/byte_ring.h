#pragma once
// A fixed circular buffer of compressed stream bytes between the download thread
// (the only writer) and the decoder thread (the only reader); the UI thread reads
// the fill level (the audio thread too, through the lock-free copies). One mutex guards the
// indices, two condition variables carry the
// wake-ups: `dataReady_` for the reader, `roomReady_` for a writer waiting at the
// high mark. abort() wakes both sides for good, so no wait outlives a stop.
//
// A reconnect marks a boundary where the new connection's bytes begin: the reader
// stops there (read() returns 0 and atBoundary() is true) so that the decoder can
// start afresh on the new bytes, then passBoundary() lets it read on.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace orvanta::engine {

class ByteRing {
 public:
  explicit ByteRing(std::size_t capacity);

  std::size_t capacity() const noexcept { return data_.size(); }
  std::size_t level() const;
  // The level and the end, without the lock (copies kept beside the indices): for the
  // audio thread, which must not wait on the decoder.
  std::size_t levelNoLock() const noexcept { return levelCopy_.load(std::memory_order_relaxed); }
  bool finishedNoLock() const noexcept { return finishedCopy_.load(std::memory_order_relaxed); }
  std::uint64_t totalWritten() const;
  std::uint64_t totalRead() const;

  // Writer side. Copies what fits and returns how much that was; never blocks.
  std::size_t write(std::span<const std::uint8_t> bytes);
  // Sees every byte written from now on, on the writer's thread (recording), and an
  // empty span at each boundary. Any thread; an empty function removes it.
  void setTap(std::function<void(std::span<const std::uint8_t>)> tap);
  // Blocks until the level is at most `mark`; false once aborted.
  bool waitForLevelAtMost(std::size_t mark);
  // No more bytes will come; the reader drains what is left and then sees the end.
  void finish();
  // The bytes written from now on come from a new connection.
  void markBoundary();

  // Reader side. Blocks until some bytes, a boundary, the end or an abort; 0 means
  // one of the last three. Never reads across a boundary.
  std::size_t read(std::span<std::uint8_t> out);
  // True when every byte before a boundary has been read.
  bool atBoundary() const;
  // Moves the reader past the boundary it stands at.
  void passBoundary();
  // Copies up to out.size() bytes without consuming them, once `minBytes` are there
  // (or the end or an abort came first).
  std::size_t peek(std::span<std::uint8_t> out, std::size_t minBytes);

  void abort();
  bool aborted() const;
  bool finished() const;

 private:
  std::size_t copyOut(std::span<std::uint8_t> out) const;  // lock held
  bool atBoundaryLocked() const { return !boundaries_.empty() && boundaries_.front() <= read_; }

  mutable std::mutex mutex_;
  std::condition_variable dataReady_;
  std::condition_variable roomReady_;
  std::vector<std::uint8_t> data_;
  std::size_t head_ = 0;  // next byte to read
  std::size_t size_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t read_ = 0;
  std::deque<std::uint64_t> boundaries_;  // stream offsets (in written_ terms) of new connections
  bool finished_ = false;
  bool aborted_ = false;
  std::atomic<std::size_t> levelCopy_{0};   // size_, written under the lock
  std::atomic<bool> finishedCopy_{false};  // finished_, written under the lock
  std::mutex tapMutex_;  // the writer and setTap() only; never held with mutex_
  std::function<void(std::span<const std::uint8_t>)> tap_;
};

}  // namespace orvanta::engine
