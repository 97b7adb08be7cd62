// What our own INI backend adds on Unix: the reading rules for hand-edited and damaged
// files, the exact bytes it writes, UTF-16 files, and the file-system side (refused and
// interrupted writes, atomic replacement, permissions, symlinks, FIFOs).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <random>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;
using namespace std::string_literals;

// Serves as both the group id and the user id when a child gives up root.
constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child and gives its exit code (or 128 + signal).
int InChild(const std::function<int()>& body) {
  // The child works on a copy of the process, so a user id, signal setting or resource limit that
  // the body changes ends with it. Failed expectations in the child would not be counted in the
  // parent either, which is why bodies report through numbers: 0 for the expected outcome, another
  // number for each step that can go wrong.
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      // An exception must not get past this point: it would unwind into the child's copy of the
      // test runner, which would then carry on beside the parent.
      code = 98;
    }
    // Ends the child without running destructors or exit handlers, so the copied locals of the
    // test, such as its TempDir, are not destroyed here, and buffered output is not printed twice.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted to compare with a fixed
  // list. Comparing the whole list also reveals temporary files that a write left behind.
  std::sort(names.begin(), names.end());
  return names;
}

// ---------------------------------------------------------------- reading

struct StringCase {
  const char* label;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;  // the default is "<def>"
};

