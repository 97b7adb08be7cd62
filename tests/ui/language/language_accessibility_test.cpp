// The window in Russian and German and back in English, the core's texts translated where
// they are shown, plural forms; and what a screen reader gets from the hand-made controls:
// the switches as check boxes that toggle through the action interface, names on every
// button, the buffer's state in words. (The title's announcement needs a real accessibility
// bus: the offscreen platform delivers no events; tests/ui/accessibility/atspi_test.py.)
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "ui/desktop_widget/desktop_widget.h"
#include "ui/dialogs/add_station_dialog.h"
#include "ui/find_stations/find_stations_window.h"
#include "ui/language/language.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"
#include "ui/widgets/toggle_switch.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

// Builds the main window through the shared fixture and compares what it shows, and what Qt's
// accessibility layer reports about it, with fixed texts and roles. The language cases install a
// translation, usually start a window under it, and compare labels and translated core sentences
// with tables. The accessibility cases ask QAccessible for a widget's interface and check its
// name, role, state or value against the widget itself; they install no language and expect
// English. The installed language is state that outlasts a window, so TearDown puts English back
// after the base class has finished, or a case that ends in Russian would spoil later ones in the
// same process.
class LanguageTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    InstallTranslations(QStringLiteral("en"));
  }
};

// One row per language. The strings hold UTF-8, so they are read with fromUtf8; the language code
// alone goes through fromLatin1.
struct Expected {
  const char* language;
  const char* play;
  const char* genre;        // the core's "Genre: Tones" as shown
  const char* reason;       // the core's error reason as shown
  const char* stations[3];  // "%n stations" for 1, 3 and 5
};

TEST_F(LanguageTest, TheWindowSpeaksTheChosenLanguageAndEnglishStaysAsItWas) {
  const Expected table[] = {
      {"ru", "Играть", "Жанр: Tones", "Причина: Это не аудиопоток.", {"1 станция", "3 станции", "5 станций"}},
      {"de", "Start", "Genre: Tones", "Grund: Kein Audiostream.", {"1 Sender", "3 Sender", "5 Sender"}},
      // English is the source: the texts as they always were, "1 stations" included.
      {"en",
       "Play",
       "Genre: Tones",
       "Reason: Not an audio stream.",
       {"1 stations", "3 stations", "5 stations"}},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.language);
    // The return value is the language really in force, which for an unknown code is "en", so
    // comparing it with the request catches a translation that did not load. The language is
    // installed before Start() because the button's text is compared with no later retranslation.
    ASSERT_EQ(InstallTranslations(QString::fromLatin1(e.language)), QString::fromLatin1(e.language));
    Start();
    EXPECT_EQ(window->cmdPlay->text(), QString::fromUtf8(e.play));
    EXPECT_EQ(TranslateCoreText(QStringLiteral("Genre: Tones")), QString::fromUtf8(e.genre));
    // The expected text is built from the translated label: chopped(2) takes ": " off the end and
    // the pattern puts it back. In Russian "Станция: " becomes "Станция", and the whole is
    // "Станция: x\nПричина: Это не аудиопоток." The station's name x must come through untouched.
    EXPECT_EQ(
        TranslateCoreText(QStringLiteral("Station: x\nReason: Not an audio stream.")),
        QStringLiteral("%1: x\n%2")
            .arg(TranslateCoreText(QStringLiteral("Station: ")).chopped(2), QString::fromUtf8(e.reason)));
    // These counts reach the three Russian plural forms: 1 станция, 3 станции, 5 станций. German
    // shows "Sender" for all three.
    const int counts[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      // The count given to tr() both chooses the plural form and replaces %n.
      EXPECT_EQ(FindStationsWindow::tr("%n stations", nullptr, counts[i]), QString::fromUtf8(e.stations[i]));
    }
    // The window built under this row's language goes before the next row installs another and
    // calls Start() again.
    window.reset();
  }
}

