// The installed program end to end, as a user meets it: a portable folder from
// `cmake --install`, a settings file beside it naming a local Icecast station with AutoPlay
// on, and a start under Xvfb whose only sound device is a PulseAudio null sink. Everything
// is checked from outside the process: the sink's recording, the windows, the exit codes
// and the settings file. Screenshots for a person go to e2e-screenshots/ in the build folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "audio_analysis.h"
#include "icecast_station.h"
#include "installed_program.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "test_user.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 30s;
constexpr double kToneHz = 880.0;
const std::string kFirstTitle = "Morvessa - First Tone";
const std::string kSecondTitle = "Morvessa - Second Tone";
// Where the test moves the main window before ending the program.
constexpr int kMovedLeft = 210;
constexpr int kMovedTop = 160;

// The main window's buttons, in its own coordinates (the top group's bottom row).
constexpr int kButtonRowY = 80;
constexpr int kWidgetButtonX = 274;
constexpr int kAboutButtonX = 364;

class ProgramEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(ShotFolder()); }

  static fs::path ShotFolder() { return ORVANTA_SHOT_DIR; }

  // As a user would start it: their own account, their own home, from their home folder.
  std::unique_ptr<ChildProcess> Launch(const fs::path& program, const std::string& logName) {
    return std::make_unique<ChildProcess>(session.options(program, x, pulse, logName, session.home()));
  }

  // Records what reaches the sink for a few seconds of a playing program and measures it.
  AudioStats Listen(const std::string& name) {
    const fs::path wav = dir.path() / (name + ".wav");
    pulse.startRecording(wav);
    const bool recorded = pulse.waitUntilRecorded(3.0, 30s);
    pulse.stopRecording();
    EXPECT_TRUE(recorded) << pulse.diagnostics();
    return analyzeWav(wav);
  }

  static void ExpectTheTone(const AudioStats& heard) {
    EXPECT_GT(heard.activeSeconds, 2.0) << "silence at the sink";
    EXPECT_GT(heard.activeRms, 0.03);
    EXPECT_NEAR(heard.dominantHz, kToneHz, 15.0);
  }

  TempDir dir{"orvanta-e2e"};
  ProgramSession session{dir.path(), /*forTestUser=*/true};
  IcecastStation station{{.toneHz = kToneHz,
                          .name = "Orvanta E2E FM",
                          .genre = "Sine Waves",
                          .url = "http://127.0.0.1/orvanta-e2e",
                          .initialTitle = kFirstTitle}};
  PulseSink pulse;
  XvfbDisplay x;
};

