// The installed program on a desktop (Xvfb, openbox, a bottom panel with a tray) against
// local stations, driven with xdotool: a click below the stations plays nothing, the playing
// station carries its mark after Play and after the widget's Next, "Connecting…" while a
// station does not answer, the tray menu with Exit last, a recording in progress whose file
// carries its tags, and a station chosen in the tray's Stations menu heard at the sink.
// Screenshots for a person go to e2e-screenshots/ in the build folder.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "audio_analysis.h"
#include "http_probe.h"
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
constexpr auto kLookEvery = 100ms;
// The station list in the main window's client area.
constexpr int kListLeft = 0;
constexpr int kListTop = 91;
constexpr int kListWidth = 186;
const QColor kPlayingMark(165, 214, 167);
// The tray menu's Stations submenu: after Show/hide, Reset position, Widget, About, Play,
// Pause, Stop, Record and the sleep timer.
constexpr int kStationsItem = 10;

// A server that takes the connection and never answers: a station that keeps connecting.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow"; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

// Pixels of the lower half of a shot of a two-item menu (its second item) that differ from
// that half's right edge, where only the background is: the item's caption and its check.
int SecondItemInk(const fs::path& shot) {
  const QImage image(QString::fromStdString(shot.string()));
  int ink = 0;
  for (int y = image.height() / 2; y < image.height() - 2; ++y) {
    const QColor background = image.pixelColor(image.width() - 3, y);
    for (int x = 2; x < image.width() - 3; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          96)
        ++ink;
    }
  }
  return ink;
}

// Listeners on the station's mount, as Icecast counts them.
int Listeners(const IcecastStation& station) {
  const HttpReply reply = httpGet(station.port(), "/status-json.xsl");
  const auto at = reply.body.find("\"listeners\":");
  return at == std::string::npos ? -1 : std::atoi(reply.body.c_str() + at + 12);
}

// The y of the playing mark in a shot of the main window (frame included); -1 when there is
// none. Only the station list has pixels of the mark's colour.
int MarkRow(const fs::path& shot) {
  const QImage image(QString::fromStdString(shot.string()));
  long sum = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < std::min(image.width(), kListLeft + kListWidth + 8); ++x) {
      if (image.pixelColor(x, y) == kPlayingMark) {
        sum += y;
        ++count;
      }
    }
  }
  return count < 4 ? -1 : static_cast<int>(sum / count);
}

class WhatPlaysEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(ShotFolder());
    x.startWindowManager();
    bool reserved = false;
    for (int attempt = 0; attempt < 3 && !reserved; ++attempt) {
      x.stopTrayer();
      x.startTrayer("bottom");
      reserved = WaitUntil([&] { return x.workArea().height > 0 && x.workArea().height < 1024; }, 5s, kLookEvery);
    }
    ASSERT_TRUE(reserved);
  }

  static fs::path ShotFolder() { return ORVANTA_SHOT_DIR; }

  // Opens the tray menu with a right click on the icon; the menu's window.
  std::string OpenTrayMenu(pid_t pid) {
    const WindowGeometry area = x.workArea();
    std::string trayIcon;
    for (const std::string& id : x.visibleWindows(pid)) {
      const WindowGeometry g = x.windowGeometry(id);
      if (g.width <= 32 && g.height <= 32 && g.y >= area.y + area.height) trayIcon = id;
    }
    if (trayIcon.empty()) return {};
    const auto before = x.visibleWindows(pid);
    x.click(trayIcon, 8, 8, 3);
    const std::string menu = x.waitForNewWindow(pid, before, 10s);
    std::this_thread::sleep_for(400ms);
    return menu;
  }

  // Opens the tray menu's Stations submenu from the keyboard (its first item active); the
  // submenu's window.
  std::string OpenStationsMenu(pid_t pid) {
    const std::string menu = OpenTrayMenu(pid);
    if (menu.empty()) return {};
    const auto before = x.visibleWindows(pid);
    for (int i = 0; i < kStationsItem; ++i) {
      if (!x.pressKey(menu, "Down")) return {};
    }
    if (!x.pressKey(menu, "Right")) return {};
    const std::string stations = x.waitForNewWindow(pid, before, 10s);
    std::this_thread::sleep_for(400ms);
    return stations;
  }

  // Chooses the menu's n-th item (separators do not count) from the keyboard.
  bool ChooseItem(const std::string& menu, int n) {
    for (int i = 0; i < n; ++i) {
      if (!x.pressKey(menu, "Down")) return false;
    }
    return x.pressKey(menu, "Return");
  }

  TempDir dir{"orvanta-what-plays"};
  ProgramSession session{dir.path(), /*forTestUser=*/true};
  PulseSink pulse;
  XvfbDisplay x;
};

