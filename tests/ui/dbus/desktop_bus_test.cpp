// The built program on a private D-Bus session bus: playerctl steering it as the desktop's
// media controls do, with the real engine, a local Icecast station and the PulseAudio null
// sink; the interface's members and types as busctl sees them; two copies from two folders;
// title notifications received by a notification server of the test's own; and no bus at all.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "audio_analysis.h"
#include "icecast_station.h"
#include "notification_server.h"
#include "process.h"
#include "program_session.h"
#include "pulse_sink.h"
#include "session_bus.h"
#include "settings/settings_file.h"
#include "support/pump_until.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace orvanta::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMprisName = "org.mpris.MediaPlayer2.orvanta";
constexpr const char* kMprisPath = "/org/mpris/MediaPlayer2";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string FirstLine(const std::string& text) {
  const auto lines = Lines(text);
  return lines.empty() ? std::string() : lines.front();
}

class DesktopBusTest : public ::testing::Test {
 protected:
  // A copy of the built program in its own folder with these settings.
  fs::path Install(const std::string& folder, const std::string& ini) {
    const fs::path target = dir.path() / folder / "Orvanta";
    fs::create_directories(target.parent_path());
    fs::copy_file(ORVANTA_PROGRAM, target, fs::copy_options::overwrite_existing);
    std::ofstream(target.parent_path() / "Orvanta.ini") << ini;
    return target;
  }

  std::unique_ptr<ChildProcess> Launch(
      const fs::path& program, const std::string& busAddress,
      const std::vector<std::pair<std::string, std::string>>& extraEnv = {}) {
    SpawnOptions options{.argv = {program.string()}, .workingDirectory = session.home()};
    options.env = pulse.serverEnv();
    for (auto& entry : session.env()) options.env.push_back(entry);
    options.env.insert(options.env.end(), {{"QT_QPA_PLATFORM", "offscreen"},
                                           {"DBUS_SESSION_BUS_ADDRESS", busAddress},
                                           {"XDG_CACHE_HOME", (dir.path() / "cache").string()}});
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    options.stderrPath = dir.path() / (program.parent_path().filename().string() + ".stderr");
    return std::make_unique<ChildProcess>(std::move(options));
  }

  RunResult Playerctl(std::vector<std::string> arguments, const std::string& player = "orvanta") {
    arguments.insert(arguments.begin(), {"playerctl", "--player=" + player});
    return bus.run(std::move(arguments));
  }

  std::string Status() { return FirstLine(Playerctl({"status"}).out); }

  // "title|artist|album|url" as playerctl reads the metadata.
  std::string Metadata() {
    return FirstLine(
        Playerctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{xesam:url}}"})
            .out);
  }

  bool WaitForStatus(const std::string& status) {
    return PumpUntil([&] { return Status() == status; }, 20s);
  }

  // Records what the sink plays for `seconds` from now on.
  AudioStats Listen(double seconds) {
    const double from = pulse.recordedSeconds();
    EXPECT_TRUE(pulse.waitUntilRecorded(from + seconds, 20s));
    return analyzeWav(recording(), from);
  }

  // Waits until the sink sounds (a stream has to buffer first); then what it plays for 0.7 s.
  AudioStats ListenOnceSounding() {
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (Listen(0.4).activeSeconds > 0.25) break;
    }
    return Listen(0.7);
  }

  fs::path recording() const { return dir.path() / "heard.wav"; }

  std::string Diagnostics(ChildProcess& app) {
    return "program stderr:\n" + app.readStderr() + "\n" + bus.diagnostics();
  }

  TempDir dir{"orvanta-desktop"};
  ProgramSession session{dir.path()};
  PulseSink pulse;
  SessionBus bus;
};

