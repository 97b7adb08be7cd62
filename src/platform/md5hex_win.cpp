// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "platform/md5hex_digest.h"

namespace orvanta::detail {

namespace {

// NTSTATUS is signed: zero and positive values are success or information, negative ones warnings
// and errors.
bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

// Runs when the owning unique_ptr goes, so the provider is also closed when Fail throws halfway.
struct AlgorithmCloser {
  void operator()(void* handle) const noexcept { BCryptCloseAlgorithmProvider(handle, 0); }
};
struct HashDestroyer {
  void operator()(void* handle) const noexcept { BCryptDestroyHash(handle); }
};
using AlgorithmHandle = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmCloser>;
using HashHandle = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashDestroyer>;

[[noreturn]] void Fail() {
  throw std::runtime_error("MD5 is not available");
}

}  // namespace

// The provider handle is declared before the hash handle, so on every exit the hash is destroyed
// first, while its provider is still open.
Md5Digest ComputeMd5(std::string_view bytes) {
  BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) Fail();
  const AlgorithmHandle algorithm(rawAlgorithm);

  BCRYPT_HASH_HANDLE rawHash = nullptr;
  // With a null buffer of size 0, CNG allocates the hash object itself.
  if (!Succeeded(BCryptCreateHash(algorithm.get(), &rawHash, nullptr, 0, nullptr, 0, 0))) Fail();
  const HashHandle hash(rawHash);

  // BCryptHashData takes a non-const pointer and a ULONG length; feed large inputs in pieces.
  std::string_view rest = bytes;
  while (!rest.empty()) {
    // The minimum is taken before narrowing: casting a length of 4 GiB first would give a piece of
    // 0, and the loop would never end.
    const auto piece =
        static_cast<ULONG>(std::min<std::size_t>(rest.size(), std::numeric_limits<ULONG>::max()));
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(rest.data()));
    if (!Succeeded(BCryptHashData(hash.get(), data, piece, 0))) Fail();
    rest.remove_prefix(piece);
  }

  Md5Digest digest{};
  if (!Succeeded(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) Fail();
  return digest;
}

}  // namespace orvanta::detail
