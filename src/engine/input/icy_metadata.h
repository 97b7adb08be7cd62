#pragma once
// Cuts ICY metadata blocks out of a byte stream. Every `metaint` audio bytes the
// server inserts one length byte (block length / 16) and that many bytes of text,
// NUL-padded. Blocks may be split across any number of reads. Pure, no I/O.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace orvanta::engine {

class IcyMetadataStripper {
 public:
  using AudioSink = std::function<void(std::span<const std::uint8_t>)>;
  // Receives each complete, non-empty block with its NUL padding removed.
  using MetaSink = std::function<void(std::string)>;

  // metaint 0 = the stream carries no metadata; everything is audio.
  explicit IcyMetadataStripper(std::size_t metaint) noexcept : metaint_(metaint), audioLeft_(metaint) {}

  void feed(std::span<const std::uint8_t> data, const AudioSink& audio, const MetaSink& meta);

  // The largest block the format can express: 255 * 16 bytes.
  static constexpr std::size_t kMaxBlockBytes = 255 * 16;

 private:
  std::size_t metaint_;
  std::size_t audioLeft_;     // audio bytes until the next length byte
  std::size_t metaLeft_ = 0;  // metadata bytes still to come in the current block
  bool inMeta_ = false;
  std::string block_;
};

}  // namespace orvanta::engine
