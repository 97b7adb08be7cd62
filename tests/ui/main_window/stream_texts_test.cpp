// What the window says about the stream on the scripted engine: another station, Stop, a
// failed start, the stream's end and the sleep timer's end leave none of the old stream's
// texts anywhere (window, widget, tray hint, the controller that MPRIS reads); within one
// stream a value stays until overwritten. Also "Connecting…", the playing station's mark, a
// click below the stations, elided labels and the recording mark.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <chrono>

#include "support/pump_until.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/station_list_box.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;
using State = PlaybackController::State;

// Plays streams in a main window on a scripted engine and reads back the texts that window, widget
// and tray icon then show. StartWithStations writes two stations to the ini file and starts the
// window; PlayTitledStation puts the first on air and gives it tags. The tests change the stream
// or its tags and call tmrMetaTimer by hand to have them read. Tags are filed under the channel
// handle, so a station must be playing before they can be set.
const QString kCaption = QStringLiteral("Orvanta - internet radio client by Morvessa");
const QString kTitled = QStringLiteral("http://127.0.0.1:9/titled");
const QString kPlain = QStringLiteral("http://127.0.0.1:9/plain");

class StreamTextsTest : public MainWindowTest {
 protected:
  // The order of the ini lines gives the rows the tests use: Titled is row 0, Plain is row 1. The
  // application title is set last, to a known value that StreamEndingTest expects to find again
  // once the stream is gone.
  void StartWithStations() {
    WriteIni("[urls]\r\nTitled=" + kTitled.toStdString() + "\r\nPlain=" + kPlain.toStdString() + "\r\n");
    Start();
    window->popWidgetClick();
    SetApplicationTitle(QStringLiteral("orvanta"));
  }

  // Plays the first station, which names itself and sends a title, genre and homepage.
  void PlayTitledStation() {
    window->SetItemIndex(0);
    window->PlaySelectedStation();
    ASSERT_NE(window->Channel, 0u);
    // The first slot is the title tag, the second the ICY header lines. The title is what stands
    // between the quotes, and icy-name becomes the widget's station name.
    engine.tags[window->Channel] = {"StreamTitle='Bench Radio - Test tone block 36';",
                                    HeaderBlock({"ICY 200 OK", "icy-name:Bench Radio", "icy-genre:Tones",
                                                 "icy-url:http://bench.example/"}),
                                    std::nullopt};
    window->tmrMetaTimer();
    // These checks prove the texts were on show. Without them a station whose tags never arrived
    // would pass the later checks that its texts are gone.
    ASSERT_EQ(window->lblInfo->text(), "Now playing: Bench Radio - Test tone block 36");
    ASSERT_EQ(window->frmWidget->lblStationW->text(), "Station: Bench Radio");
    ASSERT_EQ(window->playback.title(), "Bench Radio - Test tone block 36");
  }

  // Every place the first station's texts could still be seen.
  std::vector<QString> ShownTexts() const {
    return {window->lblInfo->text(),
            window->lblGenre->text(),
            window->lblStreamUrl->text(),
            window->lblStreamUrl->toolTip(),
            window->grpAbout->title(),
            ApplicationTitle(),
            ApplicationHint(),
            window->TrayIcon1->toolTip(),
            window->frmWidget->lblInfoW->text(),
            window->frmWidget->lblStationW->text(),
            window->playback.title(),
            window->playback.stationName()};
  }
};

enum class Ending { AnotherStation, Stop, FailedStart, StreamEnd, SleepTimer };

