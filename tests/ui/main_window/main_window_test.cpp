// The main window's layout and its own handlers, the metadata poller, the spectrum wiring
// and error reporting.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QPointer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QListWidget>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "metadata/tag_parser.h"
#include "orvanta/build_config.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"
#include "ui/widgets/toggle_switch.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

// The poller tests build their expected window title and tray hint from this text, so its 43
// characters count towards the 127 the tray hint may have.
const QString kCaption = QStringLiteral("Orvanta - internet radio client by Morvessa");

using WindowTest = MainWindowTest;

// ---- layout ----

struct Place {
  // Used to look the control up by object name and as the test's name suffix, so it must be unique
  // and hold only letters, digits or underscores.
  const char* name;
  QRect geometry;  // in the parent, at the designed size
  // In both text fields nullptr means "not checked", while an empty string is a real expectation:
  // cmdHideToSysTray must have an empty hint.
  const char* text;
  const char* hint;
};

// Read as words in the test list.
void PrintTo(const Place& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public MainWindowTest, public ::testing::WithParamInterface<Place> {};

// Looks the control up by object name, so renaming an object breaks its case here even when the
// member keeps its name.
TEST_P(LayoutTest, ControlSitsWhereDesignedWithItsTexts) {
  Start();
  auto* w = window->findChild<QWidget*>(QString::fromLatin1(GetParam().name));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry(), GetParam().geometry);
  if (GetParam().text != nullptr) {
    QString text;
    // QWidget has no common text accessor, so the kinds that have one are tried in turn. A control
    // of any other kind leaves the text empty and would fail a case that expects words.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
  }
  if (GetParam().hint != nullptr) {
    EXPECT_EQ(w->toolTip(), QString::fromUtf8(GetParam().hint));
  }
}

// The panels tile the window: 91 + 250 gives the height of 341, and 186 + 198 the width of 384. A
// change to one of these numbers has to be balanced in its neighbours and in the window size tests
// below.
INSTANTIATE_TEST_SUITE_P(
    Controls, LayoutTest,
    ::testing::Values(
        Place{"grpAbout", {0, 0, 384, 91}, "About radio station", nullptr},
        Place{"lblInfo", {7, 15, 370, 13}, "Now playing:", "Click to copy to clipboard"},
        Place{"lblGenre", {7, 28, 370, 13}, "Genre:", "Click to copy to clipboard"},
        Place{"lblStreamUrl", {7, 41, 370, 13}, "Stream url:", "Click to visit"},
        Place{"ProgressBar1", {53, 69, 7, 22}, nullptr, nullptr},
        Place{"cmdPlay", {5, 68, 49, 25}, "Play", nullptr},
        Place{"cmdPause", {60, 68, 50, 25}, "Pause", nullptr},
        Place{"cmdStop", {116, 68, 42, 25}, "Stop", nullptr},
        Place{"cmdAddToPlalist", {164, 68, 75, 25}, "Add station", "Add online radio station to playlist..."},
        Place{"cmdWidget", {244, 68, 61, 25}, "Widget", "Hide to tray and show widget"},
        Place{"cmdHideToSysTray", {309, 68, 36, 25}, "Hide", ""},
        Place{"cmdAbout", {349, 68, 31, 25}, "?", "About this software..."},
        Place{"pnlBLeft", {0, 91, 186, 250}, nullptr, nullptr},
        Place{"lstPlaylist", {0, 0, 186, 250}, nullptr, nullptr},
        Place{"pnlBRight", {186, 91, 198, 250}, nullptr, nullptr},
        Place{"swHideOnStart", {3, 11, 193, 20}, "Don't hide on start", nullptr},
        Place{"swShowWidget", {3, 36, 193, 20}, "No desktop widget", nullptr},
        Place{"swAutoPlay", {3, 59, 193, 20}, "No AutoPlay", nullptr},
        Place{"swAutoRunWindows", {3, 82, 193, 20}, "Don't run with Windows", nullptr},
        Place{"swShowTrayIcon", {3, 105, 193, 20}, "Show tray icon", nullptr},
        Place{"EsVersionLabel1", {3, 128, 192, 13}, nullptr, nullptr},
        Place{"EsImage2", {0, 142, 198, 95}, nullptr, nullptr},
        Place{"PaintBox1", {98, 190, 34, 34}, nullptr, nullptr},
        Place{"scrlVol", {60, 226, 76, 9}, nullptr, nullptr},
        Place{"EsLinkLabel1", {0, 237, 198, 13}, "Visit our homepage!", nullptr}),
    [](const ::testing::TestParamInfo<Place>& p) { return std::string(p.param.name); });

