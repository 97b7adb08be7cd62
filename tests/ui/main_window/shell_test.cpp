// Start-up sequence and lifecycle of the main window, against the scripted engine: what the
// stored settings set off, what is written back and what is shown; close-to-hide, Exit,
// the end of the session, destruction and "Reset position".

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "orvanta/build_config.h"
#include "platform/autostart_unix.h"
#include "platform/executable_path.h"
#include "platform/utf_text.h"
#include "process.h"
#include "platform/autostart.h"
#include "shell_fixture.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/toggle_switch.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// Builds a TfrmMain on the scripted engine and checks it through the settings file, the engine's
// call log and the collected notices. Settings are written before Start(), because they are
// applied while the window is being constructed; ShowStartWindows then decides what is visible.
// StartUpTest runs that sequence over a table of ini texts, and the later tests act on a finished
// window by closing it, leaving, ending the session, destroying it or resetting its position.
// Tests that build several windows in a row release the previous one first, so that two never
// exist side by side.
const std::string kDefaultUrl = build::kDefaultStationUrl;

// Matching by prefix lets a caller leave arguments open: "ChannelPlay(" counts plays on any
// handle, while "ChannelSetAttribute(0,2," also fixes the first two arguments. The bracket in the
// prefix keeps longer function names out of the count.
std::size_t CountCalls(const FakeEngine& engine, const std::string& prefix) {
  return engine.CallsStartingWith(prefix).size();
}

// The rows below fill this by position, so field order matters: a new bool among the others would
// shift the values of the rows without a compile error.
struct StartCase {
  const char* name;
  std::string ini;  // the settings file before the start; empty: no file
  // Both input and expectation: when true, a login entry is planted before the start, and
  // afterwards the switch and the entry must both agree with it.
  bool registeredForLogin = false;
  // Expected afterwards: keys of the main section and their stored text (nullopt: absent).
  std::vector<std::pair<std::string, std::optional<std::string>>> stored;
  // Holds where a notification area exists; without one the test may expect a visible window
  // although this is false.
  bool mainShown;
  bool widgetShown;  // also: the widget exists
  bool trayShown;
  bool playing;
  // Rows that leave this out expect 10, the slider value when no vol is stored.
  int volume = 10;
};

// Read as words in the test list.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Each row runs as a test of its own on a fresh fixture, so no settings file or window carries
// over from the row before.
class StartUpTest : public ShellTest, public ::testing::WithParamInterface<StartCase> {};