struct EndingCase {
  const char* name;
  Ending ending;
  // Also decides the progress bar: 100 is expected for Playing, 0 for anything else.
  State state;
  const char* info;  // what the info line then reads
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of EndingCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class StreamEndingTest : public StreamTextsTest, public ::testing::WithParamInterface<EndingCase> {};

// Each ending starts from the same playing station. The test never removes the first channel's
// tags from the engine, so a window that still read them at the extra poll would bring the old
// texts back.
TEST_P(StreamEndingTest, LeavesNoTextOfTheOldStreamAnywhere) {
  StartWithStations();
  PlayTitledStation();
  const HSTREAM first = window->Channel;
  switch (GetParam().ending) {
    case Ending::AnotherStation:
      // Play follows Play with no Stop between, so starting the second station has to clear the
      // texts itself. No tags are set for its channel, so nothing arrives that could overwrite
      // them.
      window->SetItemIndex(1);
      window->PlaySelectedStation();  // a station that sends no tags at all
      break;
    case Ending::Stop:
      window->cmdStopClick();
      break;
    case Ending::FailedStart:
      engine.createResults.push_back({0, BASS_ERROR_FILEOPEN});
      window->SetItemIndex(1);
      window->PlaySelectedStation();
      break;
    case Ending::StreamEnd:
      // Ends the stream in the engine only; CheckStreamEnded is the step in which the window finds
      // out. This is the one ending whose info line gives a reason.
      engine.EndStream(first);
      window->CheckStreamEnded();
      break;
    case Ending::SleepTimer:
      // Both lengths are shortened before the timer is set. With a minute of 10 ms, 15 minutes
      // take 150 ms, and the fade adds 50 ms.
      window->sleepMinute = 10ms;
      window->sleepFade = 50ms;
      window->SetSleepTimer(15);
      ASSERT_TRUE(PumpUntil([&] { return window->Channel == 0; }));
      break;
  }
  window->tmrMetaTimer();  // the poll changes nothing back
  EXPECT_EQ(window->playback.state(), GetParam().state);
  for (const QString& text : ShownTexts()) {
    // The search is case sensitive: "Bench" finds the title and the station name but not the
    // homepage, which needs "bench.example".
    EXPECT_FALSE(text.contains("Bench") || text.contains("Tones") || text.contains("bench.example"))
        << text.toStdString();
  }
  EXPECT_EQ(window->lblInfo->text(), GetParam().info);
  EXPECT_EQ(window->frmWidget->lblInfoW->text(), GetParam().info);
  EXPECT_EQ(window->lblGenre->text(), "Genre:");
  EXPECT_EQ(window->lblStreamUrl->text(), "Stream url:");
  EXPECT_EQ(window->lblStreamUrl->toolTip(), "Click to visit");
  EXPECT_EQ(window->grpAbout->title(), "About radio station");
  EXPECT_EQ(ApplicationTitle(), "orvanta");
  EXPECT_EQ(window->TrayIcon1->toolTip(), kCaption);
  EXPECT_EQ(window->cmdPause->text(), "Pause");
  EXPECT_EQ(window->ProgressBar1->value(), GetParam().state == State::Playing ? 100 : 0);
}

// Each row becomes a test of its own, with its name field as the suffix. gtest needs these names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Endings, StreamEndingTest,
    ::testing::Values(EndingCase{"AnotherStation", Ending::AnotherStation, State::Playing, "Now playing:"},
                      EndingCase{"Stop", Ending::Stop, State::Stopped, "Now playing:"},
                      EndingCase{"FailedStart", Ending::FailedStart, State::Stopped, "Now playing:"},
                      EndingCase{"StreamEnd", Ending::StreamEnd, State::Stopped,
                                 "Connection lost: the station stopped sending."},
                      EndingCase{"SleepTimer", Ending::SleepTimer, State::Stopped, "Now playing:"}),
    [](const auto& test) { return std::string(test.param.name); });

