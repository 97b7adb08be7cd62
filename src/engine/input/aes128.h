#pragma once
// AES-128-CBC with PKCS#7 padding (HLS's METHOD=AES-128): OpenSSL's EVP on Linux
// (aes128_unix.cpp), CNG's BCrypt on Windows (aes128_win.cpp).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvanta::engine {

// Null when the data is not a whole number of blocks or the padding is wrong
// (a wrong key, usually).
std::optional<std::vector<std::uint8_t>> DecryptAes128Cbc(std::span<const std::uint8_t> data,
                                                          const std::array<std::uint8_t, 16>& key,
                                                          const std::array<std::uint8_t, 16>& iv);

// The IV HLS uses when the key tag gives none: the sequence number, big-endian.
std::array<std::uint8_t, 16> IvFromSequence(std::uint64_t sequence);

}  // namespace orvanta::engine
