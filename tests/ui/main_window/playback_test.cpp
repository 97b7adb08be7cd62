// The playback controller: start-up, the state table, the buffering wait and what arrives
// during it, and the volume.
#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>

#include "playback/error_names.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

// The two addresses differ only in their path, so a StreamCreateURL entry in the engine's call log
// shows which station a Play opened.
const QString kUrlA = QStringLiteral("http://127.0.0.1:9/a");
const QString kUrlB = QStringLiteral("http://127.0.0.1:9/b");

using PlaybackTest = MainWindowTest;

// Builds a log entry exactly as the engine records it, handle and mode in decimal, so that an
// expected call list can be compared as plain strings.
std::string FilePos(HSTREAM h, DWORD mode) {
  return "StreamGetFilePosition(" + std::to_string(h) + "," + std::to_string(mode) + ")";
}

// ---- start-up ----

TEST_F(PlaybackTest, StartUpChecksVersionStartsAndConfiguresTheEngine) {
  Start();
  // The order is part of the check: the version is read before Init, and the settings follow only
  // after a successful Init. The last entry sets the volume on handle 0 because no stream exists
  // yet.
  const std::vector<std::string> expected{"GetVersion()", "Init(-1,44100,0,win,null)", "SetConfig(21,1)",
                                          "SetConfig(15,0)", "ChannelSetAttribute(0,2,1)"};
  // This has to be an ASSERT: with fewer than five calls, begin() + 5 on the next line would point
  // past the end. Calls after the first five are left open.
  ASSERT_GE(engine.calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(engine.calls.begin(), engine.calls.begin() + 5), expected);
  EXPECT_EQ(window->Channel, 0u);
  EXPECT_EQ(window->cmdPause->text(), "Pause");
  // The spectrum timer waits for a Play, while the tag poller already runs without a stream.
  EXPECT_FALSE(window->tmrSpectum->isActive());
  EXPECT_TRUE(window->tmrMeta->isActive());
  EXPECT_EQ(window->tmrMeta->interval(), 1500);
  EXPECT_EQ(window->tmrSpectum->interval(), 100);
  EXPECT_TRUE(notices.empty());
}

struct VersionCase {
  DWORD version;
  bool accepted;
};

// Read as words in the test list.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "version 0x" << std::hex << c.version << std::dec << (c.accepted ? ", accepted" : ", refused"); }

class VersionTest : public MainWindowTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, OnlyInterfaceTwoPointFourStarts) {
  // The version is set before Start(), because the check runs inside it.
  engine.version = GetParam().version;
  if (GetParam().accepted) {
    EXPECT_NO_THROW(Start());
    EXPECT_TRUE(notices.empty());
    return;
  }
  // A refused version leaves Start() as an exception. The box has no owner, Init is never reached
  // and frmMain stays null, so nothing half-built remains to be used.
  EXPECT_THROW(Start(), StartupAborted);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "An incorrect version of BASS.DLL was loaded");
  EXPECT_EQ(notices[0].owner, nullptr);
  EXPECT_TRUE(notices[0].nullCaption);
  EXPECT_EQ(notices[0].icon, NoticeIcon::Error);
  EXPECT_TRUE(engine.CallsStartingWith("Init").empty());
  EXPECT_EQ(frmMain, nullptr);
}

// Only the high word decides. 0x0204FFFF has 0x0204 there and passes whatever its low word holds;
// 0x00000204 has the same digits in the low word, so its high word is 0 and it is refused.
INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         ::testing::Values(VersionCase{0x02040000, true}, VersionCase{0x0204FFFF, true},
                                           VersionCase{0x02030000, false}, VersionCase{0x02050000, false},
                                           VersionCase{0x00000204, false}));

// The version passes here and Init fails. The box names the engine's error code by its symbol, and
// no SetConfig may follow an engine that did not start. Unlike the version box, this one carries
// no icon.
TEST_F(PlaybackTest, RefusedEngineStartIsReportedAndEndsStartUp) {
  engine.initResult = false;
  engine.initError = BASS_ERROR_DEVICE;
  EXPECT_THROW(Start(), StartupAborted);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Can't initialize device\r\n(error code: BASS_ERROR_DEVICE)");
  EXPECT_TRUE(notices[0].nullCaption);
  EXPECT_EQ(notices[0].icon, NoticeIcon::None);
  EXPECT_TRUE(engine.CallsStartingWith("SetConfig").empty());
}

