// The station list and the add-station dialog.
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "orvanta/build_config.h"
#include "ui/dialogs/add_station_dialog.h"
#include "ui/widgets/labels.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

// Exercises the station list and the add-station dialog on a main window that is usually started
// with three stations. Input arrives as Qt mouse and key events or as direct calls of the window's
// handlers, and the outcome is read from the list widget, the [urls] section, the engine's
// StreamCreateURL calls and the collected notices. Settings have to be in place before Start(),
// because the list is filled from them then, and the helpers need the window that Start() creates.
// Running through the tests is the distinction between selecting a station and playing it: a right
// click, an added station or a matching stored URL selects without opening a stream.
const QString kDefaultName = QStringLiteral("Радиостанция1");

// The helpers use window directly, so a test has to call Start() or StartWithStations() before any
// of them.
class StationsTest : public MainWindowTest {
 protected:
  // Three stations; url is the last one played.
  void StartWithStations(const std::string& url = "http://127.0.0.1:9/none") {
    // The default url ends in /none and matches none of the three stations, so a test begins with
    // nothing selected unless it passes another address.
    WriteIni("[Orvanta]\r\nurl=" + url +
             "\r\n[urls]\r\nAlpha=http://127.0.0.1:9/alpha\r\nBeta=http://127.0.0.1:9/beta\r\n"
             "Gamma=http://127.0.0.1:9/gamma\r\n");
    Start();
  }

  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < window->lstPlaylist->count(); ++i) names << window->lstPlaylist->item(i)->text();
    return names;
  }

  QPoint ItemCentre(int row) const {
    // visualItemRect is in viewport coordinates, the same ones Press expects.
    return window->lstPlaylist->visualItemRect(window->lstPlaylist->item(row)).center();
  }

  QPoint BelowLastItem() const {
    // Needs at least one item; the point lies 20 pixels under the last one, inside the list but on
    // no station.
    const QRect last =
        window->lstPlaylist->visualItemRect(window->lstPlaylist->item(window->lstPlaylist->count() - 1));
    return {last.center().x(), last.bottom() + 20};
  }

  // Events go to the viewport, because that is the widget which receives the mouse in a scrolling
  // list. sendEvent delivers at once, so the effects can be checked as soon as this returns.
  // Passing MouseButtonDblClick as the type replaces the press, as Qt does for the second press of
  // a double click.
  void Press(Qt::MouseButton button, QPoint pos, QEvent::Type type = QEvent::MouseButtonPress) {
    QWidget* viewport = window->lstPlaylist->viewport();
    QMouseEvent press(type, pos, viewport->mapToGlobal(pos), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    // On a release the button is named as the cause but is no longer among those held down, hence
    // NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, viewport->mapToGlobal(pos), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &release);
  }

  QByteArray FileBytes() const {
    QFile file(QString::fromStdString(iniPath));
    // A file that can't be opened reads as empty, so a comparison of two reads needs the file to
    // exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // In call order and with all arguments, so a test can check both how many connections were
  // opened and to which address.
  std::vector<std::string> Opened() const { return engine.CallsStartingWith("StreamCreateURL"); }

  // frmPlaylist points to the dialog opened last; a further request replaces the pointer, so a
  // test that needs both dialogs keeps the references.
  TfrmPlaylist& OpenDialog() {
    window->cmdAddToPlalist->click();
    return *window->frmPlaylist;
  }

  // Goes through the button, so the input passes the same checks as a user's. The outcome, be it a
  // stored station or a notice, is there on return.
  void Add(TfrmPlaylist& dialog, const QString& name, const QString& url) {
    dialog.txtName->setText(name);
    dialog.txtURL->setText(url);
    dialog.cmdAddStation->click();
  }
};

TEST_F(StationsTest, FirstStartCreatesTheDefaultStation) {
  Start();
  EXPECT_EQ(Names(), QStringList{kDefaultName});
  EXPECT_EQ(settings->ReadString("urls", kDefaultName.toStdString(), ""), build::kDefaultStationUrl);
  // The default URL is also the current one, so the station is selected.
  EXPECT_EQ(window->ItemIndex(), 0);
}

TEST_F(StationsTest, UnwritableSettingsLeaveTheListEmpty) {
  // The folder does not exist, so the default station can't be written, and a station that could
  // not be stored is not listed either.
  settings =
      std::make_unique<SettingsFile>(dir.filePath(QStringLiteral("missing/Orvanta.ini")).toStdString());
  Start();
  EXPECT_EQ(window->lstPlaylist->count(), 0);
}

// One and Three both carry the current URL, and the later one wins: index 2. Four differs in
// letter case and does not count, otherwise index 3 would be selected.
TEST_F(StationsTest, LoadsNamesInFileOrderAndSelectsTheLastStationWithTheCurrentUrl) {
  WriteIni(
      "[Orvanta]\r\nurl=http://127.0.0.1:9/same\r\n[urls]\r\nOne=http://127.0.0.1:9/same\r\n"
      "Two=http://127.0.0.1:9/other\r\nThree=http://127.0.0.1:9/same\r\nFour=http://127.0.0.1:9/SAME\r\n");
  Start();
  EXPECT_EQ(Names(), (QStringList{"One", "Two", "Three", "Four"}));
  EXPECT_EQ(window->ItemIndex(), 2);  // letter case of the URL counts
  EXPECT_TRUE(Opened().empty());      // selecting plays nothing
}

TEST_F(StationsTest, NoStationWithTheCurrentUrlSelectsNothing) {
  StartWithStations();
  // -1 stands for no selection, here and in the other tests.
  EXPECT_EQ(window->ItemIndex(), -1);
}

TEST_F(StationsTest, PressOnAnEmptyListShowsTheNoticeForEveryButton) {
  StartWithStations();
  // Empties the widget alone; the file still has its three stations, so the notice depends on what
  // is listed and not on what is stored.
  window->lstPlaylist->clear();
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    // Cleared per button, so the comparison with a single text proves one notice for each press.
    notices.clear();
    Press(button, {10, 5});
    ASSERT_EQ(NoticeTexts(), std::vector<QString>{"Station list is empty!"});
    EXPECT_EQ(notices[0].caption, ApplicationTitle());
  }
  EXPECT_TRUE(Opened().empty());
}

