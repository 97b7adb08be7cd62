// The desktop widget: placement, height fit, the picture buttons by tag with their hover
// colour, dragging, the menu, close-to-hide and copying the title.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include "shell_fixture.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"
#include "ui/widgets/toggle_switch.h"

namespace orvanta::testing {
namespace {

// Widget() brings the widget up through the tray command, as a user would, and Mouse() sends
// single events where QTest's whole clicks are too coarse. The main window, engine and settings
// come from the base fixture, so a test prepares its ini text before the first Widget() call.
class WidgetTest : public ShellTest {
 protected:
  TfrmWidget& Widget() {
    // Starts the program only when no window exists. A later call therefore shows the same widget
    // again, while window.reset() beforehand makes the next call start afresh.
    if (window == nullptr) Start();
    window->popWidget->trigger();
    return *window->frmWidget;
  }

  // Sends a mouse event to `target` as the window system would. The screen position follows
  // the pointer only, measured from where `target` was when the gesture began.
  static void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                    const QPoint& local, std::optional<QPoint> origin = std::nullopt) {
    // A drag moves the widget and its children under the pointer, so mapping through `target`
    // again in mid-gesture would add the widget's own movement to the pointer's. Drag tests pass
    // the origin taken before the press; without one the current place is used, which is right
    // while the widget stands still.
    const QPoint global = origin.value_or(target->mapToGlobal(QPoint(0, 0))) + local;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
};

TEST_F(WidgetTest, FirstUseSitsFivePixelsInFromTheWorkAreasCorner) {
  TfrmWidget& w = Widget();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvanta - internet radio client by Morvessa [widget]"));
  // The widget's own size is part of the sum: a widget 225 wide in a work area 1000 wide sits at x
  // = 770, leaving five pixels free on its right.
  EXPECT_EQ(w.x(), WorkArea().width() - (w.width() + 5));
  EXPECT_EQ(w.y(), WorkArea().height() - (w.height() + 5));
  EXPECT_EQ(w.pos(), w.DefaultPosition());
  EXPECT_GE(w.width(), 224);
  EXPECT_LE(w.width(), 229);
  EXPECT_EQ(w.SpectreW->size(), QSize(71, 25));
  EXPECT_EQ(w.lblStationW->text(), QStringLiteral("Orvanta - internet radio client by Morvessa"));
  EXPECT_EQ(w.lblInfoW->text(), QStringLiteral("Now playing:"));
  EXPECT_EQ(w.lblInfoW->toolTip(), QStringLiteral("Click to copy to clipboard"));
  EXPECT_NE(window->WidgetSpectrum, nullptr);
}

TEST_F(WidgetTest, StoredPositionIsUsedAndAJunkPartKeepsItsDefault) {
  WriteIni("[Orvanta]\nTopWidget=33\nLeftWidget=44\n");
  EXPECT_EQ(Widget().pos(), QPoint(44, 33));
  // Without the old window, the next Widget() call starts a new one that meets the second ini
  // text.
  window.reset();
  WriteIni("[Orvanta]\nTopWidget=33\nLeftWidget=west\n");
  TfrmWidget& w = Widget();
  // Each coordinate falls back by itself: "west" is no number, so x takes the default while y
  // keeps the stored 33.
  EXPECT_EQ(w.pos(), QPoint(WorkArea().width() - (w.width() + 5), 33));
}

TEST_F(WidgetTest, HeightFitsTheTitleWithEveryLineWholeWithinSixtyToSeventySeven) {
  TfrmWidget& w = Widget();
  const QString longTitle = QStringLiteral("A very long title that goes on and on ").repeated(12);
  const struct {
    QString title;
    int lines;     // the title's lines at the label's width
    bool elided;   // more than fits: the last whole line ends in an ellipsis
  } cases[] = {
      {QString(), 1, false},
      {QStringLiteral("Short"), 1, false},
      {QStringLiteral("Artist - A title long enough to wrap once onto a second line"), 2, false},
      {QStringLiteral("Artist - A title long enough to wrap twice, onto a second and then onto a third line"), 3,
       true},
      {longTitle, 3, true},
      {QStringLiteral("Short again"), 1, false},
  };
  // One widget goes through all the titles in order, so the last short title also proves that the
  // height shrinks again after the longest one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    w.lblInfoW->setText(c.title);
    // Called directly so that the height is fitted to the new text before the checks read it.
    w.evFormResize();
    EXPECT_GE(w.height(), TfrmWidget::kMinHeight);
    EXPECT_LE(w.height(), TfrmWidget::kMaxHeight);
    const QRect label = w.lblInfoW->geometry();
    // QRect::bottom() is top + height - 1, so the last row inside a window of height h is h - 1.
    EXPECT_LE(label.bottom(), w.height() - 1) << "the label lies inside the window";
    const int lineHeight = w.lblInfoW->fontMetrics().height();
    const QStringList shown = w.lblInfoW->DisplayedLines();
    // Every line drawn is whole: all of them fit the label's height.
    EXPECT_LE(static_cast<int>(shown.size()) * lineHeight, label.height());
    if (c.elided) {
      EXPECT_EQ(w.height(), TfrmWidget::kMaxHeight);
      // The title needs three lines but fewer are drawn even at the greatest height, which is why
      // the last one shown must carry the ellipsis.
      EXPECT_LT(shown.size(), c.lines) << shown.join('|').toStdString();
      EXPECT_TRUE(shown.last().endsWith(QChar(0x2026))) << shown.join('|').toStdString();
    } else {
      // An empty title still counts as one line.
      EXPECT_EQ(shown.size(), c.lines) << shown.join('|').toStdString();
      // The lines are joined with nothing between them, so the space at a wrap has to stay in its
      // line; otherwise two words would run together and differ from the title.
      EXPECT_EQ(shown.join(QString()).simplified(), c.title.simplified());
      // Nothing more than the title needs.
      EXPECT_LT(label.height(), (c.lines + 1) * lineHeight);
    }
    EXPECT_EQ(w.lblInfoW->text(), c.title) << "the label keeps the whole title";
  }
}

TEST_F(WidgetTest, PictureButtonsCarryTheirTagsAndPictures) {
  TfrmWidget& w = Widget();
  const struct {
    PictureButton* button;
    int tag;
    int picture;
    int left;
  } cases[] = {{w.cmdPlayW, 1, 3, 0},  {w.cmdPauseW, 2, 4, 24}, {w.cmdStopW, 3, 5, 48},
               {w.cmdPrevW, 4, 8, 72}, {w.cmdNextW, 5, 7, 96},  {w.cmdHomeW, 0, 11, 120}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.button->tag(), c.tag);
    // The buttons stand edge to edge, each 24 wide, so the left edges run 0, 24, 48 up to 120.
    // Their order on screen is not the order of the tags: home has tag 0 but comes last.
    EXPECT_EQ(c.button->geometry(), QRect(c.left, 0, 24, 25));
    // QIcon has no equality operator, so the rendered pixels are compared.
    EXPECT_EQ(c.button->icon().pixmap(24).toImage(), window->PngImageList24[c.picture].pixmap(24).toImage())
        << c.tag;
    EXPECT_TRUE(c.button->isTransparent());
  }
}