TEST(SettingsFileRead, HandEditedAndDamagedFiles) {
  const std::string kDef = "<def>";
  // The rows with a NUL use the s suffix, since a plain literal would end at the first NUL. The
  // "\xFF" and "b" are separate literals because a hex escape takes in every hex digit after it,
  // and b is one. In the results, a section name runs to the last bracket of its line, so "[a]b]"
  // is "a]b", and a byte that is not valid UTF-8 turns into U+FFFD, the bytes EF BF BD.
  const StringCase cases[] = {
      {"Cyrillic case", "[urls]\n\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE=x\n", "URLS",
       "\xD1\x80\xD0\x90\xD0\x94\xD0\x98\xD0\x9E", "x"},
      {"blanks around the names", "  [ s ]  \n  k  = v\n", "s", "k", "v"},
      {"line without =", "[s]\nk\n", "s", "k", kDef},
      {"repeated section counts as one", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", "s", "c", "3"},
      {"CR only", "[s]\rk=v\r", "s", "k", "v"},
      {"no final line break", "[s]\nk=v", "s", "k", "v"},
      {"NUL makes a line garbage", "[s]\nk=v\0w\n"s, "s", "k", kDef},
      {"NUL line does not hide the next", "[s]\nj=\0\nk=v\n"s, "s", "k", "v"},
      {"entries before any section", "k=v\n[s]\n", "s", "k", kDef},
      {"comment line", "[s]\n;k=v\n", "s", "k", kDef},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
      {"ill-formed UTF-8 replaced",
       "[s]\nk=a\xFF"
       "b\n",
       "s", "k",
       "a\xEF\xBF\xBD"
       "b"},
      {"bracket inside a section name", "[a]b]\nk=v\n", "a]b", "k", "v"},
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    WriteBytes(path, c.file);
    SettingsFile settings(path);
    EXPECT_EQ(settings.ReadString(c.section, c.key, kDef), c.expected) << c.label;
  }
}

TEST(SettingsFileRead, UnusableFilesGiveDefaults) {
  TempDir folder;
  fs::create_directory(folder.path() / "dir.ini");
  WriteBytes(folder / "plain", "x");
  // Asserted because without the FIFO its path would merely be missing, and the loop would pass
  // without having tried one.
  ASSERT_EQ(mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  // These paths exist or are blocked, yet none is a usable file: a folder, a path that leads
  // through a regular file, a FIFO and a device without end. Opening a FIFO to read normally waits
  // for a writer, and reading /dev/zero to its end never finishes, so a backend that just opens
  // and reads would hang here.
  for (const std::string& path : {(folder / "dir.ini").string(), (folder / "plain/Orvanta.ini").string(),
                                  (folder / "fifo.ini").string(), std::string("/dev/zero")}) {
    SettingsFile settings(path);
    EXPECT_EQ(settings.ReadString("s", "k", "d"), "d") << path;
    EXPECT_EQ(settings.ReadInteger("s", "k", 7), 7) << path;
    EXPECT_TRUE(settings.ReadBool("s", "k", true)) << path;
    std::vector<std::string> keys{"stale"};
    settings.ReadSection("s", keys);
    EXPECT_TRUE(keys.empty()) << path;
    EXPECT_FALSE(settings.SectionExists("s")) << path;
  }
}

TEST(SettingsFileRead, ValuesAreCutTo2047Utf16Units) {
  const std::string cyr = "\xD1\x8F";             // one unit, two bytes
  const std::string smiley = "\xF0\x9F\x98\x80";  // two units (a surrogate pair)
  // The string constructor with a count repeats a single byte, which is not enough for characters
  // of several bytes.
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Length is counted in UTF-16 units though the text is UTF-8. The first result has 2047
  // characters in 4094 bytes. In the second row 2046 + 2 = 2048 units are one too many, so the
  // whole smiley goes and 2046 remain. In the third, 2045 + 2 = 2047 fits exactly and only the "b"
  // is lost.
  const struct {
    const char* label;
    std::string stored;
    std::string expected;
  } cases[] = {
      {"two-byte characters count once", repeat(cyr, 3000), repeat(cyr, 2047)},
      {"a pair is not split", std::string(2046, 'a') + smiley, std::string(2046, 'a')},
      {"a pair that fits", std::string(2045, 'a') + smiley + "b", std::string(2045, 'a') + smiley},
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    WriteBytes(path, "[Orvanta]\nurl=" + c.stored + "\n");
    EXPECT_EQ(SettingsFile(path).ReadString("Orvanta", "url", ""), c.expected) << c.label;
  }
}

TEST(SettingsFileRead, ListingSkipsWhatIsNoEntry) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  // The two urls sections differ in case and have others between them, yet are listed as one. "A"
  // repeats "a", so the spelling that came first stands.
  WriteBytes(
      path,
      "[urls]\nB=1\na=2\nnoequals\n;comment=3\nA=4\n  C = 5\n[empty]\n\n[Orvanta]\nvol=3\n[URLS]\nd=6\n");
  SettingsFile settings(path);
  std::vector<std::string> keys{"stale"};
  settings.ReadSection("urls", keys);
  // No "=", a comment and a repeated key are no entries of their own; a repeated section adds its keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "C", "d"}));
}

TEST(SettingsFileRead, GarbageNeverCrashesOrHangs) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  std::string garbage(20 * 1024 * 1024, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  struct Case {
    const char* label;
    std::string bytes;
  };
  const Case cases[] = {
      {"20 MB of random bytes", garbage},
      {"20 MB of one line", std::string(20 * 1024 * 1024, 'x')},
      {"20 MB of line breaks", std::string(20 * 1024 * 1024, '\n')},
      {"20 MB of NUL", std::string(20 * 1024 * 1024, '\0')},
      {"20 MB of brackets", std::string(20 * 1024 * 1024, '[')},
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    SettingsFile settings(path);
    EXPECT_EQ(settings.ReadString("Orvanta", "url", "d"), "d") << c.label;
    EXPECT_EQ(settings.ReadInteger("Orvanta", "vol", 10), 10) << c.label;
    std::vector<std::string> keys;
    settings.ReadSection("urls", keys);
    EXPECT_TRUE(keys.empty()) << c.label;
  }

  // A real entry behind 20 MB of garbage and a huge section is still found.
  std::string big = garbage + "\n[Orvanta]\n";
  // The wanted key comes after 200,000 others in its section, so it is found only if neither the
  // garbage nor the number of entries stops the reading. With vol the section lists 200,001 keys.
  for (int i = 0; i < 200000; ++i) big += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  big += "vol=4\n";
  WriteBytes(path, big);
  SettingsFile settings(path);
  EXPECT_EQ(settings.ReadInteger("Orvanta", "vol", 10), 4);
  std::vector<std::string> keys;
  settings.ReadSection("Orvanta", keys);
  EXPECT_EQ(keys.size(), 200001u);
  // And a write keeps every byte it does not change.
  settings.WriteString("Orvanta", "vol", "5");
  const std::string after = ReadBytes(path);
  // "5" takes the place of "4", one byte for one byte, so the size must stay the same. The random
  // bytes are not valid UTF-8, and they survive only if untouched lines are copied as they are and
  // not decoded and written anew.
  ASSERT_EQ(after.size(), big.size());
  EXPECT_EQ(after.compare(0, garbage.size(), garbage), 0);
  EXPECT_EQ(settings.ReadInteger("Orvanta", "vol", 10), 5);
}

// ---------------------------------------------------------------- writing

TEST(SettingsFileWrite, NewFileSectionsAndKeysInFirstWrittenOrder) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  SettingsFile settings(path);
  EXPECT_FALSE(fs::exists(path));  // creating the object touches no file
  settings.WriteString(
      "urls",
      "\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8"
      "\xD1\x8F"
      "1",
      "http://a/");
  // The whole file is compared, which pins what a new file looks like: UTF-8 without a byte-order
  // mark, LF line ends, no blanks around the "=", and the section line written along with its
  // first key.
  EXPECT_EQ(
      ReadBytes(path),
      "[urls]"
      "\n\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F"
      "1=http://a/\n");
  settings.WriteInteger("Orvanta", "vol", 7);
  settings.WriteString("Orvanta", "url", "http://b/");
  settings.WriteInteger("Orvanta", "Top", -5);
  settings.WriteBool("Orvanta", "AutoPlay", true);
  settings.WriteBool("Orvanta", "HideOnStart", false);
  // The section is no longer the last in the file, so this line has to be inserted above [Orvanta]
  // rather than appended at the end.
  settings.WriteString("urls", "Second", "http://c/");
  settings.WriteInteger("ORVANTA", "VOL", 3);  // changes the entry in place, keeps its spelling
  EXPECT_EQ(
      ReadBytes(path),
      "[urls]"
      "\n\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F"
      "1=http://a/\nSecond=http://c/\n"
      "[Orvanta]\nvol=3\nurl=http://b/\nTop=-5\nAutoPlay=1\nHideOnStart=0\n");
  std::vector<std::string> keys;
  settings.ReadSection("urls", keys);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(settings.ReadInteger("Orvanta", "top", 0), -5);
  EXPECT_TRUE(settings.ReadBool("Orvanta", "AutoPlay", false));
}

