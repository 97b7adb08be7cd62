#pragma once
// Names the calling thread, so that top, perf and /proc/PID/task (Linux) or a debugger and
// Process Explorer (Windows) tell the engine's threads apart. At most 15 characters, ASCII.
// thread_name_<platform>.cpp.

namespace orvanta::engine {

void NameThisThread(const char* name) noexcept;

}  // namespace orvanta::engine
