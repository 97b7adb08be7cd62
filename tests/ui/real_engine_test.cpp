// The main window driving our real engine against a local Icecast station: Play buffers to
// a full progress bar, then the poller shows the station's title, name and bitrate.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "engine/stream_engine.h"
#include "settings/settings_file.h"
#include "support/icecast_station.h"
#include "ui/main_window.h"
#include "ui/labels.h"
#include "ui/notices.h"

namespace orvanta {
namespace {

// Runs the event loop until `done` holds or the deadline passes.
template <typename Pred>
bool PumpUntil(Pred done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

TEST(MainWindowWithRealEngine, PlayFillsTheBufferAndTheTagsAppear) {
  test::IcecastStation station({.toneHz = 1000,
                                .bitrateKbps = 128,
                                .name = "Loopback Tone FM",
                                .genre = "Test Tones",
                                .url = "http://127.0.0.1/tone",
                                .initialTitle = "Sine - One Kilohertz"});

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  settings.WriteString("Orvanta", "url", station.url());
  std::vector<QString> notices;
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });

  engine::EngineOptions options;
  options.sdlDriver = "dummy";  // paced like a real device, no sound
  engine::StreamEngine engine(options);
  {
    TfrmMain window(engine, &settings);
    ASSERT_EQ(window.StationUrl.toStdString(), station.url());

    window.cmdPlay->click();  // returns once the buffering wait is over
    EXPECT_NE(window.Channel, 0u);
    EXPECT_EQ(window.ProgressBar1->value(), 100);
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();

    const bool tagged = PumpUntil(
        [&] {
          return window.lblInfo->text() == QStringLiteral("Now playing: Sine - One Kilohertz") &&
                 window.grpAbout->title() == QStringLiteral("Station: [128 Kbps] Loopback Tone FM");
        },
        15000);
    EXPECT_TRUE(tagged) << "lblInfo: " << window.lblInfo->text().toStdString()
                        << " | grpAbout: " << window.grpAbout->title().toStdString();

    station.setTitle("Square - Two Kilohertz");
    EXPECT_TRUE(PumpUntil(
        [&] { return window.lblInfo->text() == QStringLiteral("Now playing: Square - Two Kilohertz"); }, 20000))
        << window.lblInfo->text().toStdString();

    window.cmdStop->click();
    EXPECT_EQ(window.Channel, 0u);
    EXPECT_EQ(window.ProgressBar1->value(), 0);
  }
  SetNoticeHandler({});
}

}  // namespace
}  // namespace orvanta