TEST_F(WindowTest, WindowHasItsCaptionSizeFontAndFixedSettings) {
  Start();
  // Runs the pending layout at once. The window is never shown here, so nothing else would settle
  // the sizes before they are read.
  window->layout()->activate();
  EXPECT_EQ(window->windowTitle(), kCaption);
  EXPECT_EQ(window->centralWidget()->size(), QSize(384, 341));
  // Not resizable by the user: the designed size is the least and the most.
  EXPECT_EQ(window->minimumSize(), QSize(384, 341));
  EXPECT_EQ(window->maximumSize(), QSize(384, 341));
  // Qt::Tool is made of several bits, and testFlag is true only when all of them are set.
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->font().pixelSize(), 11);
  EXPECT_TRUE(window->lblInfo->font().bold());
  EXPECT_EQ(window->lblInfo->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(window->lblStreamUrl->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(window->ProgressBar1->orientation(), Qt::Vertical);
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_EQ(window->scrlVol->maximum(), 10);
  EXPECT_EQ(window->scrlVol->pageStep(), 1);
  EXPECT_EQ(window->scrlVol->tickPosition(), QSlider::NoTicks);
  EXPECT_EQ(window->EsVersionLabel1->text(),
            QStringLiteral("Orvanta v.") + QString::fromLatin1(build::kVersion));
  EXPECT_EQ(window->EsLinkLabel1->target(), QUrl(QString::fromLatin1(build::kHomepage)));
  EXPECT_EQ(window->EsLinkLabel1->linkColour(), QColor(46, 125, 50));
  EXPECT_TRUE(window->EsLinkLabel1->font().bold());
  EXPECT_FALSE(window->EsImage2->pixmap().isNull());
}

// Grows the window by 100 x 50 from 384 x 341 and checks who takes the space. Both lower panels go
// from 250 to 300 high, but only the right one gets wider, 198 to 298. The group box keeps its
// height of 91, which is why cmdAbout moves right by 100 and not down.
TEST_F(WindowTest, ControlsFollowTheirAnchorsWhenTheWindowChangesSize) {
  Start();
  window->show();
  // A resize is clamped to the maximum size, which equals the designed size, so without this line
  // the next one would change nothing.
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);  // the user cannot; code still may
  window->resize(484, 391);  // 100 wider, 50 taller
  window->layout()->activate();
  EXPECT_EQ(window->grpAbout->geometry(), QRect(0, 0, 484, 91));
  EXPECT_EQ(window->cmdAbout->geometry(), QRect(449, 68, 31, 25));  // right and bottom
  EXPECT_EQ(window->lblInfo->width(), 470);
  EXPECT_EQ(window->pnlBLeft->geometry(), QRect(0, 91, 186, 300));
  EXPECT_EQ(window->pnlBRight->geometry(), QRect(186, 91, 298, 300));
  // Held to the panel's bottom edge: 300 - 13 = 287.
  EXPECT_EQ(window->EsLinkLabel1->geometry(), QRect(0, 287, 298, 13));
  // The spectrum box stays on the logo's grille.
  EXPECT_EQ(window->PaintBox1->geometry(), QRect(148, 240, 34, 34));
}