TEST_F(StationsTest, LeftClickPlaysTheStationUnderThePointer) {
  StartWithStations();
  Press(Qt::LeftButton, ItemCentre(1));
  EXPECT_EQ(window->ItemIndex(), 1);
  EXPECT_EQ(window->StationUrl, "http://127.0.0.1:9/beta");
  // Comparing with a one-element list checks the address, the arguments and that no second
  // connection was opened.
  EXPECT_EQ(Opened(), std::vector<std::string>{"StreamCreateURL(http://127.0.0.1:9/beta,0,0x80940000)"});
  // Again on the same station: a fresh connection.
  Press(Qt::LeftButton, ItemCentre(1));
  EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(StationsTest, DoubleClickOpensTheStationTwice) {
  StartWithStations();
  Press(Qt::LeftButton, ItemCentre(2));
  // The second press arrives as a double-click event and has to count like an ordinary press: one
  // stream from the first, one from the second.
  Press(Qt::LeftButton, ItemCentre(2), QEvent::MouseButtonDblClick);
  EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(StationsTest, StationMissingFromTheFilePlaysTheDefaultUrl) {
  StartWithStations();
  // Removed after the list was filled, so Gamma can still be clicked. The address is looked up in
  // the file at the time of the click, and the default URL stands in when the entry is gone.
  settings->DeleteKey("urls", "Gamma");
  Press(Qt::LeftButton, ItemCentre(2));
  EXPECT_EQ(window->StationUrl, build::kDefaultStationUrl);
}

TEST_F(StationsTest, RightAndMiddleClickSelectWithoutPlaying) {
  StartWithStations();
  Press(Qt::RightButton, ItemCentre(2));
  EXPECT_EQ(window->ItemIndex(), 2);
  Press(Qt::MiddleButton, ItemCentre(0));
  EXPECT_EQ(window->ItemIndex(), 0);
  // Below the last item there is nothing to select, so nothing stays selected.
  Press(Qt::RightButton, BelowLastItem());
  EXPECT_EQ(window->ItemIndex(), -1);
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(notices.empty());
}

// A row fixes both the selection afterwards and the stream opened, so a step that moves without
// playing, or plays without moving, is caught.
struct StepCase {
  const char* name;
  // Index set before the step; -1 for nothing selected.
  int selected;
  bool next;
  int expected;
  const char* url;  // the station played, or nullptr
};

// Read as words in the test list.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepTest : public StationsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, PreviousAndNextStopAtTheEnds) {
  StartWithStations();
  // Selecting this way opens no stream, so whatever Opened() reports later comes from the step
  // itself.
  window->SetItemIndex(GetParam().selected);
  if (GetParam().next) {
    window->NextStation();
  } else {
    window->PreviousStation();
  }
  EXPECT_EQ(window->ItemIndex(), GetParam().expected);
  // No url in the row means the step had nowhere to go: no stream may be opened, not even the
  // current station again.
  if (GetParam().url == nullptr) {
    EXPECT_TRUE(Opened().empty());
  } else {
    EXPECT_EQ(Opened(),
              std::vector<std::string>{std::string("StreamCreateURL(") + GetParam().url + ",0,0x80940000)"});
  }
}

// With three stations the indexes run from 0 to 2. Next from no selection goes from -1 to 0 and
// plays Alpha, while Previous from -1 stays there. At either end the selection stays put instead
// of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepTest,
    ::testing::Values(StepCase{"PreviousOnFirst", 0, false, 0, nullptr},
                      StepCase{"PreviousWithNothing", -1, false, -1, nullptr},
                      StepCase{"PreviousInTheMiddle", 1, false, 0, "http://127.0.0.1:9/alpha"},
                      StepCase{"NextOnLast", 2, true, 2, nullptr},
                      StepCase{"NextWithNothing", -1, true, 0, "http://127.0.0.1:9/alpha"},
                      StepCase{"NextInTheMiddle", 1, true, 2, "http://127.0.0.1:9/gamma"}),
    [](const ::testing::TestParamInfo<StepCase>& p) { return std::string(p.param.name); });

