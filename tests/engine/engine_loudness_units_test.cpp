// The gain that evens out the loudness: its limits, the true-peak ceiling, how slowly it moves,
// where it starts; and the leveler on whole signals, measured back with libebur128.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/output/loudness_gain.h"
#include "engine/output/loudness_leveler.h"

namespace orvanta::engine {
namespace {

constexpr double kBlockSeconds = 4096.0 / 44100.0;  // what the mixer hands over

double Db(double linear) {
  return 20.0 * std::log10(linear);
}

struct GainCase {
  std::string name;
  double startDb;
  double loudnessLufs;  // steady; -inf: silence
  double truePeakDb;    // of every block, before the gain
  double expectDb;      // the gain after 30 s
  std::optional<double> expectMeasured;
};

class GainTable : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainTable, SettlesWithinItsLimitsAndMovesSlowly) {
  const GainCase& c = GetParam();
  LoudnessGain gain(c.startDb);
  const double peak = std::pow(10.0, c.truePeakDb / 20.0);
  double last = gain.appliedDb();
  for (double t = 0.0; t < 30.0; t += kBlockSeconds) {
    const double db = gain.next(c.loudnessLufs, peak, kBlockSeconds);
    // Never faster than 3 dB/s upward; downward too, unless the ceiling cuts.
    EXPECT_LE(db - last, 3.0 * kBlockSeconds + 1e-9) << c.name << " at " << t;
    if (db + c.truePeakDb < -1.0 - 1e-9) {
      EXPECT_GE(db - last, -3.0 * kBlockSeconds - 1e-9) << c.name << " at " << t;
    }
    EXPECT_LE(db + c.truePeakDb, -1.0 + 1e-9) << c.name << ": the peak passes the ceiling at " << t;
    last = db;
  }
  EXPECT_NEAR(gain.appliedDb(), c.expectDb, 0.01) << c.name;
  ASSERT_EQ(gain.measuredDb().has_value(), c.expectMeasured.has_value()) << c.name;
  if (c.expectMeasured) {
    EXPECT_NEAR(*gain.measuredDb(), *c.expectMeasured, 0.01) << c.name;
  }
}

const double kSilence = -std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, GainTable,
    ::testing::Values(GainCase{"quiet", 0.0, -30.0, -20.0, 12.0, 12.0},
                      GainCase{"loud", 0.0, -10.0, -2.0, -8.0, -8.0},
                      GainCase{"on target", 0.0, -18.0, -10.0, 0.0, 0.0},
                      GainCase{"too quiet: +12 at most", 0.0, -45.0, -30.0, 12.0, 12.0},
                      GainCase{"too loud: -12 at most", 0.0, 0.0, 0.0, -12.0, -12.0},
                      GainCase{"the ceiling holds it under -1 dBTP", 0.0, -30.0, -6.0, 5.0, 12.0},
                      GainCase{"a peak at full scale: cut at once", 6.0, -20.0, 0.0, -1.0, 2.0},
                      GainCase{"silence: the start holds", 4.5, kSilence, kSilence, 4.5, std::nullopt},
                      GainCase{"under the absolute gate", -3.0, -75.0, -60.0, -3.0, std::nullopt},
                      GainCase{"a remembered start past the limit", 20.0, kSilence, kSilence, 12.0,
                               std::nullopt}),
    [](const auto& param) {
      std::string name;
      for (const char ch : param.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(LoudnessGain, BeginsAtTheRememberedGain) {
  // A station remembered at -8 dB plays at -8 dB from its first block: no climb from 0.
  LoudnessGain gain(-8.0);
  EXPECT_DOUBLE_EQ(gain.next(-10.0, 0.1, kBlockSeconds), -8.0);
  for (double t = 0.0; t < 20.0; t += kBlockSeconds)
    EXPECT_NEAR(gain.next(-10.0, 0.1, kBlockSeconds), -8.0, 1e-9);
  // Not worth remembering before 5 s were measured; then its level.
  LoudnessGain fresh(0.0);
  for (double t = 0.0; t < 4.5; t += kBlockSeconds) fresh.next(-26.0, 0.1, kBlockSeconds);
  EXPECT_FALSE(fresh.measuredDb().has_value());
  for (double t = 0.0; t < 1.0; t += kBlockSeconds) fresh.next(-26.0, 0.1, kBlockSeconds);
  ASSERT_TRUE(fresh.measuredDb().has_value());
  EXPECT_NEAR(*fresh.measuredDb(), 8.0, 0.01);
}

TEST(LoudnessGain, PausesAndQuietPassagesDoNotPump) {
  // Music at -20 LUFS with 2 s pauses (-60 LUFS, under the relative gate) every 5 s: the gain
  // stays at +2 dB instead of rising in every pause.
  LoudnessGain gain(0.0);
  double lowest = 100.0, highest = -100.0;
  for (double t = 0.0; t < 60.0; t += kBlockSeconds) {
    const bool pause = std::fmod(t, 7.0) >= 5.0;
    const double db = gain.next(pause ? -60.0 : -20.0, pause ? 0.001 : 0.2, kBlockSeconds);
    if (t > 10.0) {
      lowest = std::min(lowest, db);
      highest = std::max(highest, db);
    }
  }
  EXPECT_NEAR(lowest, 2.0, 0.05);
  EXPECT_NEAR(highest, 2.0, 0.05);
}

TEST(LoudnessGain, FollowsANewLevelAtAFewDbPerSecond) {
  LoudnessGain gain(0.0);
  for (double t = 0.0; t < 20.0; t += kBlockSeconds) gain.next(-18.0, 0.1, kBlockSeconds);
  EXPECT_NEAR(gain.appliedDb(), 0.0, 0.01);
  // 8 LU quieter from now on (a new programme): after 3 s it has moved, but not at once.
  for (double t = 0.0; t < 3.0; t += kBlockSeconds) gain.next(-26.0, 0.03, kBlockSeconds);
  EXPECT_GT(gain.appliedDb(), 0.5);
  EXPECT_LT(gain.appliedDb(), 4.0);
  for (double t = 0.0; t < 60.0; t += kBlockSeconds) gain.next(-26.0, 0.03, kBlockSeconds);
  EXPECT_NEAR(gain.appliedDb(), 8.0, 0.1);
}

// ---- the leveler on real samples, measured back with libebur128 ----

struct Measured {
  double integratedLufs;
  double truePeakDb;
};

Measured Measure(const std::vector<float>& interleaved, std::size_t skipFrames) {
  ebur128_state* st = ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_float(st, interleaved.data() + skipFrames * 2, interleaved.size() / 2 - skipFrames);
  Measured m{};
  ebur128_loudness_global(st, &m.integratedLufs);
  double peak = 0.0, p = 0.0;
  for (unsigned c = 0; c < 2; ++c) {
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  m.truePeakDb = Db(peak);
  ebur128_destroy(&st);
  return m;
}

// Stereo noise (or a tone) scaled to `lufs`, as libebur128 measures it, with optional clicks.
std::vector<float> Signal(double seconds, double lufs, bool tone, bool clicks) {
  const std::size_t frames = static_cast<std::size_t>(seconds * 44100);
  std::vector<float> out(frames * 2);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    const float s =
        tone ? static_cast<float>(std::sin(2 * std::numbers::pi * 997.0 * f / 44100.0)) : noise(random);
    out[2 * f] = s;
    out[2 * f + 1] = tone ? s : noise(random);
  }
  const double measured = Measure(out, 0).integratedLufs;
  const float scale = static_cast<float>(std::pow(10.0, (lufs - measured) / 20.0));
  for (float& s : out) s *= scale;
  if (clicks) {
    // A full-scale click every 3 s: the ceiling must catch each one.
    for (std::size_t f = 44100; f + 2 < frames; f += 3 * 44100) out[2 * f] = out[2 * f + 1] = 0.99f;
  }
  return out;
}

struct LevelCase {
  std::string name;
  double lufs;
  bool tone;
  bool clicks;
  double minLufs;  // over the last 10 of 30 s
  double maxLufs;
};

class LevelerTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelerTable, BringsTheStationToMinus18UnderTheCeiling) {
  const LevelCase& c = GetParam();
  std::vector<float> samples = Signal(30.0, c.lufs, c.tone, c.clicks);
  auto leveler = LoudnessLeveler::Make(2, 44100, 0.0);
  ASSERT_NE(leveler, nullptr);
  for (std::size_t at = 0; at < samples.size(); at += 4096 * 2) {
    const std::size_t n = std::min<std::size_t>(4096 * 2, samples.size() - at);
    leveler->apply(std::span(samples).subspan(at, n));
  }
  const Measured heard = Measure(samples, 20 * 44100);
  EXPECT_GE(heard.integratedLufs, c.minLufs) << c.name;
  EXPECT_LE(heard.integratedLufs, c.maxLufs) << c.name;
  // Over the whole 30 s, the start included: never over -1 dBTP (a hundredth for the
  // interpolation across the ramps' joints).
  EXPECT_LT(Measure(samples, 0).truePeakDb, -0.99) << c.name;
  ASSERT_TRUE(leveler->measuredDb().has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelerTable,
                         ::testing::Values(LevelCase{"quiet_noise", -30.0, false, false, -18.5, -17.5},
                                           LevelCase{"loud_noise", -10.0, false, false, -18.5, -17.5},
                                           LevelCase{"loud_tone", -8.0, true, false, -18.5, -17.5},
                                           // Each click cuts the gain at once; it climbs back
                                           // slowly, so the level stays under the target.
                                           LevelCase{"quiet_noise_with_clicks", -28.0, false, true, -26.0,
                                                     -18.0}),
                         [](const auto& param) { return param.param.name; });

TEST(LoudnessLeveler, ReleaseReturnsToUnityAndThenLeavesTheSamplesAlone) {
  auto leveler = LoudnessLeveler::Make(2, 44100, -6.0);
  ASSERT_NE(leveler, nullptr);
  std::vector<float> block(4096 * 2, 0.25f);
  leveler->apply(block);
  EXPECT_NEAR(block.back(), 0.25f * std::pow(10.0f, -6.0f / 20.0f), 1e-4);
  std::vector<float> released(4096 * 2, 0.25f);
  EXPECT_TRUE(leveler->release(released));
  EXPECT_FLOAT_EQ(released.back(), 0.25f);
  EXPECT_LT(released.front(), 0.25f * 0.6f);  // a ramp, not a step
  std::vector<float> untouched(4096 * 2, 0.25f);
  EXPECT_FALSE(leveler->release(untouched));
  EXPECT_EQ(untouched, std::vector<float>(4096 * 2, 0.25f));
}

}  // namespace
}  // namespace orvanta::engine
