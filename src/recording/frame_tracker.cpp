/*
 * Finds frame starts by reading the length from each header and jumping that far to the next one.
 * feed joins the bytes held from the last call with the new chunk, and skip_ carries the rest of
 * an unfinished frame into later calls. When FrameLength rejects a position, the search moves on
 * by a single byte. Chunks must come in stream order, with takeHeld after the last one.
 */
#include "recording/frame_tracker.h"

#include <algorithm>
#include <utility>

namespace orvanta {
namespace {

constexpr std::size_t kHeaderBytes = 7;  // enough for both kinds

// kbit/s by [version row][layer row][index]; rows: MPEG-1 L1, L2, L3, MPEG-2/2.5 L1, L2/L3.
constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

}  // namespace

std::size_t FrameTracker::FrameLength(Kind kind, const std::uint8_t* h) {
  if (h[0] != 0xFF) return 0;
  if (kind == Kind::kAdts) {
    // The sync bits must be set and the two layer bits 0; the version and CRC bits are ignored.
    if ((h[1] & 0xF6) != 0xF0) return 0;
    if (((h[2] >> 2) & 0x0F) >= 13) return 0;
    // Thirteen bits over three bytes, header included: low bits 0 in h[3], then 0x2E and 0x60,
    // give 368 + 3 = 371.
    const std::size_t length = static_cast<std::size_t>((h[3] & 0x03) << 11 | h[4] << 3 | h[5] >> 5);
    return length >= kHeaderBytes ? length : 0;
  }
  if (kind != Kind::kMpegAudio || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 0x03;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (h[1] >> 1) & 0x03;    // 1: III, 2: II, 3: I
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 0x03;
  // Besides the reserved values, bitrate index 0 (free format) is refused, as it gives no rate to
  // compute a length from.
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  const int padding = (h[2] >> 1) & 0x01;
  const bool mpeg1 = version == 3;
  int row = 0;
  if (mpeg1) {
    row = layer == 3 ? 0 : (layer == 2 ? 1 : 2);
  } else {
    row = layer == 3 ? 3 : 4;
  }
  const long bitrate = kBitrates[row][bitrateIndex] * 1000L;
  long rate = kSampleRates[rateIndex];
  if (version == 2) rate /= 2;
  if (version == 0) rate /= 4;
  if (layer == 3) return static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
  const long factor = (layer == 1 && !mpeg1) ? 72 : 144;
  // MPEG-1 Layer III at 128 kbit/s and 44100 Hz: 144 × 128000 / 44100 gives 417, or 418 with
  // padding.
  return static_cast<std::size_t>(factor * bitrate / rate + padding);
}

FrameTracker::Ready FrameTracker::feed(std::span<const std::uint8_t> chunk) {
  Ready ready;
  ready.bytes.reserve(carry_.size() + chunk.size());
  ready.bytes.insert(ready.bytes.end(), carry_.begin(), carry_.end());
  ready.bytes.insert(ready.bytes.end(), chunk.begin(), chunk.end());
  carry_.clear();
  if (kind_ == Kind::kNone) return ready;
  std::vector<std::uint8_t>& work = ready.bytes;
  std::size_t i = 0;
  while (i < work.size()) {
    if (skip_ > 0) {
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, work.size() - i));
      i += k;
      skip_ -= k;
      continue;
    }
    if (work.size() - i < kHeaderBytes) {
      // The cut header leaves `work` as it enters carry_, so its bytes are handed out only once.
      carry_.assign(work.begin() + static_cast<std::ptrdiff_t>(i), work.end());
      work.resize(i);
      break;
    }
    const std::size_t length = FrameLength(kind_, &work[i]);
    if (length == 0) {
      ++i;  // lost: look for the next sync word
      continue;
    }
    ready.starts.push_back(i);
    skip_ = length;
  }
  return ready;
}

std::vector<std::uint8_t> FrameTracker::takeHeld() {
  return std::exchange(carry_, {});
}

}  // namespace orvanta
