/*
 * Ties an AVCodecContext's lifetime to a unique_ptr, so the wrapper can be moved but not copied; a
 * failed allocation leaves it empty, which operator bool reveals before use.
 */
#pragma once
// Owns an AVCodecContext.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orvanta::engine {

class CodecContext {
 public:
  explicit CodecContext(const AVCodec* codec) : ctx_(avcodec_alloc_context3(codec)) {}
  explicit operator bool() const noexcept { return ctx_ != nullptr; }
  AVCodecContext* get() const noexcept { return ctx_.get(); }
  AVCodecContext* operator->() const noexcept { return ctx_.get(); }

 private:
  struct Free {
    void operator()(AVCodecContext* ctx) const noexcept { avcodec_free_context(&ctx); }
  };
  std::unique_ptr<AVCodecContext, Free> ctx_;
};

}  // namespace orvanta::engine