// ---- volume ----

struct StoredVolume {
  const char* ini;  // the [Orvanta] vol line, or empty
  int slider;
  // The engine volume as the call log prints it, a tenth of the slider position: 3 gives "0.3" and
  // 10 gives "1", without trailing zeros.
  const char* playVolume;
};

// Read as words in the test list.
void PrintTo(const StoredVolume& c, std::ostream* os) { *os << "vol line \"" << c.ini << "\" -> slider " << c.slider; }

class VolumeTest : public MainWindowTest, public ::testing::WithParamInterface<StoredVolume> {};

TEST_P(VolumeTest, StoredVolumeIsClampedAndAppliedAtThePlay) {
  // The settings are written before Start(), which reads the stored volume while it builds the
  // window.
  WriteIni(std::string("[Orvanta]\r\n") + GetParam().ini);
  Start();
  EXPECT_EQ(window->scrlVol->value(), GetParam().slider);
  EXPECT_EQ(window->scrlVol->toolTip(), QString::number(GetParam().slider));
  window->StationUrl = kUrlA;
  window->cmdPlay->click();
  // The last attribute call on handle 100, the first stream created, is the volume in force when
  // playback starts. Calls on handle 0 from start-up do not match the prefix.
  EXPECT_EQ(engine.CallsStartingWith("ChannelSetAttribute(100,").back(),
            std::string("ChannelSetAttribute(100,2,") + GetParam().playVolume + ")");
}

// The slider runs from 0 to 10: 25 is cut to 10 and -5 is raised to 0. Without a vol line the
// slider stands at 10, which is full volume.
INSTANTIATE_TEST_SUITE_P(Stored, VolumeTest,
                         ::testing::Values(StoredVolume{"vol=25\r\n", 10, "1"},
                                           StoredVolume{"vol=-5\r\n", 0, "0"},
                                           StoredVolume{"vol=3\r\n", 3, "0.3"}, StoredVolume{"", 10, "1"}));

TEST_F(PlaybackTest, MovingTheSliderSetsTheVolumeAndTheHint) {
  Start();
  window->StationUrl = kUrlA;
  window->cmdPlay->click();
  // Emptying the log first lets the next check demand exactly one call, so an extra engine call
  // made by the slider would fail the test.
  engine.calls.clear();
  window->scrlVol->setValue(7);
  EXPECT_EQ(engine.calls, std::vector<std::string>{"ChannelSetAttribute(100,2,0.7)"});
  EXPECT_EQ(window->scrlVol->toolTip(), "7");
  engine.calls.clear();
  window->scrlVol->setValue(7);  // no change, no handler
  EXPECT_TRUE(engine.calls.empty());
}

// ---- the state table ----

enum class Cmd { Play, PlayFails, Pause, Stop };

// One row of the table: the buttons pressed in order from a fresh start, and the state that must
// be left after the last one.
struct StateCase {
  const char* name;
  std::vector<Cmd> commands;
  bool hasChannel;
  const char* caption;
  bool spectrumOn;
};

// Read as words in the test list.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class StateTableTest : public MainWindowTest, public ::testing::WithParamInterface<StateCase> {};

// Runs a row's commands through the real buttons and compares the end state only. Channel, caption
// and timer are checked together, since each command has to keep all three consistent.
TEST_P(StateTableTest, CommandsLeaveChannelCaptionsAndSpectrumTimerInStep) {
  Start();
  window->StationUrl = kUrlA;
  // A value that no command sets by itself, so the 0 expected after a final Stop proves that the
  // bar was reset.
  window->ProgressBar1->setValue(42);
  for (Cmd cmd : GetParam().commands) {
    switch (cmd) {
      case Cmd::PlayFails:
        // Queues one failing answer, handle 0 with an error code, which the click below uses up. A
        // later Play in the same row would succeed again.
        engine.createResults.push_back({0, BASS_ERROR_FILEOPEN});
        [[fallthrough]];
      case Cmd::Play:
        window->cmdPlay->click();
        break;
      case Cmd::Pause:
        window->cmdPause->click();
        break;
      case Cmd::Stop:
        window->cmdStop->click();
        break;
    }
  }
  EXPECT_EQ(window->Channel != 0, GetParam().hasChannel);
  EXPECT_EQ(window->cmdPause->text(), GetParam().caption);
  // The menu entry may not exist in every set-up; where it does, its text must follow the
  // button's.
  if (window->popPause != nullptr) {
    EXPECT_EQ(window->popPause->text(), GetParam().caption);
  }
  EXPECT_EQ(window->tmrSpectum->isActive(), GetParam().spectrumOn);
  // The empty() test comes first because the "Start" row has no commands and back() on an empty
  // vector is undefined.
  if (!GetParam().commands.empty() && GetParam().commands.back() == Cmd::Stop) {
    EXPECT_EQ(window->ProgressBar1->value(), 0);
  }
}