TEST_F(DesktopBusTest, PlayerctlSteersThePlaybackAndTheVolume) {
  IcecastStation first({.toneHz = 1000, .name = "Orvanta Tone FM", .initialTitle = "Morvessa - Test Tone"});
  IcecastStation second({.toneHz = 500, .name = "Second Tone FM", .initialTitle = "Just a title"});
  const fs::path program =
      Install("player", "[Orvanta]\nurl=" + first.url() + "\n[urls]\nOne=" + first.url() +
                            "\nTwo=" + second.url() + "\n");
  auto app = Launch(program, bus.address());
  ASSERT_TRUE(bus.waitForName(kMprisName, 20s)) << Diagnostics(*app);
  EXPECT_EQ(Lines(Playerctl({"--list-all"}, "").out), std::vector<std::string>{"orvanta"});
  EXPECT_EQ(Status(), "Stopped");
  pulse.startRecording(recording());

  // The stored station plays: sound at the sink, its tags in the metadata.
  ASSERT_TRUE(Playerctl({"play-pause"}).ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics(*app);
  AudioStats heard = ListenOnceSounding();
  EXPECT_GT(heard.activeSeconds, 0.55);
  EXPECT_NEAR(heard.dominantHz, 1000.0, 20.0);
  EXPECT_TRUE(PumpUntil([&] { return Metadata() == "Test Tone|Morvessa|Orvanta Tone FM|" + first.url(); }, 20s))
      << Metadata();

  // Next and previous walk the station list.
  ASSERT_TRUE(Playerctl({"next"}).ok());
  EXPECT_TRUE(PumpUntil([&] { return Metadata() == "Just a title||Second Tone FM|" + second.url(); }, 20s))
      << Metadata();
  heard = ListenOnceSounding();
  EXPECT_NEAR(heard.dominantHz, 500.0, 20.0);
  ASSERT_TRUE(Playerctl({"previous"}).ok());
  EXPECT_TRUE(PumpUntil([&] { return Metadata() == "Test Tone|Morvessa|Orvanta Tone FM|" + first.url(); }, 20s))
      << Metadata();
  heard = ListenOnceSounding();
  EXPECT_NEAR(heard.dominantHz, 1000.0, 20.0);

  // Pause and resume.
  ASSERT_TRUE(Playerctl({"play-pause"}).ok());
  ASSERT_TRUE(WaitForStatus("Paused"));
  Listen(0.4);  // what was on its way to the sink
  EXPECT_LT(Listen(0.7).activeSeconds, 0.1);
  ASSERT_TRUE(Playerctl({"play-pause"}).ok());
  ASSERT_TRUE(WaitForStatus("Playing"));
  EXPECT_GT(ListenOnceSounding().activeSeconds, 0.55);

  // Stop.
  ASSERT_TRUE(Playerctl({"stop"}).ok());
  ASSERT_TRUE(WaitForStatus("Stopped"));
  Listen(0.4);
  EXPECT_LT(Listen(0.7).activeSeconds, 0.1);

  // OpenUri plays an address of any http station.
  ASSERT_TRUE(Playerctl({"open", second.url()}).ok());
  ASSERT_TRUE(WaitForStatus("Playing")) << Diagnostics(*app);
  EXPECT_TRUE(PumpUntil([&] { return Metadata() == "Just a title||Second Tone FM|" + second.url(); }, 20s))
      << Metadata();
  EXPECT_NEAR(ListenOnceSounding().dominantHz, 500.0, 20.0);
  pulse.stopRecording();

  // The volume moves the slider (0..10): 0.3 reads back as 3 steps, and is stored as the slider is.
  ASSERT_TRUE(Playerctl({"volume", "0.3"}).ok());
  EXPECT_TRUE(PumpUntil([&] { return FirstLine(Playerctl({"volume"}).out) == "0.300000"; }, 20s))
      << Playerctl({"volume"}).out;
  ASSERT_TRUE(Playerctl({"volume", "7"}).ok());  // clamped to the top
  EXPECT_TRUE(PumpUntil([&] { return FirstLine(Playerctl({"volume"}).out) == "1.000000"; }, 20s));
  ASSERT_TRUE(Playerctl({"volume", "0.3"}).ok());
  EXPECT_TRUE(PumpUntil([&] { return FirstLine(Playerctl({"volume"}).out) == "0.300000"; }, 20s));

  // Quit is the tray's Exit: the settings are stored and the program ends.
  const RunResult quit = bus.run({"gdbus", "call", "--address", bus.address(), "--dest", kMprisName,
                                  "--object-path", kMprisPath, "--method", "org.mpris.MediaPlayer2.Quit"});
  EXPECT_TRUE(quit.ok()) << quit.err;
  EXPECT_EQ(app->waitFor(20s), std::optional<int>(0)) << Diagnostics(*app);
  SettingsFile settings((program.parent_path() / "Orvanta.ini").string());
  EXPECT_EQ(settings.ReadString("Orvanta", "vol", "<absent>"), "3");
  EXPECT_EQ(settings.ReadString("Orvanta", "url", "<absent>"), second.url());
}

// busctl's view of the object: every member with its kind and type.
TEST_F(DesktopBusTest, TwoCopiesFromTwoFoldersShowEveryMemberWithItsType) {
  const std::string ini = "[urls]\nOne=http://127.0.0.1:9/one\n";
  auto a = Launch(Install("a", ini), bus.address());
  ASSERT_TRUE(bus.waitForName(kMprisName, 20s)) << Diagnostics(*a);
  auto b = Launch(Install("b", ini), bus.address());
  const std::string instance = std::string(kMprisName) + ".instance" + std::to_string(b->pid());
  ASSERT_TRUE(bus.waitForName(instance, 20s)) << Diagnostics(*b);

  struct Member {
    std::string interface, name, kind, signature;
    bool writable = false;
  };
  const std::string root = "org.mpris.MediaPlayer2";
  const std::string player = "org.mpris.MediaPlayer2.Player";
  const std::vector<Member> expected = {
      {root, "Raise", "method", "-"},
      {root, "Quit", "method", "-"},
      {root, "CanQuit", "property", "b"},
      {root, "CanRaise", "property", "b"},
      {root, "CanSetFullscreen", "property", "b"},
      {root, "Fullscreen", "property", "b", true},
      {root, "HasTrackList", "property", "b"},
      {root, "Identity", "property", "s"},
      {root, "DesktopEntry", "property", "s"},
      {root, "SupportedUriSchemes", "property", "as"},
      {root, "SupportedMimeTypes", "property", "as"},
      {player, "Next", "method", "-"},
      {player, "Previous", "method", "-"},
      {player, "Pause", "method", "-"},
      {player, "PlayPause", "method", "-"},
      {player, "Stop", "method", "-"},
      {player, "Play", "method", "-"},
      {player, "Seek", "method", "x"},
      {player, "SetPosition", "method", "ox"},
      {player, "OpenUri", "method", "s"},
      {player, "Seeked", "signal", "x"},
      {player, "PlaybackStatus", "property", "s"},
      {player, "Rate", "property", "d", true},
      {player, "Metadata", "property", "a{sv}"},
      {player, "Volume", "property", "d", true},
      {player, "Position", "property", "x"},
      {player, "MinimumRate", "property", "d"},
      {player, "MaximumRate", "property", "d"},
      {player, "CanGoNext", "property", "b"},
      {player, "CanGoPrevious", "property", "b"},
      {player, "CanPlay", "property", "b"},
      {player, "CanPause", "property", "b"},
      {player, "CanSeek", "property", "b"},
      {player, "CanControl", "property", "b"},
  };
  for (const std::string& name : {std::string(kMprisName), instance}) {
    SCOPED_TRACE(name);
    const RunResult introspected =
        bus.run({"busctl", "--address=" + bus.address(), "introspect", "--no-pager", name, kMprisPath});
    ASSERT_TRUE(introspected.ok()) << introspected.err;
    // "interface" rows open a block; member rows start with "." and read: name kind signature ... flags.
    std::map<std::string, std::vector<std::string>> found;
    std::string current;
    for (const std::string& line : Lines(introspected.out)) {
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string w; words >> w;) row.push_back(w);
      if (row.size() < 3) continue;
      if (row[1] == "interface") current = row[0];
      if (row[0].front() == '.') found[current + row[0]] = row;
    }
    for (const Member& m : expected) {
      const auto it = found.find(m.interface + "." + m.name);
      ASSERT_NE(it, found.end()) << m.interface << "." << m.name << "\n" << introspected.out;
      EXPECT_EQ(it->second[1], m.kind) << m.name;
      EXPECT_EQ(it->second[2], m.signature) << m.name;
      EXPECT_EQ(it->second.back() == "writable", m.writable) << m.name;
    }
  }

  // The fixed values.
  const struct {
    std::string interface, property, value;
  } values[] = {
      {root, "Identity", "s \"Orvanta\""},
      {root, "DesktopEntry", "s \"io.github.morvessa.Orvanta\""},
      {root, "CanQuit", "b true"},
      {root, "CanRaise", "b true"},
      {root, "HasTrackList", "b false"},
      {root, "CanSetFullscreen", "b false"},
      {root, "SupportedUriSchemes", "as 2 \"http\" \"https\""},
      {player, "CanGoNext", "b false"},  // one station only
      {player, "CanGoPrevious", "b false"},
      {player, "CanPlay", "b true"},
      {player, "CanPause", "b true"},
      {player, "CanControl", "b true"},
      {player, "CanSeek", "b false"},
      {player, "Rate", "d 1"},
      {player, "MinimumRate", "d 1"},
      {player, "MaximumRate", "d 1"},
      {player, "Position", "x 0"},
      {player, "PlaybackStatus", "s \"Stopped\""},
  };
  for (const auto& v : values) {
    const RunResult got = bus.run({"busctl", "--address=" + bus.address(), "get-property", kMprisName,
                                   kMprisPath, v.interface, v.property});
    EXPECT_EQ(FirstLine(got.out), v.value) << v.property << got.err;
  }
  const RunResult types = bus.run({"busctl", "--address=" + bus.address(), "get-property", kMprisName,
                                   kMprisPath, root, "SupportedMimeTypes"});
  EXPECT_NE(types.out.find("\"audio/mpeg\""), std::string::npos) << types.out;
  EXPECT_NE(types.out.find("\"audio/x-mpegurl\""), std::string::npos) << types.out;

  // OpenUri refuses what is not http(s), and an address longer than the settings file holds
  // (it would come back cut after a restart), with an error, and nothing plays.
  for (const std::string& address :
       {std::string("file:///etc/passwd"), "http://127.0.0.1:9/" + std::string(3000 - 19, 'a')}) {
    const RunResult refused =
        bus.run({"gdbus", "call", "--address", bus.address(), "--dest", kMprisName, "--object-path", kMprisPath,
                 "--method", "org.mpris.MediaPlayer2.Player.OpenUri", address});
    EXPECT_FALSE(refused.ok()) << address.size();
    EXPECT_NE(refused.err.find("InvalidArgs"), std::string::npos) << refused.err;
    EXPECT_EQ(Status(), "Stopped");
  }
  EXPECT_TRUE(a->running());
  EXPECT_TRUE(b->running());
}

