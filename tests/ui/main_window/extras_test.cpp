// The later tray items: their place, their pictures showing the check state, the sleep timer
// (with shortened minutes) and Record on an engine that cannot record, against the scripted
// engine.
#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <thread>

#include "support/pump_until.h"
#include "ui/dbus/desktop_integration.h"
#include "ui/laptop/laptop_services.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;
using ExtrasTest = MainWindowTest;

QAction* SleepItem(TfrmMain& w, int minutes) {
  return w.popSleep->findChild<QAction*>(QStringLiteral("popSleep%1").arg(minutes));
}

// The volumes set on `handle`, in order.
std::vector<float> Volumes(const FakeEngine& engine, HSTREAM handle) {
  std::vector<float> out;
  const std::string prefix = "ChannelSetAttribute(" + std::to_string(handle) + ",2,";
  for (const auto& call : engine.calls) {
    if (call.rfind(prefix, 0) == 0) out.push_back(std::stof(call.substr(prefix.size())));
  }
  return out;
}

TEST_F(ExtrasTest, NewTrayItemsJoinTheOneGroupBeforeExitsSeparator) {
  TfrmMain& w = Start();
  const QList<QAction*> actions = w.popTray->actions();
  const auto stopAt = actions.indexOf(w.popStop);
  ASSERT_GE(stopAt, 0);
  ASSERT_GE(actions.size(), stopAt + 4);
  EXPECT_TRUE(actions[stopAt + 1]->isSeparator());
  EXPECT_EQ(actions[stopAt + 1]->objectName(), "popSepExtras");
  EXPECT_EQ(actions[stopAt + 2], w.popRecord);
  EXPECT_TRUE(w.popRecord->isCheckable());
  EXPECT_EQ(w.popRecord->text(), "Record");
  EXPECT_EQ(actions[stopAt + 3]->menu(), w.popSleep);
  EXPECT_EQ(actions[stopAt + 3]->text(), "Sleep timer");
  // Exit is last, behind its own separator; the group in between has no other separator.
  ASSERT_EQ(actions.back(), w.popExit);
  EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
  EXPECT_EQ(actions[actions.size() - 2]->objectName(), "popSep2");
  for (qsizetype i = stopAt + 2; i < actions.size() - 2; ++i) EXPECT_FALSE(actions[i]->isSeparator());
  QStringList captions;
  for (QAction* a : w.popSleep->actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"Off", "15 minutes", "30 minutes", "60 minutes", "90 minutes"}));
  EXPECT_TRUE(SleepItem(w, 0)->isChecked());
}

TEST_F(ExtrasTest, CheckItemsShowTheirStateOnTheirPictures) {
  WriteIni("[urls]\r\nOne=http://127.0.0.1:9/one\r\n");
  TfrmMain& w = Start();
  const desktop::DesktopIntegration integration(w, QDBusConnection(QString()));
  const laptop::LaptopServices laptop(w, QDBusConnection(QString()), QDBusConnection(QString()));
  w.FillStationsMenu();
  const auto* devices = w.popTray->findChild<QMenu*>(QStringLiteral("popOutputDevice"));
  ASSERT_NE(devices, nullptr);
  ASSERT_FALSE(devices->actions().isEmpty());
  // Ticked and unticked look different at the menu's picture size, for the check items and
  // the one-of-many entries of the submenus alike.
  // The box sits in the picture's lower right corner; a one-of-many ring alone in its middle.
  const std::pair<QAction*, QPoint> items[] = {
      {w.popRecord, {18, 18}},
      {w.popTray->findChild<QAction*>(QStringLiteral("popNormalize")), {18, 18}},
      {integration.NotifyAction(), {18, 18}},
      {laptop.KeepAwakeAction(), {18, 18}},
      {SleepItem(w, 0), {12, 12}},
      {SleepItem(w, 30), {12, 12}},
      {w.popStations->actions().front(), {12, 12}},
      {devices->actions().front(), {12, 12}}};
  for (const auto& [item, box] : items) {
    ASSERT_NE(item, nullptr);
    SCOPED_TRACE(item->text().toStdString());
    EXPECT_TRUE(item->isCheckable());
    const QImage off = item->icon().pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
    const QImage on = item->icon().pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage();
    int differing = 0;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) differing += off.pixel(x, y) != on.pixel(x, y);
    }
    EXPECT_GT(differing, 20);
    // The unticked box is light, not a dark square on the dark menu.
    const QColor inside = off.pixelColor(box);
    EXPECT_GT(inside.lightness(), 180) << inside.name().toStdString();
  }
  // The submenus draw their entries' pictures at the tray menu's size, so rows match.
  for (const QMenu* menu : std::initializer_list<const QMenu*>{w.popSleep, w.popStations, devices}) {
    EXPECT_EQ(menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu), 24)
        << menu->objectName().toStdString();
  }
}

