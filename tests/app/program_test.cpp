// The built program as a process under Xvfb, with its own PulseAudio null sink as the
// output device: one copy per folder, a copy in another folder, SIGTERM storing the
// settings, and screenshots of the widget and the tray menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio_analysis.h"
#include "icecast_station.h"
#include "orvanta/build_config.h"
#include "platform/instance_guard.h"
#include "platform/md5hex.h"
#include "platform/utf_text.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 30s;

class ProgramTest : public ::testing::Test {
 protected:
  // A copy of the built program in its own folder, as an installation would be.
  fs::path Install(const std::string& folder) {
    const fs::path target = dir.path() / folder / "Orvanta";
    fs::create_directories(target.parent_path());
    fs::copy_file(ORVANTA_PROGRAM, target, fs::copy_options::overwrite_existing);
    return target;
  }

  std::unique_ptr<ChildProcess> Launch(const fs::path& program, const fs::path& workingDirectory = "/") {
    return std::make_unique<ChildProcess>(
        session.options(program, x, pulse, program.parent_path().filename().string(), workingDirectory));
  }

  // The program's small window inside the notification area at the top of the screen.
  std::string FindTrayIcon(pid_t pid) {
    x.waitForWindow(pid);
    for (int attempt = 0; attempt < 100; ++attempt) {
      for (const std::string& id : x.visibleWindows(pid)) {
        const WindowGeometry icon = x.windowGeometry(id);
        if (icon.width > 0 && icon.width <= 32 && icon.height <= 32 && icon.y < 30) return id;
      }
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }

  // Right-clicks the tray icon; the window of the menu that opens.
  std::string OpenTrayMenu(pid_t pid, const std::string& trayIcon) {
    const auto before = x.visibleWindows(pid);
    if (!x.run({"xdotool", "mousemove", "--window", trayIcon, "8", "8", "click", "3"}).ok()) return {};
    return x.waitForNewWindow(pid, before, 10s);
  }

  std::string VisibleMainWindow(pid_t pid) {
    const auto ids = splitLines(x.run({"xdotool", "search", "--onlyvisible", "--all", "--pid",
                                       std::to_string(pid), "--name", kMainTitle})
                                    .out);
    return ids.empty() ? std::string() : ids.front();
  }

  // The mean brightness (0..1) of a rectangle of a screenshot.
  double MeanBrightness(const fs::path& shot, const WindowGeometry& g) {
    const RunResult result =
        runProcess({.argv = {"convert", shot.string(), "-crop",
                             std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
                                 std::to_string(g.x) + "+" + std::to_string(g.y),
                             "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"}});
    return result.ok() ? std::stod(result.out) : -1.0;
  }

  static fs::path ShotPath(const std::string& name) {
    const fs::path folder = ORVANTA_SHOT_DIR;
    fs::create_directories(folder);
    return folder / name;
  }

  TempDir dir{"orvanta-program"};
  ProgramSession session{dir.path()};
  XvfbDisplay x;
  PulseSink pulse;
};

TEST_F(ProgramTest, SecondCopyFromTheSameFolderIsRefusedAndACopyElsewhereStarts) {
  const fs::path first = Install("a");
  auto running = Launch(first);
  ASSERT_FALSE(x.waitForWindow(running->pid(), kMainTitle).empty()) << running->readStderr();
  const std::string settingsBefore = readFile(first.parent_path() / "Orvanta.ini");

  // Started from elsewhere, the same executable still finds its folder's guard.
  auto second = Launch(first, dir.path() / "home");
  const std::string box = x.waitForWindow(second->pid());
  ASSERT_FALSE(box.empty()) << second->readStderr();
  EXPECT_TRUE(second->running()) << "the refusal waits for the user";
  EXPECT_EQ(x.visibleWindows(second->pid()).size(), 1u);
  x.screenshot(ShotPath("refusal.png"));
  ASSERT_TRUE(x.pressKey(box, "Return"));
  EXPECT_EQ(second->waitFor(kWindowTimeout), std::optional<int>(0)) << second->readStderr();
  EXPECT_TRUE(running->running());
  EXPECT_EQ(readFile(first.parent_path() / "Orvanta.ini"), settingsBefore);

  // A copy in another folder has a guard of its own.
  auto other = Launch(Install("b"));
  EXPECT_FALSE(x.waitForWindow(other->pid(), kMainTitle).empty()) << other->readStderr();
  EXPECT_TRUE(fs::exists(dir.path() / "b" / "Orvanta.ini")) << [&] {
    std::string listing;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) listing += e.path().string() + "\n";
    return listing + readFile(dir.path() / "b.stderr");
  }();
  EXPECT_TRUE(running->running());
}

