#pragma once
// The platform's MD5 (OpenSSL on Unix, CNG on Windows); md5hex.cpp does the rest.
#include <array>
#include <string_view>

namespace orvanta::detail {

using Md5Digest = std::array<unsigned char, 16>;

// Throws std::runtime_error when the platform's hash service fails.
Md5Digest ComputeMd5(std::string_view bytes);

}  // namespace orvanta::detail
