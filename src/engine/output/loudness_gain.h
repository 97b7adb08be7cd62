#pragma once
// The gain that evens out a station's loudness: from the momentary loudness and the true peak
// of each block that plays (both measured before the gain), a slowly moving gain toward the
// target, within ±12 dB, and never so high that the block's true peak would pass the ceiling.
//
// The loudness it aims at is a sliding form of the integrated loudness: the blocks' energies
// behind an absolute gate (-70 LUFS) and a relative one (10 LU under the ungated level), both
// averaged over the whole stream at first and over the last `windowSeconds` later, so a
// station's level is known after a second and a new programme's level is followed without
// pumping on pauses. Pure arithmetic: the audio thread calls it for every block it plays.
#include <optional>

#include "engine/loudness_control.h"

namespace orvanta::engine {

struct LoudnessGainSettings {
  double targetLufs = -18.0;
  double maxGainDb = LoudnessControl::kMaxStationGainDb;  // either way
  double ceilingDbtp = -1.0;     // true peak after the gain
  double maxRateDbPerS = 3.0;    // how fast the gain may move (the ceiling's cut excepted)
  double windowSeconds = 10.0;   // what the level is averaged over once the stream is older
  double settleSeconds = 1.0;    // of measured audio before the gain leaves its start
  double rememberSeconds = 5.0;  // of measured audio before the level is worth remembering
  double absoluteGateLufs = -70.0;
  double relativeGateLu = -10.0;
};

class LoudnessGain {
 public:
  // `startDb`: where the station's gain ended last time (0 for one never measured).
  explicit LoudnessGain(double startDb, LoudnessGainSettings settings = {}) noexcept;

  // One block of `seconds` of audio, its momentary loudness (LUFS; -inf for silence) and its
  // true peak (linear, before the gain, the loudest channel): the gain for this block in dB.
  double next(double momentaryLufs, double truePeak, double seconds) noexcept;

  // The gain in force (the last block's).
  double appliedDb() const noexcept { return applied_; }
  // The gain the loudness asks for (without the ceiling's cut).
  double targetDb() const noexcept { return target_; }
  // The gain to start this station at next time, once enough has been measured.
  std::optional<double> measuredDb() const noexcept;

 private:
  LoudnessGainSettings s_;
  double applied_;
  double target_;
  double ungatedEnergy_ = 0.0;
  double ungatedSeconds_ = 0.0;
  double gatedEnergy_ = 0.0;
  double gatedSeconds_ = 0.0;
};

}  // namespace orvanta::engine