// Everything the start reads has to be on disk before Start(); the expectations are read after the
// event queue has been worked off once.
TEST_P(StartUpTest, StoredSettingsAreRestoredWrittenBackAndShown) {
  const StartCase& c = GetParam();
  if (!c.ini.empty()) WriteIni(c.ini);
  const std::u16string exe = ExecutablePath();
  const fs::path loginEntry = AutostartEntryPath(exe);
  if (c.registeredForLogin) {
    // An ofstream does not create folders: without this the write would fail silently and the row
    // would start unregistered.
    fs::create_directories(loginEntry.parent_path());
    // The old path differs from the running executable on purpose, so the Exec check further down
    // can pass only if the start rewrote the entry. The temporary stream is closed at the end of
    // the statement, before Start() runs.
    std::ofstream(loginEntry) << "[Desktop Entry]\nExec=/old/path\n";
  }

  TfrmMain& w = Start();
  ShowStartWindows(w);
  QApplication::processEvents();

  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(notices.empty()) << notices.front().text.toStdString();
  // A nullopt matches an absent key and not an empty value. A row with an empty list, such as
  // VolumeClamped, checks nothing here and relies on the expectations below.
  for (const auto& [key, value] : c.stored) EXPECT_EQ(Stored(key), value) << key;
  // Without a notification area (offscreen has none) a hidden start keeps the main window
  // on screen when the tray icon was to be the way back.
  const bool noTrayFallback = !QSystemTrayIcon::isSystemTrayAvailable() && c.trayShown && !c.widgetShown;
  // Row HideOnStart without a notification area: trayShown is true and widgetShown false, so the
  // fallback applies and the window must be visible although mainShown is false. Row
  // NothingVisible has trayShown false, gets no fallback and stays hidden.
  EXPECT_EQ(w.isVisible(), c.mainShown || noTrayFallback);
  EXPECT_EQ(w.frmWidget != nullptr, c.widgetShown);
  if (w.frmWidget != nullptr) {
    EXPECT_TRUE(w.frmWidget->isVisible());
  }
  EXPECT_EQ(w.TrayIcon1->isVisible(), c.trayShown);
  EXPECT_EQ(w.swShowTrayIcon->isChecked(), c.trayShown);
  EXPECT_EQ(CountCalls(engine, "ChannelPlay(") > 0, c.playing);
  // A play call alone is not enough: the window must also hold the handle, and hold none when
  // nothing was to play.
  EXPECT_EQ(w.Channel != 0, c.playing);
  EXPECT_EQ(w.scrlVol->value(), c.volume);
  EXPECT_EQ(w.swAutoRunWindows->isChecked(), c.registeredForLogin);
  EXPECT_EQ(fs::exists(loginEntry), c.registeredForLogin);
  if (c.registeredForLogin) {
    // The probe's switch rewrote the entry for the current path.
    const std::string text = testing::readFile(loginEntry);
    // The closing line break makes the match run to the end of the line, so an Exec value with
    // something appended would not pass.
    EXPECT_NE(text.find("Exec=" + DesktopEntryExecValue(Utf16ToUtf8(exe)) + "\n"), std::string::npos) << text;
  }
  // The tray hint is the main window's caption; the renderers exist after the start.
  EXPECT_EQ(w.TrayIcon1->toolTip(), QStringLiteral("Orvanta - internet radio client by Morvessa"));
  EXPECT_NE(w.MainSpectrum, nullptr);
  EXPECT_EQ(w.WidgetSpectrum != nullptr, w.frmWidget != nullptr);
  // The engine has to stay initialised as long as the window lives; the single Free() belongs to
  // the destruction.
  EXPECT_EQ(CountCalls(engine, "Free()"), 0u);
}

