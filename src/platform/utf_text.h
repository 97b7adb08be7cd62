#pragma once
// UTF-8 <-> UTF-16 conversion for the toolkit-free core (no Qt, no locale state).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos` and advances past it. An ill-formed sequence (stray or
// missing continuation byte, overlong form, surrogate, beyond U+10FFFF) gives kInvalidUtf8
// and advances by one byte, so a caller can resynchronise on the next byte.
char32_t DecodeUtf8Char(std::string_view text, std::size_t& pos) noexcept;

bool IsValidUtf8(std::string_view text) noexcept;

// Each ill-formed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same text as well-formed UTF-8: each ill-formed byte becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

}  // namespace orvanta
