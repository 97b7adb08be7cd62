#pragma once
// The sleep timer's arithmetic: a countdown, then a fade to silence, then the end. Pure;
// the window ticks it and applies what it says.
#include <chrono>

namespace orvanta {

class SleepCountdown {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Phase { kOff, kCounting, kFading, kDone };
  struct State {
    Phase phase = Phase::kOff;
    std::chrono::milliseconds untilFade{0};  // counting: time left before the fade
    float gain = 1.0f;                       // what the volume is multiplied by (1 until the fade)
  };

  // Starts (or restarts) the countdown of `length`, then a fade of `fade`.
  void start(std::chrono::milliseconds length, std::chrono::milliseconds fade,
             Clock::time_point now) noexcept;
  void cancel() noexcept { running_ = false; }
  bool running() const noexcept { return running_; }
  State at(Clock::time_point now) const noexcept;

 private:
  bool running_ = false;
  Clock::time_point fadeAt_;
  std::chrono::milliseconds fade_{0};
};

}  // namespace orvanta