// Compares the focus chain with the designed order, which is not the order on screen:
// cmdHideToSysTray comes before cmdWidget although it sits to its right.
TEST_F(WindowTest, TabOrderFollowsTheDesign) {
  Start();
  std::vector<QWidget*> designed;
  for (QWidget* w : std::initializer_list<QWidget*>{
           window->cmdPlay, window->cmdPause, window->cmdStop, window->cmdHideToSysTray, window->cmdWidget,
           window->cmdAbout, window->cmdAddToPlalist, window->lstPlaylist, window->swHideOnStart,
           window->swAutoPlay, window->scrlVol, window->swShowWidget, window->swAutoRunWindows,
           window->swShowTrayIcon}) {
    designed.push_back(w);
  }
  std::vector<QWidget*> chain;
  QWidget* w = window->cmdPlay;
  // The focus chain is a ring that also holds panels, labels and other widgets, so only the
  // designed controls are collected. The walk ends once all of them are found or it is back at
  // cmdPlay, so a control missing from the ring gives a failed comparison and not an endless loop.
  do {
    if (std::find(designed.begin(), designed.end(), w) != designed.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != window->cmdPlay && chain.size() < designed.size());
  EXPECT_EQ(chain, designed);
}

// ---- the switches ----

TEST_F(WindowTest, ToggleSwitchFiresOnEveryChangeAndOnlyThen) {
  // The text for the checked state comes first. A new switch is unchecked and so shows the second
  // text.
  ToggleSwitch sw(QStringLiteral("On"), QStringLiteral("Off"));
  int fired = 0;
  QObject::connect(&sw, &QAbstractButton::toggled, [&] { ++fired; });
  EXPECT_EQ(sw.text(), "Off");
  // Setting the state it already has must not fire, because the window's switches write their
  // setting on a change.
  sw.setChecked(false);
  EXPECT_EQ(fired, 0);
  sw.setChecked(true);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(sw.text(), "On");
  sw.click();
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(sw.text(), "Off");
  // The Return key has to toggle like a click: the switch is off at this point, so the third
  // change turns it on again.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&sw, &enter);
  EXPECT_EQ(fired, 3);
  EXPECT_TRUE(sw.isChecked());
}

TEST_F(WindowTest, DraggingTheThumbEndsOnTheSideItWasDraggedTo) {
  ToggleSwitch sw(QStringLiteral("On"), QStringLiteral("Off"));
  // The drag positions below are pixels within this size, the same size the switches have in the
  // window.
  sw.resize(193, 20);
  int fired = 0;
  QObject::connect(&sw, &QAbstractButton::toggled, [&] { ++fired; });
  // Sends only a press and a release, with no move events between them, so the switch has to judge
  // the drag from those two positions. The release reports no held buttons, because the left one
  // is already up by then.
  auto drag = [&](qreal from, qreal to) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, 10), sw.mapToGlobal(QPointF(from, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&sw, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, 10), sw.mapToGlobal(QPointF(to, 10)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&sw, &release);
  };
  drag(5, 25);  // to the right: on
  EXPECT_TRUE(sw.isChecked());
  EXPECT_EQ(fired, 1);
  // A click here would turn the switch off. The 20 pixels of travel make it a drag to the right,
  // and that side is already the current state.
  drag(5, 25);  // already on: nothing fires
  EXPECT_TRUE(sw.isChecked());
  EXPECT_EQ(fired, 1);
  // One pixel of travel counts as a click, so the switch flips to off although the pointer moved
  // towards on.
  drag(10, 11);  // hardly moved: a click
  EXPECT_FALSE(sw.isChecked());
  EXPECT_EQ(fired, 2);
}

struct SwitchCase {
  const char* control;
  const char* key;
  // The state right after Start, before anything is changed. The test flips away from it and back.
  bool designed;
};

// Read as words in the test list.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.control; }

class SwitchTest : public MainWindowTest, public ::testing::WithParamInterface<SwitchCase> {};

// Deletes the settings file after start-up, so that any file found later proves a write made by
// the switch.
TEST_P(SwitchTest, ChangeWritesItsKeyAndTheSameStateWritesNothing) {
  Start();
  auto* sw = window->findChild<ToggleSwitch*>(QString::fromLatin1(GetParam().control));
  ASSERT_NE(sw, nullptr);
  ASSERT_EQ(sw->isChecked(), GetParam().designed);
  // Must succeed, which means the file has to exist by now. A failed removal would make the check
  // for "nothing written" meaningless.
  ASSERT_TRUE(std::remove(iniPath.c_str()) == 0);
  sw->setChecked(GetParam().designed);  // no change
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(iniPath)));
  sw->setChecked(!GetParam().designed);
  // The fallback "missing" tells an absent key from a stored "0". For swAutoPlay, designed off,
  // the flip to on must store "1"; for swShowTrayIcon, designed on, it must store "0".
  EXPECT_EQ(settings->ReadString("Orvanta", GetParam().key, "missing"), GetParam().designed ? "0" : "1");
  // The fallback is the opposite of the expected value, here and in the last check, so a key that
  // was not written cannot pass by luck.
  EXPECT_EQ(settings->ReadBool("Orvanta", GetParam().key, GetParam().designed), !GetParam().designed);
  sw->setChecked(GetParam().designed);
  EXPECT_EQ(settings->ReadBool("Orvanta", GetParam().key, !GetParam().designed), GetParam().designed);
}