// Title notifications, received by the test's own server: one per new title while playing,
// each replacing the last. (Off by default, and none while paused: tests/ui/dbus/desktop_test.cpp.)
TEST_F(DesktopBusTest, EachNewTitleReplacesTheLastNotification) {
  QDBusConnection connection =
      QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "notifications");
  ASSERT_TRUE(connection.isConnected());
  NotificationServer server;
  ASSERT_TRUE(
      connection.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(connection.registerService("org.freedesktop.Notifications"));

  IcecastStation station({.toneHz = 1000, .name = "Orvanta Tone FM", .initialTitle = "Morvessa - First"});
  const std::string stations = "[urls]\nTone=" + station.url() + "\n";
  auto app =
      Launch(Install("notify", "[Orvanta]\nAutoPlay=1\nNotify=1\nurl=" + station.url() + "\n" + stations),
             bus.address());
  ASSERT_TRUE(PumpUntil([&] { return server.calls.size() == 1; }, 20s)) << Diagnostics(*app);
  station.setTitle("Morvessa - Second");
  ASSERT_TRUE(PumpUntil([&] { return server.calls.size() == 2; }, 20s)) << Diagnostics(*app);

  // The same title again is no news; the next new one replaces the last notification.
  station.setTitle("Morvessa - Second");
  station.setTitle("Morvessa - Third");
  ASSERT_TRUE(PumpUntil([&] { return server.calls.size() >= 3; }, 20s)) << Diagnostics(*app);
  // Nothing more is on its way once the metadata shows the last title.
  ASSERT_TRUE(PumpUntil([&] { return Metadata().rfind("Third|", 0) == 0; }, 20s)) << Metadata();
  PumpUntil([&] { return server.calls.size() > 3; }, 1s);

  const struct {
    const char* summary;
  } expected[] = {{"Morvessa - First"}, {"Morvessa - Second"}, {"Morvessa - Third"}};
  ASSERT_EQ(server.calls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& call = server.calls[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(call.summary.toStdString(), expected[i].summary);
    EXPECT_EQ(call.body.toStdString(), "Orvanta Tone FM");
    EXPECT_EQ(call.appName.toStdString(), "Orvanta");
    // The first one is new; each later one replaces the one before.
    EXPECT_EQ(call.replacesId, i == 0 ? 0u : server.calls[i - 1].id);
    EXPECT_TRUE(fs::exists(call.appIcon.toStdString())) << call.appIcon.toStdString();
    EXPECT_EQ(call.hints.value("desktop-entry").toString().toStdString(), "io.github.morvessa.Orvanta");
  }
  connection.unregisterService("org.freedesktop.Notifications");
}

// Without a session bus, or without a notification service, the program plays as before and
// says nothing about it.
TEST_F(DesktopBusTest, WithoutABusOrANotificationServiceItPlaysQuietly) {
  IcecastStation station({.toneHz = 1000, .name = "Orvanta Tone FM", .initialTitle = "Morvessa - First"});
  const struct {
    const char* name;
    std::string address;
  } cases[] = {
      {"no session bus", "unix:path=" + (dir.path() / "no-bus-here").string()},
      {"no notification service", bus.address()},
  };
  pulse.startRecording(recording());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = Install(std::string("quiet-") + (c.address == bus.address() ? "bus" : "nobus"),
                                     "[Orvanta]\nAutoPlay=1\nNotify=1\nurl=" + station.url() + "\n");
    auto app = Launch(program, c.address);
    const AudioStats heard = ListenOnceSounding();
    EXPECT_GT(heard.activeSeconds, 0.55) << Diagnostics(*app);
    EXPECT_NEAR(heard.dominantHz, 1000.0, 20.0);
    station.setTitle(std::string("Morvessa - ") + c.name);
    Listen(1.6);  // a title poll
    EXPECT_TRUE(app->running());
    app->terminate();
    const std::string err = app->readStderr();
    for (const char* word : {"DBus", "D-Bus", "dbus", "Notif", "mpris"}) {
      EXPECT_EQ(err.find(word), std::string::npos) << word << " in:\n" << err;
    }
  }
}