TEST_F(ProgramTest, OnAWaylandSessionItRunsThroughX11) {
  // A Wayland session whose compositor is not there, with XWayland's display: the program
  // must ask for X11 on its own, where it can place its windows.
  const fs::path program = Install("wayland");
  SpawnOptions options = session.options(program, x, pulse, "wayland");
  options.env.insert(options.env.end(), {{"QT_QPA_PLATFORM", ""},
                                         {"XDG_SESSION_TYPE", "wayland"},
                                         {"WAYLAND_DISPLAY", "orvanta-no-compositor"}});
  ChildProcess app(std::move(options));
  EXPECT_FALSE(x.waitForWindow(app.pid(), kMainTitle).empty()) << app.readStderr();
  EXPECT_TRUE(app.running());
  // X11 was its first choice, not a fallback after Wayland failed.
  EXPECT_EQ(app.readStderr().find("wayland"), std::string::npos) << app.readStderr();
}

TEST_F(ProgramTest, AGuardThatCannotBeCreatedEndsWithOne) {
  const fs::path program = Install("guard");
  // A folder where the guard's lock file belongs: the lock cannot be opened.
  const std::u16string guardName = GuardNameFromPath(Utf8ToUtf16(program.string()));
  fs::create_directories(dir.path() / "runtime" / ("orvanta-guard-" + MD5Hex(guardName) + ".lock"));
  auto app = Launch(program);
  const std::string box = x.waitForWindow(app->pid());
  ASSERT_FALSE(box.empty()) << app->readStderr();
  EXPECT_EQ(x.windowName(box), "Application Error");
  ASSERT_TRUE(x.pressKey(box, "Return"));
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(1));
  EXPECT_FALSE(fs::exists(program.parent_path() / "Orvanta.ini"));
}

