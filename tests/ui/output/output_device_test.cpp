// The tray's "Output device" submenu with our real engine on a PulseAudio server with two null
// sinks: choosing the second moves the sound there while the station plays on; when the sink
// goes the sound moves to the default with a word in the info line, and back when it returns.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/stream_engine.h"
#include "settings/settings_file.h"
#include "support/audio_analysis.h"
#include "support/icecast_station.h"
#include "support/process.h"
#include "support/pulse_sink.h"
#include "support/pump_until.h"
#include "ui/dialogs/notices.h"
#include "ui/main_window/main_window.h"
#include "ui/output/output_device_menu.h"
#include "ui/widgets/labels.h"

namespace orvanta {
namespace {

using testing::PumpUntil;
using namespace std::chrono_literals;

// The sink each of the server's sink inputs plays into, by the sink's name.
std::vector<std::string> SinksPlayedInto(testing::PulseSink& pulse) {
  std::map<std::string, std::string> names;  // index -> name
  std::istringstream sinks(pulse.pactl({"list", "short", "sinks"}).out);
  for (std::string line; std::getline(sinks, line);) {
    std::istringstream fields(line);
    std::string index, name;
    fields >> index >> name;
    names[index] = name;
  }
  std::vector<std::string> played;
  std::istringstream inputs(pulse.pactl({"list", "short", "sink-inputs"}).out);
  for (std::string line; std::getline(inputs, line);) {
    std::istringstream fields(line);
    std::string index, sink;
    fields >> index >> sink;
    if (!sink.empty()) played.push_back(names.count(sink) != 0 ? names[sink] : sink);
  }
  return played;
}

std::string LoadSecondSink(testing::PulseSink& pulse) {
  const auto loaded = pulse.pactl(
      {"load-module", "module-null-sink", "sink_name=second", "sink_properties=device.description=Second"});
  std::string module = loaded.out;
  while (!module.empty() && (module.back() == '\n' || module.back() == ' ')) module.pop_back();
  return module;
}

QAction* Item(QMenu* menu, const QString& caption) {
  emit menu->aboutToShow();
  for (QAction* action : menu->actions()) {
    if (action->text() == caption) return action;
  }
  return nullptr;
}

TEST(OutputDevice, FollowsTheChoiceAndTheDeviceComingAndGoing) {
  testing::IcecastStation station({.toneHz = 1000, .name = "Device FM"});
  testing::PulseSink pulse;
  // This process is the sound server's client: SDL's PulseAudio driver reads these.
  for (const auto& [name, value] : pulse.serverEnv()) ::setenv(name.c_str(), value.c_str(), 1);
  std::string module = LoadSecondSink(pulse);
  ASSERT_FALSE(module.empty());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  settings.WriteString("Orvanta", "url", station.url());
  std::vector<QString> notices;
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });
  engine::EngineOptions options;
  options.sdlDriver = "pulseaudio";
  engine::StreamEngine engine(options);
  {
    TfrmMain window(engine, &settings);
    auto* menu = window.findChild<QMenu*>(QStringLiteral("popOutputDevice"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), "Default");
    EXPECT_TRUE(menu->actions().front()->isChecked());
    // The info line's word on the device: the next title poll may overwrite it there at once.
    auto* devices = window.findChild<OutputDeviceMenu*>(QStringLiteral("outputDeviceMenu"));
    ASSERT_NE(devices, nullptr);
    QStringList told;
    QObject::connect(devices, &OutputDeviceMenu::told, [&](const QString& text) {
      told << text;
      EXPECT_EQ(window.lblInfo->text(), text);
    });
    const auto wasTold = [&](const char* words) { return !told.filter(QString::fromUtf8(words)).isEmpty(); };

    window.cmdPlay->click();
    ASSERT_NE(window.Channel, 0u);
    const HSTREAM channel = window.Channel;
    ASSERT_TRUE(
        PumpUntil([&] { return SinksPlayedInto(pulse) == std::vector<std::string>{pulse.sinkName()}; }, 5s))
        << pulse.pactl({"list", "short", "sink-inputs"}).out;

    // Chosen while playing: the sound is on the second sink within a second, the stream the same.
    QAction* second = Item(menu, QStringLiteral("Second"));
    ASSERT_NE(second, nullptr);
    second->trigger();
    EXPECT_EQ(settings.ReadString("Orvanta", "OutputDevice", ""), "Second");
    EXPECT_TRUE(PumpUntil([&] { return SinksPlayedInto(pulse) == std::vector<std::string>{"second"}; }, 1s))
        << pulse.pactl({"list", "short", "sink-inputs"}).out;
    EXPECT_TRUE(Item(menu, QStringLiteral("Second"))->isChecked());
    // The tone goes on there.
    {
      const std::filesystem::path wav = dir.filePath(QStringLiteral("second.wav")).toStdString();
      testing::SpawnOptions rec{.argv = {"parec", "--device=second.monitor", "--file-format=wav",
                                         "--format=s16le", "--rate=44100", "--channels=2", wav.string()},
                                .env = pulse.serverEnv()};
      testing::ChildProcess parec(std::move(rec));
      PumpUntil([] { return false; }, 3s);
      parec.terminate();
      const testing::AudioStats heard = testing::analyzeWav(wav);
      EXPECT_GT(heard.activeSeconds, 1.0);
      EXPECT_NEAR(heard.dominantHz, 1000.0, 20.0);
    }
    EXPECT_EQ(window.Channel, channel);
    EXPECT_EQ(engine.streamTimes(channel).value_or(engine::StreamTimes{}).reconnects, 0)
        << "no new connection";

    // The second sink goes: the default plays within 2 s and the info line says why.
    ASSERT_TRUE(pulse.pactl({"unload-module", module}).ok());
    EXPECT_TRUE(
        PumpUntil([&] { return SinksPlayedInto(pulse) == std::vector<std::string>{pulse.sinkName()}; }, 2s))
        << pulse.pactl({"list", "short", "sink-inputs"}).out;
    EXPECT_TRUE(PumpUntil([&] { return wasTold("is gone"); }, 1s)) << told.join('|').toStdString();
    EXPECT_EQ(settings.ReadString("Orvanta", "OutputDevice", ""), "Second") << "the choice stays";

    // Back again: so is the sound.
    module = LoadSecondSink(pulse);
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(PumpUntil([&] { return SinksPlayedInto(pulse) == std::vector<std::string>{"second"}; }, 5s))
        << pulse.pactl({"list", "short", "sink-inputs"}).out << [&] {
             std::string listed;
             for (const auto& d : engine.OutputDevices()) listed += "[" + d + "]";
             return listed;
           }();
    EXPECT_TRUE(wasTold("again")) << told.join('|').toStdString();
    EXPECT_EQ(window.Channel, channel);

    // "Default" again: the first sink.
    Item(menu, QStringLiteral("Default"))->trigger();
    EXPECT_TRUE(
        PumpUntil([&] { return SinksPlayedInto(pulse) == std::vector<std::string>{pulse.sinkName()}; }, 1s));
    EXPECT_EQ(settings.ReadString("Orvanta", "OutputDevice", "<absent>"), "");
    window.cmdStop->click();
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
  }
  SetNoticeHandler({});
  for (const auto& [name, value] : pulse.serverEnv()) ::unsetenv(name.c_str());
}

}  // namespace
}  // namespace orvanta
