// Orvanta.exe, the Windows program from the portable zip, under Wine as a Windows user meets
// it: Xvfb with a notification area (trayer) as the screen, a PulseAudio null sink as the
// only sound device (Wine's PulseAudio driver), a local Icecast station. Checked from outside
// the process: the windows, the sink's recording, Orvanta.ini beside the exe, the registry
// (wine reg query) and the exit codes. The zip comes from scripts/build-windows.sh; without
// ORVANTA_WINDOWS_ZIP the tests are skipped. Screenshots go to wine-screenshots/ in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <thread>

#include "audio_analysis.h"
#include "icecast_station.h"
#include "process.h"
#include "pulse_sink.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "wait_until.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine's start of a Qt program is slow on a busy machine.
constexpr auto kWindowTimeout = 90s;
constexpr auto kExitTimeout = 60s;
constexpr double kToneHz = 880.0;
const std::string kFirstTitle = "Morvessa - Wine Tone";
const std::string kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Without a window manager Wine draws the frame inside the X window: the client area starts
// this far into it (the border, and the caption bar below the top border).
constexpr int kFrameX = 4;
constexpr int kFrameY = 20;
// Places in the main window's client area: the top group's bottom row and the settings panel.
constexpr int kButtonRowY = 80;
constexpr int kAboutButtonX = 364;
constexpr int kSwitchX = 186 + 3 + 96;
constexpr int kWidgetSwitchY = 91 + 36 + 10;
constexpr int kRunWithWindowsSwitchY = 91 + 82 + 10;
// Where the settings file puts the main window's frame.
constexpr int kStoredLeft = 210;
constexpr int kStoredTop = 160;

