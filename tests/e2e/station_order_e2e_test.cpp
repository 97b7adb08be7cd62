// Putting stations in order with the mouse, as a user does: the installed program under Xvfb,
// a station dragged down its list with xdotool, then the order in Orvanta.ini, also after a
// restart.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "icecast_station.h"
#include "installed_program.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "test_user.h"
#include "wait_until.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The station list in the main window's own coordinates: its top edge and a point below its
// last item (three stations fill far less than its 250 pixels).
constexpr int kListX = 60;
constexpr int kFirstItemY = 91 + 8;
constexpr int kBelowItemsY = 91 + 200;

std::vector<std::string> UrlsOrder(const fs::path& ini) {
  SettingsFile settings(ini.string());
  std::vector<std::string> keys;
  settings.ReadSection("urls", keys);
  return keys;
}

TEST(StationOrderEndToEnd, AStationDraggedDownTheListStaysThereAfterARestart) {
  TempDir dir{"orvanta-order-e2e"};
  ProgramSession session{dir.path(), /*forTestUser=*/true};
  IcecastStation station{{.toneHz = 550, .name = "Order FM"}};
  PulseSink pulse;
  XvfbDisplay x;
  const fs::path folder = dir.path() / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  const fs::path ini = folder / "Orvanta.ini";
  // Every station plays the local one: the press that starts a drag plays what it presses.
  std::ofstream(ini) << "[Orvanta]\nurl=" << station.url() << "\n[urls]\nAlpha=" << station.url()
                     << "\nBeta=" << station.url() << "?b\nGamma=" << station.url() << "?g\n";
  TestUser::get().giveOwnership(ini);
  TestUser::get().giveOwnership(folder);

  auto app = std::make_unique<ChildProcess>(session.options(program, x, pulse, "first", session.home()));
  const std::string main = x.waitForWindow(app->pid(), kMainTitle);
  ASSERT_FALSE(main.empty()) << app->readStderr();

  // Press on Alpha, move in small steps (Qt starts a drag after a few pixels), release below
  // the last station.
  const std::string id = main;
  ASSERT_TRUE(x.run({"xdotool", "mousemove", "--window", id, std::to_string(kListX), std::to_string(kFirstItemY)}).ok());
  ASSERT_TRUE(x.run({"xdotool", "mousedown", "1"}).ok());
  for (int y = kFirstItemY + 4; y <= kBelowItemsY; y += 12) {
    ASSERT_TRUE(x.run({"xdotool", "mousemove", "--window", id, std::to_string(kListX), std::to_string(y)}).ok());
    std::this_thread::sleep_for(30ms);
  }
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(x.run({"xdotool", "mouseup", "1"}).ok());
  const std::vector<std::string> moved = {"Beta", "Gamma", "Alpha"};
  EXPECT_TRUE(WaitUntil([&] { return UrlsOrder(ini) == moved; }, 10s)) << ::testing::PrintToString(UrlsOrder(ini));
  x.windowShot(main, fs::path(ORVANTA_SHOT_DIR) / "station-dragged.png");

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(30s), std::optional<int>(0)) << app->readStderr();

  // The next start lists them in that order and keeps it when it ends.
  app = std::make_unique<ChildProcess>(session.options(program, x, pulse, "second", session.home()));
  ASSERT_FALSE(x.waitForWindow(app->pid(), kMainTitle).empty()) << app->readStderr();
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(30s), std::optional<int>(0)) << app->readStderr();
  EXPECT_EQ(UrlsOrder(ini), moved);
  EXPECT_EQ(SettingsFile(ini.string()).ReadString("urls", "Alpha", ""), station.url());
}

}  // namespace
}  // namespace orvanta::testing