// Stored values that read as true or false but are not written that way show that a
// switch handler wrote the setting back ("2" reads as true and is written "1").
INSTANTIATE_TEST_SUITE_P(
    Table, StartUpTest,
    ::testing::Values(
        StartCase{"FirstStart",
                  "",
                  false,
                  {{"HideOnStart", std::nullopt},
                   {"AutoPlay", std::nullopt},
                   {"DesktopWidget", std::nullopt},
                   {"ShowTrayIcon", std::nullopt},
                   {"vol", std::nullopt},
                   {"url", std::nullopt}},
                  true,
                  false,
                  true,
                  false},
        StartCase{"HideOnStart",
                  "[Orvanta]\nHideOnStart=2\n",
                  false,
                  {{"HideOnStart", "1"}},
                  false,
                  false,
                  true,
                  false},
        StartCase{"AutoPlay",
                  "[Orvanta]\nAutoPlay=2\nurl=http://127.0.0.1:9/radio\n",
                  false,
                  {{"AutoPlay", "1"}, {"url", "http://127.0.0.1:9/radio"}},
                  true,
                  false,
                  true,
                  true},
        StartCase{"DesktopWidget",
                  "[Orvanta]\nDesktopWidget=7\n",
                  false,
                  {{"DesktopWidget", "1"}},
                  false,
                  true,
                  true,
                  false},
        StartCase{"DesktopWidgetWinsOverHideOnStart",
                  "[Orvanta]\nDesktopWidget=1\nHideOnStart=1\n",
                  false,
                  {{"DesktopWidget", "1"}, {"HideOnStart", "1"}},
                  false,
                  true,
                  true,
                  false},
        StartCase{"TrayIconOff",
                  "[Orvanta]\nShowTrayIcon=0x0\n",
                  false,
                  {{"ShowTrayIcon", "0"}},
                  true,
                  false,
                  false,
                  false},
        StartCase{"NothingVisible",
                  "[Orvanta]\nShowTrayIcon=0\nHideOnStart=1\nDesktopWidget=0\n",
                  false,
                  {{"ShowTrayIcon", "0"}, {"HideOnStart", "1"}},
                  false,
                  false,
                  false,
                  false},
        StartCase{"Volume", "[Orvanta]\nvol=3\n", false, {{"vol", "3"}}, true, false, true, false, 3},
        StartCase{"VolumeClamped", "[Orvanta]\nvol=-5\n", false, {}, true, false, true, false, 0},
        StartCase{"RegisteredForLogin", "", true, {}, true, false, true, false}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

TEST_F(ShellTest, FirstStartWritesOnlyTheStationSectionAndSitsBottomRight) {
  TfrmMain& w = Start();
  EXPECT_FALSE(settings->SectionExists("Orvanta"));
  // rfind with position 0 can match only at the very beginning, so this is a "starts with" test:
  // nothing was written ahead of the station section.
  EXPECT_EQ(IniText().rfind("[urls]\n", 0), 0u) << IniText();
  // The frame counts, not just the client area: with a work area 800 wide and a frame of 300, x is
  // 800 - 300 - 5 = 495.
  EXPECT_EQ(w.x(), WorkArea().width() - w.frameGeometry().width() - 5);
  EXPECT_EQ(w.y(), WorkArea().height() - w.frameGeometry().height() - 5);
  EXPECT_EQ(w.StartPosition(), w.pos());
}

TEST_F(ShellTest, VolumeHandlerRunsOnceMoreWhenTheStoredVolumeDiffers) {
  // Building the window costs one call in any case. A stored 4 adds a second one, while 25 is
  // expected to count like 10.
  for (const auto& [stored, expectedCalls] : {std::pair{"10", 1u}, std::pair{"25", 1u}, std::pair{"4", 2u}}) {
    WriteIni(std::string("[Orvanta]\nvol=") + stored + "\n");
    // Drops the calls of the previous round, the ones from its destruction included, so the count
    // covers one construction.
    engine.calls.clear();
    window = std::make_unique<TfrmMain>(engine, settings.get());
    // No stream yet: every volume change reaches the engine on handle 0.
    EXPECT_EQ(CountCalls(engine, "ChannelSetAttribute(0,2,"), expectedCalls) << stored;
    // Assigning a new window would construct it before the old one is destroyed; releasing it here
    // keeps the two apart.
    window.reset();
  }
}

TEST_F(ShellTest, StoredPositionOverridesTheStartPosition) {
  WriteIni("[Orvanta]\nTop=100\nLeft=200\n");
  TfrmMain& w = Start();
  // Left is x and Top is y; the two values differ so that a swap would show.
  EXPECT_EQ(w.pos(), QPoint(200, 100));
}

TEST_F(ShellTest, StoredPositionOutsideEveryScreenFallsBackToTheStartPosition) {
  // Beyond both edges, above the screen, and left of it: one coordinate out of reach is enough to
  // discard the pair, even when the other is fine.
  for (const char* stored : {"Top=5000\nLeft=5000\n", "Top=-3000\nLeft=100\n", "Top=100\nLeft=-9000\n"}) {
    SCOPED_TRACE(stored);
    WriteIni(std::string("[Orvanta]\n") + stored);
    TfrmMain& w = Start();
    EXPECT_EQ(w.pos(), w.StartPosition());
    window.reset();
  }
  // Partly on the screen is still reachable: kept.
  WriteIni("[Orvanta]\nTop=-20\nLeft=-100\n");
  // A negative coordinate is no reason to fall back as long as part of the window can still be
  // seen.
  EXPECT_EQ(Start().pos(), QPoint(-100, -20));
}

TEST_F(ShellTest, AutoPlayBuffersBeforeTheWindowIsShownAndStepsAfterItStillRun) {
  WriteIni("[Orvanta]\nAutoPlay=1\nurl=http://127.0.0.1:9/a\n");
  engine.defaultPasses = {{100, 10, 1}, {100, 60, 1}, {100, 100, 1}};
  // Starts as true so that the test fails if the callback is never run.
  bool shownDuringWait = true;
  // The callback runs inside Start(), while the constructor is still buffering: window is assigned
  // only after the constructor returns, so it must still be null, and the visibility is then asked
  // through frmMain.
  engine.OnPass(2, [&] { shownDuringWait = window != nullptr || frmMain->isVisible(); });
  TfrmMain& w = Start();
  EXPECT_FALSE(shownDuringWait);
  // All three scripted passes were used up, so the wait ran to its end before the remaining steps
  // were done.
  EXPECT_EQ(engine.passCount, 3);
  EXPECT_EQ(CountCalls(engine, "StreamCreateURL(http://127.0.0.1:9/a,"), 1u);
  EXPECT_EQ(w.TrayIcon1->toolTip(), w.windowTitle());
  EXPECT_NE(w.MainSpectrum, nullptr);
}

TEST_F(ShellTest, EngineFailuresEndTheStartUp) {
  engine.initResult = false;
  EXPECT_THROW(Start(), StartupAborted);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].text.startsWith("Can't initialize device"));
  // The aborted constructor must not leave the global pointer on a window that no longer exists.
  EXPECT_EQ(frmMain, nullptr);

  notices.clear();
  engine.initResult = true;
  engine.version = 0x02050000;
  EXPECT_THROW(Start(), StartupAborted);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, QStringLiteral("An incorrect version of BASS.DLL was loaded"));
  // The call log is not cleared between the two attempts, so the one Init( is from the first: with
  // the wrong version the start ends before the device is initialised.
  EXPECT_EQ(CountCalls(engine, "Init("), 1u);
}