// The rows without a stream are the surprising ones. Pause with Channel 0 takes the resume branch,
// so the caption stays "Pause" and the spectrum timer turns on. A failed start also leaves the
// timer running, and only Stop turns it off. "StoppedWhilePaused" shows that Stop puts the caption
// back from "Resume".
INSTANTIATE_TEST_SUITE_P(
    States, StateTableTest,
    ::testing::Values(
        StateCase{"Start", {}, false, "Pause", false}, StateCase{"Playing", {Cmd::Play}, true, "Pause", true},
        StateCase{"Paused", {Cmd::Play, Cmd::Pause}, true, "Resume", false},
        StateCase{"Resumed", {Cmd::Play, Cmd::Pause, Cmd::Pause}, true, "Pause", true},
        StateCase{"Stopped", {Cmd::Play, Cmd::Stop}, false, "Pause", false},
        StateCase{"StoppedWhilePaused", {Cmd::Play, Cmd::Pause, Cmd::Stop}, false, "Pause", false},
        StateCase{"PauseWithoutStream", {Cmd::Pause}, false, "Pause", true},
        StateCase{"FailedStart", {Cmd::PlayFails}, false, "Pause", true},
        StateCase{"PauseAfterFailedStart", {Cmd::PlayFails, Cmd::Pause}, false, "Pause", true},
        StateCase{"StopAfterFailedStart", {Cmd::PlayFails, Cmd::Stop}, false, "Pause", false},
        StateCase{"PlayAgainWhilePaused", {Cmd::Play, Cmd::Pause, Cmd::Play}, true, "Pause", true}),
    [](const ::testing::TestParamInfo<StateCase>& p) { return std::string(p.param.name); });

TEST_F(PlaybackTest, PlayFreesThePreviousStreamAndOpensTheUrlWithTheFlags) {
  Start();
  window->StationUrl = kUrlA;
  window->cmdPlay->click();
  // The first Play got handle 100. Changing the address and emptying the log isolates what the
  // second Play does.
  window->StationUrl = kUrlB;
  engine.calls.clear();
  window->cmdPlay->click();
  ASSERT_GE(engine.calls.size(), 3u);
  // The old stream is released before the new one is opened, so two streams never exist side by
  // side. The volume is set on the new handle next, ahead of ChannelPlay, so that the station does
  // not start at another level. Buffering queries may come between, hence back() for the last
  // step.
  EXPECT_EQ(engine.calls[0], "StreamFree(100)");
  EXPECT_EQ(engine.calls[1], "StreamCreateURL(http://127.0.0.1:9/b,0,0x80940000)");
  EXPECT_EQ(engine.calls[2], "ChannelSetAttribute(101,2,1)");
  EXPECT_EQ(engine.calls.back(), "ChannelPlay(101,0)");
  EXPECT_EQ(window->Channel, 101u);
}

TEST_F(PlaybackTest, FailedStreamCreationIsReportedAndPlayGoesOnWithHandleZero) {
  Start();
  window->StationUrl = kUrlA;
  // The creation fails once. Play reports it in a box owned by the window, then carries on through
  // the same steps with handle 0, which is why exactly one ChannelPlay(0,0) is expected.
  engine.createResults.push_back({0, BASS_ERROR_FILEOPEN});
  window->cmdPlay->click();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Error\r\n(error code: BASS_ERROR_FILEOPEN)");
  EXPECT_EQ(notices[0].owner, window.get());
  EXPECT_TRUE(notices[0].nullCaption);
  EXPECT_EQ(engine.CallsStartingWith("ChannelPlay"), std::vector<std::string>{"ChannelPlay(0,0)"});
}

