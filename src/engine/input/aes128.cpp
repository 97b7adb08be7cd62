/*
 * Writes the sequence number into the last eight bytes; 258 ends in 1, 2.
 */
#include "engine/input/aes128.h"

namespace orvanta::engine {

std::array<std::uint8_t, 16> IvFromSequence(std::uint64_t sequence) {
  std::array<std::uint8_t, 16> iv{};
  for (int i = 0; i < 8; ++i) iv[15 - i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return iv;
}

}  // namespace orvanta::engine