// The core's reasons as the engine, the recorder, the directory client and the settings file
// write them: each shown translated with its variable parts kept, and in English unchanged.
TEST_F(LanguageTest, TheCoresReasonsAreTranslatedAndKeepTheirVariableParts) {
  // The English text is the input for all three languages and also the expected result for "en".
  struct Case {
    const char* english;
    const char* ru;
    const char* de;
  };
  // The rows with 1, 3 and 500 files show that a number inside a sentence picks the plural form:
  // файл, файла, файлов. They begin like the shorter "Recording stopped:" row, so the longer
  // sentence has to be recognised as itself and not as that prefix with free text after it. The
  // path with "%2" in it must survive as it is, which it would not if it were taken for a
  // placeholder while the parts are filled in. The last row matches nothing and must come back
  // unchanged in each language.
  const Case table[] = {
      {"Connection refused: nothing accepts connections at this address and port.",
       "В соединении отказано: по этому адресу и порту никто не принимает соединения.",
       "Verbindung abgelehnt: An dieser Adresse und diesem Port nimmt nichts Verbindungen an."},
      {"Timed out: the server did not answer within 10 s.",
       "Время ожидания истекло: сервер не ответил за 10 с.",
       "Zeitüberschreitung: Der Server hat nicht innerhalb von 10 s geantwortet."},
      {"Recording stopped: it has made 1 files, as many as one recording may make.",
       "Запись остановлена: создан 1 файл — больше одна запись создать не может.",
       "Aufnahme beendet: Sie hat 1 Datei angelegt, so viele, wie eine Aufnahme anlegen darf."},
      {"Recording stopped: it has made 3 files, as many as one recording may make.",
       "Запись остановлена: создано 3 файла — больше одна запись создать не может.",
       "Aufnahme beendet: Sie hat 3 Dateien angelegt, so viele, wie eine Aufnahme anlegen darf."},
      {"Recording stopped: it has made 500 files, as many as one recording may make.",
       "Запись остановлена: создано 500 файлов — больше одна запись создать не может.",
       "Aufnahme beendet: Sie hat 500 Dateien angelegt, so viele, wie eine Aufnahme anlegen darf."},
      // The shorter sibling, with the system's own words kept.
      {"Recording stopped: No space left on device", "Запись остановлена: No space left on device",
       "Aufnahme beendet: No space left on device"},
      {"The proxy http://p.example:3128 refused the connection to the station: HTTP 407 (proxy "
       "authentication "
       "required).",
       "Прокси http://p.example:3128 отказал в соединении со станцией: HTTP 407 (прокси требует "
       "авторизации).",
       "Der Proxy http://p.example:3128 hat die Verbindung zum Sender abgelehnt: HTTP 407 (Proxy-Anmeldung "
       "erforderlich)."},
      {"Cannot write /music/%2 a: Permission denied", "Не удалось записать /music/%2 a: Permission denied",
       "/music/%2 a kann nicht geschrieben werden: Permission denied"},
      {"Connection refused: nothing accepts connections at this address and port. Proxy: socks5h://q:1080.",
       "В соединении отказано: по этому адресу и порту никто не принимает соединения. Прокси: "
       "socks5h://q:1080.",
       "Verbindung abgelehnt: An dieser Adresse und diesem Port nimmt nichts Verbindungen an. Proxy: "
       "socks5h://q:1080."},
      {"The station directory answered with an error (HTTP 503).",
       "Каталог станций ответил ошибкой (HTTP 503).",
       "Das Senderverzeichnis hat mit einem Fehler geantwortet (HTTP 503)."},
      {"Playlists nest too deeply.", "Слишком глубокая вложенность плейлистов.",
       "Die Playlists sind zu tief verschachtelt."},
      {"Something the table does not know.", "Something the table does not know.",
       "Something the table does not know."},
  };
  for (const char* language : {"ru", "de", "en"}) {
    SCOPED_TRACE(language);
    ASSERT_EQ(InstallTranslations(QString::fromLatin1(language)), QString::fromLatin1(language));
    for (const Case& c : table) {
      // The first letter is enough to choose the column, as "ru", "de" and "en" differ there; "en"
      // falls through to the English text.
      const char* expected = language[0] == 'r' ? c.ru : language[0] == 'd' ? c.de : c.english;
      EXPECT_EQ(TranslateCoreSentence(QString::fromUtf8(c.english)), QString::fromUtf8(expected));
    }
  }
  // The error box's details: the list of tried addresses, each reason under its address.
  InstallTranslations(QStringLiteral("ru"));
  // The loop above ends in English, hence the Russian installed again just before. Labels and
  // reasons change, while the addresses, the numbering, the blank line and the four-space indent
  // must stay.
  EXPECT_EQ(
      TranslateCoreText(QStringLiteral("Station: http://a/list.pls\nReason: Playlists nest too deeply.\n\n"
                                       "Addresses tried, in order:\n1. http://b/\n"
                                       "    Not tried: the time limit for starting the station had passed.")),
      QStringLiteral("Станция: http://a/list.pls\nПричина: Слишком глубокая вложенность плейлистов.\n\n"
                     "Проверенные адреса, по порядку:\n1. http://b/\n"
                     "    Не проверен: время на запуск станции истекло."));
}

