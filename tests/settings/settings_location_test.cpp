// Where the settings file lives: beside a program in a folder the user can write, else in
// <config home>/orvanta/, whose folders the first write makes.
#include "settings/settings_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "orvanta/build_config.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace orvanta {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;

// Checks which settings path and missing-folder choice come out for a given program path, and what
// SettingsFile then does on disk when folders of its path are missing. The location tests fix the
// environment through ScopedEnv before they call SettingsLocationFor, and the case of a folder
// that cannot be written makes that call in a forked child without root's rights. The later tests
// give SettingsFile a path directly and look at the disk after reads and writes. Each test works
// in a TempDir of its own.
constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child as an unprivileged user (when the tests run as root) and
// gives its exit code.
int AsUserInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    try {
      // The group changes first, because after setuid has given up root the process may no longer
      // change it. Root passes over permission bits, so without the switch a 0755 folder would
      // still count as writable.
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(97);
      code = body();
    } catch (...) {
      // An exception that left this function would carry the child on into its own copy of the
      // test runner.
      code = 98;
    }
    // _exit neither unwinds the stack nor runs exit handlers, so the child's copy of the caller's
    // TempDir is not destroyed while the parent still uses the folder.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, for example 139 for signal 11, so a crash
  // cannot pass as 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Sets or clears one variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before Set runs, since setenv may overwrite or move the text getenv
    // points to.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // An empty string sets the variable to empty, while nullopt removes it; the cases below need
  // both states.
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive the scope, as a literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsLocation, AFolderTheUserCanWriteKeepsTheSettingsBesideTheProgram) {
  TempDir folder;
  ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "config").string());
  const SettingsLocation location = SettingsLocationFor((folder / "Orvanta").string());
  EXPECT_EQ(location.path, (folder / "Orvanta.ini").string());
  EXPECT_EQ(location.missingFolder, SettingsFile::MissingFolder::Refuse);
}

TEST(SettingsLocation, AProgramTheUserCannotWriteBesideUsesTheConfigurationHome) {
  TempDir folder;
  // Another user needs search permission here to reach usr/bin below.
  fs::permissions(folder.path(), fs::perms(0755));
  const fs::path programFolder = folder.path() / "usr" / "bin";
  fs::create_directories(programFolder);
  // Under root the child is a different user, whom 0755 already keeps from writing. Otherwise the
  // child owns the folder, so the owner's write bit must go too.
  fs::permissions(programFolder, geteuid() == 0 ? fs::perms(0755) : fs::perms(0555));
  const std::string program = (programFolder / "orvanta").string();
  const std::string home = (folder / "home").string();
  const struct {
    const char* label;
    std::optional<std::string> configHome;
    std::string expected;
  } cases[] = {
      {"XDG_CONFIG_HOME set", (folder / "xdg").string(), (folder / "xdg/orvanta/Orvanta.ini").string()},
      {"XDG_CONFIG_HOME unset", std::nullopt, home + "/.config/orvanta/Orvanta.ini"},
      {"XDG_CONFIG_HOME empty", std::string(), home + "/.config/orvanta/Orvanta.ini"},
      {"XDG_CONFIG_HOME relative", std::string("rel/config"), home + "/.config/orvanta/Orvanta.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    // An EXPECT failing in the child would be lost to the parent, so the result travels as the
    // exit code: 1 for a wrong path, 2 for a wrong folder choice.
    const int code = AsUserInChild([&] {
      const SettingsLocation location = SettingsLocationFor(program);
      if (location.path != c.expected) return 1;
      return location.missingFolder == SettingsFile::MissingFolder::Create ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
  }
  fs::permissions(programFolder, fs::perms(0755));
}

TEST(SettingsLocation, TheLinuxLayoutOfThePackageUsesTheConfigurationHomeEvenWhenWritable) {
  // As root runs /usr/bin/orvanta: the folder is writable, but no settings belong in bin/.
  TempDir folder;
  ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "xdg").string());
  fs::create_directories(folder.path() / "usr/bin");
  fs::create_directories(folder.path() / "usr/share/applications");
  const std::string program = (folder / "usr/bin/orvanta").string();
  WriteBytes(folder / "usr/share/applications/orvanta.desktop", "[Desktop Entry]\n");
  EXPECT_EQ(SettingsLocationFor(program).path, (folder / "usr/bin/Orvanta.ini").string())
      << "another program's entry";
  // Only this entry, named after kAppId, is new since the call above, so it alone moves the answer
  // from usr/bin to xdg/orvanta.
  WriteBytes((folder / ("usr/share/applications/" + std::string(build::kAppId) + ".desktop")).string(),
             "[Desktop Entry]\n");
  const SettingsLocation location = SettingsLocationFor(program);
  EXPECT_EQ(location.path, (folder / "xdg/orvanta/Orvanta.ini").string());
  EXPECT_EQ(location.missingFolder, SettingsFile::MissingFolder::Create);
}

TEST(SettingsFileMissingFolder, TheFirstWriteMakesTheFoldersPrivateAndReadsMakeNone) {
  TempDir folder;
  const std::string path = (folder / "config/orvanta/Orvanta.ini").string();
  SettingsFile settings(path, SettingsFile::MissingFolder::Create);
  EXPECT_EQ(settings.ReadInteger("Orvanta", "vol", 10), 10);
  EXPECT_FALSE(settings.SectionExists("Orvanta"));
  // This has to come before the first write, which makes the folder.
  EXPECT_FALSE(fs::exists(folder.path() / "config"));

  settings.WriteInteger("Orvanta", "vol", 7);
  EXPECT_EQ(ReadBytes(path), "[Orvanta]\nvol=7\n");
  for (const fs::path made : {folder.path() / "config", folder.path() / "config/orvanta"}) {
    // The mask leaves out bits beyond the nine permissions, such as an inherited set-group-ID, and
    // the rest must equal 0700 on both levels.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  // An existing folder is used as it is.
  settings.WriteString("urls", "Demo", "http://127.0.0.1:8000/radio.mp3");
  EXPECT_EQ(settings.ReadString("urls", "Demo", ""), "http://127.0.0.1:8000/radio.mp3");
}

TEST(SettingsFileMissingFolder, AFileInTheFoldersPlaceRefusesTheWrite) {
  TempDir folder;
  // A plain file holds the name config, so no folder orvanta can be made under it.
  WriteBytes(folder / "config", "not a folder");
  const std::string path = (folder / "config/orvanta/Orvanta.ini").string();
  SettingsFile settings(path, SettingsFile::MissingFolder::Create);
  try {
    settings.WriteInteger("Orvanta", "vol", 7);
    ADD_FAILURE() << "the write went through";
  } catch (const SettingsWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  EXPECT_EQ(ReadBytes(folder / "config"), "not a folder");
}

TEST(SettingsFileMissingFolder, WithoutTheChoiceAMissingFolderStillRefusesTheWrite) {
  TempDir folder;
  SettingsFile settings((folder / "gone/Orvanta.ini").string());
  EXPECT_THROW(settings.WriteInteger("Orvanta", "vol", 7), SettingsWriteError);
  EXPECT_FALSE(fs::exists(folder.path() / "gone"));
}

}  // namespace
}  // namespace orvanta
