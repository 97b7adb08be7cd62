// The offline demo as a reviewer starts it: `bash scripts/run.sh --demo FOLDER`, here with
// the program taken from this build (ORVANTA_DEMO_BUILD) instead of a fresh one, under Xvfb
// with a PulseAudio null sink as the only sound device. The demo station's chords must reach
// the sink, and when Orvanta ends the script ends too, with the station gone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "audio_analysis.h"
#include "http_probe.h"
#include "process.h"
#include "pulse_sink.h"
#include "session_bus.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "xvfb_display.h"
#include "window_titles.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 60s;

TEST(OfflineDemo, PlaysTheLocalStationAndStopsItWhenOrvantaEnds) {
  TempDir dir("orvanta-demo");
  PulseSink pulse;
  XvfbDisplay x;
  fs::create_directories(dir / "home");
  const fs::path folder = dir / "demo";

  SpawnOptions options{
      .argv = {"bash", std::string(ORVANTA_SOURCE_DIR) + "/scripts/run.sh", "--demo", folder.string()},
      .stdoutPath = dir / "run.stdout",
      .stderrPath = dir / "run.stderr",
      .workingDirectory = dir / "home"};
  options.env = x.env();
  for (auto& entry : pulse.serverEnv()) options.env.push_back(entry);
  options.env.insert(options.env.end(), {{"ORVANTA_DEMO_BUILD", ORVANTA_BUILD_DIR},
                                         {"HOME", (dir / "home").string()},
                                         {"XDG_CONFIG_HOME", (dir / "home/.config").string()},
                                         {"XDG_RUNTIME_DIR", (dir / "home").string()},
                                         AbsentSessionBusEnv(dir / "home")});
  ChildProcess demo(std::move(options));
  const auto output = [&] { return readFile(dir / "run.stdout") + readFile(dir / "run.stderr"); };

  // Orvanta's main window, playing at once (the demo folder's settings say AutoPlay).
  const RunResult window =
      x.run({"xdotool", "search", "--sync", "--onlyvisible", "--name", kMainTitle}, kStartTimeout);
  ASSERT_TRUE(window.ok()) << output();
  const std::string windowId = splitLines(window.out).front();

  const std::string url = SettingsFile((folder / "Orvanta.ini").string()).ReadString("Orvanta", "url", "");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(url, parts, std::regex(R"(http://127\.0\.0\.1:(\d+)(/.*))"))) << url;
  const auto port = static_cast<unsigned short>(std::stoi(parts[1]));
  EXPECT_EQ(SettingsFile((folder / "Orvanta.ini").string()).ReadString("urls", "Orvanta Demo", ""), url);

  const fs::path wav = dir / "demo.wav";
  pulse.startRecording(wav);
  const bool recorded = pulse.waitUntilRecorded(3.0, 30s);
  pulse.stopRecording();
  ASSERT_TRUE(recorded) << pulse.diagnostics();
  const AudioStats heard = analyzeWav(wav);
  EXPECT_GT(heard.activeSeconds, 2.0) << "silence at the sink\n" << output();
  EXPECT_GT(heard.activeRms, 0.03);
  // Chords, not the harness's test tone: the strongest partial lies in the progression's range.
  EXPECT_GT(heard.dominantHz, 80.0);
  EXPECT_LT(heard.dominantHz, 1200.0);
  fs::create_directories(ORVANTA_SHOT_DIR);
  x.screenshot(fs::path(ORVANTA_SHOT_DIR) / "demo-playing.png");

  // Orvanta ends (as Exit or a logout would end it): the script stops the station and ends.
  const auto pids = splitLines(x.run({"xdotool", "getwindowpid", windowId}).out);
  ASSERT_FALSE(pids.empty());
  ASSERT_EQ(::kill(std::stoi(pids.front()), SIGTERM), 0);
  EXPECT_EQ(demo.waitFor(30s), std::optional<int>(0)) << output();
  EXPECT_NE(output().find("Demo station stopped."), std::string::npos) << output();
  EXPECT_EQ(httpGet(port, parts[2].str(), {}, 1, 2s).status, 0) << "the station still answers";
}

}  // namespace
}  // namespace orvanta::testing