TEST_F(LanguageTest, LanguageSystemFollowsTheLocaleAndAnUnknownOneFallsBackToEnglish) {
  EXPECT_EQ(InstallTranslations(QStringLiteral("xx")), "en");
  // Called on the class, so no window is needed: tr() looks the text up in the translation
  // installed at that moment.
  EXPECT_EQ(TfrmMain::tr("Play"), "Play");
  EXPECT_EQ(InstallTranslations(QStringLiteral("de_AT")), "de");  // a country without a file of its own
  // Shows that the German texts are loaded, not merely that the language code was reported.
  EXPECT_EQ(TfrmMain::tr("Play"), "Start");
}

TEST_F(LanguageTest, CopyingTheTitleAndOpeningTheHomepageWorkInTranslation) {
  InstallTranslations(QStringLiteral("ru"));
  Start();
  // The label holds a translated prefix followed by the title. The click must copy the title
  // alone, so the prefix has to be recognised in Russian too; " - " inside the title must not cut
  // it.
  window->lblInfo->setText(TranslateCoreText(QStringLiteral("Now playing: Tone - One")));
  window->lblInfoClick(window->lblInfo);
  EXPECT_EQ(QApplication::clipboard()->text(), "Tone - One");
  // The tool tip is where this test puts the address, inside a translated sentence, and the click
  // must open exactly that address.
  window->lblStreamUrl->setToolTip(TranslateCoreText(QStringLiteral("Click to visit http://bench.example/")));
  window->lblStreamUrlClick();
  // Asserted before front(), which is undefined on an empty vector.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), QUrl(QStringLiteral("http://bench.example/")));
}

// ---- accessibility ----

using AccessibilityTest = MainWindowTest;

TEST_F(AccessibilityTest, SwitchesAreCheckBoxesThatToggleThroughTheActionInterface) {
  Start();
  for (ToggleSwitch* sw : {window->swHideOnStart, window->swShowWidget, window->swAutoPlay,
                           window->swAutoRunWindows, window->swShowTrayIcon}) {
    SCOPED_TRACE(sw->objectName().toStdString());
    // Qt owns the interface and keeps it in a cache, so it must not be deleted here.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sw);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), sw->onText());
    EXPECT_TRUE(a->state().checkable);
    // The state is taken from the switch rather than fixed, so the loop holds for switches that
    // start on and for those that start off.
    const bool before = sw->isChecked();
    // The checked flag is an integer bit-field, converted to bool so that it compares with
    // isChecked().
    EXPECT_EQ(bool(a->state().checked), before);
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sw->isChecked(), !before);
    EXPECT_EQ(bool(a->state().checked), !before);
    // The second toggle tests the other direction and leaves the switch as it was found. The
    // AutoPlay check after the loop passes true as the default, so its false has to come from a
    // stored value.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sw->isChecked(), before);
  }
  // The switch's handler ran as for a click: the setting was written.
  EXPECT_FALSE(settings->ReadBool("Orvanta", "AutoPlay", true));
}

// The controls of one window that a reader must name.
std::vector<QWidget*> NamedControls(QWidget* top) {
  std::vector<QWidget*> controls;
  // findChildren goes down through all levels, including windows that are children of this one;
  // the w->window() test below drops what belongs to those.
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // a line edit's clear button
    // A list's header and a combo box's drop-down are parts of their control, not controls.
    if (qobject_cast<QHeaderView*>(w) != nullptr || w->window() != top) continue;
    // Labels and plain containers match none of these types and are left out. A new kind of
    // control has to be added here, or its missing name goes unnoticed.
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QSlider*>(w) ||
        qobject_cast<QProgressBar*>(w) || qobject_cast<PaintBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
        qobject_cast<QComboBox*>(w)) {
      controls.push_back(w);
    }
  }
  return controls;
}

