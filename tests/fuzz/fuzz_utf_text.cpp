// UTF text: decoding never yields an unpaired surrogate or ill-formed UTF-8; valid
// UTF-8 survives the trip through UTF-16 unchanged; sanitising is idempotent and
// leaves valid text alone; the character decoder always moves on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/utf_text.h"

using namespace orvanta;

namespace {

bool WellFormedUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const bool valid = IsValidUtf8(bytes);
  const std::u16string wide = Utf8ToUtf16(bytes);
  FUZZ_CHECK(WellFormedUtf16(wide));
  FUZZ_CHECK(wide.size() <= bytes.size());
  const std::string back = Utf16ToUtf8(wide);
  FUZZ_CHECK(IsValidUtf8(back));
  FUZZ_CHECK(valid == (back == bytes));

  const std::string clean = SanitizeUtf8(bytes);
  FUZZ_CHECK(IsValidUtf8(clean));
  FUZZ_CHECK(SanitizeUtf8(clean) == clean);
  FUZZ_CHECK(clean == back);  // both replace each ill-formed byte by U+FFFD
  if (valid) FUZZ_CHECK(clean == bytes);

  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t before = pos;
    const char32_t cp = DecodeUtf8Char(bytes, pos);
    FUZZ_CHECK(pos > before && pos <= bytes.size());
    FUZZ_CHECK(cp == kInvalidUtf8 || (cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)));
    ++characters;
  }
  FUZZ_CHECK(characters <= bytes.size());

  // The same bytes read as UTF-16 units (as a UTF-16 settings file holds them).
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  const std::string fromUnits = Utf16ToUtf8(units);
  FUZZ_CHECK(IsValidUtf8(fromUnits));
  if (WellFormedUtf16(units)) FUZZ_CHECK(Utf8ToUtf16(fromUnits) == units);
  return 0;
}
