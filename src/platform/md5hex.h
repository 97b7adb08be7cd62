#pragma once
#include <string>
#include <string_view>

namespace orvanta {

// MD5 of the text, one byte per UTF-16 code unit (non-ASCII units become '?'), as 32
// upper-case hexadecimal digits.
std::string MD5Hex(std::u16string_view text);

// MD5 of the bytes as they are, as 32 upper-case hexadecimal digits.
std::string MD5HexOfBytes(std::string_view bytes);

}  // namespace orvanta