TEST_F(PlaybackTest, PauseAndResumeRepaintTheSpectrumBox) {
  Start();
  window->StationUrl = kUrlA;
  window->cmdPlay->click();
  // Calling the timer's handler directly draws a frame now, without waiting for the 100 ms tick,
  // so there is something for Pause to clear.
  window->tmrSpectumTimer();
  EXPECT_TRUE(window->PaintBox1->hasFrame());
  window->cmdPause->click();
  EXPECT_FALSE(window->PaintBox1->hasFrame());  // the last frame is gone at once
  EXPECT_EQ(engine.calls.back(), "ChannelPause(100)");
}

// ---- the buffering wait ----

struct FillCase {
  const char* name;
  // What the engine reports in each round of the wait: the END position, the bytes downloaded, and
  // whether the connection is open.
  std::vector<FilePass> passes;
  // How many rounds the wait must take, which shows the round whose values ended it.
  int passesRun;
  int progress;  // after the wait; -1: untouched (stays 42)
};

// Read as words in the test list.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public MainWindowTest, public ::testing::WithParamInterface<FillCase> {};

// Play returns only when the buffering wait is over, so everything can be checked right after the
// click. Whatever ended the wait, playback is started and the spectrum timer runs.
TEST_P(FillTest, WaitShowsTheFillAndEndsOnItsConditions) {
  Start();
  window->StationUrl = kUrlA;
  window->ProgressBar1->setValue(42);
  // The rounds belong to handle 100, the one the first creation returns, and must be in place
  // before Play because the wait runs inside the click.
  engine.passes[100] = GetParam().passes;
  engine.calls.clear();
  window->cmdPlay->click();
  EXPECT_EQ(engine.passCount, GetParam().passesRun);
  // A row with -1 expects the 42 set above, meaning that the wait ended before it wrote to the
  // bar.
  EXPECT_EQ(window->ProgressBar1->value(), GetParam().progress < 0 ? 42 : GetParam().progress);
  EXPECT_EQ(engine.calls.back(), "ChannelPlay(100,0)");
  EXPECT_TRUE(window->tmrSpectum->isActive());
}

constexpr QWORD kErr = kFilePosError;

// Percentages are downloaded / END, with END cut to its low 32 bits. 0x100000064 becomes 100, so
// 100 bytes are 100 %; 0x1FFFFFFFF becomes 0xFFFFFFFF, which counts as a failed query. A closed
// connection ends the wait after its percentage was shown: 10 of 1000 leaves 1 on the bar. A
// failed connection query is non-zero and so counts as connected. 250 of 100 is 250 %, cut to 100.
INSTANTIATE_TEST_SUITE_P(
    Fill, FillTest,
    ::testing::Values(
        // 199 of 200 is 99 %: the wait goes on; 200 of 200 ends it.
        FillCase{"TruncatesThenFull", {{200, 199, 1}, {200, 200, 1}}, 2, 100},
        FillCase{"EndFailsAtOnce", {{kErr, 0, 1}}, 1, -1},
        FillCase{"EndLowBitsAllSet", {{0x1FFFFFFFFull, 5, 1}}, 1, -1},
        // An END of 0 is not known yet: 0 %, and the wait goes on.
        FillCase{"EndZeroThenKnown", {{0, 50, 1}, {100, 100, 1}}, 2, 100},
        FillCase{"ConnectionClosed", {{1000, 10, 0}}, 1, 1},
        FillCase{"ConnectedErrorCountsAsConnected", {{1000, 10, kErr}, {1000, 1000, 1}}, 2, 100},
        FillCase{"OverfullIsClampedOnTheBar", {{100, 250, 1}}, 1, 100},
        FillCase{"OnlyLow32BitsOfEnd", {{0x100000064ull, 100, 1}}, 1, 100}),
    [](const ::testing::TestParamInfo<FillCase>& p) { return std::string(p.param.name); });

TEST_F(PlaybackTest, FailingEndQueryEndsTheWaitBeforeAnyOtherQuery) {
  Start();
  window->StationUrl = kUrlA;
  engine.passes[100] = {{kErr, 0, 1}};
  engine.calls.clear();
  window->cmdPlay->click();
  // The END position is asked once, and its failure leads straight to ChannelPlay, with no
  // download or connection query between. StreamFree(0) comes first because Play releases the
  // current handle even when there is none.
  const std::vector<std::string> expected{
      "StreamFree(0)", "StreamCreateURL(http://127.0.0.1:9/a,0,0x80940000)", "ChannelSetAttribute(100,2,1)",
      FilePos(100, BASS_FILEPOS_END), "ChannelPlay(100,0)"};
  // Timer ticks may add tag and data queries in between; the playback calls keep this order.
  std::vector<std::string> playback;
  for (const std::string& c : engine.calls) {
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test. Tag and data queries are dropped because their number depends on timing.
    if (c.rfind("ChannelGetTags", 0) != 0 && c.rfind("ChannelGetData", 0) != 0) playback.push_back(c);
  }
  EXPECT_EQ(playback, expected);
}

