// The settings-file rules every backend keeps (ours on Unix, the private-profile service on
// Windows). Files here use CRLF line ends and ASCII names, which both read alike.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "windows/under_wine.h"

namespace orvanta {
namespace {

using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;

// Each row is written out as the whole file, so no row can influence another. The default "<def>"
// occurs in none of these files, which tells an absent entry from one that is present but empty:
// "k=" has to give "" while a missing key gives "<def>".
TEST(SettingsFileRules, ReadingTexts) {
  const std::string kDef = "<def>";
  const struct {
    const char* label;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"plain", "[Orvanta]\r\nurl=http://a/b\r\n", "Orvanta", "url", "http://a/b"},
      {"section and key case", "[ORVANTA]\r\nURL=x\r\n", "orvanta", "Url", "x"},
      {"blanks around value", "[s]\r\nk =  v w \t\r\n", "s", "k", "v w"},
      {"single quotes", "[s]\r\nk='v'\r\n", "s", "k", "v"},
      {"double quotes keep inner blanks", "[s]\r\nk= \" v \" \r\n", "s", "k", " v "},
      {"mismatched quotes stay", "[s]\r\nk='v\"\r\n", "s", "k", "'v\""},
      {"one quote stays", "[s]\r\nk='\r\n", "s", "k", "'"},
      {"only one pair goes", "[s]\r\nk=''v''\r\n", "s", "k", "'v'"},
      {"empty quoted", "[s]\r\nk=''\r\n", "s", "k", ""},
      {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
      {"value with =", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
      {"missing key", "[s]\r\nj=1\r\n", "s", "k", kDef},
      {"missing section", "[t]\r\nk=1\r\n", "s", "k", kDef},
      {"key of another section", "[s]\r\n[t]\r\nk=1\r\n", "s", "k", kDef},
      {"first duplicate wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
      {"LF line ends", "[s]\nk=v\n", "s", "k", "v"},
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    WriteBytes(path, c.file);
    // The object is built after the row's bytes are on disk and lives for this row only, so the
    // result does not depend on whether an existing object notices a file changed behind its back.
    const SettingsFile settings(path);
    EXPECT_EQ(settings.ReadString(c.section, c.key, kDef), c.expected) << c.label;
  }
}

TEST(SettingsFileRules, MissingFileGivesDefaults) {
  TempDir folder;
  // Two ways of being absent: the folder exists without the file, and the folder itself does not
  // exist. Both have to read like an empty file instead of raising an error.
  for (const std::string& path :
       {(folder / "missing.ini").string(), (folder / "no/such/folder/Orvanta.ini").string()}) {
    const SettingsFile settings(path);
    EXPECT_EQ(settings.FileName(), path);
    EXPECT_EQ(settings.ReadString("s", "k", "d"), "d") << path;
    EXPECT_EQ(settings.ReadInteger("s", "k", 7), 7) << path;
    EXPECT_TRUE(settings.ReadBool("s", "k", true)) << path;
    // The vector starts with an entry on purpose. Only a ReadSection that clears its output, even
    // when there is no file to read, passes the check below; one that appends or returns early
    // would leave "stale" behind.
    std::vector<std::string> keys{"stale"};
    settings.ReadSection("s", keys);
    EXPECT_TRUE(keys.empty()) << path;
    EXPECT_FALSE(settings.SectionExists("s")) << path;
  }
  EXPECT_TRUE(fs::is_empty(folder.path()));  // reading creates nothing
}

// The whole text has to be a number, after outer blanks and one pair of quotes are gone; "7a" and
// "1 2" therefore give the default, not 7 or 1. Decimal values must fit an int, so 2147483648
// gives the default. Hexadecimal may fill all 32 bits and is taken as a bit pattern: $FFFFFFFF is
// -1, while the nine digits of $100000000 are too many. A sign applies to hexadecimal as well, so
// -$10 is -16.
TEST(SettingsFileRules, Integers) {
  const struct {
    const char* stored;
    int expected;  // the default is 10
  } cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+7", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"-0x10", -16},
      {"0x5", 5},
      {"'5'", 5},
      {" 5 ", 5},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", INT_MAX},
      {"2147483648", 10},
      {"-2147483649", 10},
      {"$100000000", 10},
      {"7a", 10},
      {"", 10},
      {"0x", 10},
      {"$", 10},
      {"-", 10},
      {"1 2", 10},
      {"yes", 10},
      {"true", 10},
      {"1.5", 10},
      {"0xG", 10},
      {"x5", 10},
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    WriteBytes(path, std::string("[Orvanta]\r\nvol=") + c.stored + "\r\n");
    // No row stores a text that means 10, so a result of 10 can only be the default.
    EXPECT_EQ(SettingsFile(path).ReadInteger("Orvanta", "vol", 10), c.expected) << '"' << c.stored << '"';
  }
}

// A boolean is read as an integer and is true when that is not zero, so 2 and -1 are true and 0x0
// is false. Words are no numbers: "yes" and "true" give the caller's default. The two "yes" rows
// and the two empty rows differ only in that default, which shows that the stored text has no say
// there.
TEST(SettingsFileRules, Booleans) {
  const struct {
    const char* stored;
    bool def;
    bool expected;
  } cases[] = {{"1", false, true},    {"0", true, false},  {"2", false, true},     {"-1", false, true},
               {"yes", false, false}, {"yes", true, true}, {"true", false, false}, {"0x0", true, false},
               {"", true, true},      {"", false, false}};
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    WriteBytes(path, std::string("[Orvanta]\r\nAutoPlay=") + c.stored + "\r\n");
    EXPECT_EQ(SettingsFile(path).ReadBool("Orvanta", "AutoPlay", c.def), c.expected)
        << '"' << c.stored << "\" default " << c.def;
  }
}

// The limit applies to the value after its quotes are removed. The last row stores 2049
// characters, of which the two quotes go and all 2047 q's stay. If the cut came first, it would
// keep the opening quote and only 2046 q's.
TEST(SettingsFileRules, ValuesAreCutTo2047Characters) {
  const struct {
    const char* label;
    std::string stored;
    std::string expected;
  } cases[] = {
      {"long", std::string(3000, 'a'), std::string(2047, 'a')},
      {"exact", std::string(2047, 'a'), std::string(2047, 'a')},
      {"cut after the quotes go", "'" + std::string(2047, 'q') + "'", std::string(2047, 'q')},
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    // Wine cuts before it drops the quotes, so it gives back one character less.
    if (testing::UnderWine() && std::string_view(c.label) == "cut after the quotes go") continue;
    WriteBytes(path, "[Orvanta]\r\nurl=" + c.stored + "\r\n");
    EXPECT_EQ(SettingsFile(path).ReadString("Orvanta", "url", ""), c.expected) << c.label;
  }
}

// Sections are found without regard to case, but the keys come back in file order with the
// spelling and case of the file, less the blanks around them: "  C = 5" is listed as "C".
TEST(SettingsFileRules, SectionListingAndExistence) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path, "[urls]\r\nB=1\r\na=2\r\n  C = 5\r\n[empty]\r\n\r\n[Orvanta]\r\nvol=3\r\n");
  const SettingsFile settings(path);
  std::vector<std::string> keys{"stale"};
  settings.ReadSection("URLS", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "C"}));
  EXPECT_TRUE(settings.SectionExists("Urls"));
  EXPECT_FALSE(settings.SectionExists("empty"));  // a section line without entries counts as absent
  EXPECT_FALSE(settings.SectionExists("nothing"));
  // The vector still holds B, a and C from the listing above, so an empty result shows that a
  // section without entries clears it too.
  settings.ReadSection("empty", keys);
  EXPECT_TRUE(keys.empty());
}