// What a person sees: dunst, a real notification server, shows the title over the desktop
// while the station plays. The screenshot goes to test-shots/notification.png.
TEST_F(DesktopBusTest, DunstShowsTheTitleWhileAStationPlays) {
  XvfbDisplay x;
  std::ofstream(dir.path() / "dunstrc") << "[global]\n"
                                           "    font = DejaVu Sans 11\n"
                                           "    width = 380\n"
                                           "    origin = top-right\n"
                                           "    offset = 24x24\n"
                                           "    padding = 10\n"
                                           "    horizontal_padding = 12\n"
                                           "    frame_width = 2\n"
                                           "    frame_color = \"#a5d6a7\"\n"
                                           "    icon_position = left\n"
                                           "    min_icon_size = 48\n"
                                           "    max_icon_size = 48\n"
                                           "    markup = full\n"
                                           "    format = \"<b>%s</b>\\n%b\"\n"
                                           "[urgency_normal]\n"
                                           "    background = \"#1b3a1e\"\n"
                                           "    foreground = \"#e8f5e9\"\n"
                                           "    timeout = 0\n";
  SpawnOptions dunstOptions{.argv = {"dunst", "-config", (dir.path() / "dunstrc").string()},
                            .stderrPath = dir.path() / "dunst.stderr"};
  dunstOptions.env = x.env();
  dunstOptions.env.insert(dunstOptions.env.end(),
                          {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"HOME", session.home().string()}});
  ChildProcess dunst(std::move(dunstOptions));
  ASSERT_TRUE(bus.waitForName("org.freedesktop.Notifications", 20s)) << readFile(dir.path() / "dunst.stderr");

  IcecastStation station(
      {.toneHz = 1000, .name = "Orvanta Tone FM", .initialTitle = "Morvessa - Evening Tone"});
  auto app = Launch(Install("dunst", "[Orvanta]\nAutoPlay=1\nNotify=1\nurl=" + station.url() +
                                         "\n[urls]\nTone FM=" + station.url() + "\n"),
                    bus.address(), x.env());
  const RunResult found = x.run({"xdotool", "search", "--sync", "--onlyvisible", "--class", "Dunst"}, 30s);
  ASSERT_TRUE(found.ok()) << Diagnostics(*app) << readFile(dir.path() / "dunst.stderr");
  const std::string popup = FirstLine(found.out);
  // The player's own window comes up after the start-up has played the station.
  EXPECT_FALSE(x.waitForWindow(app->pid()).empty());
  ASSERT_EQ(Status(), "Playing");
  const RunResult shown = bus.run({"dunstctl", "count", "displayed"});
  EXPECT_EQ(FirstLine(shown.out), "1") << shown.err;

  const fs::path folder = ORVANTA_SHOT_DIR;
  fs::create_directories(folder);
  const fs::path shot = folder / "notification.png";
  x.screenshot(shot);
  // The popup is painted in its colours (the bare root window is black).
  const WindowGeometry g = x.windowGeometry(popup);
  EXPECT_GT(g.width, 200);
  const RunResult mean =
      runProcess({.argv = {"convert", shot.string(), "-crop",
                           std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
                               std::to_string(g.x) + "+" + std::to_string(g.y),
                           "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"}});
  ASSERT_TRUE(mean.ok()) << mean.err;
  EXPECT_GT(std::stod(mean.out), 0.05);
}

}  // namespace
}  // namespace orvanta::testing
