#pragma once
// Evens out one stream's loudness in the mixer: measures each block as it plays (before the
// gain, so the spectrum and the measurement see the station as sent), asks LoudnessGain for
// the block's gain and applies it, moving smoothly from the last block's gain to this one's.
//
// Made on the engine caller's thread; apply() and release() run on the audio thread only and
// neither allocate nor lock; measuredDb() may be read from any thread.
#include <atomic>
#include <memory>
#include <optional>
#include <span>

#include "engine/lib/ebur128/loudness_meter.h"
#include "engine/output/loudness_gain.h"

namespace orvanta::engine {

class LoudnessLeveler {
 public:
  // Null where there is no meter. `startDb`: the station's gain from its last play.
  static std::unique_ptr<LoudnessLeveler> Make(int channels, int sampleRate, double startDb);

  // Measures the interleaved block and applies its gain in place.
  void apply(std::span<float> samples) noexcept;
  // Evening out was switched off: the gain returns to 1 across this block. False once it is
  // at 1, when the samples need no touching any more.
  bool release(std::span<float> samples) noexcept;
  // The gain to begin at next time, once enough has been measured.
  std::optional<double> measuredDb() const noexcept;

  LoudnessLeveler(std::unique_ptr<LoudnessMeter> meter, int channels, int sampleRate, double startDb);

 private:
  // Moves the gain from `from_` to `to` across the block.
  void ramp(std::span<float> samples, float to) noexcept;

  std::unique_ptr<LoudnessMeter> meter_;
  LoudnessGain gain_;
  std::size_t channels_;
  double sampleRate_;
  float from_;  // the linear gain at the end of the last block
  std::atomic<double> measured_;
};

}  // namespace orvanta::engine