// Three switches start off and one starts on, so both a first write of "1" and a first write of
// "0" are covered.
INSTANTIATE_TEST_SUITE_P(Switches, SwitchTest,
                         ::testing::Values(SwitchCase{"swHideOnStart", "HideOnStart", false},
                                           SwitchCase{"swAutoPlay", "AutoPlay", false},
                                           SwitchCase{"swShowWidget", "DesktopWidget", false},
                                           SwitchCase{"swShowTrayIcon", "ShowTrayIcon", true}),
                         [](const ::testing::TestParamInfo<SwitchCase>& p) {
                           return std::string(p.param.control);
                         });

TEST_F(WindowTest, TraySwitchShowsAndHidesTheTrayIcon) {
  Start();
  ASSERT_NE(window->TrayIcon1, nullptr);
  // The switch is on by design, so this is a real change and its handler runs.
  window->swShowTrayIcon->setChecked(false);
  EXPECT_FALSE(window->TrayIcon1->isVisible());
  window->swShowTrayIcon->setChecked(true);
  EXPECT_TRUE(window->TrayIcon1->isVisible());
}

TEST_F(WindowTest, SwitchWriteFailureKeepsTheNewStateSilently) {
  // The path leads through a folder this test does not create, so a write has nowhere to go. The
  // exchange comes before Start so that start-up already runs with these settings.
  settings = std::make_unique<SettingsFile>(dir.filePath(QStringLiteral("gone/Orvanta.ini")).toStdString());
  Start();
  window->swAutoPlay->setChecked(true);
  EXPECT_TRUE(window->swAutoPlay->isChecked());
  EXPECT_TRUE(notices.empty());
}

TEST_F(WindowTest, HideAndWidgetButtonsHideTheWindow) {
  Start();
  window->show();
  window->cmdHideToSysTray->click();
  EXPECT_FALSE(window->isVisible());
  // The first button hid the window, so it must be shown again for the second check to mean
  // anything.
  window->show();
  window->cmdWidget->click();
  EXPECT_FALSE(window->isVisible());
  // Unlike the plain hide button, this one also turns the widget switch on, and that change stores
  // the key.
  EXPECT_TRUE(window->swShowWidget->isChecked());
  EXPECT_TRUE(settings->ReadBool("Orvanta", "DesktopWidget", false));
}

// ---- clipboard, homepage, version and link labels ----

struct CopyCase {
  const char* name;
  // Decides how the caption is treated: for lblInfo the prefix is cut off, while lblInfoW is
  // copied whole.
  const char* objectName;
  QString caption;
  QString copied;
};

// Read as words in the test list.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyTest : public MainWindowTest, public ::testing::WithParamInterface<CopyCase> {};

// Hands the click handler a label of its own instead of the window's, because the handler works
// from the label it is given. That way both object names can be tried without a widget window.
TEST_P(CopyTest, CopiesTheTitleBehindThePrefix) {
  Start();
  QLabel label(GetParam().caption);
  label.setObjectName(QString::fromLatin1(GetParam().objectName));
  // A known old content makes the DesignText case count: its expected empty text can only come
  // from a real overwrite.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  window->lblInfoClick(&label);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), GetParam().copied);
}

// The cut is by length, not by matching words. "Now playing: " has 13 characters, so
// "0123456789ABCtail" loses its first 13 and leaves "tail". The design text "Now playing:" has
// only 12, so nothing is left and the clipboard becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Copies, CopyTest,
    ::testing::Values(CopyCase{"Title", "lblInfo", "Now playing: Blue in Green", "Blue in Green"},
                      CopyCase{"DesignText", "lblInfo", "Now playing:", ""},
                      CopyCase{"PrefixNotChecked", "lblInfo", "0123456789ABCtail", "tail"},
                      CopyCase{"WidgetLabelWhole", "lblInfoW", "Now playing: kept whole",
                               "Now playing: kept whole"}),
    [](const ::testing::TestParamInfo<CopyCase>& p) { return std::string(p.param.name); });

TEST_F(WindowTest, ClickOnTheNowPlayingLabelCopiesAndOnGenreDoesNothing) {
  Start();
  window->lblInfo->setText(QStringLiteral("Now playing: So What"));
  window->lblGenre->setText(QStringLiteral("Genre: Jazz"));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  // Genre goes first, while the clipboard still holds "before". After the lblInfo click a stray
  // copy would be harder to tell apart.
  emit window->lblGenre->clicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  emit window->lblInfo->clicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "So What");
}

