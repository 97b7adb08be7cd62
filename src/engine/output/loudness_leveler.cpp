#include "engine/output/loudness_leveler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta::engine {
namespace {
float Linear(double db) {
  return static_cast<float>(std::pow(10.0, db / 20.0));
}
// How far a true peak may lie above the sample peak in decoded audio (6 dB: a sine at 14.7 kHz
// sampled at its worst phase at 44.1 kHz; lossy codecs cut above ~16-19 kHz).
constexpr double kInterSampleRoom = 2.0;
// The ceiling as a linear peak, worked out once rather than for every block.
const double kCeiling = std::pow(10.0, LoudnessGainSettings{}.ceilingDbtp / 20.0);
}  // namespace

std::unique_ptr<LoudnessLeveler> LoudnessLeveler::Make(int channels, int sampleRate, double startDb) {
  auto meter = LoudnessMeter::Make(channels, sampleRate);
  if (!meter) return nullptr;
  return std::make_unique<LoudnessLeveler>(std::move(meter), channels, sampleRate, startDb);
}

LoudnessLeveler::LoudnessLeveler(std::unique_ptr<LoudnessMeter> meter, int channels, int sampleRate,
                                 double startDb)
    : meter_(std::move(meter)),
      gain_(startDb),
      channels_(static_cast<std::size_t>(std::max(channels, 1))),
      sampleRate_(sampleRate),
      from_(Linear(gain_.appliedDb())),
      measured_(std::numeric_limits<double>::quiet_NaN()) {}

void LoudnessLeveler::apply(std::span<float> samples) noexcept {
  const std::size_t frames = samples.size() / channels_;
  if (frames == 0) return;
  const LoudnessMeter::Block block = meter_->add(samples);
  const double seconds = static_cast<double>(frames) / sampleRate_;
  // The true peak matters only near the ceiling: far below it (the highest gain this block can
  // have times its sample peak, with room for inter-sample peaks) the sample peak will do.
  const double ceiling = kCeiling;
  const double highest = std::max<double>(
      from_, std::pow(10.0, (gain_.appliedDb() + LoudnessGainSettings{}.maxRateDbPerS * seconds) / 20.0));
  double peak = block.samplePeak;
  if (highest * peak * kInterSampleRoom > ceiling) peak = meter_->truePeak(samples);
  const double db = gain_.next(block.momentaryLufs, peak, seconds);
  if (const auto measured = gain_.measuredDb()) measured_.store(*measured);
  // No look-ahead: a block whose peaks would pass the ceiling at the last block's gain starts
  // at this block's gain already, so no sample of the ramp exceeds it.
  if (peak > 0.0 && from_ * peak > ceiling) {
    from_ = Linear(db);
  }
  ramp(samples, Linear(db));
}

bool LoudnessLeveler::release(std::span<float> samples) noexcept {
  if (from_ == 1.0f) return false;
  ramp(samples, 1.0f);
  return true;
}

std::optional<double> LoudnessLeveler::measuredDb() const noexcept {
  const double value = measured_.load();
  if (std::isnan(value)) return std::nullopt;
  return value;
}

void LoudnessLeveler::ramp(std::span<float> samples, float to) noexcept {
  const std::size_t frames = samples.size() / channels_;
  const float from = from_;
  const float step = (to - from) / static_cast<float>(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const float g = f + 1 == frames ? to : from + step * static_cast<float>(f + 1);
    for (std::size_t c = 0; c < channels_; ++c) samples[f * channels_ + c] *= g;
  }
  from_ = to;
}

}  // namespace orvanta::engine
