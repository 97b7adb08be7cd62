#include "platform/md5hex.h"

#include "platform/md5hex_digest.h"

namespace orvanta {

std::string MD5HexOfBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const detail::Md5Digest digest = detail::ComputeMd5(bytes);
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

std::string MD5Hex(std::u16string_view text) {
  // One byte per UTF-16 code unit; everything outside ASCII (each surrogate half too) is '?'.
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
  return MD5HexOfBytes(bytes);
}

}  // namespace orvanta
