/*
 * Lets FFmpeg pull bytes through a std::function: the context carries `this` as its opaque
 * pointer, and Read turns it back to call read_.
 */
#include "engine/lib/ffmpeg/avio_context.h"

#include <new>

extern "C" {
#include <libavutil/mem.h>
}

namespace orvanta::engine {

AvioContext::AvioContext(ReadFn read, int bufferSize) : read_(std::move(read)) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(static_cast<std::size_t>(bufferSize)));
  if (buffer == nullptr) throw std::bad_alloc();
  ctx_ = avio_alloc_context(buffer, bufferSize, 0, this, &AvioContext::Read, nullptr, nullptr);
  // The context owns the buffer only once it exists, and a throwing constructor runs no
  // destructor.
  if (ctx_ == nullptr) {
    av_free(buffer);
    throw std::bad_alloc();
  }
}

AvioContext::~AvioContext() {
  // Probing may have replaced the buffer; free the one the context holds now.
  av_freep(&ctx_->buffer);
  avio_context_free(&ctx_);
}

int AvioContext::Read(void* opaque, std::uint8_t* buffer, int size) {
  return static_cast<AvioContext*>(opaque)->read_(buffer, size);
}

}  // namespace orvanta::engine
