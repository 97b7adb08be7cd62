/*
 * Hashes the bytes in one OpenSSL call and throws unless it succeeds and reports exactly the 16
 * bytes the digest holds.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/md5hex_digest.h"

namespace orvanta::detail {

Md5Digest ComputeMd5(std::string_view bytes) {
  Md5Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("MD5 is not available");
  }
  return digest;
}

}  // namespace orvanta::detail
