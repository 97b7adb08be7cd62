#include "platform/md5hex.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// References computed with `printf '%s' TEXT | md5sum`, the text's non-ASCII characters
// written as '?' by hand.
TEST(MD5Hex, KnownDigests) {
  const struct {
    std::u16string text;
    const char* digest;
  } cases[] = {
      {u"", "D41D8CD98F00B204E9800998ECF8427E"},
      {u"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {u"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
      {u"C:\\Program Files\\Radio\\player.exe", "44090898A5A6CAA1D119F91B40216B7B"},
      {u"/opt/Orvanta/Orvanta", "CC5DE6127044E7ADC9D4F34C9BC98FE8"},
      // Every non-ASCII code unit is one '?': "C:\?????\Orvanta.exe".
      {u"C:\\\u0420\u0430\u0434\u0438\u043E\\Orvanta.exe", "A1A5E3F50D13407BDCF6ADBB0FB3B4E0"},
      {u"C:\\\u00C9\u00E9\u20AC\u00FF\u0080\\Orvanta.exe", "A1A5E3F50D13407BDCF6ADBB0FB3B4E0"},
      // A character outside the BMP is two code units, so two '?'.
      {u"\U0001F600", "EA03FCB8C47822BCE772CF6C07D0EBBB"},
      {u"??", "EA03FCB8C47822BCE772CF6C07D0EBBB"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Hex(c.text), c.digest);
}

TEST(MD5Hex, OfBytesHashesTheBytesAsTheyAre) {
  EXPECT_EQ(MD5HexOfBytes(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5HexOfBytes(std::string("a\0b", 3)), "70350F6027BCE3713F6B76473084309B");
  // UTF-8 bytes of "/home/радио": unlike MD5Hex, the letters count.
  EXPECT_EQ(MD5HexOfBytes("/home/\xD1\x80\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE"),
            "AE0C95AE0E48350054D94EC68E415EC3");
}

}  // namespace
}  // namespace orvanta
