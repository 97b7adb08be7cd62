// What the private-profile service adds to the rules every backend keeps: files in the
// ANSI code page with text it cannot hold, and UTF-16 files. The runner sets LANG so that
// Wine's ANSI code page is 1252, which has no Cyrillic letters.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kRadio1 =
    "\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F"
    "1";

std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(SettingsFileWin, AnsiFilesHoldWhatTheCodePageHoldsAndReplaceTheRest) {
  ASSERT_EQ(GetACP(), 1252u) << "run with an ANSI code page of 1252 (Wine: LANG=en_US.UTF-8)";
  const struct {
    const char* label;
    std::string key;       // UTF-8
    std::string value;     // UTF-8
    std::string onDisk;    // the entry line in the file
    std::string listed;    // the key as the section listing gives it back
    std::string readBack;  // the value as read back
  } cases[] = {
      {"ASCII", "Jazz", "http://a/", "Jazz=http://a/", "Jazz", "http://a/"},
      {"Latin-1", "Caf\xC3\xA9", "\xC3\xBC", "Caf\xE9=\xFC", "Caf\xC3\xA9", "\xC3\xBC"},
      {"euro sign", "Euro", "\xE2\x82\xAC", "Euro=\x80", "Euro", "\xE2\x82\xAC"},
      {"Cyrillic", kRadio1, "http://r/", "????????????1=http://r/", "????????????1", "http://r/"},
  };
  for (const auto& c : cases) {
    TempDir folder;
    const std::string path = (folder / "Orvanta.ini").string();
    SettingsFile settings(path);
    settings.WriteString("urls", c.key, c.value);
    EXPECT_EQ(ReadBytes(path), "[urls]\r\n" + c.onDisk + "\r\n") << c.label;
    std::vector<std::string> keys;
    settings.ReadSection("urls", keys);
    EXPECT_EQ(keys, std::vector<std::string>{c.listed}) << c.label;
    // The listed name finds its value, also when it is the replaced one.
    EXPECT_EQ(settings.ReadString("urls", c.listed, "<def>"), c.readBack) << c.label;
  }
}

TEST(SettingsFileWin, Utf16FilesAreReadAndWrittenAsUtf16) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path,
             Utf16File(u"[urls]\r\n\u0420\u0430\u0434\u0438\u043E=http://a/\r\n[Orvanta]\r\nvol=3\r\n"));
  SettingsFile settings(path);
  EXPECT_EQ(settings.ReadString("URLS", "\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE", ""), "http://a/");
  EXPECT_EQ(settings.ReadInteger("orvanta", "VOL", 10), 3);
  settings.WriteString("urls", kRadio1, "\xE2\x82\xAC");
  settings.WriteString("urls", "\xF0\x9F\x98\x80", "x");

  std::vector<std::string> keys;
  settings.ReadSection("urls", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE", kRadio1,
                                            "\xF0\x9F\x98\x80"}));
  EXPECT_EQ(settings.ReadString("urls", kRadio1, ""), "\xE2\x82\xAC");
  // Still UTF-16 with its byte-order mark, nothing replaced.
  const std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string radio1 =
      Utf16File(u"\u0420\u0430\u0434\u0438\u043E\u0441\u0442\u0430\u043D\u0446\u0438\u044F1=\u20AC")
          .substr(2);
  EXPECT_NE(bytes.find(radio1), std::string::npos);
  EXPECT_NE(bytes.find(Utf16File(u"\U0001F600=x").substr(2)), std::string::npos);
}

}  // namespace
}  // namespace orvanta
