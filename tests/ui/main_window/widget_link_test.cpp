// What the main window writes into the desktop widget once it exists: the poller's texts,
// the loading text of the buffering wait, the station labels and the widget's spectrum.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/dialogs/add_station_dialog.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"
#include "ui_fixture.h"

namespace orvanta::testing {
namespace {

class WidgetLinkTest : public MainWindowTest {
 protected:
  // The two stations must be in the ini before Start(), since the tests rely on a playlist with
  // Alpha at row 0 and Beta after it. The widget exists once popWidgetClick() has run, so the
  // reference is taken last.
  TfrmWidget& StartWithWidget() {
    WriteIni("[urls]\r\nAlpha=http://127.0.0.1:9/alpha\r\nBeta=http://127.0.0.1:9/beta\r\n");
    Start();
    window->popWidgetClick();
    EXPECT_NE(window->frmWidget, nullptr);
    return *window->frmWidget;
  }
};

TEST_F(WidgetLinkTest, PollerWritesTheTitleAndStationIntoTheWidget) {
  TfrmWidget& widget = StartWithWidget();
  window->StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  window->cmdPlay->click();
  // The tags are keyed by the channel handle, which the click on Play has just set, so they can't
  // be scripted earlier. The timer's handler is then called by hand instead of waiting for a tick.
  engine.tags[window->Channel] = {"StreamTitle='Song';", HeaderBlock({"icy-name:Jazz", "icy-br:96"}),
                                  std::nullopt};
  window->tmrMetaTimer();
  EXPECT_EQ(widget.lblInfoW->text(), "Song");
  EXPECT_EQ(widget.lblStationW->text(), "Station: Jazz");  // never with the bitrate
}

TEST_F(WidgetLinkTest, BufferingWaitShowsTheFillInTheWidget) {
  TfrmWidget& widget = StartWithWidget();
  window->StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  // The first pass holds 71 of 200, which is 35.5 % and is shown cut down to 35. The second pass
  // is full and ends the wait.
  engine.passes[100] = {{200, 71, 1}, {200, 200, 1}};
  QString during;
  // The whole wait runs inside click(), so the loading text has to be caught from within, at the
  // second pass, when the first one's figure is already written.
  engine.OnPass(2, [&] { during = widget.lblInfoW->text(); });
  window->cmdPlay->click();
  EXPECT_EQ(during, "Loading: 35 %");
  EXPECT_EQ(widget.lblInfoW->text(), "Now playing:");  // the wait is over: no loading text left
}

TEST_F(WidgetLinkTest, StationCommandsLabelTheWidget) {
  TfrmWidget& widget = StartWithWidget();
  window->SetItemIndex(0);
  window->NextStation();
  EXPECT_EQ(widget.lblStationW->text(), "Station: Beta");
  const QPoint alpha = window->lstPlaylist->visualItemRect(window->lstPlaylist->item(0)).center();
  QWidget* viewport = window->lstPlaylist->viewport();
  // The list takes mouse events through its viewport, and visualItemRect() gives viewport
  // coordinates, so the press goes there. sendEvent() delivers it before returning, and the press
  // alone sets the label.
  QMouseEvent press(QEvent::MouseButtonPress, alpha, viewport->mapToGlobal(alpha), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &press);
  EXPECT_EQ(widget.lblStationW->text(), "Alpha");  // a click gives the name alone
  window->cmdAddToPlalistClick();
  window->frmPlaylist->txtName->setText(QStringLiteral("Gamma"));
  window->frmPlaylist->txtURL->setText(QStringLiteral("http://127.0.0.1:9/gamma"));
  window->frmPlaylist->cmdAddStation->click();
  // Adding a station writes its name into the info line, not into the station label as the
  // commands above do.
  EXPECT_EQ(widget.lblInfoW->text(), "Gamma");
}

TEST_F(WidgetLinkTest, WidgetSpectrumIsCreatedOnceAndDrawnAndClearedWithTheMainOne) {
  TfrmWidget& widget = StartWithWidget();
  ASSERT_TRUE(window->WidgetSpectrum);
  const TSpectrum* first = window->WidgetSpectrum.get();
  EXPECT_EQ(window->WidgetSpectrum->Pen(), 20401u);
  EXPECT_EQ(window->WidgetSpectrum->BackColor(), 3484449u);
  EXPECT_EQ(window->WidgetSpectrum->FrameWidth(), widget.SpectreW->width());
  EXPECT_EQ(window->WidgetSpectrum->FrameHeight(), widget.SpectreW->height());
  // A second click must keep the existing spectrum object, hence the comparison of pointers.
  window->popWidgetClick();
  EXPECT_EQ(window->WidgetSpectrum.get(), first);

  window->StationUrl = QStringLiteral("http://127.0.0.1:9/a");
  window->cmdPlay->click();
  window->tmrSpectumTimer();
  EXPECT_TRUE(widget.SpectreW->hasFrame());
  // A pause must clear the drawn frame, or the widget would keep showing the last bars.
  window->cmdPause->click();
  EXPECT_FALSE(widget.SpectreW->hasFrame());
}

}  // namespace
}  // namespace orvanta::testing
