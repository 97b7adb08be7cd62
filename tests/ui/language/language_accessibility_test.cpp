// The window in Russian and German and back in English, the core's texts translated where
// they are shown, plural forms; and what a screen reader gets from the hand-made controls:
// the switches as check boxes that toggle through the action interface, names on every
// button, the buffer's state in words. (The title's announcement needs a real accessibility
// bus: the offscreen platform delivers no events; tests/ui/accessibility/atspi_test.py.)
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QWindow>
#include <QGuiApplication>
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

class LanguageTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    InstallTranslations(QStringLiteral("en"));
  }
};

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
    ASSERT_EQ(InstallTranslations(QString::fromLatin1(e.language)), QString::fromLatin1(e.language));
    Start();
    EXPECT_EQ(window->cmdPlay->text(), QString::fromUtf8(e.play));
    EXPECT_EQ(TranslateCoreText(QStringLiteral("Genre: Tones")), QString::fromUtf8(e.genre));
    EXPECT_EQ(
        TranslateCoreText(QStringLiteral("Station: x\nReason: Not an audio stream.")),
        QStringLiteral("%1: x\n%2")
            .arg(TranslateCoreText(QStringLiteral("Station: ")).chopped(2), QString::fromUtf8(e.reason)));
    const int counts[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(FindStationsWindow::tr("%n stations", nullptr, counts[i]), QString::fromUtf8(e.stations[i]));
    }
    window.reset();
  }
}

TEST_F(LanguageTest, LanguageSystemFollowsTheLocaleAndAnUnknownOneFallsBackToEnglish) {
  EXPECT_EQ(InstallTranslations(QStringLiteral("xx")), "en");
  EXPECT_EQ(TfrmMain::tr("Play"), "Play");
  EXPECT_EQ(InstallTranslations(QStringLiteral("de_AT")), "de");  // a country without a file of its own
  EXPECT_EQ(TfrmMain::tr("Play"), "Start");
}

TEST_F(LanguageTest, CopyingTheTitleAndOpeningTheHomepageWorkInTranslation) {
  InstallTranslations(QStringLiteral("ru"));
  Start();
  window->lblInfo->setText(TranslateCoreText(QStringLiteral("Now playing: Tone - One")));
  window->lblInfoClick(window->lblInfo);
  EXPECT_EQ(QApplication::clipboard()->text(), "Tone - One");
  window->lblStreamUrl->setToolTip(TranslateCoreText(QStringLiteral("Click to visit http://bench.example/")));
  window->lblStreamUrlClick();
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
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(sw);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), sw->onText());
    EXPECT_TRUE(a->state().checkable);
    const bool before = sw->isChecked();
    EXPECT_EQ(bool(a->state().checked), before);
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sw->isChecked(), !before);
    EXPECT_EQ(bool(a->state().checked), !before);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sw->isChecked(), before);
  }
  // The switch's handler ran as for a click: the setting was written.
  EXPECT_FALSE(settings->ReadBool("Orvanta", "AutoPlay", true));
}

TEST_F(AccessibilityTest, EveryControlHasANameAndTheRightRole) {
  Start();
  window->popWidgetClick();
  auto frmPlaylist = std::make_unique<TfrmPlaylist>(*window);
  FindStationsWindow find(*window);
  std::vector<QWidget*> controls;
  for (QWidget* top :
       std::initializer_list<QWidget*>{window.get(), window->frmWidget, frmPlaylist.get(), &find}) {
    for (QWidget* w : top->findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QSlider*>(w) ||
          qobject_cast<QProgressBar*>(w) || qobject_cast<PaintBox*>(w)) {
        controls.push_back(w);
      }
    }
  }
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
  EXPECT_EQ(volume->valueInterface()->currentValue().toInt(), window->scrlVol->value());
}

TEST_F(AccessibilityTest, TheBufferSaysItsStateInWords) {
  WriteIni("[urls]\r\nOne=http://127.0.0.1:9/one\r\n");
  Start();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->ProgressBar1);
  EXPECT_EQ(bar->text(QAccessible::Name), "Buffer");
  EXPECT_EQ(bar->text(QAccessible::Description), "Stopped");
  window->SetItemIndex(0);
  window->PlaySelectedStation();
  EXPECT_EQ(bar->text(QAccessible::Description), "Playing");
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), window->ProgressBar1->value());
  window->cmdPauseClick();
  EXPECT_EQ(bar->text(QAccessible::Description), "Paused");
  window->cmdStopClick();
  EXPECT_EQ(bar->text(QAccessible::Description), "Stopped");
}

}  // namespace
}  // namespace orvanta::testing