TEST_F(WidgetTest, ButtonsDispatchByTag) {
  WriteIni("[urls]\nOne=http://127.0.0.1:9/1\nTwo=http://127.0.0.1:9/2\nThree=http://127.0.0.1:9/3\n");
  TfrmWidget& w = Widget();
  TfrmMain& m = *window;
  // Starting in the middle of three stations leaves room for the whole walk without meeting either
  // end: next goes from 1 to 2, then two steps back reach 0.
  m.SetItemIndex(1);

  // Drops what start-up called, so that the count below belongs to the click on play.
  engine.calls.clear();
  QTest::mouseClick(w.cmdPlayW, Qt::LeftButton);
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL(").size(), 1u);
  // Stop sets Channel to 0, so the handle is kept here to check later that this very stream was
  // stopped.
  const HSTREAM playing = m.Channel;
  ASSERT_NE(playing, 0u);

  QTest::mouseClick(w.cmdPauseW, Qt::LeftButton);
  // The same button pauses and resumes; the main window's caption names what the next click will
  // do.
  EXPECT_EQ(m.cmdPause->text(), QStringLiteral("Resume"));
  QTest::mouseClick(w.cmdPauseW, Qt::LeftButton);
  EXPECT_EQ(m.cmdPause->text(), QStringLiteral("Pause"));

  QTest::mouseClick(w.cmdStopW, Qt::LeftButton);
  EXPECT_EQ(m.Channel, 0u);
  EXPECT_EQ(engine.CallsStartingWith("ChannelStop(" + std::to_string(playing) + ")").size(), 1u);

  QTest::mouseClick(w.cmdNextW, Qt::LeftButton);
  EXPECT_EQ(m.ItemIndex(), 2);
  // Next starts the new station even though playback was stopped before. The comma in the prefix
  // ends the address, so a longer one beginning the same way would not match.
  EXPECT_EQ(engine.CallsStartingWith("StreamCreateURL(http://127.0.0.1:9/3,").size(), 1u);
  EXPECT_EQ(w.lblStationW->text(), QStringLiteral("Station: Three"));
  QTest::mouseClick(w.cmdPrevW, Qt::LeftButton);
  QTest::mouseClick(w.cmdPrevW, Qt::LeftButton);
  EXPECT_EQ(m.ItemIndex(), 0);
  EXPECT_EQ(w.lblStationW->text(), QStringLiteral("Station: One"));

  EXPECT_FALSE(m.isVisible());
  QTest::mouseClick(w.cmdHomeW, Qt::LeftButton);
  EXPECT_TRUE(m.isVisible());
  QTest::mouseClick(w.cmdHomeW, Qt::LeftButton);
  EXPECT_FALSE(m.isVisible());

  // A tag that names no command does nothing.
  PictureButton stray(QIcon(), 9, nullptr);
  engine.calls.clear();
  // The handler goes by the tag of the button it is given, so it can be called with one that is
  // not part of the widget. Tag 9 lies outside the 0 to 5 in use.
  w.cmdPLayClick(&stray);
  EXPECT_TRUE(engine.calls.empty());
  // The second click on home left the main window hidden, so a stray tag treated as home would
  // show it.
  EXPECT_FALSE(m.isVisible());
}

TEST_F(WidgetTest, HoverFillsTheButtonWithItsColour) {
  TfrmWidget& w = Widget();
  // The number holds red in its lowest byte, then green, then blue, which gives 139, 126 and 127.
  // Reading it as 0xRRGGBB would swap red and blue.
  EXPECT_EQ(TfrmWidget::kHoverColour, QColor::fromRgb(8355467 & 0xFF, (8355467 >> 8) & 0xFF, 8355467 >> 16));
  PictureButton* button = w.cmdStopW;
  // The corner pixel is kept from before the hover, so that the end of the test can prove the old
  // look returns.
  const QColor atRest = button->grab().toImage().pixelColor(0, 0);
  EXPECT_NE(atRest, TfrmWidget::kHoverColour);

  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(button->mapToGlobal(QPoint(2, 2))));
  QApplication::sendEvent(button, &enter);
  EXPECT_FALSE(button->isTransparent());
  EXPECT_EQ(button->backgroundColour(), TfrmWidget::kHoverColour);
  EXPECT_EQ(button->grab().toImage().pixelColor(0, 0), TfrmWidget::kHoverColour);
  // Hovering affects one button alone; its neighbour stays transparent.
  EXPECT_TRUE(w.cmdPlayW->isTransparent());

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_TRUE(button->isTransparent());
  EXPECT_EQ(button->grab().toImage().pixelColor(0, 0), atRest);
}

