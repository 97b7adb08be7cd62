#pragma once
// Whether what a connection brings keeps the listener's output silent: judged on the
// silence the output has filled (decoded audio that did not come), not on the bytes
// that arrived. A trickle brings too few bytes, and a fast stream of undecodable bytes
// keeps the ring busy yet decodes to nothing: the output goes silent either way.
//
// One thread only (the source's download thread).
#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

namespace orvanta::engine {

class DryOutput {
 public:
  using Clock = std::chrono::steady_clock;
  // A connection whose bytes leave the output silent for three quarters of this window
  // is replaced; the output is looked at this often while it is silent.
  static constexpr auto kWindow = std::chrono::seconds(2);
  static constexpr auto kCheck = std::chrono::milliseconds(250);

  // Takes the silence heard so far (ms, only ever growing) at `now`; true when the output
  // has been silent for three quarters of the last kWindow.
  bool starved(Clock::time_point now, std::uint64_t silenceMs) {
    // The output plays: nothing to watch until it falls silent.
    if (samples_.empty() && silenceMs == lastSilenceMs_) return false;
    lastSilenceMs_ = silenceMs;
    if (samples_.empty() || now - samples_.back().first >= kCheck / 2) samples_.emplace_back(now, silenceMs);
    while (samples_.size() > 1 && now - samples_[1].first >= kWindow) samples_.pop_front();
    const auto& [since, silenceThen] = samples_.front();
    const auto window = now - since;
    if (window < kWindow) return false;
    if (silenceMs == silenceThen) {
      samples_.clear();  // played throughout the window: stop watching
      return false;
    }
    const auto windowMs =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(window).count());
    return (silenceMs - silenceThen) * 4 >= windowMs * 3;
  }

  // While true the output is silent and should be looked at every kCheck.
  bool watching() const noexcept { return !samples_.empty(); }
  // A pause of the transfer (a full ring) or a new connection: start judging afresh.
  void clear() noexcept { samples_.clear(); }

 private:
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
  std::uint64_t lastSilenceMs_ = 0;
};

}  // namespace orvanta::engine
