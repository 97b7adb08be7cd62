#pragma once
// Owns an AVIOContext whose reads come from a callback, and its buffer.
#include <cstdint>
#include <functional>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
}

namespace orvanta::engine {

class AvioContext {
 public:
  // Returns bytes read (> 0), AVERROR_EOF at the end, or another AVERROR.
  using ReadFn = std::function<int(std::uint8_t* buffer, int size)>;

  AvioContext(ReadFn read, int bufferSize);  // throws std::bad_alloc
  ~AvioContext();
  AvioContext(const AvioContext&) = delete;
  AvioContext& operator=(const AvioContext&) = delete;

  AVIOContext* get() const noexcept { return ctx_; }

 private:
  static int Read(void* opaque, std::uint8_t* buffer, int size);
  ReadFn read_;
  AVIOContext* ctx_ = nullptr;  // owned; freed with its (possibly reallocated) buffer
};

}  // namespace orvanta::engine
