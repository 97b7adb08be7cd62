// The sleep timer's countdown: counting, fading, done, restarted and cancelled.
#include "playback/sleep_countdown.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

TEST(SleepCountdown, CountsThenFadesThenEnds) {
  SleepCountdown countdown;
  // The clock is read once and later moments are computed from it, so the test never waits.
  const auto t0 = SleepCountdown::Clock::now();
  EXPECT_EQ(countdown.at(t0).phase, SleepCountdown::Phase::kOff);
  countdown.start(15min, 10s, t0);
  auto s = countdown.at(t0 + 5min);
  EXPECT_EQ(s.phase, SleepCountdown::Phase::kCounting);
  EXPECT_EQ(s.untilFade, 10min);
  EXPECT_EQ(s.gain, 1.0f);
  // 2.5 s into the 10 s fade: 1 - 2.5 / 10 = 0.75.
  s = countdown.at(t0 + 15min + 2500ms);
  EXPECT_EQ(s.phase, SleepCountdown::Phase::kFading);
  EXPECT_NEAR(s.gain, 0.75f, 1e-4);
  s = countdown.at(t0 + 15min + 10s);
  EXPECT_EQ(s.phase, SleepCountdown::Phase::kDone);
  EXPECT_EQ(s.gain, 0.0f);
  countdown.start(30min, 10s, t0 + 15min);  // another time restarts it
  // The restart moved the fade to t0 + 45 min, so this is still counting.
  EXPECT_EQ(countdown.at(t0 + 30min).phase, SleepCountdown::Phase::kCounting);
  countdown.cancel();
  // Well past the restarted end, yet off and not done, because cancel dropped the countdown.
  EXPECT_EQ(countdown.at(t0 + 2h).phase, SleepCountdown::Phase::kOff);
}

}  // namespace
}  // namespace orvanta