// ---- close, Exit, end of session, destruction ----

TEST_F(ShellTest, CloseHidesAndStoresBothGroups) {
  TfrmMain& w = Start();
  w.show();
  w.move(300, 400);
  w.scrlVol->setValue(4);
  w.StationUrl = QStringLiteral("http://127.0.0.1:9/close");
  w.cmdPlay->click();
  // close() returns false because the window refuses the close event; it hides itself instead.
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Stored("vol"), "4");
  EXPECT_EQ(Stored("url"), "http://127.0.0.1:9/close");
  EXPECT_EQ(Stored("Top"), "400");
  EXPECT_EQ(Stored("Left"), "300");
  // No desktop widget exists yet, so its group has nothing to store.
  EXPECT_EQ(Stored("TopWidget"), std::nullopt);
  // Still playing: nothing was stopped or freed.
  EXPECT_EQ(CountCalls(engine, "ChannelStop("), 0u);
  EXPECT_NE(w.Channel, 0u);

  // Creates the desktop widget, so the second close has a position to store in the widget group as
  // well.
  w.popWidget->trigger();
  w.frmWidget->move(50, 60);
  w.show();
  EXPECT_FALSE(w.close());
  EXPECT_EQ(Stored("TopWidget"), "60");
  EXPECT_EQ(Stored("LeftWidget"), "50");
  EXPECT_TRUE(w.frmWidget->isVisible());
}

TEST_F(ShellTest, WidgetGroupIsStoredEvenWhenTheFirstGroupFails) {
  TfrmMain& w = Start();
  w.popWidget->trigger();
  w.frmWidget->move(70, 80);
  // An url that cannot be stored (a line break) fails the first group after vol.
  w.StationUrl = QStringLiteral("http://a\nb");
  w.StoreWindowSettings();
  EXPECT_EQ(Stored("vol"), "10");
  // The order within the first group shows here: vol is written, url fails, and Top after it is no
  // longer reached. The widget group is written regardless.
  EXPECT_EQ(Stored("Top"), std::nullopt);
  EXPECT_EQ(Stored("TopWidget"), "80");
  EXPECT_EQ(Stored("LeftWidget"), "70");
}

