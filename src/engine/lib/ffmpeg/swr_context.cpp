/*
 * Builds a resampler in two steps, allocating it with its options and then initialising it, and
 * drops the previous one first so that either failure leaves the handle empty.
 */
#include "engine/lib/ffmpeg/swr_context.h"

namespace orvanta::engine {

bool SwrContextHandle::configure(const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                                 const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate) {
  ctx_.reset();
  SwrContext* raw = nullptr;
  // FFmpeg 5.1 declares the layouts non-const but only reads them.
  if (swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&outLayout), outFormat, outRate,
                          const_cast<AVChannelLayout*>(&inLayout), inFormat, inRate, 0, nullptr) < 0) {
    return false;
  }
  // Owned before swr_init, so the reset() on failure frees it.
  ctx_.reset(raw);
  if (swr_init(raw) < 0) {
    ctx_.reset();
    return false;
  }
  return true;
}

}  // namespace orvanta::engine
