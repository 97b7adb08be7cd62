// ICY de-interleaving: the same wire cut whole, in pieces of fuzzed sizes and byte by
// byte gives the same audio and the same blocks; blocks are non-empty, hold no NUL and
// fit the format; audio plus block bytes never exceed the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/input/icy_metadata.h"
#include "fuzz_check.h"

using orvanta::engine::IcyMetadataStripper;

namespace {

struct Cut {
  std::string audio;
  std::vector<std::string> blocks;
  bool operator==(const Cut&) const = default;
};

// Feeds `wire` in pieces whose sizes come from `sizes` in turn (0 means the rest).
Cut Strip(std::size_t metaint, std::span<const std::uint8_t> wire, std::span<const std::uint8_t> sizes) {
  IcyMetadataStripper stripper(metaint);
  Cut cut;
  std::size_t next = 0;
  while (!wire.empty()) {
    std::size_t piece = wire.size();
    if (!sizes.empty()) {
      piece = sizes[next++ % sizes.size()];
      if (piece == 0) piece = wire.size();
    }
    piece = std::min(piece, wire.size());
    stripper.feed(
        wire.first(piece),
        [&](std::span<const std::uint8_t> a) {
          cut.audio.append(reinterpret_cast<const char*>(a.data()), a.size());
        },
        [&](std::string block) { cut.blocks.push_back(std::move(block)); });
    wire = wire.subspan(piece);
  }
  return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Byte 0: metaint (0 = no metadata, small values reach many blocks); byte 1: how many
  // piece sizes follow; then the sizes, then the wire.
  const std::size_t metaint = data[0] % 64;
  const std::size_t sizeCount = std::min<std::size_t>(data[1] % 16, size - 2);
  const std::span<const std::uint8_t> sizes(data + 2, sizeCount);
  const std::span<const std::uint8_t> wire(data + 2 + sizeCount, size - 2 - sizeCount);

  const Cut whole = Strip(metaint, wire, {});
  const std::uint8_t one[] = {1};
  FUZZ_CHECK(Strip(metaint, wire, sizes) == whole);
  FUZZ_CHECK(Strip(metaint, wire, one) == whole);

  std::size_t blockBytes = 0;
  for (const auto& block : whole.blocks) {
    FUZZ_CHECK(!block.empty());
    FUZZ_CHECK(block.find('\0') == std::string::npos);
    FUZZ_CHECK(block.size() <= IcyMetadataStripper::kMaxBlockBytes);
    blockBytes += block.size();
  }
  FUZZ_CHECK(whole.audio.size() + blockBytes <= wire.size());
  if (metaint == 0) FUZZ_CHECK(whole.audio.size() == wire.size() && whole.blocks.empty());
  return 0;
}