fs::path Wine64() {
  for (const char* candidate : {"/usr/bin/wine64", "/usr/lib/wine/wine64", "/usr/lib64/wine/wine64"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return "wine64";
}

fs::path WineServer() {
  for (const char* candidate : {"/usr/bin/wineserver", "/usr/lib/wine/wineserver", "/usr/lib64/wine/wineserver"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return "wineserver";
}

// One Wine prefix, screen, sound server and station for the whole suite: a prefix takes
// long to make, and each test starts from a fresh copy of the program's folder.
struct Surroundings {
  TempDir dir{"orvanta-wine"};
  XvfbDisplay x;
  PulseSink pulse;
  IcecastStation station{{.toneHz = kToneHz,
                          .name = "Orvanta Wine FM",
                          .genre = "Sine Waves",
                          .url = "http://127.0.0.1/orvanta-wine",
                          .initialTitle = kFirstTitle}};
  fs::path program;  // the unpacked folder from the zip
  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<ChildProcess> session;  // keeps the desktop and its notification area up

  std::vector<std::pair<std::string, std::string>> env() const {
    auto vars = pulse.serverEnv();
    for (auto& var : x.env()) vars.push_back(var);
    vars.insert(vars.end(), {{"WINEPREFIX", (dir.path() / "prefix").string()},
                             // ORVANTA_WINEDEBUG: Wine's own tracing, when a failure needs it.
                             {"WINEDEBUG", std::getenv("ORVANTA_WINEDEBUG") != nullptr ? std::getenv("ORVANTA_WINEDEBUG") : "-all"},
                             // No Mono or Gecko: nothing here needs them, and their installers would ask.
                             {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                             {"HOME", (dir.path() / "home").string()},
                             {"LANG", "en_US.UTF-8"}});
    return vars;
  }
};

Surroundings* gWorld = nullptr;

class WindowsProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* zip = std::getenv("ORVANTA_WINDOWS_ZIP");
    if (zip == nullptr || *zip == '\0') return;
    gWorld = new Surroundings;
    fs::create_directories(gWorld->dir.path() / "home");
    gWorld->x.startTrayer("bottom");
    const fs::path unpacked = gWorld->dir.path() / "unpacked";
    fs::create_directories(unpacked);
    const RunResult unzip = runProcess(
        {.argv = {"cmake", "-E", "tar", "xf", zip}, .workingDirectory = unpacked}, 120s);
    ASSERT_TRUE(unzip.ok()) << unzip.err;
    for (const auto& entry : fs::directory_iterator(unpacked)) gWorld->program = entry.path();
    ASSERT_TRUE(fs::exists(gWorld->program / "Orvanta.exe")) << gWorld->program;
    // A server of our own, in our process group, kept until the suite ends.
    gWorld->server = std::make_unique<ChildProcess>(SpawnOptions{
        .argv = {WineServer().string(), "--foreground", "--persistent"},
        .env = gWorld->env(),
        .stderrPath = gWorld->dir.path() / "wineserver.stderr"});
    const RunResult boot = runProcess({.argv = {Wine64().string(), "wineboot", "--init"}, .env = gWorld->env()}, 300s);
    ASSERT_TRUE(boot.ok()) << boot.err;
    // A crash prints its backtrace into the program's log instead of opening a dialog.
    const RunResult quiet = runProcess({.argv = {Wine64().string(), "reg", "add", "HKCU\\Software\\Wine\\WineDbg",
                                                 "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"},
                                        .env = gWorld->env()},
                                       120s);
    ASSERT_TRUE(quiet.ok()) << quiet.err;
    // As in a user's session, the shell and its notification area are up before the program
    // starts: Wine's shell otherwise ends with the last program and starts again with the
    // next one, and an icon added while it is still starting never reaches the tray.
    // The boot's own session ends once its last program has: a program started while that
    // session's services are still ending may find no shell at all.
    WaitUntil([] { return WindowsProcesses() == 0; }, 20s, 100ms);
#ifdef ORVANTA_SESSION_KEEPER
    gWorld->session = std::make_unique<ChildProcess>(SpawnOptions{
        .argv = {Wine64().string(), ORVANTA_SESSION_KEEPER},
        .env = gWorld->env(),
        .stderrPath = gWorld->dir.path() / "session.stderr"});
#else
    GTEST_FAIL() << "the session keeper was not built: no MinGW-w64 compiler at configure time";
#endif
    // The keeper's window starts the shell when it is not up already.
    if (!WaitUntil([] { return ShellRunning(); }, 20s, 100ms)) {
      std::cerr << "Wine's shell was not seen running; the keeper "
                << (gWorld->session->running() ? "runs" : "has ended") << '\n'
                << readFile(gWorld->dir.path() / "session.stderr");
    }
  }

  // The prefix's Windows programs running now whose command line holds `name` (all: empty).
  static int WindowsProcesses(const std::string& name = {}) {
    const std::string prefix = "WINEPREFIX=" + (gWorld->dir.path() / "prefix").string() + '\0';
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string cmdline = readFile(entry.path() / "cmdline");
      if (cmdline.find(".exe") == std::string::npos || cmdline.find(name) == std::string::npos) continue;
      if (readFile(entry.path() / "environ").find(prefix) != std::string::npos) ++count;
    }
    return count;
  }
  // Whether the prefix's explorer.exe (the desktop and the notification area) runs.
  static bool ShellRunning() { return WindowsProcesses("explorer.exe") > 0; }

  static void TearDownTestSuite() {
    if (gWorld == nullptr) return;
    runProcess({.argv = {WineServer().string(), "--kill"}, .env = gWorld->env()}, 60s);
    delete gWorld;
    gWorld = nullptr;
  }

  void SetUp() override {
    if (gWorld == nullptr) GTEST_SKIP() << "ORVANTA_WINDOWS_ZIP is not set: run scripts/test-windows.sh";
    ASSERT_TRUE(fs::exists(gWorld->program / "Orvanta.exe"));
    fs::create_directories(ShotFolder());
  }

  static fs::path ShotFolder() { return ORVANTA_SHOT_DIR; }
  XvfbDisplay& x() { return gWorld->x; }

  // A fresh copy of the portable folder, as a user unpacks the zip.
  fs::path Unpack(const std::string& name) {
    const fs::path folder = gWorld->dir.path() / name;
    fs::remove_all(folder);
    fs::copy(gWorld->program, folder, fs::copy_options::recursive);
    return folder;
  }

  std::unique_ptr<ChildProcess> Launch(const fs::path& folder, const std::string& logName) {
    return std::make_unique<ChildProcess>(SpawnOptions{
        .argv = {Wine64().string(), (folder / "Orvanta.exe").string()},
        .env = gWorld->env(),
        .stdoutPath = gWorld->dir.path() / (logName + ".stdout"),
        .stderrPath = gWorld->dir.path() / (logName + ".stderr"),
        .workingDirectory = gWorld->dir.path() / "home"});
  }

  RunResult Wine(std::vector<std::string> args) {
    args.insert(args.begin(), Wine64().string());
    return runProcess({.argv = std::move(args), .env = gWorld->env()}, 120s);
  }

  // The settings file a user would have: the local station with AutoPlay on.
  static std::string StationsIni() { return "[urls]\nWine FM=" + gWorld->station.url() + "\n"; }

  // Three seconds at the sink once the sound has begun: Wine takes its time to start a
  // program, so earlier takes that are still silent are recorded over.
  AudioStats Listen(const std::string& name) {
    const fs::path wav = gWorld->dir.path() / (name + ".wav");
    AudioStats heard;
    const auto deadline = std::chrono::steady_clock::now() + kWindowTimeout;
    do {
      gWorld->pulse.startRecording(wav);
      const bool recorded = gWorld->pulse.waitUntilRecorded(3.0, 60s);
      gWorld->pulse.stopRecording();
      EXPECT_TRUE(recorded) << gWorld->pulse.diagnostics();
      if (!recorded) return {};
      heard = analyzeWav(wav);
    } while (heard.activeSeconds < 0.5 && std::chrono::steady_clock::now() < deadline);
    if (heard.activeSeconds < 2.9) {
      // The sound began inside the take: one more, all of it sound.
      gWorld->pulse.startRecording(wav);
      EXPECT_TRUE(gWorld->pulse.waitUntilRecorded(3.0, 60s)) << gWorld->pulse.diagnostics();
      gWorld->pulse.stopRecording();
      heard = analyzeWav(wav);
    }
    return heard;
  }

  static void ExpectTheTone(const AudioStats& heard) {
    EXPECT_GT(heard.activeSeconds, 2.0) << "silence at the sink";
    EXPECT_GT(heard.activeRms, 0.01);
    EXPECT_NEAR(heard.dominantHz, kToneHz, 15.0);
  }

  // The icons docked in the notification area: trayer's child windows of icon size (it
  // keeps 1x1 helpers of its own there too).
  std::vector<std::string> TrayIcons() {
    std::vector<std::string> icons;
    const auto trayers = splitLines(x().run({"xdotool", "search", "--class", "trayer"}).out);
    for (const std::string& trayer : trayers) {
      const RunResult tree = x().run({"xwininfo", "-id", trayer, "-children"});
      static const std::regex child(R"(^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-])");
      for (const std::string& line : splitLines(tree.out)) {
        std::smatch m;
        if (std::regex_search(line, m, child) && std::stoi(m[2]) >= 8 && std::stoi(m[3]) >= 8) {
          icons.push_back(std::to_string(std::stoul(m[1], nullptr, 16)));
        }
      }
    }
    return icons;
  }

  // The value names under the Run key that start with "Orvanta-", with their data.
  std::vector<std::string> RunValues() {
    const RunResult query = Wine({"reg", "query", kRunKey});
    std::vector<std::string> values;
    for (const std::string& line : splitLines(query.out)) {
      if (line.find("Orvanta-") != std::string::npos) values.push_back(line);
    }
    return values;
  }

  // Right click on the tray icon, then a click on the menu's first or last item ("Show\\hide
  // main window" or Exit): clicks, because Wine hands keys to whichever window it thinks has focus.
  void ChooseFromTrayMenu(ChildProcess& app, bool lastItem, const std::string& shot) {
    const auto icons = TrayIcons();
    ASSERT_FALSE(icons.empty()) << "no tray icon";
    const auto before = x().visibleWindows(app.pid());
    ASSERT_TRUE(x().click(icons.back(), 8, 8, 3));
    const std::string menu = x().waitForNewWindow(app.pid(), before);
    ASSERT_FALSE(menu.empty()) << "no tray menu";
    x().screenshot(ShotFolder() / shot);
    const WindowGeometry g = x().windowGeometry(menu);
    ASSERT_GT(g.height, 24) << "the menu has no room for items";
    ASSERT_TRUE(x().click(menu, g.width / 2, lastItem ? g.height - 12 : 12));
  }

  void ExitFromTray(ChildProcess& app) { ChooseFromTrayMenu(app, true, "tray-menu.png"); }

  void EndSession() {
    const RunResult ended = Wine({"wineboot", "--end-session"});
    EXPECT_TRUE(ended.exitCode.has_value()) << ended.err;
  }
};

TEST_F(WindowsProgram, PlaysShowsItsWindowTrayAndAboutBoxAndKeepsItsSettingsInTheIniBesideTheExe) {
  const fs::path folder = Unpack("Orvanta");
  const fs::path ini = folder / "Orvanta.ini";
  ASSERT_FALSE(fs::exists(ini)) << "the zip carries no settings";
  std::ofstream(ini) << "[Orvanta]\nAutoPlay=1\nDesktopWidget=0\nvol=4\nTop=" << kStoredTop
                     << "\nLeft=" << kStoredLeft << "\nurl=" << gWorld->station.url() << "\n"
                     << StationsIni();
  const auto traysBefore = TrayIcons().size();

  // ---- the window, the tray icon, the sound ----
  auto app = Launch(folder, "first");
  const std::string mainWindow = x().waitForWindow(app->pid(), kMainTitle, kWindowTimeout);
  ASSERT_FALSE(mainWindow.empty()) << readFile(gWorld->dir.path() / "first.stderr");
  const AudioStats first = Listen("first");
  ExpectTheTone(first);
  // The X window is Wine's whole window, frame included, near the stored frame corner.
  const WindowGeometry placed = x().windowGeometry(mainWindow);
  EXPECT_NEAR(placed.x, kStoredLeft, 8);
  EXPECT_NEAR(placed.y, kStoredTop, 8);
  EXPECT_EQ(TrayIcons().size(), traysBefore + 1) << "no icon in the notification area\n"
                                                 << readFile(gWorld->dir.path() / "first.stderr");
  x().screenshot(ShotFolder() / "main-window-wine.png");

  // The About box opens and carries the stream's title.
  {
    const auto before = x().visibleWindows(app->pid());
    ASSERT_TRUE(x().click(mainWindow, kFrameX + kAboutButtonX, kFrameY + kButtonRowY));
    const std::string about = x().waitForNewWindow(app->pid(), before, kWindowTimeout);
    ASSERT_FALSE(about.empty()) << "no About box";
    EXPECT_NE(x().windowName(about).find(kFirstTitle), std::string::npos) << x().windowName(about);
    x().screenshot(ShotFolder() / "about-box-wine.png");
    ASSERT_TRUE(x().pressKey(about, "Return"));
    // The box is modal: clicks reach the main window only once it has gone.
    ASSERT_TRUE(WaitUntil(
        [&] {
          const auto open = x().visibleWindows(app->pid());
          return std::find(open.begin(), open.end(), about) == open.end();
        },
        kWindowTimeout, 100ms))
        << "the About box stayed open";
  }

  // ---- a switch lands in the file at once, through the private-profile calls ----
  ASSERT_TRUE(x().click(mainWindow, kFrameX + kSwitchX, kFrameY + kWidgetSwitchY));
  ASSERT_FALSE(x().waitForWindow(app->pid(), kWidgetTitle, kWindowTimeout).empty()) << "no desktop widget";
  EXPECT_EQ(SettingsFile(ini.string()).ReadString("Orvanta", "DesktopWidget", "<absent>"), "1");

  // ---- the end of the Windows session stores the settings ----
  // What is stored must come from this ending, not from the file as written above.
  {
    std::ofstream(folder / "Orvanta.ini.new") << "[Orvanta]\nAutoPlay=1\nDesktopWidget=1\n" << StationsIni();
    fs::rename(folder / "Orvanta.ini.new", ini);
  }
  EndSession();
  EXPECT_EQ(app->waitFor(kExitTimeout), std::optional<int>(0)) << readFile(gWorld->dir.path() / "first.stderr");
  app.reset();
  {
    SettingsFile settings(ini.string());
    ASSERT_EQ(settings.ReadString("Orvanta", "url", "<absent>"), gWorld->station.url());
    EXPECT_EQ(settings.ReadString("Orvanta", "vol", "<absent>"), "4");
    EXPECT_EQ(settings.ReadString("Orvanta", "Top", "<absent>"), std::to_string(kStoredTop));
    EXPECT_EQ(settings.ReadString("Orvanta", "Left", "<absent>"), std::to_string(kStoredLeft));
  }

  // ---- the next start reads them back: the station plays at the same volume, the widget
  // stands in for the main window on start, the main window comes back where it was ----
  app = Launch(folder, "next");
  ASSERT_FALSE(x().waitForWindow(app->pid(), kWidgetTitle, kWindowTimeout).empty())
      << "the switch was not read back\n"
      << readFile(gWorld->dir.path() / "next.stderr");
  const AudioStats next = Listen("next");
  ExpectTheTone(next);
  // vol=4 read back: the same level as before (the default, 10, would be far louder).
  EXPECT_NEAR(next.activeRms, first.activeRms, first.activeRms * 0.2);
  x().screenshot(ShotFolder() / "widget-wine.png");
  ChooseFromTrayMenu(*app, false, "tray-menu-show.png");
  const std::string again = x().waitForWindow(app->pid(), kMainTitle, kWindowTimeout);
  ASSERT_FALSE(again.empty()) << "the tray menu's first item did not bring the main window";
  const WindowGeometry g = x().windowGeometry(again);
  EXPECT_EQ(g.x, placed.x);
  EXPECT_EQ(g.y, placed.y);

  // ---- Exit from the tray ends the process cleanly and stores the settings too ----
  std::ofstream(folder / "Orvanta.ini.new") << "[Orvanta]\nAutoPlay=1\n" << StationsIni();
  fs::rename(folder / "Orvanta.ini.new", ini);
  ExitFromTray(*app);
  EXPECT_EQ(app->waitFor(kExitTimeout), std::optional<int>(0)) << readFile(gWorld->dir.path() / "next.stderr");
  EXPECT_EQ(SettingsFile(ini.string()).ReadString("Orvanta", "vol", "<absent>"), "4");
  EXPECT_EQ(TrayIcons().size(), traysBefore) << "the tray icon outlived the program";
}

TEST_F(WindowsProgram, RunWithWindowsWritesAndRemovesTheRunValue) {
  const fs::path folder = Unpack("Autostart");
  std::ofstream(folder / "Orvanta.ini") << "[Orvanta]\nAutoPlay=0\n" << StationsIni();
  ASSERT_TRUE(RunValues().empty());

  auto app = Launch(folder, "autostart");
  const std::string mainWindow = x().waitForWindow(app->pid(), kMainTitle, kWindowTimeout);
  ASSERT_FALSE(mainWindow.empty()) << readFile(gWorld->dir.path() / "autostart.stderr");

  ASSERT_TRUE(x().click(mainWindow, kFrameX + kSwitchX, kFrameY + kRunWithWindowsSwitchY));
  std::vector<std::string> values;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while ((values = RunValues()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(values.size(), 1u);
  // "Orvanta-<32 hex digits>    REG_SZ    "<the exe's Windows path>"", quoted.
  EXPECT_TRUE(std::regex_search(values[0], std::regex(R"(Orvanta-[0-9A-F]{32}\s+REG_SZ\s+"[A-Z]:\\.*\\Autostart\\Orvanta\.exe")")))
      << values[0];

  ASSERT_TRUE(x().click(mainWindow, kFrameX + kSwitchX, kFrameY + kRunWithWindowsSwitchY));
  const auto removed = std::chrono::steady_clock::now() + 30s;
  while (!(values = RunValues()).empty() && std::chrono::steady_clock::now() < removed) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(values.empty());
  ExitFromTray(*app);
  EXPECT_EQ(app->waitFor(kExitTimeout), std::optional<int>(0));
}

TEST_F(WindowsProgram, OneCopyPerFolder) {
  const fs::path folder = Unpack("First");
  const fs::path other = Unpack("Second");
  for (const fs::path& f : {folder, other}) std::ofstream(f / "Orvanta.ini") << "[Orvanta]\nAutoPlay=0\n" << StationsIni();

  auto app = Launch(folder, "one");
  ASSERT_FALSE(x().waitForWindow(app->pid(), kMainTitle, kWindowTimeout).empty())
      << readFile(gWorld->dir.path() / "one.stderr");

  // The same folder again: only the notice, then the exit code of a refused copy.
  {
    auto second = Launch(folder, "again");
    const std::string box = x().waitForWindow(second->pid(), "", kWindowTimeout);
    ASSERT_FALSE(box.empty()) << readFile(gWorld->dir.path() / "again.stderr");
    EXPECT_EQ(x().visibleWindows(second->pid()).size(), 1u) << "the refused copy shows only its notice";
    EXPECT_NE(x().windowName(box), "Orvanta - internet radio client by Morvessa") << "a second copy started";
    x().screenshot(ShotFolder() / "second-copy-refused-wine.png");
    ASSERT_TRUE(x().pressKey(box, "Return"));
    EXPECT_EQ(second->waitFor(kExitTimeout), std::optional<int>(0));
  }
  EXPECT_TRUE(app->running());

  // Another folder is another installation: it runs beside the first.
  auto beside = Launch(other, "beside");
  EXPECT_FALSE(x().waitForWindow(beside->pid(), kMainTitle, kWindowTimeout).empty())
      << readFile(gWorld->dir.path() / "beside.stderr");
  EXPECT_TRUE(app->running());

  EndSession();
  EXPECT_EQ(app->waitFor(kExitTimeout), std::optional<int>(0));
  EXPECT_EQ(beside->waitFor(kExitTimeout), std::optional<int>(0));
}

}  // namespace
}  // namespace orvanta::testing
