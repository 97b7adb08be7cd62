#pragma once
// Waiting in a test for something another thread or process does: look, and between looks
// sleep (WaitUntil) or run the Qt event loop (PumpUntil, pump_until.h). The limit is a
// "does not hang" bound, never a speed claim.
#include <chrono>
#include <thread>

namespace orvanta::testing {

inline constexpr std::chrono::milliseconds kPatience{20'000};

// True once `done()` holds; false when `limit` passed first. `between` runs between looks.
template <typename Predicate, typename Step>
bool PollUntil(Predicate&& done, std::chrono::milliseconds limit, Step&& between) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    between();
  }
  return true;
}

// Without an event loop: for the engine's threads, servers and other processes.
template <typename Predicate>
bool WaitUntil(Predicate&& done, std::chrono::milliseconds limit = kPatience,
               std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  return PollUntil(done, limit, [step] { std::this_thread::sleep_for(step); });
}

}  // namespace orvanta::testing