TEST(SettingsFileWrite, EditsKeepEveryOtherLineAsItWas) {
  // A changed line is rewritten whole: "  K = 'old' " becomes "K=new", which keeps the key's
  // spelling and the line's CRLF but drops blanks and quotes. A new key goes right behind the last
  // entry of its section, above any blank line that separates it from the next. Where a key occurs
  // twice the first is changed, because that is the one reading returns.
  const struct {
    const char* label;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    // The exact bytes expected, line ends included. A key added to a file without a final line
    // break gets a break in front of it and none behind, so the file still ends without one; a new
    // section ends its lines in full, with the CRLF found in the file.
    std::string after;
  } cases[] = {
      {"in place, comments and garbage kept", "; mine\n[s]\r\n  K = 'old' \r\njunk line\r\n[t]\r\n", "s", "k",
       "new", "; mine\n[s]\r\nK=new\r\njunk line\r\n[t]\r\n"},
      {"new key after the section's last entry", "[s]\na=1\n\n[t]\nb=2\n", "s", "c", "3",
       "[s]\na=1\nc=3\n\n[t]\nb=2\n"},
      {"new key into an empty section", "[s]\n[t]\nb=2\n", "s", "c", "3", "[s]\nc=3\n[t]\nb=2\n"},
      {"file without final line break", "[s]\na=1", "s", "c", "3", "[s]\na=1\nc=3"},
      {"new section uses the file's CRLF", "[s]\r\na=1", "t", "b", "2", "[s]\r\na=1\r\n[t]\r\nb=2\r\n"},
      {"first duplicate changes", "[s]\nk=1\nk=2\n", "s", "k", "3", "[s]\nk=3\nk=2\n"},
      {"repeated section: the first takes new keys", "[s]\na=1\n[t]\n[s]\nb=2\n", "s", "c", "3",
       "[s]\na=1\nc=3\n[t]\n[s]\nb=2\n"},
      {"key of a later repeat changes there", "[s]\na=1\n[s]\nb=2\n", "S", "B", "3", "[s]\na=1\n[s]\nb=3\n"},
      {"garbage with NUL kept", "\0\x01[s\0]\n[s]\na=1\n"s, "s", "a", "2", "\0\x01[s\0]\n[s]\na=2\n"s},
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  for (const auto& c : cases) {
    WriteBytes(path, c.before);
    SettingsFile(path).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadBytes(path), c.after) << c.label;
  }
}

