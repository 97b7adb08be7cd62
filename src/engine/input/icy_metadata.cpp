/*
 * Splits a byte stream into audio and metadata by counting down two lengths that outlive each
 * call, so a chunk may end anywhere, even right after a length byte. Audio reaches its sink as
 * views into the caller's buffer, while metadata is gathered in a string until complete.
 */
#include "engine/input/icy_metadata.h"

#include <algorithm>

namespace orvanta::engine {

void IcyMetadataStripper::feed(std::span<const std::uint8_t> data, const AudioSink& audio,
                               const MetaSink& meta) {
  if (metaint_ == 0) {
    if (!data.empty()) audio(data);
    return;
  }
  while (!data.empty()) {
    if (!inMeta_) {
      if (audioLeft_ > 0) {
        const std::size_t n = std::min(audioLeft_, data.size());
        audio(data.first(n));
        data = data.subspan(n);
        audioLeft_ -= n;
        continue;
      }
      // The length byte.
      metaLeft_ = static_cast<std::size_t>(data.front()) * 16;
      data = data.subspan(1);
      block_.clear();
      inMeta_ = metaLeft_ > 0;
      // A length byte of 0 means no block here, so the next audio run begins at once.
      if (!inMeta_) audioLeft_ = metaint_;
      continue;
    }
    const std::size_t n = std::min(metaLeft_, data.size());
    block_.append(reinterpret_cast<const char*>(data.data()), n);
    data = data.subspan(n);
    metaLeft_ -= n;
    if (metaLeft_ == 0) {
      inMeta_ = false;
      audioLeft_ = metaint_;
      // Padding and anything after an embedded NUL is not text.
      block_.resize(std::min(block_.size(), block_.find('\0')));
      // Without a NUL, find returned npos and the whole block was kept; one of only NULs is now
      // empty.
      if (!block_.empty()) meta(std::move(block_));
      block_.clear();
    }
  }
}

}  // namespace orvanta::engine