TEST_F(WhatPlaysEndToEnd, ListMarkConnectingTrayMenuAndRecording) {
  IcecastStation bench({.toneHz = 660.0,
                        .name = "Bench Radio",
                        .genre = "Tones",
                        .url = "http://127.0.0.1/bench",
                        .initialTitle = "Bench Radio - Test tone block 36"});
  IcecastStation second({.toneHz = 880.0, .name = "Second FM", .initialTitle = "Second - Other tone"});
  SilentServer slow;
  const fs::path folder = dir.path() / "Applications" / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  const fs::path recordings = dir.path() / "recordings";
  fs::create_directories(recordings);
  TestUser::get().giveOwnership(recordings);
  const fs::path ini = folder / "Orvanta.ini";
  std::ofstream(ini) << "[Orvanta]\nRecordFolder=" << recordings.string() << "\n[urls]\nBench Radio=" << bench.url()
                     << "\nSecond FM=" << second.url() << "\nSlow FM=" << slow.url() << "\n";
  TestUser::get().giveOwnership(ini);

  auto app = std::make_unique<ChildProcess>(session.options(program, x, pulse, "what-plays", session.home()));
  const std::string main = x.waitForWindow(app->pid(), kMainTitle);
  ASSERT_FALSE(main.empty()) << app->readStderr();
  std::this_thread::sleep_for(1s);

  // ---- the tray menu: the added items with their pictures, Exit last ----
  std::string menu = OpenTrayMenu(app->pid());
  ASSERT_FALSE(menu.empty()) << "no tray menu";
  x.screenshot(ShotFolder() / "tray-menu-exit-last.png");
  x.pressKey(menu, "Escape");

  // ---- a click below the stations plays nothing, also with a station selected ----
  const int rowHeight = 15;  // about one line of the list's font
  ASSERT_TRUE(x.click(main, 40, kListTop + rowHeight / 2, 3));  // a right click selects
  std::this_thread::sleep_for(500ms);
  for (const std::string& id : x.visibleWindows(app->pid())) {
    if (id != main && x.windowGeometry(id).height > 40 && x.windowGeometry(id).width < 300) x.pressKey(id, "Escape");
  }
  ASSERT_TRUE(x.click(main, 90, kListTop + 200));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Listeners(bench), 0) << "a click below the stations played the selected one";
  x.windowShot(main, dir.path() / "nothing.png");
  EXPECT_EQ(MarkRow(dir.path() / "nothing.png"), -1) << "a mark with nothing playing";

  // ---- a station that does not answer: "Connecting…" ----
  ASSERT_TRUE(x.click(main, 40, kListTop + 2 * rowHeight + rowHeight / 2));
  std::this_thread::sleep_for(1500ms);
  x.windowShot(main, ShotFolder() / "window-connecting.png");

  // ---- Stop, then Play: the mark on the first station ----
  ASSERT_TRUE(x.click(main, 116 + 21, 80));  // Stop
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(x.click(main, 40, kListTop + rowHeight / 2));
  EXPECT_TRUE(WaitUntil([&] { return Listeners(bench) == 1; }, 20s, 200ms));
  std::this_thread::sleep_for(2s);  // a title poll
  x.windowShot(main, dir.path() / "first.png");
  const int firstMark = MarkRow(dir.path() / "first.png");
  EXPECT_GE(firstMark, kListTop);  // below the frame's top and the group box

  // ---- the widget from the tray menu, then Record: REC in both ----
  menu = OpenTrayMenu(app->pid());
  ASSERT_FALSE(menu.empty());
  ASSERT_TRUE(ChooseItem(menu, 3));  // Widget
  const std::string widget = x.waitForWindow(app->pid(), kWidgetTitle);
  ASSERT_FALSE(widget.empty());
  menu = OpenTrayMenu(app->pid());
  ASSERT_FALSE(menu.empty());
  ASSERT_TRUE(ChooseItem(menu, 8));  // Record
  std::this_thread::sleep_for(3s);
  x.screenshot(ShotFolder() / "recording-in-progress.png");
  x.windowShot(main, ShotFolder() / "window-recording.png");

  // ---- the widget's Next: the mark moves to the second station; the recording ends ----
  ASSERT_TRUE(x.click(widget, 4 + 4 * 24 + 12, 2 + 16 + 3 + 12));
  EXPECT_TRUE(WaitUntil([&] { return Listeners(second) == 1; }, 20s, 200ms));
  std::this_thread::sleep_for(1s);
  x.windowShot(main, dir.path() / "next.png");
  const int nextMark = MarkRow(dir.path() / "next.png");
  EXPECT_GT(nextMark, firstMark + rowHeight / 2);

  // The recording of the first station: an MP3 file that names its title and station.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(recordings)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  ASSERT_FALSE(files.empty()) << "nothing recorded";
  const fs::path file = files.front();
  EXPECT_TRUE(file.filename().string().ends_with(" Bench Radio - Test tone block 36.mp3")) << file;
  const RunResult probe = runProcess(
      {.argv = {"ffprobe", "-v", "error", "-show_entries", "format_tags=title,artist,album", "-of", "csv=p=0", file.string()}},
      20s);
  EXPECT_NE(probe.out.find("Test tone block 36"), std::string::npos) << probe.out << probe.err;
  EXPECT_NE(probe.out.find("Bench Radio"), std::string::npos) << probe.out;

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
}