// Every copy has to go because reading takes the first one: with only A=1 removed, the key would
// come back with the value 3. The match ignores case and stays within the section, so the "a" in
// [other] is kept.
TEST(SettingsFileWrite, DeleteKeyRemovesEveryCopy) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path, "[urls]\nA=1\nb=2\na=3\n[other]\na=4\n");
  SettingsFile settings(path);
  settings.DeleteKey("URLS", "a");
  EXPECT_EQ(ReadBytes(path), "[urls]\nb=2\n[other]\na=4\n");
  settings.DeleteKey("urls", "missing");
  settings.DeleteKey("missing", "b");
  EXPECT_EQ(ReadBytes(path), "[urls]\nb=2\n[other]\na=4\n");
}

TEST(SettingsFileWrite, Utf16FilesStayUtf16) {
  // Builds the expected file bytes: the mark FF FE, then each unit with its low byte first, so
  // U+20AC becomes AC 20. U+1F600 is already two units in the literal and gives four bytes.
  auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  };
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path, utf16(u"[urls]\r\n\u0420\u0430\u0434\u0438\u043E=http://a/\r\n"));
  SettingsFile settings(path);
  EXPECT_EQ(settings.ReadString("URLS", "\xD1\x80\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE", ""), "http://a/");
  // Callers pass and receive UTF-8 whatever the file holds; the conversion happens on the way to
  // and from the disk. The new line also takes over the file's CRLF.
  settings.WriteString("urls", "\xF0\x9F\x98\x80", "\xE2\x82\xAC");
  EXPECT_EQ(ReadBytes(path),
            utf16(u"[urls]\r\n\u0420\u0430\u0434\u0438\u043E=http://a/\r\n\U0001F600=\u20AC\r\n"));
  std::vector<std::string> keys;
  settings.ReadSection("urls", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE", "\xF0\x9F\x98\x80"}));
}

TEST(SettingsFileWrite, NoFileOrFolderInTheWayIsWritten) {
  TempDir folder;
  WriteBytes(folder / "plain", "x");
  fs::create_directory(folder.path() / "dir.ini");
  ASSERT_EQ(mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
  // A regular file stands where the folder should be, a folder stands where the file should be,
  // and a FIFO is no settings file. The FIFO needs a refusal of its own, because renaming a new
  // file over it would succeed and silently destroy it.
  for (const std::string& path : {(folder / "plain/Orvanta.ini").string(), (folder / "dir.ini").string(),
                                  (folder / "fifo.ini").string()}) {
    SettingsFile settings(path);
    try {
      settings.WriteString("Orvanta", "vol", "1");
      ADD_FAILURE() << "no error for " << path;
    } catch (const SettingsWriteError& e) {
      EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
    }
    EXPECT_THROW(settings.WriteInteger("Orvanta", "vol", 2), SettingsWriteError) << path;
    EXPECT_THROW(settings.WriteBool("Orvanta", "AutoPlay", true), SettingsWriteError) << path;
  }
  // All three obstacles are still there under their names, with no temporary file beside them.
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"dir.ini", "fifo.ini", "plain"}));
}

