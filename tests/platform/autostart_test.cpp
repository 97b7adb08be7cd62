// Start-with-login: the registration's name, the XDG autostart entry with its quoted path,
// writing, overwriting, deleting and probing.
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/autostart_unix.h"
#include "temp_dir.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Reads an Exec value back the way a desktop launcher does: first the key-file string
// escapes, then the field codes (%% is a percent sign), then the quoting. Empty when the
// value is not exactly one quoted argument.
std::optional<std::string> DecodeSingleExecArgument(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      unescaped += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      case '\\':
        unescaped += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  std::string expanded;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    if (unescaped[i] != '%') {
      expanded += unescaped[i];
      continue;
    }
    if (++i == unescaped.size() || unescaped[i] != '%') return std::nullopt;  // a field code
    expanded += '%';
  }
  if (expanded.size() < 2 || expanded.front() != '"' || expanded.back() != '"') return std::nullopt;
  std::string argument;
  for (std::size_t i = 1; i + 1 < expanded.size(); ++i) {
    char c = expanded[i];
    if (c == '\\') {
      c = expanded[++i];
      if (i + 1 >= expanded.size() || (c != '"' && c != '`' && c != '$' && c != '\\')) return std::nullopt;
    } else if (c == '"' || c == '`' || c == '$') {
      return std::nullopt;  // would end the quote or be expanded
    }
    argument += c;
  }
  return argument;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::optional<std::string> ExecOf(const std::string& entry) {
  std::istringstream lines(entry);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return std::nullopt;
}

// Points the XDG config home at a fresh folder for one test, and restores it afterwards.
class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
    if (const char* old = std::getenv("HOME")) oldHome_ = old;
    ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
  }
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", oldConfig_);
    Restore("HOME", oldHome_);
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  fs::path config() const { return dir_.path() / "config"; }

  testing::TempDir dir_{"orvanta-autostart"};
  std::optional<std::string> oldConfig_;
  std::optional<std::string> oldHome_;
};

TEST(AutoRunValueName, IsPrefixAndUpperCaseMd5OfThePath) {
  const struct {
    std::u16string path;
    const char* name;
  } cases[] = {
      {u"/opt/Orvanta/Orvanta", "Orvanta-CC5DE6127044E7ADC9D4F34C9BC98FE8"},
      {u"/home/user/My Radio/Orvanta", "Orvanta-9D5B09CA185E65328D942EC0C0B66526"},
      {u"", "Orvanta-D41D8CD98F00B204E9800998ECF8427E"},
  };
  for (const auto& c : cases) EXPECT_EQ(AutoRunValueName(c.path), c.name);
  // Non-ASCII characters at the same places hash alike, so such copies share one entry.
  EXPECT_EQ(AutoRunValueName(u"/opt/Радио/Orvanta"), AutoRunValueName(u"/opt/Жизнь/Orvanta"));
  EXPECT_NE(AutoRunValueName(u"/opt/a/Orvanta"), AutoRunValueName(u"/opt/b/Orvanta"));
}

TEST(DesktopEntryExec, EveryPathComesBackAsOneArgument) {
  const char* paths[] = {
      "/opt/Orvanta/Orvanta",
      "/home/user/My Radio/Orvanta",
      "/tmp/it's \"quoted\"/Orvanta",
      "/tmp/$HOME/`id`/Orvanta",
      "/tmp/back\\slash\\\\double/Orvanta",
      "/tmp/100% %f %u/Orvanta",
      "/tmp/a;b|c&d>e<f*g?h#i(j)k~/Orvanta",
      "/tmp/tab\there/new\nline/cr\r/Orvanta",
      "/tmp/Радио Станция/Orvanta",
  };
  for (const char* path : paths) {
    const std::string value = DesktopEntryExecValue(path);
    EXPECT_EQ(value.find('\n'), std::string::npos) << path;
    EXPECT_EQ(DecodeSingleExecArgument(value), std::optional<std::string>(path)) << value;
  }
}

