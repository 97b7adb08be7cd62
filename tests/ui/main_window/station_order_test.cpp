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
  StartWithStations();
  ASSERT_NE(window->popStations, nullptr);
  EXPECT_TRUE(window->popTray->actions().contains(window->popStations->menuAction()));
  // In the group of added items, behind its separator.
  const QList<QAction*> tray = window->popTray->actions();
  EXPECT_GT(tray.indexOf(window->popStations->menuAction()), tray.indexOf(window->popSepExtras));

  emit window->popStations->aboutToShow();
  QList<QAction*> items = window->popStations->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Alpha"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("Gamma && Co"));
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_TRUE(items[1]->isChecked());  // the current station

  items[2]->trigger();
  EXPECT_EQ(window->ItemIndex(), 2);
  EXPECT_EQ(window->StationUrl, QStringLiteral("http://127.0.0.1:9/gamma"));
  EXPECT_NE(window->Channel, 0u);
  ASSERT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 1u);
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL")[0].rfind("StreamCreateURL(http://127.0.0.1:9/gamma,", 0), 0u);

  // Opened again: the chosen one is checked, a station added since is there.
  ASSERT_EQ(window->Stations().Add({"Delta", "http://127.0.0.1:9/delta"}), StationList::Refusal::None);
  emit window->popStations->aboutToShow();
  items = window->popStations->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_EQ(items[3]->text(), QStringLiteral("Delta"));
}

}  // namespace
}  // namespace orvanta::testing