TEST_F(ExtrasTest, SleepTimerFadesOutThenStopsAndLeavesTheSliderAlone) {
  TfrmMain& w = Start();
  w.sleepMinute = 20ms;
  w.sleepFade = 400ms;
  w.StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  w.cmdPlay->click();
  const HSTREAM h = w.Channel;
  ASSERT_NE(h, 0u);
  const int slider = w.scrlVol->value();
  engine.calls.clear();

  SleepItem(w, 15)->trigger();  // 15 "minutes" of 20 ms, then the fade
  EXPECT_TRUE(SleepItem(w, 15)->isChecked());
  EXPECT_TRUE(w.TrayIcon1->toolTip().contains("Sleep in 15 min")) << w.TrayIcon1->toolTip().toStdString();
  ASSERT_TRUE(PumpUntil([&] { return w.Channel == 0; }));

  const auto volumes = Volumes(engine, h);
  ASSERT_GE(volumes.size(), 3u);  // a fade in steps, not a jump
  for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
  EXPECT_LT(volumes.back(), 0.35f);
  EXPECT_FALSE(engine.CallsStartingWith("ChannelStop(" + std::to_string(h)).empty());
  EXPECT_EQ(w.scrlVol->value(), slider);
  EXPECT_TRUE(SleepItem(w, 0)->isChecked());
  EXPECT_FALSE(w.TrayIcon1->toolTip().contains("Sleep"));

  // The next Play is at the slider's volume again.
  w.cmdPlay->click();
  EXPECT_EQ(Volumes(engine, w.Channel).front(), 1.0f);
}

TEST_F(ExtrasTest, SleepTimerOffOrAnotherTimeCancelsOrRestarts) {
  TfrmMain& w = Start();
  w.sleepMinute = 100ms;
  w.sleepFade = 100ms;
  w.StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  w.cmdPlay->click();
  const HSTREAM h = w.Channel;

  SleepItem(w, 15)->trigger();
  SleepItem(w, 0)->trigger();
  EXPECT_FALSE(w.tmrSleep->isActive());
  EXPECT_FALSE(w.TrayIcon1->toolTip().contains("Sleep"));
  PumpUntil([] { return false; }, 1800ms);  // longer than 15 "minutes" and the fade
  EXPECT_EQ(w.Channel, h);
  EXPECT_TRUE(engine.CallsStartingWith("ChannelStop(").empty());

  SleepItem(w, 30)->trigger();
  EXPECT_TRUE(w.TrayIcon1->toolTip().contains("Sleep in 30 min"));
  SleepItem(w, 90)->trigger();
  EXPECT_TRUE(w.TrayIcon1->toolTip().contains("Sleep in 90 min"));
  EXPECT_TRUE(SleepItem(w, 90)->isChecked());
  EXPECT_FALSE(SleepItem(w, 30)->isChecked());
}

TEST_F(ExtrasTest, RecordOnAnEngineThatCannotRecordSaysSoAndStaysOff) {
  TfrmMain& w = Start();
  w.popRecord->trigger();  // nothing plays: nothing to record
  EXPECT_FALSE(w.popRecord->isChecked());
  EXPECT_TRUE(notices.empty());

  w.StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  w.cmdPlay->click();
  w.popRecord->trigger();
  EXPECT_FALSE(w.popRecord->isChecked());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "This station cannot be recorded.");
  EXPECT_FALSE(w.TrayIcon1->toolTip().contains("Recording"));
}

}  // namespace
}  // namespace orvanta::testing
