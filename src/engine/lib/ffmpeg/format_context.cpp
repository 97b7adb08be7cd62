/*
 * Opens an FFmpeg input over the caller's AVIOContext and stores it in ctx_ only on success, so
 * get() is null after a failed open.
 */
#include "engine/lib/ffmpeg/format_context.h"

namespace orvanta::engine {

FormatContext::~FormatContext() {
  reset();
}

void FormatContext::reset() noexcept {
  if (ctx_ != nullptr) avformat_close_input(&ctx_);
}

int FormatContext::open(AVIOContext* pb, const AVInputFormat* format, AVIOInterruptCB interrupt,
                        AVDictionary** options) {
  if (ctx_ != nullptr) avformat_close_input(&ctx_);
  AVFormatContext* ctx = avformat_alloc_context();
  if (ctx == nullptr) return AVERROR(ENOMEM);
  ctx->pb = pb;
  // With this flag avformat_close_input leaves pb alone, so the caller still frees it.
  ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  ctx->interrupt_callback = interrupt;
  // On failure avformat_open_input frees the context itself.
  const int result = avformat_open_input(&ctx, "", format, options);
  if (result >= 0) ctx_ = ctx;
  return result;
}

}  // namespace orvanta::engine