TEST_F(ProgramEndToEnd, TheInstalledProgramPlaysTheStationRefusesASecondCopyAndKeepsItsSettings) {
  // ---- the portable folder ----
  const fs::path folder = dir.path() / "Applications" / "Orvanta";
  const fs::path program = InstallProgram(ORVANTA_CMAKE_COMMAND, ORVANTA_BUILD_DIR, folder);
  ASSERT_TRUE(fs::exists(program));
  EXPECT_TRUE(fs::exists(folder / "orvanta.svg"));
  const std::string entry = readFile(folder / "orvanta.desktop");
  EXPECT_NE(entry.find("\nExec=" + program.string() + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=" + (folder / "orvanta.svg").string() + "\n"), std::string::npos) << entry;

  const fs::path ini = folder / "Orvanta.ini";
  const std::string stations = "[urls]\nE2E FM=" + station.url() + "\n";
  std::ofstream(ini) << "[Orvanta]\nAutoPlay=1\nurl=" << station.url() << "\n" << stations;
  TestUser::get().giveOwnership(ini);

  // ---- first start: AutoPlay plays the station before the window shows ----
  auto app = Launch(program, "first");
  const std::string mainWindow = x.waitForWindow(app->pid(), kMainTitle);
  ASSERT_FALSE(mainWindow.empty()) << app->readStderr();
  ExpectTheTone(Listen("first"));
  x.screenshot(ShotFolder() / "main-window-playing.png");

  // The station's changing title reaches the program: the About box carries the application
  // title, which follows the stream title.
  station.setTitle(kSecondTitle);
  std::string aboutName;
  const auto titleDeadline = std::chrono::steady_clock::now() + kWindowTimeout;
  while (aboutName.find(kSecondTitle) == std::string::npos &&
         std::chrono::steady_clock::now() < titleDeadline) {
    const auto before = x.visibleWindows(app->pid());
    ASSERT_TRUE(x.click(mainWindow, kAboutButtonX, kButtonRowY));
    const std::string about = x.waitForNewWindow(app->pid(), before);
    ASSERT_FALSE(about.empty()) << "no About box";
    aboutName = x.windowName(about);
    if (aboutName.find(kSecondTitle) != std::string::npos) x.screenshot(ShotFolder() / "about-box.png");
    ASSERT_TRUE(x.pressKey(about, "Return"));
    if (aboutName.find(kSecondTitle) == std::string::npos) std::this_thread::sleep_for(500ms);
  }
  EXPECT_EQ(aboutName, kSecondTitle + " (Orvanta - internet radio client by Morvessa)");

  // ---- a second start from the same folder is refused ----
  {
    auto second = Launch(program, "second");
    const std::string box = x.waitForWindow(second->pid());
    ASSERT_FALSE(box.empty()) << second->readStderr();
    EXPECT_EQ(x.visibleWindows(second->pid()).size(), 1u) << "the refused copy shows only its notice";
    EXPECT_NE(x.windowName(box), "Orvanta - internet radio client by Morvessa") << "a second copy started";
    x.screenshot(ShotFolder() / "second-copy-refused.png");
    ASSERT_TRUE(x.pressKey(box, "Return"));
    EXPECT_EQ(second->waitFor(kWindowTimeout), std::optional<int>(0)) << second->readStderr();
  }
  EXPECT_TRUE(app->running());

  // ---- SIGTERM stores the settings ----
  ASSERT_TRUE(x.run({"xdotool", "windowmove", "--sync", mainWindow, std::to_string(kMovedLeft),
                     std::to_string(kMovedTop)})
                  .ok());
  // The stored values must come from this ending, not from the file as it was written above.
  {
    const fs::path fresh = folder / "Orvanta.ini.new";
    std::ofstream(fresh) << "[Orvanta]\nAutoPlay=1\n" << stations;
    TestUser::get().giveOwnership(fresh);
    fs::rename(fresh, ini);
  }
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
  app.reset();
  {
    SettingsFile settings(ini.string());
    // Without it the next start would play the built-in station, off this machine.
    ASSERT_EQ(settings.ReadString("Orvanta", "url", "<absent>"), station.url());
    EXPECT_EQ(settings.ReadString("Orvanta", "vol", "<absent>"), "10");
    EXPECT_EQ(settings.ReadString("Orvanta", "Top", "<absent>"), std::to_string(kMovedTop));
    EXPECT_EQ(settings.ReadString("Orvanta", "Left", "<absent>"), std::to_string(kMovedLeft));
  }
  // Beside the program, not in the folder it was started from.
  EXPECT_FALSE(fs::exists(dir.path() / "home" / "Orvanta.ini"));

  // ---- the next start plays again at once, where it was left ----
  app = Launch(program, "next");
  const std::string again = x.waitForWindow(app->pid(), kMainTitle);
  ASSERT_FALSE(again.empty()) << app->readStderr();
  ExpectTheTone(Listen("next"));
  const WindowGeometry g = x.windowGeometry(again);
  EXPECT_EQ(g.x, kMovedLeft);
  EXPECT_EQ(g.y, kMovedTop);

  // The desktop widget while playing, for the eye.
  ASSERT_TRUE(x.click(again, kWidgetButtonX, kButtonRowY));
  ASSERT_FALSE(x.waitForWindow(app->pid(), kWidgetTitle).empty());
  std::this_thread::sleep_for(2s);  // a title poll and some spectrum frames, for the picture only
  x.screenshot(ShotFolder() / "widget-playing.png");

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->waitFor(kWindowTimeout), std::optional<int>(0)) << app->readStderr();
}

}  // namespace
}  // namespace orvanta::testing