// Passes that never fill, so only what arrives during the wait can end it.
std::vector<FilePass> NeverFull() {
  // 500 of 1000 stays at 50 % with the connection open. The tests count on this single entry
  // answering every further round as well.
  return {{1000, 500, 1}};
}

TEST_F(PlaybackTest, StopDuringTheWaitEndsPlayWithNothingRunning) {
  Start();
  window->StationUrl = kUrlA;
  engine.passes[100] = NeverFull();
  // The hook runs in the second round, inside the wait and so inside the outer Play click. Stop
  // therefore takes effect while Play is still on the call stack.
  engine.OnPass(2, [this] { window->cmdStop->click(); });
  window->cmdPlay->click();
  EXPECT_EQ(window->Channel, 0u);
  EXPECT_EQ(window->cmdPause->text(), "Pause");
  EXPECT_FALSE(window->tmrSpectum->isActive());
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_EQ(engine.CallsStartingWith("ChannelStop"), std::vector<std::string>{"ChannelStop(100)"});
  // After the wait, Play has to notice that its stream is gone and leave without starting it.
  // Otherwise the station would be heard after a Stop, or the timer would run again.
  EXPECT_TRUE(engine.CallsStartingWith("ChannelPlay").empty());
}

TEST_F(PlaybackTest, PauseDuringTheWaitIsUndoneWhenPlaybackStarts) {
  Start();
  window->StationUrl = kUrlA;
  engine.passes[100] = {{1000, 500, 1}, {1000, 600, 1}, {1000, 1000, 1}};
  QString captionDuringWait;
  // Starts as true, so the test fails if the hook in round 3 never runs.
  bool timerDuringWait = true;
  engine.OnPass(2, [this] { window->cmdPause->click(); });
  // Pause arrives in round 2 and its effect is read in round 3, at 100 % but before playback
  // starts. After the wait, ChannelPlay cancels the pause and brings caption and timer back.
  engine.OnPass(3, [&] {
    captionDuringWait = window->cmdPause->text();
    timerDuringWait = window->tmrSpectum->isActive();
  });
  window->cmdPlay->click();
  EXPECT_EQ(captionDuringWait, "Resume");
  EXPECT_FALSE(timerDuringWait);
  EXPECT_EQ(engine.CallsStartingWith("ChannelPause"), std::vector<std::string>{"ChannelPause(100)"});
  EXPECT_EQ(engine.CallsStartingWith("ChannelPlay"), std::vector<std::string>{"ChannelPlay(100,0)"});
  EXPECT_EQ(window->cmdPause->text(), "Pause");
  EXPECT_TRUE(window->tmrSpectum->isActive());
}

TEST_F(PlaybackTest, PlayDuringTheWaitTakesOverAndTheLastStationPlays) {
  Start();
  window->StationUrl = kUrlA;
  engine.passes[100] = NeverFull();
  engine.passes[101] = {{100, 100, 1}};
  // A second Play nested in the first one's wait. It releases handle 100, gets 101, whose buffer
  // is full at once, and finishes before the outer wait continues. The outer Play must then go by
  // the current Channel, not by the handle it created.
  engine.OnPass(2, [this] {
    window->StationUrl = kUrlB;
    window->cmdPlay->click();
  });
  window->cmdPlay->click();
  EXPECT_EQ(window->Channel, 101u);
  EXPECT_FALSE(engine.IsAlive(100));
  // The inner Play starts its stream; the outer one asks again, without restart.
  EXPECT_EQ(engine.CallsStartingWith("ChannelPlay"),
            (std::vector<std::string>{"ChannelPlay(101,0)", "ChannelPlay(101,0)"}));
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").back(),
            "StreamCreateURL(http://127.0.0.1:9/b,0,0x80940000)");
  EXPECT_TRUE(window->tmrSpectum->isActive());
}