// An empty list passes without a single check, so a caller that needs controls to be there must
// check the count itself. The ASSERT returns from this helper only; the calling test goes on.
void ExpectNamed(const std::vector<QWidget*>& controls) {
  for (QWidget* w : controls) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    // Trimmed, so a name made of spaces fails as well. EXPECT lets the loop continue, and one run
    // reports all the unnamed controls.
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
        << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
        << w->window()->objectName().toStdString();
  }
}

// The windows the first test does not open: History (where the build has it), Edit station
// and the About box, each with every control named and its role right.
TEST_F(AccessibilityTest, HistoryEditStationAndAboutNameTheirControls) {
  // Written before Start() so that the window loads the station, which EditStation(0) then finds
  // at index 0.
  WriteIni("[urls]\r\nOne=http://127.0.0.1:9/one\r\n");
  Start();
  // Edit station: the add dialog with the station's name and address and Save.
  TfrmPlaylist edit(*window);
  edit.EditStation(0);
  // The window title proves that the dialog is in its edit state before its controls are checked.
  ASSERT_EQ(edit.windowTitle(), "Edit station");
  ExpectNamed(NamedControls(&edit));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(edit.cmdAddStation)->text(QAccessible::Name), "Save");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(edit.txtName)->role(), QAccessible::EditableText);

  // History, through its tray item.
  QAction* history = nullptr;
  // The item is found by its English text, so this relies on English being installed. Without a
  // match the pointer stays null and the History part is skipped, not failed.
  for (QAction* a : window->popTray->actions()) {
    if (a->text() == QLatin1String("History...")) history = a;
  }
  if (history != nullptr) {
    history->trigger();
    QWidget* frmHistory = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QLatin1String("frmHistory")) frmHistory = top;
    }
    ASSERT_NE(frmHistory, nullptr);
    const std::vector<QWidget*> controls = NamedControls(frmHistory);
    // Guards against an empty or half-filled window, for which ExpectNamed would pass with little
    // or nothing checked.
    EXPECT_GE(controls.size(), 4u);
    ExpectNamed(controls);
    const auto* list = frmHistory->findChild<QAbstractItemView*>(QStringLiteral("lstHistory"));
    ASSERT_NE(list, nullptr);
    // The const_cast is needed because queryAccessibleInterface takes a pointer to a non-const
    // object.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QAbstractItemView*>(list))->role(),
              QAccessible::Tree);
    frmHistory->close();
  }

  // About: the real message box, looked at while it is open.
  SetNoticeHandler({});
  QString aboutText;
  std::vector<QString> aboutButtons;
  // The box runs its own event loop inside click(), so the look at it has to be queued beforehand;
  // the zero timer fires once that loop runs. Closing the box at the end lets click() return. An
  // ASSERT that fails here leaves the lambda only.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    for (QLabel* label : box->findChildren<QLabel*>()) {
      aboutText += QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    }
    for (QWidget* w : NamedControls(box)) {
      aboutButtons.push_back(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name));
    }
    box->close();
  });
  // Blocks until the lambda has closed the box. Had the lambda found no box, both results would
  // still be empty and the two checks below would fail.
  window->cmdAbout->click();
  EXPECT_TRUE(aboutText.contains(QLatin1String("internet radio client by Morvessa.")));
  // Comparing whole vectors demands exactly one control in the box, named OK.
  EXPECT_EQ(aboutButtons, std::vector<QString>{QStringLiteral("OK")});
}

