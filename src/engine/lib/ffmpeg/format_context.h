#pragma once
// Owns an AVFormatContext reading from a caller-owned AVIOContext.
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orvanta::engine {

class FormatContext {
 public:
  FormatContext() = default;
  ~FormatContext();
  FormatContext(const FormatContext&) = delete;
  FormatContext& operator=(const FormatContext&) = delete;

  // avformat_open_input on `pb` (not owned); `format` may be null to probe.
  // `interrupt` is polled by FFmpeg during blocking reads. Returns an AVERROR or 0.
  int open(AVIOContext* pb, const AVInputFormat* format, AVIOInterruptCB interrupt, AVDictionary** options);
  void reset() noexcept;  // closes the input; open() may follow
  AVFormatContext* get() const noexcept { return ctx_; }
  AVFormatContext* operator->() const noexcept { return ctx_; }

 private:
  AVFormatContext* ctx_ = nullptr;  // owned, closed with avformat_close_input
};

}  // namespace orvanta::engine