TEST_F(WidgetTest, AnyButtonDragsFromTheBackgroundAndTheStationLabel) {
  TfrmWidget& w = Widget();
  const struct {
    QWidget* target;
    QPoint press;
    Qt::MouseButton button;
  } cases[] = {
      {w.pnlBorder, QPoint(w.width() - 3, w.height() - 2), Qt::RightButton},
      {w.pnlBorder, QPoint(1, 1), Qt::LeftButton},
      {w.lblStationW, QPoint(10, 5), Qt::MiddleButton},
      {w.lblStationW, QPoint(10, 5), Qt::RightButton},
      {w.SpectreW, QPoint(10, 10), Qt::LeftButton},
  };
  for (const auto& c : cases) {
    // Every case starts from the same place, so one expected position serves them all.
    w.move(300, 300);
    const QPoint origin = c.target->mapToGlobal(QPoint(0, 0));
    Mouse(c.target, QEvent::MouseButtonPress, c.button, c.button, c.press, origin);
    Mouse(c.target, QEvent::MouseMove, Qt::NoButton, c.button, c.press + QPoint(40, -25), origin);
    Mouse(c.target, QEvent::MouseMove, Qt::NoButton, c.button, c.press + QPoint(-60, 15), origin);
    Mouse(c.target, QEvent::MouseButtonRelease, c.button, Qt::NoButton, c.press + QPoint(-60, 15), origin);
    // The position follows the pointer's total offset from the press, not the sum of the moves:
    // 300 - 60 = 240 and 300 + 15 = 315. Adding up both moves would give 280 and 290.
    EXPECT_EQ(w.pos(), QPoint(240, 315)) << c.target->objectName().toStdString() << " " << c.button;
    // A right-button drag also ends in a right release, which must not open the menu as a click
    // without movement does.
    EXPECT_FALSE(window->popTray->isVisible());
  }
}

