#pragma once
// The buffer fill that Play's wait shows: BUFFER × 100 ÷ END, in signed 64-bit arithmetic
// with END taken as an unsigned 32-bit number, truncated; the result is the low 32 bits.
#include <cstdint>

#include "engine/audio_engine.h"

namespace orvanta {

// An END of 0 means the length is not known yet: the fill is 0 and the wait goes on.
constexpr DWORD BufferFillPercent(QWORD buffer, DWORD end) noexcept {
  if (end == 0) return 0;
  // Unsigned multiply: wraps like the 64-bit product it stands for, without undefined behaviour.
  const auto scaled = static_cast<std::int64_t>(buffer * 100u);
  return static_cast<DWORD>(static_cast<std::uint64_t>(scaled / static_cast<std::int64_t>(end)));
}

}  // namespace orvanta
