#pragma once
// Owns a SwrContext converting decoded frames to the output's float format.
#include <memory>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace orvanta::engine {

class SwrContextHandle {
 public:
  // Returns false (and holds nothing) when FFmpeg refuses the conversion.
  bool configure(const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                 const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate);
  SwrContext* get() const noexcept { return ctx_.get(); }
  explicit operator bool() const noexcept { return ctx_ != nullptr; }

 private:
  struct Free {
    void operator()(SwrContext* ctx) const noexcept { swr_free(&ctx); }
  };
  std::unique_ptr<SwrContext, Free> ctx_;
};

}  // namespace orvanta::engine
