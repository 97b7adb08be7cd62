// The installed program on a desktop as a new user meets it: Xvfb with a real window manager
// (openbox) and a panel along the bottom edge that reserves its strip and holds the tray
// (trayer). Checked from outside: where the window's frame sits against the usable area,
// the frame hints the window manager reads, the version balloon, the tray tooltip's lines.
// Screenshots for a person go to e2e-screenshots/ in the build folder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "icecast_station.h"
#include "installed_program.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "support/wait_until.h"
#include "temp_dir.h"
#include "test_user.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 30s;
constexpr auto kLookEvery = 100ms;  // each look at the windows runs xprop or xwininfo
const std::string kBalloonTitle = "^Version has been copied to clipboard!$";
const std::string kLongTitle = "Morvessa Ensemble - A Rather Long Title That Wraps";
constexpr int kStartGap = 5;  // the start position's distance from the usable area's edges

// Places in the main window's client area.
constexpr int kButtonRowY = 80;
constexpr int kWidgetButtonX = 274;
constexpr int kAddStationButtonX = 164 + 37;
const std::string kDialogTitle = "^Add to playlist\\.\\.\\.$";
constexpr int kVersionLabelX = 186 + 3 + 96;  // the settings panel, the label's centre
constexpr int kVersionLabelY = 91 + 128 + 6;

// The functions and decorations a window asks for in _MOTIF_WM_HINTS (flags, functions,
// decorations, ...), as xprop prints it.
struct MotifHints {
  unsigned functions = 0;
  unsigned decorations = 0;
};
MotifHints ReadMotifHints(const std::string& property) {
  MotifHints hints;
  unsigned flags = 0;
  const auto eq = property.find('=');
  if (eq != std::string::npos) {
    std::sscanf(property.c_str() + eq + 1, " 0x%x, 0x%x, 0x%x", &flags, &hints.functions, &hints.decorations);
  }
  return hints;
}
constexpr unsigned kMotifMinimize = 0x8;   // function; the decoration bit is 0x20
constexpr unsigned kMotifMaximize = 0x10;  // function; the decoration bit is 0x40

class DesktopEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(ShotFolder());
    x.startWindowManager();
    // The panel's strip is out of the usable area before anything is placed. A panel that
    // came up while the window manager was still starting may go unnoticed: start it again.
    bool reserved = false;
    for (int attempt = 0; attempt < 3 && !reserved; ++attempt) {
      x.stopTrayer();
      x.startTrayer("bottom");
      reserved = WaitUntil([&] { return x.workArea().height > 0 && x.workArea().height < kScreenHeight; }, 5s,
                           kLookEvery);
    }
    ASSERT_TRUE(reserved) << x.property("root", "_NET_WORKAREA");
  }

  static fs::path ShotFolder() { return ORVANTA_SHOT_DIR; }

  std::unique_ptr<ChildProcess> Launch(const fs::path& program, const std::string& logName) {
    return std::make_unique<ChildProcess>(session.options(program, x, pulse, logName, session.home()));
  }

  static constexpr int kScreenHeight = 1024;
  TempDir dir{"orvanta-desktop"};
  ProgramSession session{dir.path(), /*forTestUser=*/true};
  PulseSink pulse;
  XvfbDisplay x;
};