struct HomepageCase {
  const char* name;
  QString hint;
  QString opened;  // empty: nothing is opened
};

// Read as words in the test list.
void PrintTo(const HomepageCase& c, std::ostream* os) { *os << c.name; }

class HomepageTest : public MainWindowTest, public ::testing::WithParamInterface<HomepageCase> {};

// The tool tip is the handler's input: the address is taken from there and not from the label's
// text. Since such an address can come from a station's headers, only http and https may reach the
// opener.
TEST_P(HomepageTest, OpensOnlyWebAddressesFromTheHint) {
  Start();
  window->lblStreamUrl->setToolTip(GetParam().hint);
  window->lblStreamUrlClick();
  if (GetParam().opened.isEmpty()) {
    EXPECT_TRUE(opened.empty());
  } else {
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(GetParam().opened));
  }
}

// White space around the address, including tabs and carriage returns, is dropped. An address
// without a scheme is refused and not completed: "jazz.example" opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Homepages, HomepageTest,
    ::testing::Values(HomepageCase{"Http", "Click to visit http://jazz.example/", "http://jazz.example/"},
                      HomepageCase{"HttpsTrimmed", "Click to visit \t https://jazz.example/live \r",
                                   "https://jazz.example/live"},
                      HomepageCase{"UpperCaseScheme", "Click to visit HTTP://jazz.example/",
                                   "http://jazz.example/"},
                      HomepageCase{"NothingYet", "Click to visit", ""},
                      HomepageCase{"LocalFile", "Click to visit file:///etc/passwd", ""},
                      HomepageCase{"Script", "Click to visit javascript:alert(1)", ""},
                      HomepageCase{"Ftp", "Click to visit ftp://jazz.example/", ""},
                      HomepageCase{"NoScheme", "Click to visit jazz.example", ""},
                      HomepageCase{"Command", "Click to visit /usr/bin/xterm", ""}),
    [](const ::testing::TestParamInfo<HomepageCase>& p) { return std::string(p.param.name); });

TEST_F(WindowTest, VersionLabelCopiesItsWholeText) {
  Start();
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  emit window->EsVersionLabel1->clicked();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Orvanta v.") + QString::fromLatin1(build::kVersion));
  EXPECT_EQ(VersionLabel::kCopiedText, "Version has been copied to clipboard!");
  EXPECT_EQ(VersionLabel::kBalloonMs, 1000);
}

TEST_F(WindowTest, VersionBalloonShowsAtTheLabelAndSurvivesActivation) {
  Start();
  // The balloon is placed in screen coordinates, so the window has to be on screen before the
  // click.
  window->show();
  VersionLabel& label = *window->EsVersionLabel1;
  emit label.clicked();
  // QPointer turns null when the balloon is deleted, which is how the end of the test sees that it
  // is gone. A plain pointer would dangle there.
  QPointer<QWidget> balloon = label.balloon();
  ASSERT_NE(balloon, nullptr);
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_EQ(qobject_cast<QLabel*>(balloon.data())->text(), VersionLabel::kCopiedText);
  // The balloon's top edge belongs at the label's bottom edge; one pixel of difference is allowed
  // for.
  EXPECT_LE(std::abs(balloon->geometry().top() - label.mapToGlobal(QPoint(0, label.height())).y()), 1);
  // What a window manager sends on the click: a tool tip would be gone now.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(window.get(), &activate);
  QEvent focus(QEvent::FocusIn);
  QCoreApplication::sendEvent(&label, &focus);
  EXPECT_TRUE(balloon->isVisible());
  // It closes by itself.
  QDeadlineTimer patience(5000);
  while (balloon != nullptr && !patience.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Null means deleted, not merely hidden. The loop above keeps events running so that timers can
  // fire, and gives up after 5 seconds, well beyond the balloon's time of 1000 ms.
  EXPECT_EQ(balloon, nullptr);
}

TEST_F(WindowTest, LinkLabelUnderlinesOnHoverAndOpensTheHomepage) {
  Start();
  LinkLabel& link = *window->EsLinkLabel1;
  // Walks the label through rest, hover, press, release and leave in that order. Each step depends
  // on the state the one before it left behind.
  EXPECT_FALSE(link.underlined());
  EXPECT_EQ(link.currentColour(), QColor(46, 125, 50));
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(&link, &enter);
  EXPECT_TRUE(link.underlined());
  EXPECT_TRUE(link.font().underline());
  // Hover and press are checked only as lighter and darker than the resting colour, so the exact
  // shades may change without breaking the test.
  EXPECT_GT(link.currentColour().lightness(), QColor(46, 125, 50).lightness());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), link.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&link, &press);
  EXPECT_LT(link.currentColour().lightness(), QColor(46, 125, 50).lightness());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), link.mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&link, &release);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl(QString::fromLatin1(build::kHomepage)));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&link, &leave);
  // The underline must go on leaving even after a full click on the label.
  EXPECT_FALSE(link.font().underline());
}

