// The Debian package as a user of this machine gets it: `cpack -G DEB` from this build, the
// metadata checked by the validators a distribution runs (desktop-file-validate,
// appstreamcli, lintian), then `apt-get install ./orvanta_*.deb`, /usr/bin/orvanta started
// by an unprivileged user under Xvfb with a PulseAudio null sink, playing a local Icecast
// station, its settings in that user's ~/.config/orvanta/, and the package removed again.
// Installing changes the machine: the package is always removed at the end, also when an
// assertion fails half-way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "audio_analysis.h"
#include "icecast_station.h"
#include "orvanta/build_config.h"
#include "process.h"
#include "pulse_sink.h"
#include "session_bus.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "test_user.h"
#include "window_titles.h"
#include "xvfb_display.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = XvfbDisplay::kWindowTimeout;
constexpr double kToneHz = 660.0;
const std::string kAppId = build::kAppId;

std::string Joined(const RunResult& result) {
  return result.out + result.err;
}

// One package for every test of the suite: made once, from this build.
class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    packageDir_ = std::make_unique<TempDir>("orvanta-deb");
    fs::permissions(packageDir_->path(), fs::perms(0755));
    packResult_ = runProcess(
        {.argv = {ORVANTA_CPACK_COMMAND, "-G", "DEB", "--config",
                  std::string(ORVANTA_BUILD_DIR) + "/CPackConfig.cmake", "-B", packageDir_->path().string()}},
        180s);
    for (const auto& entry : fs::directory_iterator(packageDir_->path())) {
      if (entry.path().extension() == ".deb") deb_ = entry.path();
    }
  }
  static void TearDownTestSuite() { packageDir_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(packResult_.ok()) << Joined(packResult_);
    ASSERT_FALSE(deb_.empty()) << "cpack made no .deb\n" << Joined(packResult_);
  }

  static std::string Field(const std::string& name) {
    const auto lines = splitLines(runProcess({.argv = {"dpkg-deb", "--field", deb_.string(), name}}).out);
    return lines.empty() ? std::string() : lines.front();
  }

  static inline std::unique_ptr<TempDir> packageDir_;
  static inline RunResult packResult_;
  static inline fs::path deb_;
};