TEST(SettingsFileWrite, ReadOnlyFolderRefusesTheWriteAndKeepsTheFile) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path, "[Orvanta]\nvol=3\n");
  // As root permissions are not checked, so the write runs as nobody in a child.
  const bool asRoot = geteuid() == 0;
  // The folder has to refuse new files to whoever runs the write. Root's folder with 0755 already
  // does so for another user; without root the test owns the folder and has to take away its own
  // write permission.
  fs::permissions(folder.path(), asRoot ? fs::perms(0755) : fs::perms(0555));
  fs::permissions(path, fs::perms(0644));
  const int code = InChild([&] {
    // The group is changed first, since a process that has given up root may no longer change its
    // group.
    if (asRoot && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 10;
    SettingsFile settings(path);
    if (settings.ReadInteger("Orvanta", "vol", 0) != 3) return 11;  // reading still works
    try {
      settings.WriteInteger("Orvanta", "vol", 4);
    } catch (const SettingsWriteError& e) {
      // The codes tell the outcomes apart: 0 is the right error, 12 an error with another message,
      // 13 a write that went through.
      return std::string(e.what()) == "Unable to write to " + path ? 0 : 12;
    }
    return 13;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(path), "[Orvanta]\nvol=3\n");
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"Orvanta.ini"}));
}

TEST(SettingsFileWrite, AWriteThatFailsHalfwayLeavesTheOldFile) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  const std::string before = "[Orvanta]\nvol=3\n[urls]\nA=http://a/\n";
  WriteBytes(path, before);
  // The file-size limit makes the write stop part way, as a full disk would.
  const int code = InChild([&] {
    // By default this signal kills the process that exceeds the limit. Ignored, it lets the write
    // call return an error, which is the path to be tested.
    signal(SIGXFSZ, SIG_IGN);
    // The old file has 35 bytes and fits into 64; the new one, with a value of 1000 characters,
    // does not. The failure therefore comes while the new content is being written.
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    try {
      SettingsFile(path).WriteString("urls", "B", std::string(1000, 'b'));
    } catch (const SettingsWriteError&) {
      return 0;
    }
    return 11;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(path), before);
  // The partly written new file has to be removed as well, not only kept away from the real name.
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"Orvanta.ini"}));
}

TEST(SettingsFileWrite, ReplacesTheFileWholeKeepingModeAndLinks) {
  TempDir folder;
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path, "[Orvanta]\nvol=3\n");
  fs::permissions(path, fs::perms(0640));
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  SettingsFile settings(path);
  settings.WriteInteger("Orvanta", "vol", 4);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed into place, not rewritten in place
  // The mask drops the file-type bits and leaves the permissions. As the file is a new one, 0640
  // is there only if the write carries the old mode over.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(folder.path()), (std::vector<std::string>{"Orvanta.ini"}));

  // Writing the value it already holds changes nothing on disk.
  settings.WriteInteger("Orvanta", "vol", 4);
  struct stat same {};
  ASSERT_EQ(stat(path.c_str(), &same), 0);
  // The same inode number means that no replacement took place, since the write before this one
  // changed it.
  EXPECT_EQ(same.st_ino, after.st_ino);

  // A settings file that is a symlink stays one; its target gets the change.
  fs::create_directory(folder.path() / "real");
  WriteBytes(folder / "real/Orvanta.ini", "[Orvanta]\nvol=1\n");
  fs::create_symlink(folder.path() / "real/Orvanta.ini", folder.path() / "link.ini");
  SettingsFile linked((folder / "link.ini").string());
  linked.WriteInteger("Orvanta", "vol", 9);
  // Renaming onto the link's own path would put a regular file in its place and leave the target
  // as it was. The link therefore has to be followed before the new file is moved in.
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link.ini"));
  EXPECT_EQ(ReadBytes(folder / "real/Orvanta.ini"), "[Orvanta]\nvol=9\n");
}

TEST(SettingsFileWrite, UnreadableFileIsNeverReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file nobody may read";
  TempDir folder;
  // With the folder open to all, nobody could create a file here and rename it over the old one.
  // Only the backend's own refusal keeps the entry: a file that cannot be read must not be taken
  // for an empty one, or this write would leave B alone and lose A.
  fs::permissions(folder.path(), fs::perms(0777));
  const std::string path = (folder / "Orvanta.ini").string();
  WriteBytes(path, "[urls]\nA=1\n");
  fs::permissions(path, fs::perms(0600));  // root's, unreadable for nobody; the folder is writable
  const int code = InChild([&] {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 10;
    try {
      SettingsFile(path).WriteString("urls", "B", "2");
    } catch (const SettingsWriteError&) {
      return 0;
    }
    return 11;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(path), "[urls]\nA=1\n");
}

}  // namespace
}  // namespace orvanta