TEST_F(PlaybackTest, QuitRequestEndsTheWaitWithoutStartingPlayback) {
  Start();
  window->StationUrl = kUrlA;
  engine.passes[100] = NeverFull();
  engine.OnPass(3, [this] { window->quitRequested = true; });
  window->cmdPlay->click();
  // The flag set in round 3 ends the wait in that same round, since no fourth one is counted.
  EXPECT_EQ(engine.passCount, 3);
  EXPECT_TRUE(engine.CallsStartingWith("ChannelPlay").empty());
}

TEST_F(PlaybackTest, WaitBlocksBetweenPassesInsteadOfSpinning) {
  // A Stop arrives from a timer about 50 ms later. Blocking about 10 ms between passes makes a
  // handful of passes; a spinning wait would make thousands.
  Start();
  window->StationUrl = kUrlA;
  engine.passes[100] = NeverFull();
  // The timer can fire only if the wait keeps processing events, so a wait that merely slept would
  // never end here.
  QTimer::singleShot(50, window.get(), [this] { window->cmdStop->click(); });
  window->cmdPlay->click();
  EXPECT_EQ(window->Channel, 0u);
  EXPECT_GE(engine.passCount, 1);
  // Rounds of about 10 ms make roughly 5 in 50 ms. The limit of 100 leaves room for a slow machine
  // and still rules out a busy loop.
  EXPECT_LT(engine.passCount, 100);
}

// ---- connecting ----

// What arrives while the server takes 3 s to answer.
enum class During { Stop, Exit, Play, Pause };

struct ConnectCase {
  const char* name;
  During during;
  HSTREAM channel;              // afterwards
  bool spectrumOn;              // afterwards
  std::vector<std::string> plays;  // ChannelPlay calls
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectTest : public MainWindowTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectTest, WindowKeepsRunningWhileTheStreamIsCreated) {
  Start();
  // The widget is opened first so that its loading text can be read while connecting.
  window->popWidgetClick();
  ASSERT_NE(window->frmWidget, nullptr);
  window->StationUrl = kUrlA;
  window->ProgressBar1->setValue(42);
  // Creation takes ten times longer than the 300 ms after which the command arrives, so the
  // command meets a Play that is still connecting.
  engine.createDelayMs = 3000;
  int ticks = 0;
  QTimer ticker;
  // Each tick proves that the event loop ran inside the blocking click further down. The counter
  // is captured by reference and read after the click returns.
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  bool busyShown = false;
  QString widgetText;
  // Once the timer has fired a few times, the command arrives like a click.
  QTimer::singleShot(300, window.get(), [&] {
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator. The maximum must
    // be back at 100 afterwards, or later percentages could not be shown.
    busyShown = window->ProgressBar1->maximum() == 0;
    widgetText = window->frmWidget->lblInfoW->text();
    switch (GetParam().during) {
      case During::Stop:
        window->cmdStop->click();
        break;
      case During::Exit:
        window->quitRequested = true;  // what Exit sets before the main loop ends
        break;
      case During::Play:
        // The second station answers at once, so only the first creation is slow and has to be
        // cancelled.
        engine.createDelayMs = 0;
        window->StationUrl = kUrlB;
        window->cmdPlay->click();
        break;
      case During::Pause:
        window->cmdPause->click();
        // Pause does not cancel the creation. Answering it now lets Play go on without sitting out
        // the 3 s.
        engine.AnswerPendingCreates();
        break;
    }
  });
  window->cmdPlay->click();
  ticker.stop();
  EXPECT_GE(ticks, 3) << "the event loop ran while connecting";
  EXPECT_TRUE(busyShown) << "the progress bar shows that something happens";
  EXPECT_EQ(widgetText, "Loading: 0 %");
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_EQ(window->Channel, GetParam().channel);
  EXPECT_EQ(window->cmdPause->text(), "Pause");
  EXPECT_EQ(window->tmrSpectum->isActive(), GetParam().spectrumOn);
  EXPECT_EQ(engine.CallsStartingWith("ChannelPlay"), GetParam().plays);
  if (GetParam().during == During::Stop) EXPECT_EQ(window->ProgressBar1->value(), 0);
  // The stale creation was cancelled, not waited out (Pause leaves it to finish).
  EXPECT_EQ(engine.cancelledCreates, GetParam().during == During::Pause ? 0 : 1);
  EXPECT_TRUE(notices.empty());
  window->quitRequested = false;
}