TEST_F(DebianPackage, IsNamedAndLaidOutForTheSystemAndPassesTheValidators) {
  EXPECT_EQ(deb_.filename().string(), std::string("orvanta_") + build::kVersion + "_amd64.deb");
  EXPECT_EQ(Field("Package"), "orvanta");
  EXPECT_EQ(Field("Version"), build::kVersion);
  EXPECT_EQ(Field("Architecture"), "amd64");
  // Computed from the libraries the program links, plus the platform plugins Qt loads.
  const std::string depends = Field("Depends");
  for (const char* package : {"libqt6widgets6", "libcurl4", "libsdl2-2.0-0", "libc6", "qt6-qpa-plugins",
                              "libsqlite3-0", "libebur128-1"}) {
    EXPECT_NE(depends.find(package), std::string::npos) << package << " missing in: " << depends;
  }
  // The trimmed FFmpeg is inside the program; only its Opus encoder's library is not.
  const bool trimmed = ORVANTA_FFMPEG_TRIMMED;
  for (const char* package : {"libavcodec", "libavformat", "libavutil", "libswresample"}) {
    EXPECT_EQ(depends.find(package) != std::string::npos, !trimmed)
        << package << (trimmed ? " named with a static FFmpeg: " : " missing with the system's FFmpeg: ")
        << depends;
  }
  if (trimmed) EXPECT_NE(depends.find("libopus0"), std::string::npos) << "libopus0 missing in: " << depends;

  TempDir tree("orvanta-deb-tree");
  ASSERT_TRUE(runProcess({.argv = {"dpkg-deb", "-x", deb_.string(), tree.path().string()}}).ok());
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree.path())) {
    if (!entry.is_directory()) files.push_back("/" + fs::relative(entry.path(), tree.path()).string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {
      "/usr/bin/orvanta",
      "/usr/share/applications/" + kAppId + ".desktop",
      "/usr/share/doc/orvanta/changelog.gz",
      "/usr/share/doc/orvanta/copyright",
      "/usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
      "/usr/share/man/man1/orvanta.1.gz",
      "/usr/share/metainfo/" + kAppId + ".metainfo.xml",
  };
  // With FFmpeg inside: the note that tells lintian it is there on purpose.
  if (trimmed) {
    expected.push_back("/usr/share/lintian/overrides/orvanta");
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(files, expected);
  EXPECT_EQ(fs::status(tree / "usr/bin/orvanta").permissions() & fs::perms::all, fs::perms(0755));

  const fs::path entry = tree / ("usr/share/applications/" + kAppId + ".desktop");
  const std::string entryText = readFile(entry);
  EXPECT_NE(entryText.find("\nExec=orvanta\n"), std::string::npos) << entryText;
  EXPECT_NE(entryText.find("\nIcon=" + kAppId + "\n"), std::string::npos) << entryText;
  EXPECT_NE(entryText.find("\nStartupWMClass=orvanta\n"), std::string::npos) << entryText;
  const RunResult desktop = runProcess({.argv = {"desktop-file-validate", entry.string()}});
  EXPECT_TRUE(desktop.ok() && Joined(desktop).empty()) << Joined(desktop);

  const fs::path metainfo = tree / ("usr/share/metainfo/" + kAppId + ".metainfo.xml");
  const std::string metainfoText = readFile(metainfo);
  EXPECT_NE(metainfoText.find("<id>" + kAppId + "</id>"), std::string::npos);
  EXPECT_NE(metainfoText.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
            std::string::npos);
  EXPECT_NE(metainfoText.find(std::string("<release version=\"") + build::kVersion + "\""),
            std::string::npos);
  const RunResult appstream =
      runProcess({.argv = {"appstreamcli", "validate", "--no-net", "--explain", metainfo.string()}}, 60s);
  EXPECT_TRUE(appstream.ok()) << Joined(appstream);
  std::cout << "appstreamcli validate --no-net:\n" << Joined(appstream);

  // lintian: no errors; its warnings are shown for the reader of the log.
  const RunResult lint = runProcess({.argv = {"lintian", "--tag-display-limit", "0", deb_.string()}}, 180s);
  ASSERT_TRUE(lint.exitCode.has_value()) << "lintian did not finish";
  std::cout << "lintian:\n" << Joined(lint);
  for (const std::string& line : splitLines(lint.out)) EXPECT_FALSE(line.starts_with("E:")) << line;
  EXPECT_NE(lint.exitCode, std::optional<int>(2)) << "lintian itself failed\n" << Joined(lint);
}

TEST(PortableEntry, PassesDesktopFileValidateWhereverTheFolderIs) {
  TempDir dir("orvanta-portable-entry");
  // The second as the README's plain `cmake --install` without a component.
  for (const auto& [folder, component] :
       {std::pair<const char*, bool>{"Applications/Orvanta", true},
        std::pair<const char*, bool>{"My Programs/Orvanta 100% \"radio\"", false}}) {
    SCOPED_TRACE(folder);
    const fs::path prefix = dir / folder;
    std::vector<std::string> argv = {ORVANTA_CMAKE_COMMAND, "--install", ORVANTA_BUILD_DIR, "--prefix",
                                     prefix.string()};
    if (component) argv.insert(argv.end(), {"--component", "Orvanta"});
    const RunResult installed = runProcess({.argv = argv}, 60s);
    ASSERT_TRUE(installed.ok()) << Joined(installed);
    const RunResult valid =
        runProcess({.argv = {"desktop-file-validate", (prefix / "orvanta.desktop").string()}});
    EXPECT_TRUE(valid.ok() && Joined(valid).empty()) << Joined(valid) << readFile(prefix / "orvanta.desktop");
    // Only the portable folder's own files: the system layout stays out of it.
    EXPECT_FALSE(fs::exists(prefix / "bin")) << "the system component was installed too";
  }
}

// Removes the package when it goes, so the machine is left as it was.
class InstalledPackage {
 public:
  InstalledPackage() {
    if (Installed()) Remove();  // a copy left by a killed earlier run
  }
  ~InstalledPackage() { Remove(); }
  InstalledPackage(const InstalledPackage&) = delete;
  InstalledPackage& operator=(const InstalledPackage&) = delete;

  static RunResult Install(const fs::path& deb) {
    return Apt({"install", "-y", "--no-install-recommends", deb.string()});
  }
  static RunResult Remove() { return Apt({"purge", "-y", "orvanta"}); }
  static bool Installed() {
    return runProcess({.argv = {"dpkg-query", "-W", "-f", "${Status}", "orvanta"}}).out ==
           "install ok installed";
  }

 private:
  static RunResult Apt(std::vector<std::string> arguments) {
    // Another apt run on the machine holds the lock for a while: wait for it.
    std::vector<std::string> argv = {"apt-get", "-q", "-o", "DPkg::Lock::Timeout=120"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess({.argv = argv, .env = {{"DEBIAN_FRONTEND", "noninteractive"}}}, 240s);
  }
};

class InstalledProgram : public DebianPackage {
 protected:
  void SetUp() override {
    DebianPackage::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "installing the package needs root";
    fs::permissions(dir.path(), fs::perms(0755));
    for (const char* sub : {"home", "runtime"}) fs::create_directories(dir.path() / sub);
    fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
    for (const char* sub : {"home", "runtime"}) TestUser::get().giveOwnership(dir.path() / sub);
  }

  fs::path Home() const { return dir.path() / "home"; }

  // As the user would start it from the menu: their account, their home, no config override.
  std::unique_ptr<ChildProcess> Launch(const std::string& logName) {
    SpawnOptions options{.argv = {"/usr/bin/orvanta"}, .workingDirectory = Home()};
    options.env = x.env();
    for (auto& entry : pulse.serverEnv()) options.env.push_back(entry);
    options.env.push_back({"HOME", Home().string()});
    options.env.push_back({"XDG_CONFIG_HOME", ""});  // unset for the program: ~/.config
    options.env.push_back({"XDG_RUNTIME_DIR", (dir.path() / "runtime").string()});
    options.env.push_back(AbsentSessionBusEnv(dir.path() / "runtime"));
    options.stderrPath = dir.path() / (logName + ".stderr");
    TestUser::get().applyTo(options);
    return std::make_unique<ChildProcess>(std::move(options));
  }

  bool WaitForMainWindow(pid_t pid) { return !x.waitForWindow(pid, kMainTitle).empty(); }

  TempDir dir{"orvanta-deb-run"};
  PulseSink pulse;
  XvfbDisplay x;
};

TEST_F(InstalledProgram, AptInstallsItTheUserPlaysAStationAndKeepsSettingsInTheirConfigFolder) {
  IcecastStation station({.toneHz = kToneHz, .name = "Orvanta Package FM"});
  InstalledPackage package;
  const RunResult installed = InstalledPackage::Install(deb_);
  ASSERT_TRUE(installed.ok()) << Joined(installed);
  ASSERT_TRUE(InstalledPackage::Installed());
  for (const std::string& path :
       {std::string("/usr/bin/orvanta"), "/usr/share/applications/" + kAppId + ".desktop",
        "/usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "/usr/share/metainfo/" + kAppId + ".metainfo.xml"}) {
    EXPECT_TRUE(fs::exists(path)) << path;
  }

  const fs::path configFolder = Home() / ".config" / "orvanta";
  const fs::path ini = configFolder / "Orvanta.ini";
  // ---- first start: nothing stored; the settings folder is made for the first write ----
  {
    auto app = Launch("first");
    ASSERT_TRUE(WaitForMainWindow(app->pid())) << app->readStderr();
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
  }
  ASSERT_TRUE(fs::exists(ini)) << readFile(dir / "first.stderr");
  EXPECT_EQ(SettingsFile(ini.string()).ReadString("Orvanta", "vol", "<absent>"), "10");
  struct stat info {};
  ASSERT_EQ(::stat(configFolder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, TestUser::get().uid());
  ASSERT_EQ(::stat(ini.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, TestUser::get().uid());

  // ---- the user adds the local station with AutoPlay: it plays at the next start ----
  {
    SettingsFile settings(ini.string());
    settings.WriteBool("Orvanta", "AutoPlay", true);
    settings.WriteString("Orvanta", "url", station.url());
    settings.WriteString("urls", "Package FM", station.url());
  }
  auto app = Launch("playing");
  ASSERT_TRUE(WaitForMainWindow(app->pid())) << app->readStderr();
  const fs::path wav = dir / "playing.wav";
  pulse.startRecording(wav);
  const bool recorded = pulse.waitUntilRecorded(3.0, 30s);
  pulse.stopRecording();
  ASSERT_TRUE(recorded) << pulse.diagnostics();
  const AudioStats heard = analyzeWav(wav);
  EXPECT_GT(heard.activeSeconds, 2.0) << "silence at the sink\n" << app->readStderr();
  EXPECT_GT(heard.activeRms, 0.03);
  EXPECT_NEAR(heard.dominantHz, kToneHz, 15.0);
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
  app.reset();
  EXPECT_EQ(SettingsFile(ini.string()).ReadString("Orvanta", "url", "<absent>"), station.url());

  // Nothing was written beside the program or anywhere else under /usr.
  const RunResult found = runProcess({.argv = {"find", "/usr", "-xdev", "-name", "Orvanta.ini*"}}, 60s);
  EXPECT_TRUE(found.ok()) << found.err;
  EXPECT_EQ(found.out, "");

  // ---- removed again: the program goes, the user's settings stay ----
  const RunResult removed = InstalledPackage::Remove();
  EXPECT_TRUE(removed.ok()) << Joined(removed);
  EXPECT_FALSE(InstalledPackage::Installed());
  EXPECT_FALSE(fs::exists("/usr/bin/orvanta"));
  EXPECT_FALSE(fs::exists("/usr/share/applications/" + kAppId + ".desktop"));
  EXPECT_EQ(SettingsFile(ini.string()).ReadString("Orvanta", "url", "<absent>"), station.url());
}

}  // namespace
}  // namespace orvanta::testing
