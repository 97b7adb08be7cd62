// The built program on a machine that sleeps and changes networks: python-dbusmock stands in
// for logind and NetworkManager on a private system bus, playerctl steers the program on a
// private session bus, the stations are local Icecast servers behind a relay of the test's
// own (so every connection the station gets is counted), and the PulseAudio null sink hears
// what plays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_analysis.h"
#include "icecast_station.h"
#include "process.h"
#include "program_session.h"
#include "proxy_server.h"
#include "pulse_sink.h"
#include "session_bus.h"
#include "support/pump_until.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMprisName = "org.mpris.MediaPlayer2.orvanta";
constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kNm = "org.freedesktop.NetworkManager";
constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
constexpr unsigned kNmDisconnected = 20;
constexpr unsigned kNmConnectedGlobal = 70;

// The behaviour's own deadlines: a new connection within 1 s of the wake or of the network's
// return, the tone back at the sink within 2 s of the wake, a lock let go within 1 s.
constexpr auto kReconnectDeadline = 1s;
constexpr double kToneBackSeconds = 2.0;
constexpr auto kReleaseDeadline = 1s;

std::string FirstLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  return line;
}

class LaptopBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    for (const char* templ : {"logind", "networkmanager"}) {
      mocks_.push_back(std::make_unique<ChildProcess>(
          SpawnOptions{.argv = {python, "-m", "dbusmock", "--system", "--template", templ},
                       .env = system.env(),
                       .stderrPath = dir.path() / (std::string(templ) + ".stderr")}));
    }
    ASSERT_TRUE(system.waitForName(kLogin, 20s)) << system.diagnostics();
    ASSERT_TRUE(system.waitForName(kNm, 20s)) << system.diagnostics();
  }

  // The stations' relay sends each new connection to the station named in this file.
  void RelayTo(const IcecastStation& station) {
    std::ofstream(dir.path() / "target.tmp") << "127.0.0.1:" << station.port() << "\n";
    fs::rename(dir.path() / "target.tmp", dir.path() / "target");
  }
  std::string RelayedUrl(const IcecastStation& station) const {
    return "http://" + relay->hostPort() + station.mount();
  }

  fs::path Install(const std::string& ini) {
    const fs::path target = dir.path() / "app" / "Orvanta";
    fs::create_directories(target.parent_path());
    fs::copy_file(ORVANTA_PROGRAM, target, fs::copy_options::overwrite_existing);
    std::ofstream(target.parent_path() / "Orvanta.ini") << ini;
    return target;
  }

  void Launch(const std::string& ini) {
    const fs::path program = Install(ini);
    SpawnOptions options{.argv = {program.string()}, .workingDirectory = session.home()};
    options.env = pulse.serverEnv();
    for (auto& entry : session.env()) options.env.push_back(entry);
    options.env.insert(options.env.end(), {{"QT_QPA_PLATFORM", "offscreen"},
                                           {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                           {"DBUS_SYSTEM_BUS_ADDRESS", system.address()},
                                           {"XDG_CACHE_HOME", (dir.path() / "cache").string()}});
    options.stderrPath = dir.path() / "program.stderr";
    app = std::make_unique<ChildProcess>(std::move(options));
    ASSERT_TRUE(bus.waitForName(kMprisName, 20s)) << Diagnostics();
  }

  RunResult Call(const char* dest, const char* path, const std::string& method,
                 std::vector<std::string> args) {
    std::vector<std::string> argv = {"gdbus", "call",          "--address", system.address(), "--dest",
                                     dest,    "--object-path", path,        "--method",       method};
    argv.insert(argv.end(), args.begin(), args.end());
    return system.run(argv);
  }

  void PrepareForSleep(bool sleeping) {
    const RunResult r =
        Call(kLogin, kLoginPath, "org.freedesktop.DBus.Mock.EmitSignal",
             {"org.freedesktop.login1.Manager", "PrepareForSleep", "b", sleeping ? "[<true>]" : "[<false>]"});
    ASSERT_TRUE(r.ok()) << r.err;
  }

  void SetNetworkState(unsigned state) {
    const RunResult r = Call(kNm, kNmPath, "org.freedesktop.DBus.Mock.SetGlobalConnectionState",
                             {"uint32 " + std::to_string(state)});
    ASSERT_TRUE(r.ok()) << r.err;
  }

  // The locks logind holds for Orvanta, as "what|mode" each, in order.
  std::vector<std::string> Inhibitors() {
    const RunResult r = Call(kLogin, kLoginPath, "org.freedesktop.login1.Manager.ListInhibitors", {});
    std::vector<std::string> found;
    std::string::size_type at = 0;
    // ([('sleep:idle', 'Orvanta', 'Playing a radio station', 'block', uint32 1000, uint32 123456)],)
    while ((at = r.out.find("('", at)) != std::string::npos) {
      std::vector<std::string> fields;
      std::string::size_type p = at + 1;
      for (int i = 0; i < 4; ++i) {
        const auto open = r.out.find('\'', p);
        const auto close = r.out.find('\'', open + 1);
        if (open == std::string::npos || close == std::string::npos) break;
        fields.push_back(r.out.substr(open + 1, close - open - 1));
        p = close + 1;
      }
      at = p;
      if (fields.size() == 4 && fields[1] == "Orvanta") found.push_back(fields[0] + "|" + fields[3]);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  RunResult Playerctl(const std::string& command) {
    return bus.run({"playerctl", "--player=orvanta", command});
  }
  std::string Status() { return FirstLine(Playerctl("status").out); }
  bool WaitForStatus(const std::string& status) {
    return WaitUntil([&] { return Status() == status; }, 20s, 50ms);
  }

  // What the sink plays from recorded second `from` for `seconds`.
  AudioStats Heard(double from, double seconds) {
    EXPECT_TRUE(pulse.waitUntilRecorded(from + seconds, 20s));
    return analyzeWav(recording(), from);
  }
  // Waits until the sink sounds; false when it does not within `patience` seconds of audio.
  bool WaitForSound(double patience = 20.0) {
    const double start = pulse.recordedSeconds();
    for (double from = start; from < start + patience; from += 0.4) {
      if (Heard(from, 0.4).activeSeconds > 0.25) return true;
    }
    return false;
  }

  fs::path recording() const { return dir.path() / "heard.wav"; }

  std::string Diagnostics() {
    return "program stderr:\n" + (app ? app->readStderr() : std::string()) + "\n" + system.diagnostics();
  }

  TempDir dir{"orvanta-laptop"};
  ProgramSession session{dir.path()};
  PulseSink pulse;
  SessionBus bus;
  SessionBus system{SessionBus::Kind::kSystem};
  std::vector<std::unique_ptr<ChildProcess>> mocks_;
  std::unique_ptr<ProxyServer> relay = std::make_unique<ProxyServer>(
      "relay", std::vector<std::string>{"--target", "@" + (dir.path() / "target").string()});
  std::unique_ptr<ChildProcess> app;
};

TEST_F(LaptopBusTest, AfterTheWakeAPlayingStationConnectsAtOnceWithNothingFromBeforeAndAStoppedOneStays) {
  IcecastStation before({.toneHz = 1000, .name = "Before"});
  IcecastStation after({.toneHz = 500, .name = "After"});
  ASSERT_EQ(before.mount(), after.mount());
  RelayTo(before);
  Launch("[Orvanta]\nurl=" + RelayedUrl(before) + "\n[urls]\nOne=" + RelayedUrl(before) + "\n");
  pulse.startRecording(recording());
  ASSERT_TRUE(Playerctl("play").ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics();
  ASSERT_TRUE(WaitForSound()) << Diagnostics();
  EXPECT_NEAR(Heard(pulse.recordedSeconds(), 0.7).dominantHz, 1000.0, 20.0);

  // Sleep: the connection and the device close; the buffered second goes with them. The delay
  // lock held while playing goes once that is done, so the machine may sleep.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto locks = Inhibitors();
        return std::find(locks.begin(), locks.end(), "sleep|delay") != locks.end();
      },
      10s, 20ms));
  PrepareForSleep(true);
  EXPECT_TRUE(WaitUntil([&] { return Inhibitors().empty(); }, kReleaseDeadline, 10ms));
  EXPECT_TRUE(WaitForStatus("Stopped")) << Diagnostics();
  Heard(pulse.recordedSeconds(), 0.5);  // what was already on its way to the sink
  EXPECT_LT(Heard(pulse.recordedSeconds(), 1.0).activeSeconds, 0.1) << "silent while asleep";
  // Whatever still sounds after the wake at 1000 Hz came from before the sleep.
  RelayTo(after);
  const int connectionsAsleep = relay->accepted();

  PrepareForSleep(false);
  const double woke = pulse.recordedSeconds();
  EXPECT_TRUE(WaitUntil([&] { return relay->accepted() > connectionsAsleep; }, kReconnectDeadline, 10ms))
      << "a new connection within a second of the wake";
  EXPECT_TRUE(WaitForStatus("Playing")) << Diagnostics();
  // Window by window for 4 s: sound within 2 s of the wake, and never the old tone.
  double firstSound = -1.0;
  for (double from = woke; from < woke + 4.0; from += 0.4) {
    const AudioStats window = Heard(from, 0.4);
    if (window.activeSeconds < 0.1) continue;
    if (firstSound < 0) firstSound = from - woke;
    EXPECT_NEAR(window.dominantHz, 500.0, 20.0) << "at " << from - woke << " s after the wake";
  }
  EXPECT_GE(firstSound, 0.0) << "no sound after the wake";
  EXPECT_LE(firstSound, kToneBackSeconds - 0.4) << "the tone is back within 2 s of the wake";

  // A stopped station stays stopped over a sleep.
  ASSERT_TRUE(Playerctl("stop").ok());
  ASSERT_TRUE(WaitForStatus("Stopped"));
  const int connectionsStopped = relay->accepted();
  PrepareForSleep(true);
  PrepareForSleep(false);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(relay->accepted(), connectionsStopped) << "no connection for a stopped station";
  pulse.stopRecording();
}

