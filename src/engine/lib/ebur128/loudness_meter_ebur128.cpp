#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/lib/ebur128/loudness_meter.h"

namespace orvanta::engine {
namespace {

// One libebur128 state, closed with the object.
struct State {
  explicit State(ebur128_state* s) : state(s) {}
  ~State() { ebur128_destroy(&state); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ebur128_state* state;
};

class Ebur128Meter final : public LoudnessMeter {
 public:
  Ebur128Meter(ebur128_state* loudness, ebur128_state* peaks, unsigned channels)
      : loudness_(loudness), peaks_(peaks), channels_(channels) {}

  Block add(std::span<const float> interleaved) noexcept override {
    Block block{-std::numeric_limits<double>::infinity(), 0.0};
    const std::size_t frames = interleaved.size() / channels_;
    if (frames == 0 ||
        ebur128_add_frames_float(loudness_.state, interleaved.data(), frames) != EBUR128_SUCCESS) {
      return block;
    }
    ebur128_loudness_momentary(loudness_.state, &block.momentaryLufs);
    for (unsigned c = 0; c < channels_; ++c) {
      double peak = 0.0;
      if (ebur128_prev_sample_peak(loudness_.state, c, &peak) == EBUR128_SUCCESS) {
        block.samplePeak = std::max(block.samplePeak, peak);
      }
    }
    return block;
  }

  double truePeak(std::span<const float> interleaved) noexcept override {
    const std::size_t frames = interleaved.size() / channels_;
    if (frames == 0 ||
        ebur128_add_frames_float(peaks_.state, interleaved.data(), frames) != EBUR128_SUCCESS) {
      return std::numeric_limits<double>::infinity();  // unknown: the gain takes no chance
    }
    double result = 0.0;
    // The interpolator lags a few samples behind: the samples' own peak covers the block's end.
    for (unsigned c = 0; c < channels_; ++c) {
      double peak = 0.0;
      if (ebur128_prev_true_peak(peaks_.state, c, &peak) == EBUR128_SUCCESS) result = std::max(result, peak);
      if (ebur128_prev_sample_peak(peaks_.state, c, &peak) == EBUR128_SUCCESS)
        result = std::max(result, peak);
    }
    return result;
  }

 private:
  State loudness_;
  State peaks_;
  unsigned channels_;
};

}  // namespace

bool LoudnessMeter::Available() noexcept {
  return true;
}

std::unique_ptr<LoudnessMeter> LoudnessMeter::Make(int channels, int sampleRate) {
  if (channels <= 0 || sampleRate <= 0) return nullptr;
  // Momentary loudness and peaks only: neither keeps a growing list of blocks, so feeding them
  // never allocates (integrated mode would, a block every 100 ms). The true peak has a state of
  // its own, fed only with the blocks it is asked about.
  const auto make = [&](int mode) {
    return ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate), mode);
  };
  ebur128_state* loudness = make(EBUR128_MODE_M | EBUR128_MODE_SAMPLE_PEAK);
  ebur128_state* peaks = make(EBUR128_MODE_TRUE_PEAK);
  if (loudness == nullptr || peaks == nullptr) {
    if (loudness != nullptr) ebur128_destroy(&loudness);
    if (peaks != nullptr) ebur128_destroy(&peaks);
    return nullptr;
  }
  return std::make_unique<Ebur128Meter>(loudness, peaks, static_cast<unsigned>(channels));
}

}  // namespace orvanta::engine
