// The laptop services inside the window on the scripted engine, without any bus: the tray
// item "Keep the computer awake while playing" (its place, its setting, a picture and a row
// as high as the others'), the lock wanted exactly while a station plays, and "Waiting for
// the network" in the info line.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QMenu>
#include <memory>

#include "ui/dbus/desktop_integration.h"
#include "ui/laptop/laptop_services.h"
#include "ui/laptop/sleep_inhibitor.h"
#include "ui/widgets/labels.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

// Each test starts the main window through the base fixture, then attaches the desktop integration
// and the laptop services to it, and drives playback or the tray item directly. The results are
// read back from the tray menu, the stored settings, the locks' wishes and the info label. Start
// must come before Attach, because both services are built on the window. The checks follow the
// calls without pumping events, so they expect each change to be complete when the call returns.
class LaptopTrayTest : public MainWindowTest {
 protected:
  // Both objects were built on a reference to the window, so they go before the base fixture tears
  // down, in the reverse of the order Attach made them.
  void TearDown() override {
    laptop.reset();
    integration.reset();
    MainWindowTest::TearDown();
  }

  // Assigning to a filled pointer builds the new object before the old one is destroyed, so a test
  // that attaches twice resets both pointers first.
  void Attach() {
    integration = std::make_unique<desktop::DesktopIntegration>(*window, QDBusConnection(QString()));
    laptop = std::make_unique<laptop::LaptopServices>(*window, QDBusConnection(QString()),
                                                      QDBusConnection(QString()));
  }

  // Object names in menu order, separators included, so a comparison does not depend on the items'
  // visible texts.
  QStringList TrayNames() const {
    QStringList names;
    for (QAction* action : window->popTray->actions()) names << action->objectName();
    return names;
  }

  std::unique_ptr<desktop::DesktopIntegration> integration;
  std::unique_ptr<laptop::LaptopServices> laptop;
};

TEST_F(LaptopTrayTest, KeepAwakeJoinsTheAddedItemsBeforeExitAndIsStoredAsInhibitSleep) {
  const struct {
    const char* ini;
    bool checked;
  } cases[] = {{"", true}, {"[Orvanta]\nInhibitSleep=0\n", false}, {"[Orvanta]\nInhibitSleep=1\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // The window goes last, after the services that refer to it. Each case then starts afresh from
    // its own ini text.
    laptop.reset();
    integration.reset();
    window.reset();
    WriteIni(c.ini);
    Start();
    Attach();
    // The whole list is compared, so an item added, removed or moved anywhere in the tray menu
    // needs a change here.
    EXPECT_EQ(TrayNames(), QStringList({"popHide",
                                        "popResetPOs",
                                        "popWidget",
                                        "popAbout",
                                        "popSep",
                                        "popPlay",
                                        "popPause",
                                        "popStop",
                                        "popSepExtras",
                                        "popRecord",
                                        "popSleepMenu",
                                        "popStationsMenu",
                                        "popFindStations",
                                        "popImportStations",
                                        "popExportStations",
                                        "popHistory",
                                        "popOutputDeviceMenu",
                                        "popNormalize",
                                        "popNotify",
                                        "popKeepAwake",
                                        "popSep2",
                                        "popExit"}));
    QAction* item = laptop->KeepAwakeAction();
    EXPECT_EQ(item->text(), "Keep the computer awake while playing");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_EQ(item->isChecked(), c.checked);
    // Two triggers go there and back: a case that starts checked stores "0" and then "1". The
    // "<absent>" fallback makes a key that was never written fail either comparison.
    item->trigger();
    EXPECT_EQ(settings->ReadString("Orvanta", "InhibitSleep", "<absent>"), c.checked ? "0" : "1");
    item->trigger();
    EXPECT_EQ(settings->ReadString("Orvanta", "InhibitSleep", "<absent>"), c.checked ? "1" : "0");
  }
  // Without the services the menu is as it was.
  laptop.reset();
  // Only the laptop services are gone here; the integration still lives, so the item must leave
  // the menu with its own owner.
  EXPECT_FALSE(TrayNames().contains("popKeepAwake"));
  EXPECT_EQ(TrayNames().back(), "popExit");
}

TEST_F(LaptopTrayTest, EveryTrayItemHasAPictureAndTheOneRowHeight) {
  Start();
  Attach();
  const QMenu* menu = window->popTray;
  // The Exit row is the measure for the others, so no pixel height is fixed here.
  const int height = menu->actionGeometry(window->popExit).height();
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_EQ(menu->actionGeometry(action).height(), height);
  }
}

TEST_F(LaptopTrayTest, TheLockIsWantedWhileAStationPlaysAndTheItemIsChecked) {
  Start();
  Attach();
  PlaybackController& playback = window->playback;
  // This reference stays in use across both switches of the item, so it relies on the services
  // keeping the same inhibitor object throughout.
  const laptop::SleepInhibitor& lock = *laptop->Inhibitor();
  EXPECT_FALSE(lock.wanted());
  playback.Play(QStringLiteral("http://127.0.0.1:9/a"));
  EXPECT_TRUE(lock.wanted());
  playback.TogglePause();
  EXPECT_FALSE(lock.wanted());
  playback.TogglePause();
  EXPECT_TRUE(lock.wanted());
  // Playing alone is not enough for this lock: the item must be checked too. The delay lock
  // follows playing only and ignores the item.
  laptop->KeepAwakeAction()->trigger();  // off
  EXPECT_FALSE(lock.wanted());
  EXPECT_TRUE(laptop->SleepDelay()->wanted()) << "a sleep still waits for the stream to close";
  laptop->KeepAwakeAction()->trigger();  // on again while playing
  EXPECT_TRUE(lock.wanted());
  playback.Stop();
  EXPECT_FALSE(lock.wanted());
  EXPECT_FALSE(laptop->SleepDelay()->wanted());
  playback.Play(QStringLiteral("http://127.0.0.1:9/a"));
  // The stream ends without a Stop call, and the check is run by hand instead of being waited for;
  // the wish must drop on this path as well.
  engine.EndStream(playback.channel());  // the stream's end
  playback.CheckStreamEnded();
  EXPECT_FALSE(lock.wanted());
  EXPECT_FALSE(lock.held()) << "no bus, no lock";
}

TEST_F(LaptopTrayTest, TheInfoLineSaysWaitingForTheNetworkWhileAStationWaitsForIt) {
  engine.defaultPasses = {FilePass{100, 100, 2}};  // the stream is reconnecting
  Start();
  Attach();
  PlaybackController& playback = window->playback;
  playback.Play(QStringLiteral("http://127.0.0.1:9/a"));
  // The earlier text is remembered instead of spelled out, so the network's return must restore
  // exactly what the line showed, whatever its wording.
  const QString before = window->lblInfo->text();
  playback.SetNetworkAvailable(false);
  EXPECT_EQ(window->lblInfo->text(), "Waiting for the network");
  playback.SetNetworkAvailable(true);
  EXPECT_EQ(window->lblInfo->text(), before);
}

}  // namespace
}  // namespace orvanta::testing