// ---- error reporting ----

TEST_F(WindowTest, AudioErrorIsShownWithTheEnginesLastErrorOwnedByTheHiddenWindow) {
  Start();
  // A precondition: the notice must name the window as its owner even while the window is hidden.
  ASSERT_FALSE(window->isVisible());
  struct Case {
    int code;
    QString text;
    QString shown;
  };
  // Code 0 still gets its suffix, a code without a known name falls back to BASS_ERROR_UNKNOWN,
  // and an empty text leaves the message starting with the line break.
  for (const Case& c : {Case{2, "Error", "Error\r\n(error code: BASS_ERROR_FILEOPEN)"},
                        Case{0, "Error changing volume!", "Error changing volume!\r\n(error code: BASS_OK)"},
                        Case{26, "", "\r\n(error code: BASS_ERROR_UNKNOWN)"}}) {
    // Cleared in each round so that the size check below counts this report alone.
    notices.clear();
    engine.forcedErrorCode = c.code;
    ReportAudioError(c.text);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, c.shown);
    EXPECT_EQ(notices[0].owner, window.get());
    EXPECT_TRUE(notices[0].nullCaption);
    EXPECT_EQ(notices[0].icon, NoticeIcon::None);
  }
}

TEST_F(WindowTest, VolumeSliderGetsAFrameAfterItPaints) {
  Start();
  // Grabbing renders the slider through its normal paint path, so the frame drawn after the
  // slider's own painting is in the picture. The samples are the middle of the left edge and the
  // top right corner.
  const QImage image = window->scrlVol->grab().toImage();
  const QColor frame = window->scrlVol->palette().color(QPalette::Button);
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), frame);
  EXPECT_EQ(image.pixelColor(image.width() - 1, 0), frame);
  EXPECT_TRUE(notices.empty());
}

TEST_F(WindowTest, FramePaintingThatFailsIsReported) {
  Start();
  // Outside a real paint the painter cannot start: the frame step fails.
  QPaintEvent paint(window->scrlVol->rect());
  QCoreApplication::sendEvent(window->scrlVol, &paint);
  ASSERT_FALSE(notices.empty());
  // Only the last notice and the start of its text are checked, so neither the number of reports
  // nor the error code is fixed here.
  EXPECT_TRUE(notices.back().text.startsWith("Trying to hack windows paint fader control!\r\n(error code: "));
}

// ---- the metadata poller ----

class PollerTest : public MainWindowTest {
 protected:
  // The tags are stored under the channel handle, which exists only after the click on Play, so
  // that order matters. The application title gets a known value last, so a test can tell whether
  // the poller touched it.
  void Playing(StreamTags tags) {
    Start();
    window->StationUrl = QStringLiteral("http://127.0.0.1:9/a");
    window->cmdPlay->click();
    engine.tags[window->Channel] = std::move(tags);
    SetApplicationTitle(QStringLiteral("orvanta"));
  }
};