// On the same channel a missing tag means no change, not an empty value. The genre reads Tones,
// still Tones when its line is gone, then Drones when a new line comes.
TEST_F(StreamTextsTest, WithinOneStreamAValueStaysUntilATagOverwritesIt) {
  StartWithStations();
  PlayTitledStation();
  // The station stops sending its genre and homepage lines and its title: they stay.
  engine.tags[window->Channel] = {std::nullopt, HeaderBlock({"ICY 200 OK", "icy-name:Bench Radio"}), std::nullopt};
  window->tmrMetaTimer();
  EXPECT_EQ(window->lblGenre->text(), "Genre: Tones");
  EXPECT_EQ(window->lblStreamUrl->text(), "Stream url: http://bench.example/");
  EXPECT_EQ(window->lblInfo->text(), "Now playing: Bench Radio - Test tone block 36");
  // A later line overwrites.
  engine.tags[window->Channel] = {"StreamTitle='Next';", HeaderBlock({"icy-genre:Drones"}), std::nullopt};
  window->tmrMetaTimer();
  EXPECT_EQ(window->lblGenre->text(), "Genre: Drones");
  EXPECT_EQ(window->lblInfo->text(), "Now playing: Next");
}

TEST_F(StreamTextsTest, ConnectingIsSaidUntilTheBufferFillsThenTheNormalTexts) {
  StartWithStations();
  // The answer to the create call is held back for up to 3 s. The shot at 200 ms falls inside that
  // wait, while click() is still running, so it can read the passing texts; it then releases the
  // answer so that the rest is not waited out.
  engine.createDelayMs = 3000;
  QString whileConnecting;
  QString widgetWhileConnecting;
  QTimer::singleShot(200, window.get(), [&] {
    whileConnecting = window->lblInfo->text();
    widgetWhileConnecting = window->frmWidget->lblInfoW->text();
    engine.AnswerPendingCreates();
  });
  engine.defaultPasses = {{200, 50, 1}, {200, 200, 1}};
  QString whileBuffering;
  engine.OnPass(1, [&] { whileBuffering = window->lblInfo->text(); });
  window->StationUrl = kPlain;
  window->cmdPlay->click();
  EXPECT_EQ(whileConnecting, QStringLiteral("Connecting\u2026"));
  EXPECT_EQ(widgetWhileConnecting, "Loading: 0 %");
  EXPECT_EQ(whileBuffering, QStringLiteral("Connecting\u2026"));
  EXPECT_EQ(window->playback.state(), State::Playing);
  // No title yet: the designed texts, not "Connecting…" or "Loading: 100 %" for good.
  EXPECT_EQ(window->lblInfo->text(), "Now playing:");
  EXPECT_EQ(window->frmWidget->lblInfoW->text(), "Now playing:");
}

TEST_F(StreamTextsTest, ThePlayingStationIsMarkedWhateverIsSelected) {
  StartWithStations();
  // Font and role are compared at each look, so the mark on show and the one stored in the item
  // cannot drift apart unnoticed.
  const auto bold = [&](int row) {
    const QListWidgetItem* item = window->lstPlaylist->item(row);
    EXPECT_EQ(item->font().bold(), item->data(StationListBox::kPlayingRole).toBool());
    return item->font().bold();
  };
  EXPECT_EQ(window->PlayingRow(), -1);
  window->SetItemIndex(1);
  window->PlaySelectedStation();
  EXPECT_EQ(window->PlayingRow(), 1);
  EXPECT_TRUE(bold(1));
  EXPECT_FALSE(bold(0));
  // Selecting another entry moves the selection, not the mark.
  window->SetItemIndex(0);
  window->tmrMetaTimer();
  EXPECT_TRUE(bold(1));
  EXPECT_EQ(window->ItemIndex(), 0);
  window->NextStation();
  EXPECT_EQ(window->PlayingRow(), 1);
  window->PreviousStation();
  EXPECT_EQ(window->PlayingRow(), 0);
  EXPECT_TRUE(bold(0));
  EXPECT_FALSE(bold(1));
  // A Play by address (as Listen in Find stations does) marks the entry with that address.
  window->StationUrl = kPlain;
  window->cmdPlay->click();
  EXPECT_EQ(window->PlayingRow(), 1);
  EXPECT_EQ(window->ItemIndex(), 0);
  window->cmdStopClick();
  EXPECT_EQ(window->PlayingRow(), -1);
  EXPECT_FALSE(bold(0));
  EXPECT_FALSE(bold(1));
}