TEST_F(DesktopEndToEnd, FirstStartSitsAboveThePanelInAFixedToolFrame) {
  IcecastStation station({.toneHz = 660.0,
                          .name = "Orvanta Desktop FM",
                          .genre = "Sine Waves",
                          .url = "http://127.0.0.1/orvanta-desktop",
                          .initialTitle = kLongTitle});
  const fs::path folder = dir.path() / "Applications" / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  // No position stored: a first start. The station plays so that the tray hint has its lines.
  const fs::path ini = folder / "Orvanta.ini";
  std::ofstream(ini) << "[Orvanta]\nAutoPlay=1\nurl=" << station.url() << "\n[urls]\nDesktop FM=" << station.url()
                     << "\n";
  TestUser::get().giveOwnership(ini);

  auto app = Launch(program, "desktop");
  const std::string main = x.waitForWindow(app->pid(), kMainTitle);
  ASSERT_FALSE(main.empty()) << app->readStderr();

  // ---- placement: the frame's bottom-right corner 5 px inside the usable area ----
  const WindowGeometry area = x.workArea();
  WindowGeometry frame;
  const bool placed = WaitUntil(
      [&] {
        frame = x.frameGeometry(main);
        return !x.property(main, "_NET_FRAME_EXTENTS").empty() &&
               area.y + area.height - (frame.y + frame.height) == kStartGap;
      },
      10s, kLookEvery);
  EXPECT_TRUE(placed) << "frame " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
                      << " in the area " << area.x << "," << area.y << " " << area.width << "x" << area.height;
  EXPECT_EQ(area.x + area.width - (frame.x + frame.width), kStartGap);
  EXPECT_LE(frame.y + frame.height, area.y + area.height) << "the bottom edge is under the panel";
  x.screenshot(ShotFolder() / "first-start-bottom-panel.png");
  x.windowShot(main, ShotFolder() / "main-window.png");

  // ---- the frame: a fixed size, no maximise, no resize ----
  const std::string hints = x.property(main, "WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 384 by 341"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 384 by 341"), std::string::npos) << hints;
  const std::string actions = x.property(main, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
  const MotifHints motif = ReadMotifHints(x.property(main, "_MOTIF_WM_HINTS"));
  EXPECT_EQ(motif.functions & (kMotifMinimize | kMotifMaximize), kMotifMinimize) << std::hex << motif.functions;
  // What the title bar's second button from the right does (openbox draws it): nothing, nor
  // a double click on the title, which maximises what may be maximised.
  const WindowGeometry framed = x.frameGeometry(main);
  ASSERT_TRUE(x.run({"xdotool", "mousemove", "--sync", std::to_string(framed.x + framed.width - 28),
                     std::to_string(framed.y + 9), "click", "1"})
                  .ok());
  ASSERT_TRUE(x.run({"xdotool", "mousemove", "--sync", std::to_string(framed.x + 60), std::to_string(framed.y + 9),
                     "click", "--repeat", "2", "1"})
                  .ok());
  std::this_thread::sleep_for(500ms);
  const WindowGeometry after = x.frameGeometry(main);
  EXPECT_EQ(after.width, framed.width);
  EXPECT_EQ(after.height, framed.height);
  x.run({"xdotool", "windowactivate", "--sync", main});

  // ---- the version balloon, although the click activates the window ----
  ASSERT_TRUE(x.click(main, kVersionLabelX, kVersionLabelY));
  const std::string balloon = x.waitForWindow(app->pid(), kBalloonTitle, 5s);
  EXPECT_FALSE(balloon.empty()) << "no balloon";
  if (!balloon.empty()) x.screenshot(ShotFolder() / "version-balloon.png");

  // ---- the add-station dialog: a fixed tool window with a close button only ----
  std::string dialog;
  for (int attempt = 0; attempt < 3 && dialog.empty(); ++attempt) {
    ASSERT_TRUE(x.click(main, kAddStationButtonX, kButtonRowY));
    dialog = x.waitForWindow(app->pid(), kDialogTitle, 5s);
  }
  ASSERT_FALSE(dialog.empty()) << "no add-station dialog";
  const std::string dialogHints = x.property(dialog, "WM_NORMAL_HINTS");
  EXPECT_NE(dialogHints.find("program specified minimum size: 304 by 117"), std::string::npos) << dialogHints;
  EXPECT_NE(dialogHints.find("program specified maximum size: 304 by 117"), std::string::npos) << dialogHints;
  const std::string dialogActions = x.property(dialog, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(dialogActions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << dialogActions;
  EXPECT_EQ(dialogActions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << dialogActions;
  EXPECT_EQ(dialogActions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << dialogActions;
  // It asks for neither minimise nor maximise (openbox keeps minimise whatever a window asks).
  const MotifHints dialogMotif = ReadMotifHints(x.property(dialog, "_MOTIF_WM_HINTS"));
  EXPECT_EQ(dialogMotif.functions & (kMotifMinimize | kMotifMaximize), 0u) << std::hex << dialogMotif.functions;
  EXPECT_EQ(dialogMotif.decorations & 0x60u, 0u) << std::hex << dialogMotif.decorations;
  x.windowShot(dialog, ShotFolder() / "add-station-dialog.png");
  ASSERT_TRUE(x.pressKey(dialog, "Escape"));

  // ---- the tray tooltip: three lines once the station's name is known ----
  std::this_thread::sleep_for(2s);  // a metadata tick after the start
  const auto before = x.visibleWindows(app->pid());
  std::string trayIcon;
  for (const std::string& id : before) {
    const WindowGeometry g = x.windowGeometry(id);
    if (g.width <= 32 && g.height <= 32 && g.y >= area.y + area.height) trayIcon = id;
  }
  ASSERT_FALSE(trayIcon.empty()) << "no tray icon in the panel";
  ASSERT_TRUE(x.run({"xdotool", "mousemove", "--sync", "--window", trayIcon, "8", "8"}).ok());
  const std::string tip = x.waitForNewWindow(app->pid(), before, 10s);
  ASSERT_FALSE(tip.empty()) << "no tooltip";
  std::this_thread::sleep_for(300ms);
  x.screenshot(ShotFolder() / "tray-tooltip.png");
  const WindowGeometry tipGeometry = x.windowGeometry(tip);
  // One run-on line would be a single text line high.
  EXPECT_GE(tipGeometry.height, 3 * 12) << "tooltip " << tipGeometry.width << "x" << tipGeometry.height;
  ASSERT_TRUE(x.run({"xdotool", "mousemove", "--sync", "600", "300"}).ok());

  // ---- the widget with a title that wraps once, for the eye ----
  ASSERT_TRUE(x.click(main, kWidgetButtonX, kButtonRowY));
  const std::string widget = x.waitForWindow(app->pid(), kWidgetTitle);
  ASSERT_FALSE(widget.empty());
  std::this_thread::sleep_for(2s);  // a title poll and some spectrum frames
  x.screenshot(ShotFolder() / "widget-two-line-title.png");
  const WindowGeometry w = x.windowGeometry(widget);
  EXPECT_GT(w.height, 60) << "a two-line title makes the widget taller than its least height";
  EXPECT_LE(w.height, 77);

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
}

TEST_F(DesktopEndToEnd, FailedStartShowsItsDetailsOnRequest) {
  const fs::path folder = dir.path() / "Applications" / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  // Nothing listens on port 9 of the loopback: the connection is refused.
  const std::string refused = "http://127.0.0.1:9/radio";
  const fs::path ini = folder / "Orvanta.ini";
  std::ofstream(ini) << "[Orvanta]\nAutoPlay=1\nurl=" << refused << "\n[urls]\nRefused FM=" << refused << "\n";
  TestUser::get().giveOwnership(ini);

  auto app = Launch(program, "refused");
  // The box comes before the main window; the tray icon is the other window by then.
  std::string box;
  WaitUntil([&] {
    for (const std::string& id : x.visibleWindows(app->pid())) {
      if (x.windowGeometry(id).width > 100) box = id;
    }
    return !box.empty();
  }, kWindowTimeout, kLookEvery);
  ASSERT_FALSE(box.empty()) << app->readStderr();
  std::this_thread::sleep_for(500ms);
  const WindowGeometry folded = x.windowGeometry(box);
  // Show Details... comes before OK in the box's focus chain.
  ASSERT_TRUE(x.pressKey(box, "shift+Tab"));
  ASSERT_TRUE(x.pressKey(box, "space"));
  EXPECT_TRUE(WaitUntil([&] { return x.windowGeometry(box).height > folded.height + 40; }, 5s, kLookEvery))
      << "the details did not open";
  std::this_thread::sleep_for(300ms);
  x.screenshot(ShotFolder() / "error-box-details.png");
  ASSERT_TRUE(x.pressKey(box, "Escape"));
  ASSERT_FALSE(x.waitForWindow(app->pid(), kMainTitle).empty()) << "the start goes on after the box";

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
}

}  // namespace
}  // namespace orvanta::testing