TEST_F(PollerTest, WritesEveryOutputFromTitleAndHeaders) {
  Playing({"StreamTitle='Miles Davis - So What';StreamUrl='';",
           HeaderBlock({"ICY 200 OK", "icy-name: Jazz Radio ", "icy-br:128", "icy-genre: Cool Jazz",
                        "icy-url:http://jazz.example/"}),
           std::nullopt});
  // Calls the timer's handler directly, so the test does not wait for a tick.
  window->tmrMetaTimer();
  EXPECT_EQ(window->lblInfo->text(), "Now playing: Miles Davis - So What");
  EXPECT_EQ(ApplicationTitle(), "Miles Davis - So What (" + kCaption + ")");
  EXPECT_EQ(ApplicationHint(), ApplicationTitle());
  EXPECT_EQ(window->grpAbout->title(), "Station: [128 Kbps] Jazz Radio");
  // The genre keeps the blank that follows the colon in the header, hence two spaces, while the
  // station name above loses the blanks around it.
  EXPECT_EQ(window->lblGenre->text(), "Genre:  Cool Jazz");
  EXPECT_EQ(window->lblStreamUrl->text(), "Stream url: http://jazz.example/");
  EXPECT_EQ(window->lblStreamUrl->toolTip(), "Click to visit http://jazz.example/");
  // Composed with CR separators; the tray gets them as line breaks it shows.
  EXPECT_EQ(window->TrayIcon1->toolTip(), kCaption + "\nMiles Davis - So What\nStation: Jazz Radio");
}

TEST_F(PollerTest, HttpHeadersServeWhenThereAreNoIcyHeaders) {
  Playing({std::nullopt, std::nullopt, HeaderBlock({"HTTP/1.0 200 OK", "icy-name:Talk", "icy-genre:News"})});
  window->tmrMetaTimer();
  // Without an icy-br header there is no bitrate in brackets before the name.
  EXPECT_EQ(window->grpAbout->title(), "Station: Talk");
  EXPECT_EQ(window->lblGenre->text(), "Genre: News");
  EXPECT_EQ(window->lblInfo->text(), "Now playing:");  // no metadata: the title stays
  // lblInfo still at its design text: the tooltip's middle line is empty.
  EXPECT_EQ(window->TrayIcon1->toolTip(), kCaption + "\n\nStation: Talk");
}

TEST_F(PollerTest, MetadataWithoutTitleLeavesTheTitleTexts) {
  Playing({"StreamUrl='x';", std::nullopt, std::nullopt});
  window->tmrMetaTimer();
  EXPECT_EQ(window->lblInfo->text(), "Now playing:");
  // Still the value set by Playing: a tick without a StreamTitle must not write the title.
  EXPECT_EQ(ApplicationTitle(), "orvanta");
  EXPECT_EQ(window->grpAbout->title(), "About radio station");
}

TEST_F(PollerTest, StopShowsTheTextsOfNoStreamAndTheNextTickChangesNothing) {
  Playing({"StreamTitle='First';", HeaderBlock({"icy-genre:Rock"}), std::nullopt});
  window->tmrMetaTimer();
  window->cmdStopClick();
  // A tick that arrives after the stop must not bring back the title or genre of the stopped
  // stream.
  window->tmrMetaTimer();
  EXPECT_EQ(window->lblInfo->text(), "Now playing:");
  EXPECT_EQ(window->lblGenre->text(), "Genre:");
}

TEST_F(PollerTest, TrayHintIsCutTo127Characters) {
  const std::string longName(200, 'n');
  Playing({"StreamTitle='T';", HeaderBlock({"icy-name:" + longName}), std::nullopt});
  window->tmrMetaTimer();
  // The full hint is 43 characters of caption, 12 of title and line texts and 200 of name, 255 in
  // all. After the cut to 127, 72 of the name's letters remain.
  const QString full = kCaption + "\nT\nStation: " + QString::fromStdString(longName);
  EXPECT_EQ(window->TrayIcon1->toolTip(), full.left(127));
}

// ---- the spectrum ----

TEST_F(WindowTest, RenderersAreCreatedForThePaintBoxWithTheirColours) {
  Start();
  ASSERT_TRUE(window->MainSpectrum);
  EXPECT_EQ(window->MainSpectrum->Mode(), 0);
  // Colours are stored as 0x00BBGGRR: 3308846 is 0x327D2E, which is RGB 46,125,50, the same green
  // as the homepage link.
  EXPECT_EQ(window->MainSpectrum->Pen(), 3308846u);
  EXPECT_EQ(window->MainSpectrum->BackColor(), 5287756u);
  // The frame has to match the paint box, which is 34 x 34 in the layout.
  EXPECT_EQ(window->MainSpectrum->FrameWidth(), 34);
  EXPECT_EQ(window->MainSpectrum->FrameHeight(), 34);
}

