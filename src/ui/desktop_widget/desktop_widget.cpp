// TfrmWidget: the desktop widget's layout, its picture buttons, height fit, dragging and
// stored position.
#include "ui/desktop_widget/desktop_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "settings/settings_file.h"
#include "ui/main_window/main_window.h"
#include "ui/look/icons.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"
#include "ui/look/style.h"

namespace orvanta {

namespace {

constexpr int kPanelInset = 4;  // one-pixel frame plus a margin of 3
constexpr int kStationTop = 2;  // frame plus a top margin of 1
constexpr int kStationGap = 3;  // bottom margin of the station line
constexpr int kButtonRowHeight = 25;
constexpr int kButtonWidth = 24;
constexpr int kButtonsWidth = 6 * kButtonWidth;
// The buttons take 6 * 24 = 144 and the spectrum 71, together 215, which is what the designed
// width of 223 leaves between two insets of 4.
constexpr int kSpectrumWidth = 71;
constexpr int kInfoBottomMargin = 3;
constexpr int kDesignedWidth = 223;  // the client width; the constraints widen it to 224
constexpr int kFontPx = 11;          // height -11: 8 pt at 96 dpi

// The families are tried in order, with any sans serif as the last resort. The size is in pixels,
// so a font dpi setting does not alter the title's line height.
QFont InfoFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kFontPx);
  return font;
}

}  // namespace

// ---- PictureButton ----

PictureButton::PictureButton(const QIcon& picture, int tag, QWidget* parent)
    : QAbstractButton(parent), tag_(tag) {
  setIcon(picture);
  setIconSize(QSize(kSmallPictureSize, kSmallPictureSize));
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

void PictureButton::setTransparent(bool transparent) {
  transparent_ = transparent;
  update();
}

void PictureButton::setBackgroundColour(const QColor& colour) {
  colour_ = colour;
  update();
}

// A transparent button paints no background, so the parent's shows through; hovering is seen only
// as the filled rectangle.
void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!transparent_) painter.fillRect(rect(), colour_);
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  // A pressed button's picture sinks by a pixel.
  const int shift = isDown() ? 1 : 0;
  const QRect target((width() - iconSize().width()) / 2 + shift, (height() - iconSize().height()) / 2 + shift,
                     iconSize().width(), iconSize().height());
  icon().paint(&painter, target, Qt::AlignCenter, mode);
}

void PictureButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // TfrmWidget listens to this pair of signals to colour the button under the mouse.
  emit mouseEntered();
}

void PictureButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  emit mouseLeft();
}

// ---- TfrmWidget ----

const QColor TfrmWidget::kHoverColour = QColor(139, 126, 127);

