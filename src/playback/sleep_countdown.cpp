/*
 * Works out the phase from the stored start of the fade and the time passed in, so calls to at()
 * change nothing.
 */
#include "playback/sleep_countdown.h"

#include <algorithm>

namespace orvanta {

void SleepCountdown::start(std::chrono::milliseconds length, std::chrono::milliseconds fade,
                           Clock::time_point now) noexcept {
  running_ = true;
  // A negative length counts as 0, and the fade begins at once.
  fadeAt_ = now + std::max(length, std::chrono::milliseconds{0});
  fade_ = std::max(fade, std::chrono::milliseconds{0});
}

SleepCountdown::State SleepCountdown::at(Clock::time_point now) const noexcept {
  State s;
  if (!running_) return s;
  if (now < fadeAt_) {
    s.phase = Phase::kCounting;
    // Rounded up, so the counting phase never reports 0 ms left.
    s.untilFade = std::chrono::ceil<std::chrono::milliseconds>(fadeAt_ - now);
    return s;
  }
  const auto into = std::chrono::duration<double, std::milli>(now - fadeAt_).count();
  // A fade of 0 ends here, before the division below.
  if (into >= static_cast<double>(fade_.count())) {
    s.phase = Phase::kDone;
    s.gain = 0.0f;
    return s;
  }
  s.phase = Phase::kFading;
  s.gain = static_cast<float>(1.0 - into / static_cast<double>(fade_.count()));
  return s;
}

}  // namespace orvanta