TEST_F(ProgramTest, SigtermStoresTheSettingsAndEndsCleanly) {
  const struct {
    const char* name;
    std::string ini;
    std::vector<std::pair<std::string, std::string>> expected;  // empty value: any integer
  } cases[] = {
      {"first start", "", {{"vol", "10"}, {"url", build::kDefaultStationUrl}, {"Top", ""}, {"Left", ""}}},
      {"stored",
       "[Orvanta]\nvol=3\nurl=http://127.0.0.1:9/stored\nTop=100\nLeft=200\nDesktopWidget=1\nTopWidget=300\n"
       "LeftWidget=400\n",
       {{"vol", "3"},
        {"url", "http://127.0.0.1:9/stored"},
        {"Top", "100"},
        {"Left", "200"},
        {"TopWidget", "300"},
        {"LeftWidget", "400"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = Install(std::string("term-") + (c.ini.empty() ? "fresh" : "stored"));
    const fs::path ini = program.parent_path() / "Orvanta.ini";
    if (!c.ini.empty()) std::ofstream(ini) << c.ini;
    // Started from another working directory: the settings are still found beside it.
    auto app = Launch(program, dir.path() / "home");
    ASSERT_FALSE(x.waitForWindow(app->pid(), c.ini.empty() ? kMainTitle : kWidgetTitle).empty())
        << app->readStderr();
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
    SettingsFile settings(ini.string());
    for (const auto& [key, value] : c.expected) {
      const std::string stored = settings.ReadString("Orvanta", key, "<absent>");
      if (value.empty()) {
        EXPECT_NE(settings.ReadInteger("Orvanta", key, -99999), -99999) << key << " = " << stored;
      } else {
        EXPECT_EQ(stored, value) << key;
      }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "home" / "Orvanta.ini"));
  }
}

TEST_F(ProgramTest, AHiddenStartIsReachedThroughTheTrayOrElseTheMainWindow) {
  const fs::path program = Install("hidden");
  std::ofstream(program.parent_path() / "Orvanta.ini") << "[Orvanta]\nHideOnStart=1\n";
  {
    // No notification area: the main window stands in for the missing tray icon.
    auto app = Launch(program);
    EXPECT_FALSE(x.waitForWindow(app->pid(), kMainTitle).empty()) << app->readStderr();
  }
  x.startTrayer();
  auto app = Launch(program);
  const std::string trayIcon = FindTrayIcon(app->pid());
  ASSERT_FALSE(trayIcon.empty()) << app->readStderr();
  // The menu opens from the running main loop, so the start-up has shown whatever it shows.
  const std::string menu = OpenTrayMenu(app->pid(), trayIcon);
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(VisibleMainWindow(app->pid()).empty());
  // "Show\hide main window", the first item, brings it up.
  ASSERT_TRUE(x.run({"xdotool", "mousemove", "--window", menu, "40", "14", "click", "1"}).ok());
  EXPECT_FALSE(x.waitForWindow(app->pid(), kMainTitle).empty());
}

TEST_F(ProgramTest, TheTrayIconComesBackWhenTheNotificationAreaIsRecreated) {
  x.startTrayer();
  auto app = Launch(Install("tray"));
  ASSERT_FALSE(FindTrayIcon(app->pid()).empty()) << app->readStderr();
  x.stopTrayer();
  x.startTrayer();
  const std::string icon = FindTrayIcon(app->pid());
  ASSERT_FALSE(icon.empty());
  EXPECT_FALSE(OpenTrayMenu(app->pid(), icon).empty());
}

TEST_F(ProgramTest, ScreenshotsOfTheWidgetAndTheTrayMenu) {
  x.startTrayer();
  const fs::path program = Install("shots");
  std::ofstream(program.parent_path() / "Orvanta.ini")
      << "[Orvanta]\nDesktopWidget=1\n[urls]\nGroove Salad=http://127.0.0.1:9/groove\nDrone "
         "Zone=http://127.0.0.1:9/drone\n";
  auto app = Launch(program);
  const std::string widget = x.waitForWindow(app->pid(), kWidgetTitle);
  ASSERT_FALSE(widget.empty()) << app->readStderr();
  const WindowGeometry g = x.windowGeometry(widget);
  EXPECT_EQ(g.x + g.width + 5, 1280);
  EXPECT_EQ(g.y + g.height + 5, 1024);
  EXPECT_GE(g.height, 60);
  EXPECT_LE(g.height, 77);
  // A tool window: no taskbar entry.
  const RunResult type = x.run({"xprop", "-id", widget, "_NET_WM_WINDOW_TYPE"});
  EXPECT_NE(type.out.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << type.out;
  const fs::path widgetShot = ShotPath("widget.png");
  x.screenshot(widgetShot);
  // The widget is painted (the bare root window is black).
  EXPECT_GT(MeanBrightness(widgetShot, g), 0.05);

  const std::string trayIcon = FindTrayIcon(app->pid());
  ASSERT_FALSE(trayIcon.empty());
  const std::string menu = OpenTrayMenu(app->pid(), trayIcon);
  ASSERT_FALSE(menu.empty()) << "the tray menu did not open";
  const WindowGeometry m = x.windowGeometry(menu);
  // Ten rows: eight items with 24-pixel pictures and two separators.
  EXPECT_GT(m.height, 8 * 24);
  const fs::path menuShot = ShotPath("tray-menu.png");
  x.screenshot(menuShot);
  EXPECT_GT(MeanBrightness(menuShot, m), 0.05);
  x.run({"xdotool", "key", "Escape"});
}

}  // namespace
}  // namespace orvanta::testing

namespace orvanta::testing {
namespace {

TEST_F(ProgramTest, AutoPlayStartsTheStoredStationWithTheWidgetShowingItsTitle) {
  IcecastStation station({.toneHz = 1000, .name = "Orvanta Tone FM", .initialTitle = "Morvessa - Test Tone"});
  x.startTrayer();
  const fs::path program = Install("autoplay");
  std::ofstream(program.parent_path() / "Orvanta.ini")
      << "[Orvanta]\nAutoPlay=1\nDesktopWidget=1\nurl=" << station.url()
      << "\n[urls]\nTone FM=" << station.url() << "\n";
  auto app = Launch(program);
  const std::string widget = x.waitForWindow(app->pid(), kWidgetTitle);
  ASSERT_FALSE(widget.empty()) << app->readStderr();
  // The start-up played the station before it brought up the widget: from here on it sounds.
  pulse.startRecording(dir.path() / "heard.wav");
  // Two seconds of sound: more than one tick of the title poll has passed.
  ASSERT_TRUE(pulse.waitUntilRecorded(2.5, 30s));
  pulse.stopRecording();
  const AudioStats heard = analyzeWav(dir.path() / "heard.wav");
  EXPECT_GT(heard.activeSeconds, 1.5);
  EXPECT_NEAR(heard.dominantHz, 1000.0, 20.0);
  const WindowGeometry g = x.windowGeometry(widget);
  const fs::path shot = ShotPath("widget-playing.png");
  x.screenshot(shot);
  EXPECT_GT(MeanBrightness(shot, g), 0.05);
  EXPECT_TRUE(VisibleMainWindow(app->pid()).empty());
}

}  // namespace
}  // namespace orvanta::testing