TEST_F(StationsTest, NextOnAnEmptyListDoesNothing) {
  StartWithStations();
  window->lstPlaylist->clear();
  window->NextStation();
  window->PreviousStation();
  // Stepping through an empty list is silent, unlike a mouse press on it, which shows a notice.
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(notices.empty());
}

TEST_F(StationsTest, DeleteSelectedRemovesTheStationFromListAndFileButKeepsPlaying) {
  StartWithStations();
  Press(Qt::LeftButton, ItemCentre(1));
  const HSTREAM playing = window->Channel;
  // The right click selects the row without opening another stream, so the handle saved above
  // stays the one to compare with.
  Press(Qt::RightButton, ItemCentre(1));
  window->popDelSelClick();
  EXPECT_EQ(Names(), (QStringList{"Alpha", "Gamma"}));
  EXPECT_EQ(window->ItemIndex(), -1);
  // The fallback text "gone" comes back only when the key is absent, which tells a deleted entry
  // from an empty one.
  EXPECT_EQ(settings->ReadString("urls", "Beta", "gone"), "gone");
  EXPECT_EQ(settings->ReadString("urls", "Alpha", "gone"), "http://127.0.0.1:9/alpha");
  EXPECT_EQ(window->Channel, playing);
  // Deleting touches the list and the file, not the current address: it still names Beta, whose
  // stream goes on.
  EXPECT_EQ(window->StationUrl, "http://127.0.0.1:9/beta");
  // Nothing selected: nothing more to delete.
  window->popDelSelClick();
  EXPECT_EQ(window->lstPlaylist->count(), 2);
}

// ---- keys ----

