// Putting stations in order and editing them in the main window, on the scripted engine:
// Ctrl+Up/Down, the order in [urls] across a restart and an export and import, "Edit
// station..." (F2) in the add dialog's edit mode, and the tray's Stations menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

#include "ui/dialogs/add_station_dialog.h"
#include "ui/find_stations/station_directory_actions.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

class StationOrderTest : public MainWindowTest {
 protected:
  // The keys go where the user's would: the active window's focused list.
  void FocusList() {
    window->show();
    QApplication::setActiveWindow(window.get());
    window->lstPlaylist->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void StartWithStations() {
    WriteIni(
        "[Orvanta]\r\nurl=http://127.0.0.1:9/beta\r\n"
        "[urls]\r\nAlpha=http://127.0.0.1:9/alpha\r\nBeta=http://127.0.0.1:9/beta\r\n"
        "Gamma & Co=http://127.0.0.1:9/gamma\r\n");
    Start();
  }

  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < window->lstPlaylist->count(); ++i) names << window->lstPlaylist->item(i)->text();
    return names;
  }

  QStringList FileOrder() const {
    std::vector<std::string> keys;
    settings->ReadSection("urls", keys);
    QStringList names;
    for (const auto& key : keys) names << QString::fromStdString(key);
    return names;
  }
};

TEST_F(StationOrderTest, CtrlUpAndDownMoveTheSelectedStationAndTheOrderIsKept) {
  StartWithStations();
  FocusList();
  window->SetItemIndex(2);
  const struct {
    Qt::Key key;
    QStringList names;
    int selected;
  } steps[] = {
      {Qt::Key_Up, {"Alpha", "Gamma & Co", "Beta"}, 1},
      {Qt::Key_Up, {"Gamma & Co", "Alpha", "Beta"}, 0},
      {Qt::Key_Up, {"Gamma & Co", "Alpha", "Beta"}, 0},  // already first
      {Qt::Key_Down, {"Alpha", "Gamma & Co", "Beta"}, 1},
  };
  for (const auto& step : steps) {
    QTest::keyClick(window->lstPlaylist, step.key, Qt::ControlModifier);
    EXPECT_EQ(Names(), step.names);
    EXPECT_EQ(FileOrder(), step.names);
    EXPECT_EQ(window->ItemIndex(), step.selected);
  }
  EXPECT_TRUE(engine.CallsStartingWith("StreamCreateURL").empty()) << "moving is no Play";
  EXPECT_EQ(settings->ReadString("urls", "Gamma & Co", ""), "http://127.0.0.1:9/gamma");

  // Export writes the order; a new list imported from it has it too.
  const QString exported = dir.filePath(QStringLiteral("stations.m3u8"));
  ASSERT_TRUE(StationDirectoryActions::Of(*window)->ExportTo(exported));
  window.reset();
  Start();
  EXPECT_EQ(Names(), (QStringList{"Alpha", "Gamma & Co", "Beta"}));
  WriteIni("[Orvanta]\r\n[urls]\r\nOnly=http://127.0.0.1:9/only\r\n");
  window.reset();
  Start();
  StationDirectoryActions::Of(*window)->ImportFiles({exported});
  EXPECT_EQ(Names(), (QStringList{"Only", "Alpha", "Gamma & Co", "Beta"}));
  EXPECT_EQ(FileOrder(), Names());
}

