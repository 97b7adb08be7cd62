#pragma once
// Names the calling thread (at most 15 characters on Linux), so that top, perf and
// /proc/PID/task tell the engine's threads apart. Elsewhere it does nothing.
#if defined(__linux__)
#include <pthread.h>
#endif

namespace orvanta::engine {

inline void NameThisThread(const char* name) noexcept {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), name);
#else
  (void)name;
#endif
}

}  // namespace orvanta::engine