TEST_F(LaptopBusTest, WhileTheNetworkIsDownNoAttemptIsMadeAndItsReturnConnectsAtOnce) {
  IcecastStation station({.toneHz = 1000});
  RelayTo(station);
  Launch("[Orvanta]\nurl=" + RelayedUrl(station) + "\n[urls]\nOne=" + RelayedUrl(station) + "\n");
  pulse.startRecording(recording());
  ASSERT_TRUE(Playerctl("play").ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics();
  ASSERT_TRUE(WaitForSound()) << Diagnostics();

  SetNetworkState(kNmDisconnected);
  std::this_thread::sleep_for(500ms);  // the signal reaches the program
  const int connectionsBefore = relay->accepted();
  relay->dropConnections();  // the connection dies with the network
  // Today's first attempt of an outage goes at once, the next after 1 s: 3 s hold both.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(relay->accepted(), connectionsBefore) << "no attempt while the network is down";
  EXPECT_EQ(Status(), "Playing") << "the station still should play";

  SetNetworkState(kNmConnectedGlobal);
  EXPECT_TRUE(WaitUntil([&] { return relay->accepted() > connectionsBefore; }, kReconnectDeadline, 10ms))
      << "connected within a second of the network's return";
  EXPECT_TRUE(WaitForSound()) << Diagnostics();
  EXPECT_EQ(relay->accepted(), connectionsBefore + 1);
  pulse.stopRecording();
}

// Two locks while a station plays: the one against sleep (the tray item, InhibitSleep) and a
// delay lock that lets a sleep wait until the stream is closed.
TEST_F(LaptopBusTest, TheLockAgainstSleepIsHeldWhilePlayingOnlyAndNeverWhenSwitchedOff) {
  IcecastStation station({.toneHz = 1000});
  RelayTo(station);
  const std::string stations = "url=" + RelayedUrl(station) + "\n[urls]\nOne=" + RelayedUrl(station) + "\n";
  const std::vector<std::string> held = {"sleep:idle|block", "sleep|delay"};
  Launch("[Orvanta]\n" + stations);
  EXPECT_TRUE(Inhibitors().empty()) << "none while stopped";

  ASSERT_TRUE(Playerctl("play").ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics();
  EXPECT_TRUE(WaitUntil([&] { return Inhibitors() == held; }, 10s, 20ms)) << Diagnostics();
  // Each of these ends playing: the lock goes within a second.
  const struct {
    const char* command;
    const char* status;
  } steps[] = {{"pause", "Paused"}, {"stop", "Stopped"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(Playerctl(step.command).ok());
    EXPECT_TRUE(WaitUntil([&] { return Inhibitors().empty(); }, kReleaseDeadline, 10ms));
    EXPECT_EQ(Status(), step.status);
    ASSERT_TRUE(Playerctl("play").ok());
    ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics();
    EXPECT_TRUE(WaitUntil([&] { return Inhibitors() == held; }, 10s, 20ms));
  }
  // Exit lets go of it too.
  const RunResult quit =
      bus.run({"gdbus", "call", "--address", bus.address(), "--dest", kMprisName, "--object-path",
               "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Quit"});
  EXPECT_TRUE(quit.ok()) << quit.err;
  EXPECT_TRUE(WaitUntil([&] { return Inhibitors().empty(); }, kReleaseDeadline, 10ms));
  EXPECT_EQ(app->waitFor(20s), std::optional<int>(0)) << Diagnostics();

  // Switched off (InhibitSleep=0): playing takes no lock against sleep, only the delay.
  Launch("[Orvanta]\nInhibitSleep=0\n" + stations);
  ASSERT_TRUE(Playerctl("play").ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics();
  const std::vector<std::string> delayOnly = {"sleep|delay"};
  EXPECT_TRUE(WaitUntil([&] { return Inhibitors() == delayOnly; }, 10s, 20ms));
  EXPECT_FALSE(WaitUntil([&] { return Inhibitors() != delayOnly; }, 2s, 50ms))
      << "never the lock against sleep";
}

// The program reads Proxy= at start: the station, known by a name only the proxy can
// resolve, plays through it, and the password never reaches the program's output.
TEST_F(LaptopBusTest, TheProgramPlaysThroughTheProxySetting) {
  IcecastStation station({.toneHz = 1000});
  RelayTo(station);
  ProxyServer proxy("http",
                    {"--user", "listener", "--password", "secret", "--resolve", "station.test=127.0.0.1"});
  const std::string url = "http://station.test:" + std::to_string(relay->port()) + station.mount();
  Launch("[Orvanta]\nProxy=http://listener:secret@" + proxy.hostPort() + "\nurl=" + url +
         "\n[urls]\nOne=" + url + "\n");
  pulse.startRecording(recording());
  ASSERT_TRUE(Playerctl("play").ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics();
  EXPECT_TRUE(WaitForSound()) << Diagnostics();
  const std::vector<std::string> requests = proxy.entries("request");
  EXPECT_NE(std::find(requests.begin(), requests.end(), "GET " + url), requests.end()) << proxy.diagnostics();
  EXPECT_EQ(relay->accepted(), static_cast<int>(proxy.entries("upstream").size()));
  EXPECT_EQ(app->readStderr().find("secret"), std::string::npos);
  pulse.stopRecording();
}

}  // namespace
}  // namespace orvanta::testing