TEST_F(WindowTest, SpectrumTickDrawsTheFftIntoThePaintBox) {
  Start();
  window->StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  window->cmdPlay->click();
  engine.calls.clear();
  window->tmrSpectumTimer();
  // Compares the whole call list, so one tick must make exactly one engine call. The calls made by
  // Play were cleared before it.
  EXPECT_EQ(engine.calls, std::vector<std::string>{"ChannelGetData(100,0x80000002)"});
  ASSERT_TRUE(window->PaintBox1->hasFrame());
  // Silence: the background colour (0x50AF4C as 0x00BBGGRR is RGB 76,175,80).
  EXPECT_EQ(window->PaintBox1->frame().pixelColor(10, 5), QColor(76, 175, 80));
  // Stopping has to drop the last frame, or the box would keep showing a stopped stream's
  // spectrum.
  window->cmdStop->click();
  EXPECT_FALSE(window->PaintBox1->hasFrame());
}

TEST_F(WindowTest, SpectrumTickBeforeTheRenderersExistDrawsNothing) {
  Start();
  // Puts the window in the state before its renderers are created. A tick must cope with the empty
  // pointer.
  window->MainSpectrum.reset();
  window->tmrSpectumTimer();
  EXPECT_FALSE(window->PaintBox1->hasFrame());
}

TEST_F(WindowTest, FailedDataCallLeavesTheBufferAsItWas) {
  Start();
  // A value other than zero, so that a buffer cleared by the tick would be noticed.
  window->FFTBuffer.fill(0.5f);
  window->tmrSpectumTimer();  // Channel 0: the engine refuses and writes nothing
  EXPECT_EQ(window->FFTBuffer[3], 0.5f);
  // A refused data call does not skip the drawing: the frame is made from the values already in
  // the buffer.
  EXPECT_TRUE(window->PaintBox1->hasFrame());
}

// An equal frame is kept as it is (no repaint); a new one replaces it in place, leaving a copy
// someone still holds and the renderer's reused buffer alone.
TEST(PaintBoxFrames, EqualFramesAreKeptNewOnesReplaceThemAndHeldCopiesStay) {
  PaintBox box;
  std::vector<std::uint32_t> first(6 * 4, 0xFF102030u);
  box.CopyFrame(first.data(), 6, 4);
  // A QImage copy shares its pixels until one side changes, so this copy would show it if the box
  // wrote into the shared pixels.
  const QImage held = box.frame();
  box.CopyFrame(first.data(), 6, 4);
  EXPECT_EQ(box.frame(), held);
  std::vector<std::uint32_t> second = first;
  second[7] = 0xFFA0B0C0u;  // pixel (1, 1)
  box.CopyFrame(second.data(), 6, 4);
  EXPECT_EQ(box.frame().pixel(1, 1), 0xFFA0B0C0u);
  EXPECT_EQ(held.pixel(1, 1), 0xFF102030u);
  // Overwrites the caller's buffer after it was handed over. The box must have its own copy of the
  // pixels, because the renderer reuses its buffer for the next frame.
  second.assign(second.size(), 0u);
  EXPECT_EQ(box.frame().pixel(1, 1), 0xFFA0B0C0u);
  // The same 24 pixels in another shape, 3 x 8 instead of 6 x 4, so the size has to be part of the
  // comparison. Pixel (2, 7) is the last one, index 7 * 3 + 2 = 23.
  box.CopyFrame(first.data(), 3, 8);
  EXPECT_EQ(box.frame().size(), QSize(3, 8));
  EXPECT_EQ(box.frame().pixel(2, 7), 0xFF102030u);
}

}  // namespace
}  // namespace orvanta::testing

namespace orvanta::testing {
// "RadioPlayer.beta.exe" is cut to "RadioPlayer", and everything after the first letter becomes
// lower case. The first letter stays as it is: "orvanta.exe" gives "orvanta", not "Orvanta".
TEST(DefaultApplicationTitle, CutAtTheFirstFullStopRestLowerCase) {
  EXPECT_EQ(DefaultApplicationTitle(QStringLiteral("RadioPlayer.beta.exe")), QStringLiteral("Radioplayer"));
  EXPECT_EQ(DefaultApplicationTitle(QStringLiteral("Orvanta")), QStringLiteral("Orvanta"));
  EXPECT_EQ(DefaultApplicationTitle(QStringLiteral("orvanta.exe")), QStringLiteral("orvanta"));
  EXPECT_EQ(DefaultApplicationTitle(QStringLiteral("ORVANTA")), QStringLiteral("Orvanta"));
}
}  // namespace orvanta::testing