TEST_F(ShellTest, ExitStoresAndEndsTheMainLoop) {
  TfrmMain& w = Start();
  w.show();
  w.move(111, 222);
  // Queued, so that it fires once exec() is running; a request to quit made before that would be
  // lost and exec() would not return.
  QTimer::singleShot(0, w.popExit, &QAction::trigger);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(w.quitRequested);
  EXPECT_EQ(Stored("Top"), "222");
  EXPECT_EQ(Stored("Left"), "111");
  // The windows are not hidden first.
  EXPECT_TRUE(w.isVisible());
}

TEST_F(ShellTest, ExitWithAnUnwritableSettingsPathStillEnds) {
  // A missing parent folder makes the writes fail whatever rights the user has. The object is
  // replaced before Start(), since the window receives its settings when it is constructed.
  settings = std::make_unique<SettingsFile>((dir.path() / "missing" / "folder" / "Orvanta.ini").string());
  TfrmMain& w = Start();
  w.popWidget->trigger();
  QTimer::singleShot(0, w.popExit, &QAction::trigger);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(w.quitRequested);
  EXPECT_TRUE(notices.empty());
  // A failed write must not create the missing folders as a side effect.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST_F(ShellTest, ExitWithoutASettingsObjectStillEnds) {
  // Constructed directly in order to pass a null settings pointer; Exit then has nowhere to store
  // and must still end the loop.
  window = std::make_unique<TfrmMain>(engine, nullptr);
  QTimer::singleShot(0, window->popExit, &QAction::trigger);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(window->quitRequested);
  EXPECT_TRUE(notices.empty());
}

TEST_F(ShellTest, EndOfSessionStoresAndHidesWithoutEndingByItself) {
  TfrmMain& w = Start();
  w.show();
  w.move(5, 6);
  w.EndSessionRequested();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Stored("Top"), "6");
  EXPECT_EQ(Stored("Left"), "5");
  // This is the difference from Exit: the state is stored and the window hidden, but ending the
  // program is left to the session.
  EXPECT_FALSE(w.quitRequested);
}

TEST_F(ShellTest, DestructionFreesTheEngineAndTheWidget) {
  TfrmMain& w = Start();
  w.popWidget->trigger();
  // A QPointer turns null when its object is destroyed, which a plain copy of the pointer could
  // not show.
  QPointer<TfrmWidget> widget = w.frmWidget;
  window.reset();
  EXPECT_EQ(CountCalls(engine, "Free()"), 1u);
  EXPECT_TRUE(widget.isNull());
  EXPECT_EQ(frmMain, nullptr);
}

// ---- Reset position ----

TEST_F(ShellTest, ResetPositionMovesTheMainWindowAndPutsTheWidgetOnItsCorner) {
  for (const bool withWidget : {false, true}) {
    window.reset();
    TfrmMain& w = Start();
    if (withWidget) {
      w.popWidget->trigger();
      w.frmWidget->move(30, 40);
      // Moved away and hidden beforehand, so the checks below show that the reset moves a hidden
      // widget without bringing it back on screen.
      w.frmWidget->hide();
    }
    w.move(10, 20);
    w.popResetPOs->trigger();
    EXPECT_EQ(w.pos(), w.StartPosition());
    EXPECT_EQ(w.x(), WorkArea().width() - w.frameGeometry().width() - 5);
    EXPECT_FALSE(w.isVisible());
    if (withWidget) {
      // Both positions are top-left corners, so the widget lands on the main window's corner and
      // not centred on it.
      EXPECT_EQ(w.frmWidget->pos(), w.pos());
      EXPECT_FALSE(w.frmWidget->isVisible());
    } else {
      EXPECT_EQ(w.frmWidget, nullptr);
    }
    // Resetting moves the windows but writes nothing; the new position reaches the file with the
    // next store, such as a close or Exit.
    EXPECT_EQ(Stored("Top"), std::nullopt);
  }
}

}  // namespace
}  // namespace orvanta::testing