// The second Play gets handle 100 because the cancelled creation never handed one out; during
// buffering the same takeover ends on 101. In the Pause row, ChannelPlay(0,0) comes from the Pause
// button while Channel is still 0, and ChannelPlay(100,0) from the Play that completes.
INSTANTIATE_TEST_SUITE_P(
    Connecting, ConnectTest,
    ::testing::Values(ConnectCase{"StopEndsInNoStream", During::Stop, 0, false, {}},
                      ConnectCase{"ExitEndsTheWait", During::Exit, 0, false, {}},
                      ConnectCase{"SecondPlayWins", During::Play, 100, true, {"ChannelPlay(100,0)"}},
                      // Pause with nothing created yet takes the resume branch; Play then starts.
                      ConnectCase{"PauseIsUndoneWhenPlaybackStarts", During::Pause, 100, true,
                                  {"ChannelPlay(0,0)", "ChannelPlay(100,0)"}}),
    [](const ::testing::TestParamInfo<ConnectCase>& p) { return std::string(p.param.name); });

TEST_F(PlaybackTest, FailedStartShowsTheStationAndTheReasonAsDetails) {
  Start();
  window->StationUrl = kUrlA;
  struct Case {
    int code;
    std::string reason;
    QString details;
    std::vector<AudioEngine::Attempt> tried = {};
  };
  // The box text depends on the error code alone, and the details carry the engine's reason. When
  // that is empty, as with the timeout, a sentence for the code takes its place. The address list
  // is added only if addresses were tried.
  for (const Case& c :
       {Case{BASS_ERROR_FILEFORM, "Not an audio stream: the server sent content type \"text/html\".",
             "Station: http://127.0.0.1:9/a\nReason: Not an audio stream: the server sent content "
             "type \"text/html\"."},
        Case{BASS_ERROR_TIMEOUT, "",
             "Station: http://127.0.0.1:9/a\nReason: Timed out: the "
             "server did not answer in time."},
        // A station list: every address it named, in the order tried, with its reason.
        Case{BASS_ERROR_FILEOPEN,
             "The server refused the stream: HTTP 404 Not Found.",
             "Station: http://127.0.0.1:9/a\nReason: The server refused the stream: HTTP 404 Not "
             "Found.\n\nAddresses tried, in order:\n1. http://127.0.0.1:7/one\n    Connection "
             "refused.\n2. http://127.0.0.1:9/two\n    The server refused the stream: HTTP 404 Not "
             "Found.",
             {{"http://127.0.0.1:7/one", "Connection refused."},
              {"http://127.0.0.1:9/two", "The server refused the stream: HTTP 404 Not Found."}}}}) {
    // Emptied for each case, so that the count of one below means one box per failed Play.
    notices.clear();
    engine.createResults.push_back({0, c.code, c.reason, c.tried});
    window->cmdPlay->click();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, QString::fromStdU16String(ComposeAudioErrorText(u"Error", c.code)));
    EXPECT_EQ(notices[0].details, c.details);
  }
}

// ---- a stream that ends by itself ----

TEST_F(PlaybackTest, StreamReleasedByTheEngineEndsInNoStreamAndSaysSo) {
  Start();
  window->popWidgetClick();
  window->StationUrl = kUrlA;
  window->cmdPlay->click();
  ASSERT_EQ(window->Channel, 100u);
  // Draws a frame by hand, so that its absence after the stream ends shows that it was cleared.
  window->tmrSpectumTimer();
  ASSERT_TRUE(window->PaintBox1->hasFrame());
  window->CheckStreamEnded();  // still playing: nothing changes
  EXPECT_EQ(window->Channel, 100u);
  EXPECT_TRUE(window->tmrSpectum->isActive());

  engine.EndStream(100);  // reconnecting gave up
  // The check finds that handle 100 is no longer alive and brings the window to the same state as
  // a Stop. The difference is the message, which goes to the labels of the window and the widget
  // because nobody pressed a button.
  window->CheckStreamEnded();
  EXPECT_EQ(window->Channel, 0u);
  EXPECT_EQ(window->cmdPause->text(), "Pause");
  EXPECT_FALSE(window->tmrSpectum->isActive());
  EXPECT_FALSE(window->PaintBox1->hasFrame());
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_TRUE(window->lblInfo->text().startsWith("Connection lost")) << window->lblInfo->text().toStdString();
  EXPECT_TRUE(window->frmWidget->lblInfoW->text().startsWith("Connection lost"));
  EXPECT_TRUE(notices.empty()) << "no modal box for this";
}

}  // namespace
}  // namespace orvanta::testing
