// AES-128-CBC through Windows' CNG (BCrypt), beside the BCrypt MD5 of the platform layer.
// The blocks are decrypted without CNG's padding flag and PKCS#7 is checked here, byte for
// byte, so a wrong key is refused the same way on every system.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <climits>
#include <memory>
#include <type_traits>

#include "engine/input/aes128.h"

namespace orvanta::engine {
namespace {

struct AlgorithmCloser {
  void operator()(void* handle) const noexcept { BCryptCloseAlgorithmProvider(handle, 0); }
};
struct KeyDestroyer {
  void operator()(void* handle) const noexcept { BCryptDestroyKey(handle); }
};
using AlgorithmHandle = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmCloser>;
using KeyHandle = std::unique_ptr<std::remove_pointer_t<BCRYPT_KEY_HANDLE>, KeyDestroyer>;

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecryptAes128Cbc(std::span<const std::uint8_t> data,
                                                          const std::array<std::uint8_t, 16>& key,
                                                          const std::array<std::uint8_t, 16>& iv) {
  if (data.empty() || data.size() % 16 != 0 || data.size() > static_cast<std::size_t>(ULONG_MAX)) {
    return std::nullopt;
  }
  BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_AES_ALGORITHM, nullptr, 0))) return std::nullopt;
  const AlgorithmHandle algorithm(rawAlgorithm);
  auto* mode = reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC));
  if (!Succeeded(BCryptSetProperty(algorithm.get(), BCRYPT_CHAINING_MODE, mode,
                                   static_cast<ULONG>(sizeof(BCRYPT_CHAIN_MODE_CBC)), 0))) {
    return std::nullopt;
  }
  BCRYPT_KEY_HANDLE rawKey = nullptr;
  std::array<std::uint8_t, 16> keyBytes = key;  // the call takes a non-const pointer
  if (!Succeeded(BCryptGenerateSymmetricKey(algorithm.get(), &rawKey, nullptr, 0, keyBytes.data(),
                                            static_cast<ULONG>(keyBytes.size()), 0))) {
    return std::nullopt;
  }
  const KeyHandle keyHandle(rawKey);

  std::array<std::uint8_t, 16> chain = iv;  // CNG updates the IV in place
  std::vector<std::uint8_t> out(data.size());
  ULONG written = 0;
  auto* input = const_cast<PUCHAR>(data.data());
  if (!Succeeded(BCryptDecrypt(keyHandle.get(), input, static_cast<ULONG>(data.size()), nullptr, chain.data(),
                               static_cast<ULONG>(chain.size()), out.data(), static_cast<ULONG>(out.size()),
                               &written, 0)) ||
      written != data.size()) {
    return std::nullopt;
  }
  // PKCS#7: the last byte n (1..16) and n bytes of n.
  const std::uint8_t pad = out.back();
  if (pad == 0 || pad > 16) return std::nullopt;
  for (std::size_t i = out.size() - pad; i < out.size(); ++i) {
    if (out[i] != pad) return std::nullopt;
  }
  out.resize(out.size() - pad);
  return out;
}

}  // namespace orvanta::engine