TEST_F(StreamTextsTest, AClickBelowTheStationsPlaysNothing) {
  StartWithStations();
  // Row 0 is selected first, so a handler that played the selection instead of the row under the
  // pointer would be caught.
  window->SetItemIndex(0);
  const QRect last = window->lstPlaylist->visualItemRect(window->lstPlaylist->item(1));
  window->lstPlaylistMouseDown(Qt::LeftButton, QPoint(last.center().x(), last.bottom() + 20));
  EXPECT_TRUE(engine.CallsStartingWith("StreamCreateURL").empty());
  EXPECT_EQ(window->ItemIndex(), 0);
  // On a station it plays.
  window->lstPlaylistMouseDown(Qt::LeftButton, last.center());
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL").size(), 1u);
}

TEST_F(StreamTextsTest, ALongTitleEndsInAnEllipsisAndIsCopiedWhole) {
  StartWithStations();
  window->show();
  window->StationUrl = kPlain;
  window->cmdPlay->click();
  // 213 characters, 200 of them a run with no place to break. The tail is cut from the label but
  // must still reach the clipboard.
  const std::string title = "Artist - " + std::string(200, 'w') + " end";
  engine.tags[window->Channel] = {"StreamTitle='" + title + "';", std::nullopt, std::nullopt};
  window->tmrMetaTimer();
  const QString shown = window->lblInfo->DisplayedText();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
  EXPECT_LE(window->lblInfo->fontMetrics().horizontalAdvance(shown), window->lblInfo->contentsRect().width());
  EXPECT_EQ(window->lblInfo->text(), "Now playing: " + QString::fromStdString(title));
  window->lblInfoClick(window->lblInfo);
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(title));
  // Hovering shows the whole line above the label's own hint.
  const auto hover = [&] {
    // Sending the event directly replaces the pointer and the hover delay. sendEvent returns when
    // the label has handled it, so the tip can be read at once.
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), window->lblInfo->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(window->lblInfo, &help);
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    return tip;
  };
  const QString hint = window->lblInfo->toolTip();
  ASSERT_FALSE(hint.isEmpty());
  EXPECT_EQ(hover(), "Now playing: " + QString::fromStdString(title) + "\n" + hint);
  // A short one is shown as it is, its tooltip only the hint.
  engine.tags[window->Channel].meta = "StreamTitle='Short';";
  window->tmrMetaTimer();
  EXPECT_EQ(window->lblInfo->DisplayedText(), "Now playing: Short");
  EXPECT_EQ(hover(), hint);
}

TEST_F(StreamTextsTest, RecordingIsMarkedInTheWindowAndTheWidget) {
  StartWithStations();
  // isVisible is true only if the parents are visible too, so with the window hidden the mark
  // would read as off even while recording.
  window->show();
  EXPECT_FALSE(window->lblRec->isVisible());
  EXPECT_FALSE(window->frmWidget->lblRecW->isVisible());
  window->recorder = std::make_shared<StreamRecorder>(RecorderOptions{dir.path().toStdString(), "x", {}, {}});
  window->ShowRecordingMarks();
  EXPECT_TRUE(window->lblRec->isVisible());
  EXPECT_EQ(window->lblRec->text(), "REC");
  EXPECT_TRUE(window->frmWidget->lblRecW->isVisible());
  // The title ends before the mark.
  EXPECT_LE(window->lblInfo->contentsRect().right() + window->lblInfo->x(), window->lblRec->x());
  window->StopRecording();
  EXPECT_FALSE(window->lblRec->isVisible());
  EXPECT_FALSE(window->frmWidget->lblRecW->isVisible());
}

}  // namespace
}  // namespace orvanta::testing