// The window has no parent widget, so main does not delete it. main_ is a plain reference and must
// stay valid for as long as the widget handles events.
TfrmWidget::TfrmWidget(TfrmMain& main) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), main_(main) {
  setObjectName(QStringLiteral("frmWidget"));
  setWindowTitle(tr("Orvanta - internet radio client by Morvessa [widget]"));
  setWindowIcon(main.windowIcon());
  setFont(WindowFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumSize(kMaxWidth, kMaxHeight);
  resize(std::max(kDesignedWidth, kMinWidth), kMinHeight);
  // The controls must exist before they are laid out, and FormCreate measures them. The resize
  // above sends no resizeEvent while the window is hidden, so LayOutChildren has not run on null
  // pointers by now.
  BuildControls();
  LayOutChildren();
  FormCreate();
}

// Needs imgLayButtnsW, the button's parent, to exist already. `picture` picks the image from the
// main window's list and `tag` picks the action in cmdPLayClick; the hint is also the accessible
// text.
PictureButton* TfrmWidget::AddPictureButton(const char* name, int picture, int tag, const QString& hint) {
  auto* button = new PictureButton(main_.PngImageList24.value(picture), tag, imgLayButtnsW);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(hint);
  SetAccessibleText(button, hint);
  // The lambdas pass the button itself as the Sender, so one handler of each kind serves the whole
  // row.
  connect(button, &QAbstractButton::clicked, this, [this, button] { cmdPLayClick(button); });
  connect(button, &PictureButton::mouseEntered, this, [this, button] { cmdPLayMouseEnter(button); });
  connect(button, &PictureButton::mouseLeft, this, [this, button] { cmdPLayMouseLeave(button); });
  return button;
}

void TfrmWidget::BuildControls() {
  pnlBorder = new QFrame(this);
  pnlBorder->setObjectName(QStringLiteral("pnlBorder"));
  pnlBorder->setFrameStyle(QFrame::Box | QFrame::Plain);
  pnlBorder->setLineWidth(1);

  lblStationW = new QLabel(tr("Orvanta - internet radio client by Morvessa"), pnlBorder);
  lblStationW->setObjectName(QStringLiteral("lblStationW"));
  lblStationW->setWordWrap(false);
  // The label's mouse events go through eventFilter, which lets the station line drag the window.
  lblStationW->installEventFilter(this);

  layTopW = new QWidget(pnlBorder);
  layTopW->setObjectName(QStringLiteral("layTopW"));
  imgLayButtnsW = new QWidget(layTopW);
  imgLayButtnsW->setObjectName(QStringLiteral("imgLayButtnsW"));
  // The tags given here are the cases of cmdPLayClick and must change with them. The places in the
  // row come from LayOutChildren, not from the order of creation.
  cmdPlayW = AddPictureButton("cmdPlayW", kPicPlay, 1, tr("Play"));
  cmdPauseW = AddPictureButton("cmdPauseW", kPicPause, 2, tr("Pause"));
  cmdStopW = AddPictureButton("cmdStopW", kPicStop, 3, tr("Stop"));
  cmdPrevW = AddPictureButton("cmdPrevW", kPicPrevious, 4, tr("Previous station"));
  cmdNextW = AddPictureButton("cmdNextW", kPicNext, 5, tr("Next station"));
  cmdHomeW = AddPictureButton("cmdHomeW", kPicHouse, 0, tr("Show\\hide main window"));

  SpectreW = new PaintBox(layTopW);
  SpectreW->setObjectName(QStringLiteral("SpectreW"));
  SpectreW->setBackgroundRole(QPalette::Button);

  lblInfoW = new WrappedClickLabel(tr("Now playing:"), pnlBorder);
  lblInfoW->setObjectName(QStringLiteral("lblInfoW"));
  lblInfoW->setFont(InfoFont());
  lblInfoW->setCursor(Qt::PointingHandCursor);
  lblInfoW->setToolTip(tr("Click to copy to clipboard"));
  lblInfoW->setWordWrap(true);
  lblInfoW->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(lblInfoW, &ClickLabel::clicked, this, &TfrmWidget::lblInfoWClick);

  lblRecW = new QLabel(tr("REC"), pnlBorder);
  lblRecW->setObjectName(QStringLiteral("lblRecW"));
  lblRecW->setStyleSheet(RecordingMarkStyle());
  lblRecW->setAlignment(Qt::AlignCenter);
  lblRecW->setToolTip(tr("Recording"));
  // While the mark is hidden the station line has the full width.
  lblRecW->hide();

  SetAccessibleText(lblInfoW, {}, tr("The title now playing; click to copy it"));
  SetAccessibleText(lblRecW, tr("Recording"));
  SetAccessibleText(SpectreW, tr("Spectrum"), tr("Moving bars of the sound's frequencies"));
}

// The mark takes its room from the station line, so the layout has to follow each change.
void TfrmWidget::ShowRecording(bool recording) {
  lblRecW->setVisible(recording);
  LayOutChildren();
}

void TfrmWidget::LayOutChildren() {
  const int inner = width() - 2 * kPanelInset;
  pnlBorder->setGeometry(rect());
  const int stationHeight = lblStationW->sizeHint().height();
  // The recording mark takes the end of the station line.
  const int recWidth = lblRecW->isVisibleTo(this) ? lblRecW->sizeHint().width() + 2 : 0;
  lblStationW->setGeometry(kPanelInset, kStationTop, inner - recWidth, stationHeight);
  // Two pixels separate the mark from the station line. At width 224 and with a mark 22 wide,
  // inner is 216 and recWidth 24: the station line runs from 4 to 196 and the mark from 198 to
  // 220.
  if (recWidth > 0) lblRecW->setGeometry(kPanelInset + inner - recWidth + 2, kStationTop, recWidth - 2, stationHeight);
  const int rowTop = kStationTop + stationHeight + kStationGap;
  layTopW->setGeometry(kPanelInset, rowTop, inner, kButtonRowHeight);
  imgLayButtnsW->setGeometry(0, 0, kButtonsWidth, kButtonRowHeight);
  int left = 0;
  for (PictureButton* button : {cmdPlayW, cmdPauseW, cmdStopW, cmdPrevW, cmdNextW, cmdHomeW}) {
    button->setGeometry(left, 0, kButtonWidth, kButtonRowHeight);
    left += kButtonWidth;
  }
  // The width is fixed, so a wider window leaves free background to the right of the spectrum.
  SpectreW->setGeometry(kButtonsWidth, 0, kSpectrumWidth, kButtonRowHeight);
  const int infoTop = rowTop + kButtonRowHeight;
  // The title gets what is left; the max keeps its height from going negative in a window lower
  // than the rows above it.
  lblInfoW->setGeometry(kPanelInset, infoTop, inner, std::max(0, height() - infoTop - kInfoBottomMargin));
}

// The height is fitted first, because the default position depends on the window's size. The
// stored coordinates are applied one at a time over that default, so a failure while reading the
// second keeps the first.
void TfrmWidget::FormCreate() {
  evFormResize();
  const QPoint start = DefaultPosition();
  move(x(), start.y());
  move(start.x(), y());
  try {
    // The current coordinate is passed along as the value to fall back on.
    const int top = main_.Settings().ReadInteger("Orvanta", "TopWidget", y());
    move(x(), top);
    const int left = main_.Settings().ReadInteger("Orvanta", "LeftWidget", x());
    move(left, y());
  } catch (...) {
  }
}

// Keeps kEdgeGap free at the right and bottom. If the gap were 10, a widget of 224 by 80 on a work
// area of 1920 by 1040 would go to 1920 - 234 = 1686 and 1040 - 90 = 950.
QPoint TfrmWidget::DefaultPosition() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no screen to measure, the window stays where it is.
  if (screen == nullptr) return pos();
  // The work area's size, not its edges: as measured from the screen's origin.
  const QRect area = screen->availableGeometry();
  const QSize size = frameGeometry().size();
  return {area.width() - (size.width() + kEdgeGap), area.height() - (size.height() + kEdgeGap)};
}