TEST(SettingsFileRules, WritesReadBackInFirstWrittenOrder) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  SettingsFile settings(path);
  EXPECT_FALSE(fs::exists(path));  // creating the object touches no file
  settings.WriteString("urls", "First", "http://a/");
  EXPECT_TRUE(fs::exists(path));
  settings.WriteString("urls", "Second", "http://b/");
  settings.WriteInteger("Orvanta", "vol", 7);
  settings.WriteInteger("Orvanta", "Top", -5);
  settings.WriteBool("Orvanta", "AutoPlay", true);
  settings.WriteBool("Orvanta", "HideOnStart", false);
  // This goes back to a section that is no longer the last one written. The key still has to be
  // listed third under urls, with the Orvanta keys kept apart.
  settings.WriteString("urls", "Third", "http://c/");
  settings.WriteString("URLS", "first", "http://changed/");  // the same entry, changed in place

  std::vector<std::string> keys;
  settings.ReadSection("urls", keys);
  // An assertion, because the lines below index into the list and must not run on a shorter one.
  // The spelling of keys[0] is not compared, so this test leaves open whether an entry rewritten
  // as "first" is still listed as "First".
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1], "Second");
  EXPECT_EQ(keys[2], "Third");
  EXPECT_EQ(settings.ReadString("urls", "FIRST", ""), "http://changed/");
  settings.ReadSection("Orvanta", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"vol", "Top", "AutoPlay", "HideOnStart"}));
  // Reading numbers and booleans back as strings pins their stored form: plain decimal, and 1 or 0
  // for a boolean.
  EXPECT_EQ(settings.ReadString("Orvanta", "vol", ""), "7");
  EXPECT_EQ(settings.ReadInteger("Orvanta", "top", 0), -5);
  EXPECT_EQ(settings.ReadString("Orvanta", "AutoPlay", ""), "1");
  EXPECT_EQ(settings.ReadString("Orvanta", "HideOnStart", ""), "0");
}