TEST_F(AccessibilityTest, ShiftF10OpensTheTrayMenuFromTheMainWindow) {
  Start();
  window->show();
  QApplication::setActiveWindow(window.get());
  // Keyboard focus needs an active window, so the test waits for that before it sets the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->cmdPlay->setFocus();
  // The key goes to the button and not to the window, which shows that the shortcut works while a
  // child control has the focus.
  QTest::keyClick(window->cmdPlay, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(window->popTray->isVisible());
  // An open popup takes keyboard and mouse input, so it is closed before the test ends.
  window->popTray->hide();
}

TEST_F(AccessibilityTest, EveryControlHasANameAndTheRightRole) {
  Start();
  // Opens the desktop widget first, since window->frmWidget and its buttons are used below.
  window->popWidgetClick();
  auto frmPlaylist = std::make_unique<TfrmPlaylist>(*window);
  FindStationsWindow find(*window);
  std::vector<QWidget*> controls;
  // Unlike NamedControls, this loop does not compare w->window() with the top window. A window
  // that is a child of another one in the list has its controls collected twice, which does no
  // harm to the name checks but does raise the count.
  for (QWidget* top :
       std::initializer_list<QWidget*>{window.get(), window->frmWidget, frmPlaylist.get(), &find}) {
    for (QWidget* w : top->findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QSlider*>(w) ||
          qobject_cast<QProgressBar*>(w) || qobject_cast<PaintBox*>(w)) {
        controls.push_back(w);
      }
    }
  }
  // Keeps the loop below from passing on a nearly empty list. The count still includes the "qt_"
  // children that the loop skips.
  ASSERT_GT(controls.size(), 30u);
  for (QWidget* w : controls) {
    if (w->objectName().startsWith(QLatin1String("qt_"))) continue;  // a line edit's clear button
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
        << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
        << w->window()->objectName().toStdString();
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window->cmdAbout)->text(QAccessible::Name), "About");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window->frmWidget->cmdNextW)->role(), QAccessible::Button);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window->PaintBox1)->role(), QAccessible::Graphic);
  QAccessibleInterface* volume = QAccessible::queryAccessibleInterface(window->scrlVol);
  ASSERT_NE(volume->valueInterface(), nullptr);
  // The value interface returns a QVariant, converted to int to compare with the slider's own
  // value.
  EXPECT_EQ(volume->valueInterface()->currentValue().toInt(), window->scrlVol->value());
}

TEST_F(AccessibilityTest, TheBufferSaysItsStateInWords) {
  WriteIni("[urls]\r\nOne=http://127.0.0.1:9/one\r\n");
  Start();
  // One pointer serves the whole test: text() is asked again after each step and must give the
  // state of that moment.
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->ProgressBar1);
  EXPECT_EQ(bar->text(QAccessible::Name), "Buffer");
  EXPECT_EQ(bar->text(QAccessible::Description), "Stopped");
  window->SetItemIndex(0);
  window->PlaySelectedStation();
  // Checked with no wait in between, so the station has to be playing by the time
  // PlaySelectedStation() returns.
  EXPECT_EQ(bar->text(QAccessible::Description), "Playing");
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), window->ProgressBar1->value());
  window->cmdPauseClick();
  EXPECT_EQ(bar->text(QAccessible::Description), "Paused");
  window->cmdStopClick();
  EXPECT_EQ(bar->text(QAccessible::Description), "Stopped");

  // While the server has not answered, then while the buffer fills.
  QString connecting;
  QString buffering;
  engine.createDelayMs = 3000;
  // Set up before the call because PlaySelectedStation() returns only when the start is over. The
  // timer fires while the engine still holds back its answer, notes the description, then has the
  // engine answer so that the rest of the 3000 ms need not pass.
  QTimer::singleShot(50, [&] {
    connecting = bar->text(QAccessible::Description);
    engine.AnswerPendingCreates();
  });
  engine.defaultPasses = {{100, 10, 1}, {100, 60, 1}, {100, 100, 1}};
  // Counted from passCount because the first playback in this test may already have used some
  // passes; plus one means the next pass to come.
  engine.OnPass(engine.passCount + 1, [&] { buffering = bar->text(QAccessible::Description); });
  window->PlaySelectedStation();
  // Both strings were filled by callbacks during the call above. A callback that never ran leaves
  // its string empty, and the check fails. The text ends in the single character "…", not in three
  // dots.
  EXPECT_EQ(connecting, "Connecting…");
  EXPECT_EQ(buffering, "Buffering");
  EXPECT_EQ(bar->text(QAccessible::Description), "Playing");
}

}  // namespace
}  // namespace orvanta::testing