void TfrmWidget::evFormResize() {
  // The title's wrapped height at the width the layout gives it, below the rows and gaps
  // the layout puts above it. Frameless: the window and its client area have the same height.
  const int infoTop = kStationTop + lblStationW->sizeHint().height() + kStationGap + kButtonRowHeight;
  const int wanted = infoTop + lblInfoW->WrappedHeight(width() - 2 * kPanelInset) + kInfoBottomMargin;
  resize(width(), std::clamp(wanted, kMinHeight, kMaxHeight));
  // Called directly because an unchanged size or a hidden window brings no resizeEvent at this
  // point.
  LayOutChildren();
}

// Each action is carried out by the main window, so the widget keeps no playback state of its own.
// A Sender that is no PictureButton and an unknown tag are ignored.
void TfrmWidget::cmdPLayClick(QObject* Sender) {
  const auto* button = qobject_cast<PictureButton*>(Sender);
  if (button == nullptr) return;
  switch (button->tag()) {
    case 0:
      main_.TrayIcon1DblClick();
      break;
    case 1:
      // Clicking the main window's button runs its own handler; a disabled Qt button ignores
      // click(), so the widget follows what that window allows.
      main_.cmdPlay->click();
      break;
    case 2:
      main_.cmdPause->click();
      break;
    case 3:
      main_.cmdStop->click();
      break;
    case 4:
      main_.PreviousStation();
      break;
    case 5:
      main_.NextStation();
      break;
    default:
      break;
  }
}

// The colour is stored in the button and shows only while it is not transparent, so leaving just
// sets the flag back.
void TfrmWidget::cmdPLayMouseEnter(QObject* Sender) {
  if (auto* button = qobject_cast<PictureButton*>(Sender)) {
    button->setBackgroundColour(kHoverColour);
    button->setTransparent(false);
  }
}

void TfrmWidget::cmdPLayMouseLeave(QObject* Sender) {
  if (auto* button = qobject_cast<PictureButton*>(Sender)) button->setTransparent(true);
}

void TfrmWidget::FormMouseDown(Qt::MouseButton button, const QPointF& globalPos) {
  BeginDrag(button, globalPos);
}

void TfrmWidget::lblStationWMouseDown(Qt::MouseButton button, const QPointF& globalPos) {
  BeginDrag(button, globalPos);
}