TEST_F(WhatPlaysEndToEnd, TheTraysStationsMenuPlaysTheChosenStationAndChecksIt) {
  IcecastStation first({.toneHz = 440.0, .name = "First FM"});
  IcecastStation second({.toneHz = 990.0, .name = "Second FM"});
  const fs::path folder = dir.path() / "Applications" / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  const fs::path ini = folder / "Orvanta.ini";
  std::ofstream(ini) << "[Orvanta]\nurl=" << first.url() << "\n[urls]\nFirst FM=" << first.url()
                     << "\nSecond FM=" << second.url() << "\n";
  TestUser::get().giveOwnership(ini);

  auto app =
      std::make_unique<ChildProcess>(session.options(program, x, pulse, "stations-menu", session.home()));
  ASSERT_FALSE(x.waitForWindow(app->pid(), kMainTitle).empty()) << app->readStderr();
  std::this_thread::sleep_for(1s);

  // Both stations listed; the second chosen from the keyboard.
  std::string stations = OpenStationsMenu(app->pid());
  ASSERT_FALSE(stations.empty()) << "no Stations submenu";
  const fs::path before = dir.path() / "stations-before.png";
  x.windowShot(stations, before);
  ASSERT_TRUE(x.pressKey(stations, "Down"));
  ASSERT_TRUE(x.pressKey(stations, "Return"));

  // Its tone at the sink, and only it playing.
  ASSERT_TRUE(WaitUntil([&] { return Listeners(second) == 1; }, 20s, 200ms)) << app->readStderr();
  EXPECT_EQ(Listeners(first), 0);
  const fs::path wav = dir.path() / "chosen.wav";
  pulse.startRecording(wav);
  const bool recorded = pulse.waitUntilRecorded(3.0, 30s);
  pulse.stopRecording();
  ASSERT_TRUE(recorded) << pulse.diagnostics();
  const AudioStats heard = analyzeWav(wav);
  EXPECT_GT(heard.activeSeconds, 2.0) << "silence at the sink";
  EXPECT_NEAR(heard.dominantHz, 990.0, 15.0);

  // Opened again, the second station carries the check: its item has ink it had not before
  // (the first item, active both times, is left out).
  stations = OpenStationsMenu(app->pid());
  ASSERT_FALSE(stations.empty());
  const fs::path after = ShotFolder() / "tray-stations-menu.png";
  x.windowShot(stations, after);
  x.pressKey(stations, "Escape");
  x.pressKey(stations, "Escape");
  EXPECT_GT(SecondItemInk(after), SecondItemInk(before) + 10)
      << "no check on the second station: " << SecondItemInk(before) << " -> " << SecondItemInk(after);

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
}

}  // namespace
}  // namespace orvanta::testing
