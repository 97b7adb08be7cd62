/*
 * Checks UTF-8 validation and the conversions to and from UTF-16, with malformed input on both
 * sides. Validation only answers yes or no, while the conversions put U+FFFD where input cannot be
 * represented.
 */
#include "platform/utf_text.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(Utf8, Validity) {
  const struct {
    const char* label;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ASCII", "abc", true},
      {"two-byte", "\xD0\xA0", true},
      {"three-byte", "\xE2\x82\xAC", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"highest", "\xF4\x8F\xBF\xBF", true},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"stray continuation", "\x80", false},
      {"cut short", "\xE2\x82", false},
      {"Windows-1252 text", "caf\xE9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.label;
}

TEST(Utf8, ConversionsReplaceWhatCannotBeHeld) {
  EXPECT_EQ(Utf8ToUtf16("a\xD0\xA0\xF0\x9F\x98\x80"), u"a\u0420\U0001F600");
  // The cut-short E2 82 gives two replacements, one per byte. The literal is split because "\xFFb"
  // would read the b as a further hex digit.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b\xE2\x82"),
            u"a\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(u"a\u0420\U0001F600"), "a\xD0\xA0\xF0\x9F\x98\x80");
  // Each unpaired surrogate becomes one U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(SanitizeUtf8("ok\xC0\xAF"), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(SanitizeUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace orvanta
