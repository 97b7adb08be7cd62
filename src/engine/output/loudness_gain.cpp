#include "engine/output/loudness_gain.h"

#include <algorithm>
#include <cmath>

namespace orvanta::engine {
namespace {

// BS.1770: loudness = -0.691 + 10 log10(mean square of the K-weighted channels, summed).
double EnergyOf(double lufs) {
  return std::pow(10.0, (lufs + 0.691) / 10.0);
}
double LufsOf(double energy) {
  return -0.691 + 10.0 * std::log10(energy);
}

// Averages over the stream so far, then over the last `window` seconds (an exponential
// average whose weight never falls below the block's share of the window).
void Accumulate(double& mean, double& seconds, double value, double blockSeconds, double window) {
  seconds += blockSeconds;
  const double weight = blockSeconds / std::min(seconds, window);
  mean += std::min(weight, 1.0) * (value - mean);
}

}  // namespace

LoudnessGain::LoudnessGain(double startDb, LoudnessGainSettings settings) noexcept
    : s_(settings),
      applied_(std::clamp(std::isfinite(startDb) ? startDb : 0.0, -settings.maxGainDb, settings.maxGainDb)),
      target_(applied_) {}

double LoudnessGain::next(double momentaryLufs, double truePeak, double seconds) noexcept {
  if (!(seconds > 0.0)) seconds = 0.0;
  if (std::isfinite(momentaryLufs) && momentaryLufs > s_.absoluteGateLufs) {
    const double energy = EnergyOf(momentaryLufs);
    Accumulate(ungatedEnergy_, ungatedSeconds_, energy, seconds, s_.windowSeconds);
    if (momentaryLufs > LufsOf(ungatedEnergy_) + s_.relativeGateLu) {
      Accumulate(gatedEnergy_, gatedSeconds_, energy, seconds, s_.windowSeconds);
    }
  }
  // Silence and pauses change nothing: the gain holds.
  if (gatedSeconds_ >= s_.settleSeconds && gatedEnergy_ > 0.0) {
    target_ = std::clamp(s_.targetLufs - LufsOf(gatedEnergy_), -s_.maxGainDb, s_.maxGainDb);
  }
  const double step = s_.maxRateDbPerS * seconds;
  applied_ += std::clamp(target_ - applied_, -step, step);
  // The block's peaks after the gain stay under the ceiling: cut at once, recover slowly.
  if (std::isfinite(truePeak) && truePeak > 0.0) {
    applied_ = std::min(applied_, s_.ceilingDbtp - 20.0 * std::log10(truePeak));
  }
  return applied_;
}

std::optional<double> LoudnessGain::measuredDb() const noexcept {
  if (gatedSeconds_ < s_.rememberSeconds) return std::nullopt;
  return target_;
}

}  // namespace orvanta::engine