TEST_F(StationOrderTest, F2EditsTheStationInPlaceAndWhatPlaysPlaysOn) {
  StartWithStations();
  FocusList();
  window->SetItemIndex(1);
  window->PlaySelectedStation();
  const HSTREAM playing = window->Channel;
  ASSERT_NE(playing, 0u);

  QTest::keyClick(window->lstPlaylist, Qt::Key_F2);
  TfrmPlaylist* dialog = window->frmPlaylist;
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->editing());
  EXPECT_EQ(dialog->txtName->text(), QStringLiteral("Beta"));
  EXPECT_EQ(dialog->txtURL->text(), QStringLiteral("http://127.0.0.1:9/beta"));

  // The rules of adding: another station's name is refused, the dialog stays.
  dialog->txtName->setText(QStringLiteral("alpha"));
  dialog->cmdAddStation->click();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Names(), (QStringList{"Alpha", "Beta", "Gamma & Co"}));

  dialog->txtName->setText(QStringLiteral("Beta Two"));
  dialog->txtURL->setText(QStringLiteral("http://127.0.0.1:9/beta2"));
  dialog->cmdAddStation->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Names(), (QStringList{"Alpha", "Beta Two", "Gamma & Co"}));
  EXPECT_EQ(FileOrder(), Names());
  EXPECT_EQ(settings->ReadString("urls", "Beta Two", ""), "http://127.0.0.1:9/beta2");
  EXPECT_EQ(settings->ReadString("urls", "Beta", "<gone>"), "<gone>");
  EXPECT_EQ(window->ItemIndex(), 1);
  // Still the same stream, no new one.
  EXPECT_EQ(window->Channel, playing);
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 1u);
  // The next Play takes the new address.
  window->PlaySelectedStation();
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").back().rfind("StreamCreateURL(http://127.0.0.1:9/beta2,", 0),
            0u);

  // The list's menu has the item.
  ASSERT_NE(window->popEditStation, nullptr);
  EXPECT_TRUE(window->popPLaylist->actions().contains(window->popEditStation));
  EXPECT_EQ(window->popEditStation->text(), QStringLiteral("Edit station..."));
}

TEST_F(StationOrderTest, TheTraysStationsMenuListsThemAllAndPlaysTheChosenOne) {
  std::string hundred = "[Orvanta]\r\nurl=http://127.0.0.1:9/s50\r\n[urls]\r\n";
  QStringList hundredNames;
  for (int i = 1; i <= 100; ++i) {
    hundred += "Station " + std::to_string(i) + "=http://127.0.0.1:9/s" + std::to_string(i) + "\r\n";
    hundredNames << QStringLiteral("Station %1").arg(i);
  }
  const struct {
    const char* name;
    std::string ini;
    QStringList captions;  // "&" doubled: no mnemonic
    int current;
    int chosen;
    std::string url;  // the chosen one's
  } cases[] = {
      {"three",
       "[Orvanta]\r\nurl=http://127.0.0.1:9/beta\r\n"
       "[urls]\r\nAlpha=http://127.0.0.1:9/alpha\r\nBeta=http://127.0.0.1:9/beta\r\n"
       "Gamma & Co=http://127.0.0.1:9/gamma\r\n",
       {"Alpha", "Beta", "Gamma && Co"},
       1,
       2,
       "http://127.0.0.1:9/gamma"},
      // More than a screen holds: Qt scrolls the menu, every station is in it.
      {"a hundred", hundred, hundredNames, 49, 98, "http://127.0.0.1:9/s99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    engine.calls.clear();
    WriteIni(c.ini);
    Start();
    ASSERT_NE(window->popStations, nullptr);
    EXPECT_TRUE(window->popTray->actions().contains(window->popStations->menuAction()));
    // In the group of added items, behind its separator.
    const QList<QAction*> tray = window->popTray->actions();
    EXPECT_GT(tray.indexOf(window->popStations->menuAction()), tray.indexOf(window->popSepExtras));

    emit window->popStations->aboutToShow();
    QList<QAction*> items = window->popStations->actions();
    QStringList captions;
    QList<int> checked;
    for (int i = 0; i < items.size(); ++i) {
      captions << items[i]->text();
      if (items[i]->isChecked()) checked << i;
    }
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(checked, QList<int>{c.current});  // the current station, only it

    items[c.chosen]->trigger();
    EXPECT_EQ(window->ItemIndex(), c.chosen);
    EXPECT_EQ(window->StationUrl, QString::fromStdString(c.url));
    EXPECT_NE(window->Channel, 0u);
    const auto creates = engine.CallsStartingWith("StreamCreateURL");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].rfind("StreamCreateURL(" + c.url + ",", 0), 0u) << creates[0];

    // Opened again: the chosen one is checked, a station added since is there.
    ASSERT_EQ(window->Stations().Add({"Delta", "http://127.0.0.1:9/delta"}), StationList::Refusal::None);
    emit window->popStations->aboutToShow();
    items = window->popStations->actions();
    ASSERT_EQ(items.size(), c.captions.size() + 1);
    EXPECT_TRUE(items[c.chosen]->isChecked());
    EXPECT_FALSE(items[c.current]->isChecked());
    EXPECT_EQ(items.back()->text(), QStringLiteral("Delta"));
  }
}

}  // namespace
}  // namespace orvanta::testing
