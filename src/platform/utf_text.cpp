/*
 * Converts between UTF-8 and UTF-16 one code point at a time, replacing ill-formed input instead
 * of failing. UTF-8 is read through DecodeUtf8Char, whose kInvalidUtf8 result the converting loops
 * turn into U+FFFD before they append. The two append functions also replace surrogates and values
 * beyond U+10FFFF themselves, and Utf16ToUtf8 relies on that. The only state carried from one
 * decoding step to the next is the caller's position.
 */
#include "platform/utf_text.h"

#include <cstdint>

namespace orvanta {

// `pos` must be below text.size(): the lead byte is read without a check.
char32_t DecodeUtf8Char(std::string_view text, std::size_t& pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Lead byte: number of continuation bytes, payload bits and the smallest code point
  // that needs this length (anything smaller is an overlong form).
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms, so the two-byte range starts at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07u;
    minimum = 0x10000;
  } else {
    ++pos;
    return kInvalidUtf8;
  }
  // The lead byte counts as well: a three-byte form with 2 bytes left gives 2 <= 2 and is refused
  // before anything past the end is read.
  if (text.size() - pos <= static_cast<std::size_t>(extra)) {
    ++pos;
    return kInvalidUtf8;
  }
  for (int k = 1; k <= extra; ++k) {
    const std::uint8_t next = byte(pos + static_cast<std::size_t>(k));
    if ((next & 0xC0u) != 0x80u) {
      ++pos;
      return kInvalidUtf8;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (next & 0x3Fu);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalidUtf8;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

bool IsValidUtf8(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (DecodeUtf8Char(text, pos) == kInvalidUtf8) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = DecodeUtf8Char(text, pos);
    AppendUtf16(out, cp == kInvalidUtf8 ? kReplacementChar : cp);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A pair is joined only when a low surrogate follows directly; the extra step then keeps that
    // half from being read again.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

// Well-formed text is returned as a plain copy. Otherwise a replaced byte grows from one byte to
// three, so the reserve is only a first estimate.
std::string SanitizeUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = DecodeUtf8Char(text, pos);
    AppendUtf8(out, cp == kInvalidUtf8 ? kReplacementChar : cp);
  }
  return out;
}

}  // namespace orvanta
