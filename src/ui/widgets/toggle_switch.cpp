/*
 * Draws a two-state switch and turns mouse and keyboard input into changes of the checked state,
 * which QAbstractButton holds and which has no second copy here. A press notes where it began, and
 * the release compares positions to choose between a drag, which sets a side, and a click, which
 * the base class handles. Each change comes back through `toggled`, which puts the matching
 * caption into the button text.
 */
#include "ui/widgets/toggle_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvanta {
namespace {
constexpr int kTrackWidth = 28;   // px
constexpr int kTrackHeight = 14;  // px
constexpr int kTextGap = 6;       // px between the switch and its caption
constexpr int kDragDistance = 6;  // px of sideways travel that make a press a drag
}  // namespace

ToggleSwitch::ToggleSwitch(const QString& onText, const QString& offText, QWidget* parent)
    : QAbstractButton(parent), onText_(onText), offText_(offText) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::toggled, this, [this] { setText(caption()); });
  // No `toggled` has fired yet, so the first caption has to be set by hand.
  setText(caption());
}

QSize ToggleSwitch::sizeHint() const {
  const QFontMetrics fm(font());
  // Measures both captions and takes the wider, so the size hint stays the same when the state
  // flips.
  const int textWidth = std::max(fm.horizontalAdvance(onText_), fm.horizontalAdvance(offText_));
  return {kTrackWidth + kTextGap + textWidth + 2, std::max(kTrackHeight + 4, fm.height() + 4)};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event) {
  // Enter toggles as Space does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    toggle();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressX_ = event->position().x();
  QAbstractButton::mousePressEvent(event);
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event) {
  // Positive travel is to the right. A press at x=4 released at x=12 travels 8, past the 6 px
  // limit, and turns the switch on; released at x=8 it stays a click.
  const qreal travel = event->position().x() - pressX_;
  if (event->button() == Qt::LeftButton && isDown() && std::abs(travel) >= kDragDistance) {
    // A drag of the thumb: it ends on the side it was dragged to, which may be where it was.
    setDown(false);
    // The base handler is skipped after this, because its click would flip the state just set.
    setChecked(travel > 0);
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  const bool on = isChecked();
  // The half pixels centre the 1 px outline on whole pixels, and the left inset leaves room for
  // the focus ring drawn 1 px outside.
  const QRectF track(1.5, (height() - kTrackHeight) / 2.0 + 0.5, kTrackWidth - 1, kTrackHeight - 1);
  const qreal radius = track.height() / 2;

  QColor trackColour = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
  if (!isEnabled()) trackColour = trackColour.darker(140);
  if (underMouse() && isEnabled()) trackColour = trackColour.lighter(115);
  p.setPen(QPen(on ? trackColour.darker(130) : pal.color(QPalette::Mid), 1));
  p.setBrush(trackColour);
  p.drawRoundedRect(track, radius, radius);

  const qreal knob = track.height() - 4;
  // The track is 13 high and spans x 1.5 to 28.5, so the knob is 9 wide and sits at 3.5 when off
  // and at 17.5 when on.
  const qreal knobX = on ? track.right() - 2 - knob : track.left() + 2;
  p.setPen(Qt::NoPen);
  p.setBrush(on ? QColor(Qt::white) : pal.color(QPalette::ButtonText).darker(120));
  p.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));

  if (hasFocus()) {
    p.setPen(QPen(pal.color(QPalette::Highlight).lighter(140), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
  }

  p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const QRect textRect(kTrackWidth + kTextGap, 0, width() - kTrackWidth - kTextGap, height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption());
}

}  // namespace orvanta