TEST_F(WidgetTest, ARightClickWithoutMovingOpensTheTrayMenu) {
  TfrmWidget& w = Widget();
  for (QWidget* target : {static_cast<QWidget*>(w.pnlBorder), static_cast<QWidget*>(w.lblStationW),
                          static_cast<QWidget*>(w.lblInfoW), static_cast<QWidget*>(w.cmdPlayW)}) {
    const QPoint start = w.pos();
    const QPoint at(3, 3);
    Mouse(target, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    Mouse(target, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
    EXPECT_TRUE(window->popTray->isVisible()) << target->objectName().toStdString();
    EXPECT_EQ(w.pos(), start);
    // Closed again so that the next target has to open the menu itself.
    window->popTray->hide();
  }
  // The title and the buttons are no handles: a left drag there leaves the widget in place.
  const QPoint start = w.pos();
  Mouse(w.lblInfoW, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(3, 3));
  Mouse(w.lblInfoW, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(80, 30));
  Mouse(w.lblInfoW, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(80, 30));
  EXPECT_EQ(w.pos(), start);
}

TEST_F(WidgetTest, CloseStoresThePositionAndHidesAndWidgetShowsTheSameWindowAgain) {
  TfrmWidget& w = Widget();
  w.move(123, 456);
  // close() returns false because the widget refuses the close event and hides instead. The object
  // lives on, which keeps `w` valid for the checks below.
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Stored("TopWidget"), "456");
  EXPECT_EQ(Stored("LeftWidget"), "123");
  window->popWidget->trigger();
  EXPECT_EQ(window->frmWidget, &w);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.pos(), QPoint(123, 456));
}

TEST_F(WidgetTest, CloseWithoutWritableSettingsStillHides) {
  // The folder "missing" is not created here, so the position cannot be stored. The settings are
  // replaced before Widget() starts the window.
  settings = std::make_unique<SettingsFile>((dir.path() / "missing" / "Orvanta.ini").string());
  TfrmWidget& w = Widget();
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  // The failed store stays silent: the user gets no notice for closing the widget.
  EXPECT_TRUE(notices.empty());
}

TEST_F(WidgetTest, ClickingTheTitleCopiesItsWholeText) {
  TfrmWidget& w = Widget();
  for (const QString& text : {QStringLiteral("Loading: 42 %"), QStringLiteral("Now playing: Artist - Title"),
                              QStringLiteral("Some Song")}) {
    // Other text is put on the clipboard each round, so a match can only come from this click.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    w.lblInfoW->setText(text);
    QTest::mouseClick(w.lblInfoW, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  }
}

// ---- bringing up the widget ----

TEST_F(WidgetTest, WidgetCommandCreatesOnceTurnsTheSwitchOnAndStores) {
  // Start() is used instead of Widget(), which would trigger the command before the switch could
  // be seen off.
  TfrmMain& m = Start();
  ASSERT_FALSE(m.swShowWidget->isChecked());
  m.popWidget->trigger();
  TfrmWidget* first = m.frmWidget;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(m.swShowWidget->isChecked());
  EXPECT_EQ(Stored("DesktopWidget"), "1");
  EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);

  first->hide();
  // Hiding the widget directly is not relied on to turn the switch off, so both are done here
  // before the command has to restore both.
  m.swShowWidget->setChecked(false);
  EXPECT_EQ(Stored("DesktopWidget"), "0");
  EXPECT_FALSE(first->isVisible());
  m.popWidget->trigger();
  EXPECT_EQ(m.frmWidget, first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(Stored("DesktopWidget"), "1");
  int widgets = 0;
  // Counts by type across the application, since a second widget would go unnoticed if only the
  // frmWidget pointer were compared.
  for (QWidget* top : QApplication::topLevelWidgets()) widgets += qobject_cast<TfrmWidget*>(top) != nullptr;
  EXPECT_EQ(widgets, 1);
}

}  // namespace
}  // namespace orvanta::testing