// Remembers the press and the window's place at that moment. A new press replaces a drag in
// progress. With canMove false the press can open the menu but does not move the window.
void TfrmWidget::BeginDrag(Qt::MouseButton button, const QPointF& globalPos, bool canMove) {
  drag_ = DragState{button, globalPos, pos(), canMove, false, false};
}

// Returns whether the movement belongs to a recorded press, even if the window stays put; false
// lets the caller pass the event on.
bool TfrmWidget::FollowDrag(const QPointF& globalPos) {
  if (!drag_) return false;
  if (!drag_->canMove) return true;
  // Measured from the press and not from the last event, so rounding does not add up. Pressed at
  // (500, 300) with the window at (400, 280), a mouse at (530, 310) gives an offset of (30, 10)
  // and moves the window to (430, 290).
  const QPoint offset = (globalPos - drag_->pressGlobal).toPoint();
  if (!drag_->moving) {
    // A press that has not travelled yet may still be a click (the right button's menu).
    if (offset.manhattanLength() < QApplication::startDragDistance()) return true;
    drag_->moving = true;
    move(drag_->windowAtPress + offset);
    // The window manager moves it from here when it can; otherwise we follow the mouse.
    drag_->systemMove = windowHandle() != nullptr && windowHandle()->startSystemMove();
    return true;
  }
  // Once the window manager has taken over, moving the window here as well would work against it.
  if (!drag_->systemMove) move(drag_->windowAtPress + offset);
  return true;
}

// Only the release of the button that began the drag ends it. A right press that never moved the
// window opens the tray menu; one on a control opens it however far the mouse went, as moving
// stays false there.
bool TfrmWidget::EndDrag(Qt::MouseButton button, const QPointF& globalPos) {
  if (!drag_ || button != drag_->button) return false;
  // Read before the reset, which discards the drag's state.
  const bool moved = drag_->moving;
  drag_.reset();
  if (!moved && button == Qt::RightButton && main_.popTray != nullptr)
    main_.popTray->popup(globalPos.toPoint());
  return true;
}

void TfrmWidget::mousePressEvent(QMouseEvent* event) {
  // Presses on the panel, the button row's free space and the spectrum reach here: that is
  // the widget's background. The title and the buttons keep the left button to themselves
  // and only pass on the menu.
  const QWidget* target = childAt(event->position().toPoint());
  const bool onControl = target == lblInfoW || qobject_cast<const PictureButton*>(target) != nullptr;
  if (!onControl) {
    FormMouseDown(event->button(), event->globalPosition());
  } else if (event->button() == Qt::RightButton) {
    // Only the menu is wanted from a control, so this press must not drag the window.
    BeginDrag(Qt::RightButton, event->globalPosition(), false);
  }
  event->accept();
}

void TfrmWidget::mouseMoveEvent(QMouseEvent* event) {
  if (FollowDrag(event->globalPosition())) {
    event->accept();
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void TfrmWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (EndDrag(event->button(), event->globalPosition())) {
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// Feeds the station line's mouse events into the same drag as the window's background. Returning
// true ends the event here; otherwise it could pass through the label to the window's own handlers
// and be treated twice.
bool TfrmWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblStationW) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        lblStationWMouseDown(mouse->button(), mouse->globalPosition());
        return true;
      }
      case QEvent::MouseMove:
        // Global positions let the label and the window share one DragState without converting
        // between their coordinates.
        return FollowDrag(static_cast<QMouseEvent*>(event)->globalPosition());
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return EndDrag(mouse->button(), mouse->globalPosition());
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Closing only hides the widget: the position is stored, and false leaves the close event
// unaccepted. A failed write is swallowed, so the window is hidden all the same.
bool TfrmWidget::FormCloseQuery() {
  try {
    main_.Settings().WriteInteger("Orvanta", "TopWidget", y());
    main_.Settings().WriteInteger("Orvanta", "LeftWidget", x());
  } catch (...) {
  }
  hide();
  return false;
}

void TfrmWidget::closeEvent(QCloseEvent* event) {
  event->setAccepted(FormCloseQuery());
}

// The program has no taskbar window of its own to hide here; a tool window has no taskbar
// entry.
void TfrmWidget::FormShow() {}

void TfrmWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TfrmWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Qt delivers a held-back resize before a hidden window is first shown, so the children are in
  // place by then.
  LayOutChildren();
}

void TfrmWidget::lblInfoWClick() {
  // The main window's handler does the work and is told which label was clicked.
  main_.lblInfoClick(lblInfoW);
}

}  // namespace orvanta