TEST(DesktopEntryExec, KnownForms) {
  EXPECT_EQ(DesktopEntryExecValue("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(DesktopEntryExecValue("/a\"b"), "\"/a\\\\\"b\"");
  EXPECT_EQ(DesktopEntryExecValue("/a$b"), "\"/a\\\\$b\"");
  EXPECT_EQ(DesktopEntryExecValue("/a\\b"), "\"/a\\\\\\\\b\"");
  EXPECT_EQ(DesktopEntryExecValue("/a%b"), "\"/a%%b\"");
}

TEST_F(AutostartTest, WrittenOverwrittenDeletedAndProbed) {
  const std::u16string exe = u"/home/user/My \"Radio\" $dir/Orvanta";
  const std::string exeUtf8 = "/home/user/My \"Radio\" $dir/Orvanta";
  const fs::path entry = config() / "autostart" / (AutoRunValueName(exe) + ".desktop");
  EXPECT_EQ(AutostartEntryPath(exe), entry);

  EXPECT_FALSE(IsAutoRunRegistered(exe));
  UnregisterAutoRun(exe);  // nothing there: no error
  EXPECT_FALSE(fs::exists(entry));

  RegisterAutoRun(exe);
  ASSERT_TRUE(fs::is_regular_file(entry));
  EXPECT_TRUE(IsAutoRunRegistered(exe));
  const std::string text = ReadText(entry);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  const auto exec = ExecOf(text);
  ASSERT_TRUE(exec.has_value());
  EXPECT_EQ(DecodeSingleExecArgument(*exec), std::optional<std::string>(exeUtf8));

  // An entry edited by hand is replaced as a whole; a second copy's entry is left alone.
  std::ofstream(entry, std::ios::trunc) << "[Desktop Entry]\nExec=/bin/false\n";
  const std::u16string other = u"/opt/Other Copy/Orvanta";
  RegisterAutoRun(other);
  RegisterAutoRun(exe);
  EXPECT_EQ(ReadText(entry), text);
  EXPECT_TRUE(IsAutoRunRegistered(other));
  EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  UnregisterAutoRun(exe);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(IsAutoRunRegistered(exe));
  EXPECT_TRUE(IsAutoRunRegistered(other));
  UnregisterAutoRun(exe);
  // No temporary files are left beside the entries.
  EXPECT_EQ(std::distance(fs::directory_iterator(config() / "autostart"), fs::directory_iterator()), 1);
}

TEST_F(AutostartTest, AnyEntryOfThatNameCountsAsRegistered) {
  const std::u16string exe = u"/opt/Orvanta/Orvanta";
  fs::create_directories(config() / "autostart" / (AutoRunValueName(exe) + ".desktop"));
  EXPECT_TRUE(IsAutoRunRegistered(exe));
}

TEST_F(AutostartTest, FolderFollowsTheXdgRules) {
  const fs::path home = dir_.path() / "home";
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(AutostartFolder(), config() / "autostart");
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(AutostartFolder(), home / ".config" / "autostart");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(AutostartFolder(), home / ".config" / "autostart");
  // The folder is created on the first registration.
  RegisterAutoRun(u"/opt/Orvanta/Orvanta");
  EXPECT_TRUE(IsAutoRunRegistered(u"/opt/Orvanta/Orvanta"));
  EXPECT_TRUE(
      fs::exists(home / ".config" / "autostart" / "Orvanta-CC5DE6127044E7ADC9D4F34C9BC98FE8.desktop"));
}

TEST_F(AutostartTest, AFailedWriteNamesTheValue) {
  // A file where the folder should be: nothing can be written, not even as root.
  fs::create_directories(config());
  std::ofstream(config() / "autostart") << "not a folder";
  const std::u16string exe = u"/opt/Orvanta/Orvanta";
  try {
    RegisterAutoRun(exe);
    FAIL() << "the write should have failed";
  } catch (const AutoRunWriteError& error) {
    EXPECT_STREQ(error.what(), "Failed to set data for 'Orvanta-CC5DE6127044E7ADC9D4F34C9BC98FE8'");
  }
  EXPECT_FALSE(IsAutoRunRegistered(exe));
  UnregisterAutoRun(exe);
}

}  // namespace
}  // namespace orvanta
