// Search -> results -> Listen plays a local Icecast station through our real engine -> Add
// stores it and lists it. The directory is the fake on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "engine/stream_engine.h"
#include "fake_directory.h"
#include "settings/settings_file.h"
#include "support/icecast_station.h"
#include "support/pump_until.h"
#include "ui/find_stations/find_stations_window.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"
#include "ui/find_stations/station_directory_actions.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

TEST(FindStationsWithRealEngine, ListenPlaysTheLocalStationAndAddStoresIt) {
  // Started first, because its address goes into the directory's answer below.
  testing::IcecastStation station({.toneHz = 880, .name = "Loopback Directory FM"});
  const QString url = QString::fromStdString(station.url());
  // Both names contain the word searched for, so two rows are expected. With 99 clicks against 5,
  // the station that really plays comes out in row 0, and its fixed uuid lets the click reports be
  // recognised at the end.
  FakeDirectory directory({{QStringLiteral("stations"),
                            QJsonArray{DirectoryEntry(QStringLiteral("Loopback Directory FM"), url, 99,
                                                      QStringLiteral("9f1c2d3e-0000-4000-8000-000000000001")),
                                       DirectoryEntry(QStringLiteral("Loopback Other"),
                                                      QStringLiteral("http://127.0.0.1:9/other"), 5)}}});

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SettingsFile settings(dir.filePath(QStringLiteral("Orvanta.ini")).toStdString());
  // Written before the main window exists, so that the search goes to the fake and not to a public
  // directory.
  settings.WriteString("Orvanta", "DirectoryUrl", directory.url().toStdString());
  std::vector<QString> notices;
  SetNoticeHandler([&](const Notice& n) { notices.push_back(n.text); });

  engine::EngineOptions options;
  // SDL's dummy driver takes the audio without a sound device, so the test also runs on a machine
  // that has none.
  options.sdlDriver = "dummy";
  engine::StreamEngine engine(options);
  {
    // The inner block destroys the window while the engine, the settings and the notice handler it
    // works with are still in place.
    TfrmMain window(engine, &settings);
    FindStationsWindow* w = StationDirectoryActions::Of(window)->FindStations();
    w->txtName->setText(QStringLiteral("loopback"));
    w->Search();
    ASSERT_TRUE(PumpUntil([&] { return w->tblResults->rowCount() == 2; }, 10s))
        << w->lblStatus->text().toStdString();
    ASSERT_EQ(w->tblResults->item(0, FindStationsWindow::ColName)->text(),
              QStringLiteral("Loopback Directory FM"));

    w->tblResults->selectRow(0);
    w->cmdListen->click();  // returns once the buffering wait is over
    // Because the click returns only after buffering, the channel, the full progress bar and the
    // address can be checked at once, without pumping events.
    EXPECT_NE(window.Channel, 0u);
    EXPECT_EQ(window.ProgressBar1->value(), 100);
    EXPECT_EQ(window.StationUrl, url);
    // The message is evaluated only when the check fails, and then notices has an element, so
    // front() is never called on an empty vector.
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
    const QString station_name = QStringLiteral("Loopback Directory FM");
    EXPECT_TRUE(
        window.lstPlaylist->findItems(station_name, Qt::MatchExactly).isEmpty());  // played, not added

    w->cmdAdd->click();
    // "-" is the default for a missing key, so this tells a stored address from none.
    EXPECT_EQ(settings.ReadString("urls", "Loopback Directory FM", "-"), station.url());
    ASSERT_EQ(window.lstPlaylist->findItems(station_name, Qt::MatchExactly).size(), 1);
    EXPECT_EQ(window.lstPlaylist->item(window.ItemIndex())->text(), station_name);
    // The click reports travel over HTTP and may be logged after the buttons have returned, so the
    // log is polled.
    EXPECT_TRUE(PumpUntil(
        [&] {
          return directory.paths().count(QStringLiteral("/json/url/9f1c2d3e-0000-4000-8000-000000000001")) ==
                 2;
        },
        5s));  // once for Listen, once for Add
    window.cmdStop->click();
  }
  SetNoticeHandler({});
}

}  // namespace
}  // namespace orvanta::testing