TEST(SettingsFileRules, DeleteKeyIsSilent) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  SettingsFile settings(path);
  settings.WriteString("urls", "A", "1");
  settings.WriteString("urls", "B", "2");
  settings.DeleteKey("URLS", "a");
  std::vector<std::string> keys;
  settings.ReadSection("urls", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"B"}));
  settings.DeleteKey("urls", "missing");
  settings.DeleteKey("missing", "B");
  settings.ReadSection("urls", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"B"}));

  // With no folder or no file there is nothing to delete. Unlike a write, this must not throw,
  // since an exception would fail the test here, and it must not create the file either.
  SettingsFile nowhere((folder / "no/such/folder/Orvanta.ini").string());
  nowhere.DeleteKey("urls", "B");
  SettingsFile absent((folder / "absent.ini").string());
  absent.DeleteKey("urls", "B");
  EXPECT_FALSE(fs::exists(folder.path() / "absent.ini"));
}

// Each of these texts would change the meaning of the file if it were stored. Key "a=b" with value
// "x" would read back as key "a" with value "b=x", a line break would start a line of its own,
// "[t]" would look like a section and ";a" like a comment.
TEST(SettingsFileRules, UnstorableTextsAreRefusedAndNothingIsWritten) {
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {{"urls", "a=b", "x"}, {"urls", "a\nb", "x"}, {"urls", "a", "x\ny"}, {"urls", "a", "x\r"},
               {"urls", "[t]", "x"}, {"urls", ";a", "x"},   {"urls", "  ", "x"},   {"u]rls", "a", "x"},
               {"u\nrls", "a", "x"}, {"", "a", "x"}};
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  SettingsFile settings(path);
  settings.WriteString("urls", "a", "1");
  for (const auto& c : cases) {
    EXPECT_THROW(settings.WriteString(c.section, c.key, c.value), std::invalid_argument)
        << c.section << "|" << c.key;
  }
  // The explicit length 3 carries the NUL into the key. Without it the view would end at the NUL,
  // and the call would be a valid write to "a".
  EXPECT_THROW(settings.WriteString("urls", std::string_view("a\0b", 3), "x"), std::invalid_argument);
  std::vector<std::string> keys;
  // Two of the refused rows and the entry written first share the key "a", so its old value 1
  // shows that a refused value does not replace a good one.
  settings.ReadSection("urls", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"a"}));
  EXPECT_EQ(settings.ReadString("urls", "a", ""), "1");
}

TEST(SettingsFileRules, AWriteIntoAMissingFolderRaisesUnableToWrite) {
  TempDir folder;
  const std::string path = (folder / "missing/Orvanta.ini").string();
  SettingsFile settings(path);
  // Caught by hand because the message matters as well as the type: it has to name the path
  // exactly as it was given to the constructor.
  try {
    settings.WriteString("Orvanta", "url", "http://a/");
    ADD_FAILURE() << "no error";
  } catch (const SettingsWriteError& e) {
    EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
  }
  EXPECT_THROW(settings.WriteInteger("Orvanta", "vol", 2), SettingsWriteError);
  EXPECT_THROW(settings.WriteBool("Orvanta", "AutoPlay", true), SettingsWriteError);
  // A failed write leaves nothing behind, and the missing folder is not created on the way.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace orvanta
