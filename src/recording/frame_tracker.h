#pragma once
// Follows the frames of an MPEG audio or ADTS AAC byte stream across arbitrary chunks, so
// that a recording can be cut where a frame begins. Pure.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/content_type.h"

namespace orvanta {

class FrameTracker {
 public:
  using Kind = engine::Framing;

  // From the response's content type (engine/content_type.h): MP3 and AAC streams have
  // frames we can find.
  static Kind KindFor(std::string_view contentType) noexcept {
    return engine::ContentTypeOf(contentType).framing;
  }

  explicit FrameTracker(Kind kind) : kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

  // What can be written now: the bytes held back last time, then `chunk`, less a header
  // cut at its end (held back until the next chunk shows whether a frame starts there),
  // and the offsets in those bytes where a frame begins (none for kNone).
  struct Ready {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> starts;
  };
  Ready feed(std::span<const std::uint8_t> chunk);
  // The bytes still held back (at the end of the stream).
  std::vector<std::uint8_t> takeHeld();

  // The length of the frame whose header starts at `header` (at least 7 bytes), 0 when
  // no frame of this kind starts there.
  static std::size_t FrameLength(Kind kind, const std::uint8_t* header);

 private:
  Kind kind_;
  std::vector<std::uint8_t> carry_;  // a header cut at the end of the last chunk
  std::uint64_t skip_ = 0;           // bytes of the current frame still to come
};

}  // namespace orvanta
