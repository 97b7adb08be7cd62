// AES-128-CBC through OpenSSL's EVP.
#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "engine/input/aes128.h"

namespace orvanta::engine {
namespace {

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> DecryptAes128Cbc(std::span<const std::uint8_t> data,
                                                          const std::array<std::uint8_t, 16>& key,
                                                          const std::array<std::uint8_t, 16>& iv) {
  // Padding adds at least one byte, so valid input is never empty. EVP takes the length as an int,
  // and the margin of 16 keeps `written + last` within one too.
  if (data.empty() || data.size() % 16 != 0 || data.size() > static_cast<std::size_t>(INT_MAX) - 16) {
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1)
    return std::nullopt;
  // One block more than the input, the room EVP_DecryptUpdate may ask for.
  std::vector<std::uint8_t> out(data.size() + 16);
  int written = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1) {
    return std::nullopt;
  }
  int last = 0;
  // The update holds back the last block; this call checks its padding and strips it. 32 bytes of
  // input with 5 of padding give 16 + 11 = 27.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace orvanta::engine