void PressKey(QWidget* target, int key) {
  // Sent straight to the target, so neither the focus nor an active window is needed.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

TEST_F(StationsTest, EnterPlaysTheSelectedStationAndDeleteRemovesIt) {
  StartWithStations();
  window->SetItemIndex(2);
  PressKey(window->lstPlaylist, Qt::Key_Return);
  EXPECT_EQ(Opened(), std::vector<std::string>{"StreamCreateURL(http://127.0.0.1:9/gamma,0,0x80940000)"});
  PressKey(window->lstPlaylist, Qt::Key_Delete);
  EXPECT_EQ(Names(), (QStringList{"Alpha", "Beta"}));
  EXPECT_EQ(settings->ReadString("urls", "Gamma", "gone"), "gone");
  // Nothing selected now: Enter plays nothing.
  PressKey(window->lstPlaylist, Qt::Key_Enter);
  EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(StationsTest, EnterInTheDialogAddsAndEscClosesIt) {
  StartWithStations();
  window->show();
  TfrmPlaylist& dialog = OpenDialog();
  dialog.txtName->setText(QStringLiteral("Keys FM"));
  dialog.txtURL->setText(QStringLiteral("http://127.0.0.1:9/keys"));
  // The key goes to the address field and not to the button: Enter in a field is enough to add the
  // station.
  PressKey(dialog.txtURL, Qt::Key_Return);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(settings->ReadString("urls", "Keys FM", ""), "http://127.0.0.1:9/keys");
  EXPECT_FALSE(dialog.isVisible());

  TfrmPlaylist& second = OpenDialog();
  second.txtName->setText(QStringLiteral("Never"));
  PressKey(second.txtName, Qt::Key_Escape);
  EXPECT_FALSE(second.isVisible());
  // A dialog left with Esc stores nothing, although a name had been typed; "absent" is the
  // fallback for a missing key.
  EXPECT_EQ(settings->ReadString("urls", "Never", "absent"), "absent");
}

// ---- the add-station dialog ----

TEST_F(StationsTest, DialogOpensEmptyAndPlacedUnderTheMainWindowsTop) {
  StartWithStations();
  window->move(300, 200);
  const int mainWidth = window->frameGeometry().width();  // as it is when the dialog is asked for
  TfrmPlaylist& dialog = OpenDialog();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.windowTitle(), "Add to playlist...");
  EXPECT_EQ(dialog.size(), QSize(304, 117));
  EXPECT_TRUE(dialog.txtName->text().isEmpty());
  EXPECT_TRUE(dialog.txtURL->text().isEmpty());
  EXPECT_EQ(dialog.txtName->placeholderText(), "Station name");
  EXPECT_EQ(dialog.txtURL->placeholderText(), "Station URL:");
  // Window positions count the frame in.
  EXPECT_EQ(dialog.pos().y(), window->pos().y() + dialog.height());
  // Centred on the main window, with each width halved on its own: for a main window at x = 300
  // and 400 wide, the 304 wide dialog goes to 300 + 200 - 152 = 348. Vertically it sits its own
  // height, 117, below the main window's top: 200 + 117 = 317.
  EXPECT_EQ(dialog.pos().x(), window->pos().x() + mainWidth / 2 - dialog.width() / 2);
}

TEST_F(StationsTest, AddingTrimsStoresListsAndSelectsTheStation) {
  StartWithStations();
  window->show();
  TfrmPlaylist& dialog = OpenDialog();
  // Spaces, tabs and a line break at the ends are trimmed before the checks, so the line break
  // here is no reason to refuse the name. Inside a name it is, as the refused cases show.
  Add(dialog, QStringLiteral("  \tJazz Radio \n"), QStringLiteral(" http://127.0.0.1:9/jazz\t "));
  EXPECT_TRUE(notices.empty());
  // The trimmed text is also put back into the fields, so the user sees what was stored.
  EXPECT_EQ(dialog.txtName->text(), "Jazz Radio");
  EXPECT_EQ(dialog.txtURL->text(), "http://127.0.0.1:9/jazz");
  EXPECT_EQ(Names().last(), "Jazz Radio");
  // The three stations from the file have the indexes 0 to 2; the new one is appended and
  // selected.
  EXPECT_EQ(window->ItemIndex(), 3);
  EXPECT_EQ(settings->ReadString("urls", "Jazz Radio", ""), "http://127.0.0.1:9/jazz");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(Opened().empty());  // a new station is not played
}

TEST_F(StationsTest, AddingWhileTheMainWindowIsHiddenStillStoresAndSelects) {
  StartWithStations();
  // Makes sure of the precondition: the start alone does not show the window, and adding must not
  // depend on its being visible.
  ASSERT_FALSE(window->isVisible());
  TfrmPlaylist& dialog = OpenDialog();
  Add(dialog, QStringLiteral("Night"), QStringLiteral("http://127.0.0.1:9/night"));
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(window->ItemIndex(), 3);
  EXPECT_EQ(settings->ReadString("urls", "Night", ""), "http://127.0.0.1:9/night");
  EXPECT_FALSE(dialog.isVisible());
}

// Each row is one attempt that has to fail with exactly one notice and leave the list and the file
// as they were.
struct RefusedCase {
  const char* name;
  QString stationName;
  QString url;
  QString notice;  // empty: the storability message
};

// Read as words in the test list.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedAddTest : public StationsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedAddTest, NothingIsStoredAndTheDialogStaysOpen) {
  StartWithStations();
  window->show();
  TfrmPlaylist& dialog = OpenDialog();
  // Read once the dialog is open, so a difference later can come only from the attempt to add.
  const QByteArray before = FileBytes();
  Add(dialog, GetParam().stationName, GetParam().url);
  // An ASSERT, because the lines below read notices[0], which must exist.
  ASSERT_EQ(notices.size(), 1u);
  if (GetParam().notice.isEmpty()) {
    EXPECT_TRUE(notices[0].text.contains("can't be stored")) << notices[0].text.toStdString();
  } else {
    EXPECT_EQ(notices[0].text, GetParam().notice);
  }
  EXPECT_EQ(notices[0].caption, ApplicationTitle());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(window->lstPlaylist->count(), 3);
  // Comparing the whole file also catches a write outside [urls], such as a section header
  // smuggled in through a line break in the URL.
  EXPECT_EQ(FileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedAddTest,
    ::testing::Values(RefusedCase{"EmptyName", "", "http://x/", "All fields can't be empty!"},
                      RefusedCase{"BlankUrl", "Name", " \t ", "All fields can't be empty!"},
                      RefusedCase{"BothBlank", "  ", "", "All fields can't be empty!"},
                      RefusedCase{"SameNameOtherCase", "bETA", "http://x/", "Station already exists!"},
                      RefusedCase{"AllCaps", "ALPHA", "http://x/", "Station already exists!"},
                      RefusedCase{"EqualsSign", "a=b", "http://x/", ""},
                      RefusedCase{"SectionBracket", "[news]", "http://x/", ""},
                      RefusedCase{"Comment", ";late", "http://x/", ""},
                      RefusedCase{"Quoted", "\"Jazz\"", "http://x/", ""},
                      RefusedCase{"LineBreak", "Jazz\nRock", "http://x/", ""},
                      RefusedCase{"UrlLineBreak", "Jazz", "http://x/\r\n[Orvanta]", ""},
                      RefusedCase{"NotHttp", "Jazz", " ftp://127.0.0.1/jazz.mp3 ",
                                  "Only http:// and https:// addresses can be played. Please enter the "
                                  "station's stream URL, such as http://example.com:8000/stream."},
                      RefusedCase{"NoScheme", "Jazz", "jazz.example:8000/live",
                                  "Only http:// and https:// addresses can be played. Please enter the "
                                  "station's stream URL, such as http://example.com:8000/stream."}),
    [](const ::testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

TEST_F(StationsTest, DuplicateCheckIgnoresCyrillicLetterCase) {
  Start();
  TfrmPlaylist& dialog = OpenDialog();
  // The default station's name in capitals. A comparison that folds only Latin letters would take
  // it for a new name and list a second station.
  Add(dialog, QStringLiteral("РАДИОСТАНЦИЯ1"), QStringLiteral("http://127.0.0.1:9/x"));
  EXPECT_EQ(NoticeTexts(), std::vector<QString>{"Station already exists!"});
  EXPECT_EQ(window->lstPlaylist->count(), 1);
}

TEST_F(StationsTest, NameOnlyInTheFileIsAlsoADuplicate) {
  StartWithStations();
  // Written after the start, so the name is in the file but not in the list, and the list alone
  // could not reveal the duplicate.
  settings->WriteString("urls", "Added By Hand", "http://127.0.0.1:9/hand");  // listed at the next start
  TfrmPlaylist& dialog = OpenDialog();
  Add(dialog, QStringLiteral("added by hand"), QStringLiteral("http://127.0.0.1:9/other"));
  EXPECT_EQ(NoticeTexts(), std::vector<QString>{"Station already exists!"});
  // The existing address survives: the attempt under another letter case did not overwrite it.
  EXPECT_EQ(settings->ReadString("urls", "Added By Hand", ""), "http://127.0.0.1:9/hand");
  EXPECT_EQ(window->lstPlaylist->count(), 3);
}

TEST_F(StationsTest, NamesTheDialogAcceptsReadBackUnchanged) {
  // The rule and the settings file agree: what passes is stored and read back as it was.
  SettingsFile file(dir.filePath(QStringLiteral("roundtrip.ini")).toStdString());
  // Brackets, semicolon and apostrophe are fine inside a name; it is a leading bracket or
  // semicolon that gets refused. Blanks, a tab, a percent sign and Cyrillic letters have to
  // survive as well.
  const QStringList accepted{"Jazz FM", "Радио Рекорд", "a[b]", "x;y", "it's", "100% Hits", "Tab\tInside"};
  for (const QString& name : accepted) {
    // Stops at the first name the rule rejects, because the comparison below expects all of them
    // in the file.
    ASSERT_TRUE(TfrmPlaylist::StationNameProblem(name).isEmpty()) << name.toStdString();
    file.WriteString("urls", name.toStdString(), "http://127.0.0.1:9/" + std::to_string(name.size()));
  }
  std::vector<std::string> keys;
  file.ReadSection("urls", keys);
  QStringList readBack;
  for (const std::string& k : keys) readBack << QString::fromStdString(k);
  // Compares the order along with the names, so the section must also be read back in the order it
  // was written.
  EXPECT_EQ(readBack, accepted);
  for (const QString& refused : {QStringLiteral("a=b"), QStringLiteral("[x]"), QStringLiteral("\"q\"")}) {
    EXPECT_FALSE(TfrmPlaylist::StationNameProblem(refused).isEmpty()) << refused.toStdString();
  }
}

TEST_F(StationsTest, WriteFailureIsReportedAndTheNameStaysListedWithoutEntry) {
  StartWithStations();
  // The folder of the settings file is gone: every write fails, also for root.
  const std::string unwritable = dir.filePath(QStringLiteral("gone/Orvanta.ini")).toStdString();
  settings = std::make_unique<SettingsFile>(unwritable);
  window.reset();
  Start();
  TfrmPlaylist& dialog = OpenDialog();
  Add(dialog, QStringLiteral("Lost"), QStringLiteral("http://127.0.0.1:9/lost"));
  ASSERT_EQ(notices.size(), 1u);
  // The notice carries the path of the settings file, so the user can tell which file could not be
  // written.
  EXPECT_EQ(notices[0].text, QString::fromStdString("Unable to write to " + unwritable));
  EXPECT_EQ(notices[0].caption, ApplicationTitle());
  EXPECT_EQ(notices[0].icon, NoticeIcon::Error);
  EXPECT_TRUE(dialog.isVisible());
  // The name is listed although storing failed, while the dialog stays open with the input still
  // in it.
  EXPECT_EQ(Names().last(), "Lost");
}

TEST_F(StationsTest, TwoRequestsOpenTwoDialogsThatBothAdd) {
  StartWithStations();
  TfrmPlaylist& first = OpenDialog();
  TfrmPlaylist& second = OpenDialog();
  // The second request must create a dialog of its own instead of reusing the first; otherwise
  // both references would name the same object.
  ASSERT_NE(&first, &second);
  Add(second, "Two", "http://127.0.0.1:9/2");
  Add(first, "One", "http://127.0.0.1:9/1");
  // The order in the list follows the adding and not the opening: the second dialog added first,
  // so Two comes before One.
  EXPECT_EQ(Names(), (QStringList{"Alpha", "Beta", "Gamma", "Two", "One"}));
  EXPECT_EQ(settings->ReadString("urls", "One", ""), "http://127.0.0.1:9/1");
}

TEST_F(StationsTest, EditManuallyOpensTheSettingsFileAndClosesTheWindow) {
  StartWithStations();
  window->show();
  TfrmPlaylist& dialog = OpenDialog();
  // Calls the label's click handler directly; the fixture records the address in opened, and the
  // test checks that it is the settings file as a local file URL.
  dialog.lblEditManuallyClick();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(iniPath)));
  EXPECT_FALSE(dialog.isVisible());
  window->mnuEditManuallyClick();
  // The count is over both requests: one from the dialog's label, one from the menu item.
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_FALSE(window->isVisible());  // the close request hides it
}

TEST_F(StationsTest, EditManuallyReportsWhenTheFileCannotBeOpened) {
  StartWithStations();
  window->show();
  // Makes the request to open a file report failure, which is the one thing that differs from the
  // test before.
  shellResult = false;
  window->mnuEditManuallyClick();
  EXPECT_EQ(NoticeTexts(),
            std::vector<QString>{"Error while opening " + QString::fromStdString(iniPath) + "!"});
  // The window closes only after a successful open; on failure it stays, along with the notice.
  EXPECT_TRUE(window->isVisible());
}

TEST_F(StationsTest, EditManuallyLabelTurnsBoldUnderThePointer) {
  StartWithStations();
  TfrmPlaylist& dialog = OpenDialog();
  // Enter and leave are sent by hand, so the result does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(dialog.lblEditManually, &enter);
  EXPECT_TRUE(dialog.lblEditManually->font().bold());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(dialog.lblEditManually, &leave);
  // Leaving has to undo the bold type, or the label would stay highlighted after the first touch.
  EXPECT_FALSE(dialog.lblEditManually->font().bold());
}

}  // namespace
}  // namespace orvanta::testing
