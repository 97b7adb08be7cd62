/*
 * Labels that act on a mouse click. The base label turns a left press and release into one clicked
 * signal; the other two connect to it in their constructors, one to copy its own text to the
 * clipboard, the other to open its target. The link label also keeps hover and press flags, and
 * restyles itself before it passes the event on to the base class.
 */
#include "ui/labels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QToolTip>

#include "ui/notices.h"

namespace orvanta {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Worked out before pressed_ is cleared. A press that began elsewhere, or a release outside the
  // label, gives no click.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

const QString VersionLabel::kCopiedText = QStringLiteral("Version has been copied to clipboard!");

VersionLabel::VersionLabel(const QString& prefix, const QString& version, QWidget* parent)
    : ClickLabel(prefix + version, parent) {
  connect(this, &ClickLabel::clicked, this, &VersionLabel::CopyToClipboard);
}

void VersionLabel::CopyToClipboard() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text());
  QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), kCopiedText, this, rect(), kBalloonMs);
}

LinkLabel::LinkLabel(const QString& text, const QUrl& target, const QColor& linkColour, QWidget* parent)
    : ClickLabel(text, parent), target_(target), linkColour_(linkColour) {
  setCursor(Qt::PointingHandCursor);
  connect(this, &ClickLabel::clicked, this, [this] { ShellOpen(target_); });
  Restyle();
}

QColor LinkLabel::currentColour() const {
  // Pressed goes before hovered, as both flags are set while the button is held over the link.
  if (down_) return linkColour_.darker(140);
  if (hovered_) return linkColour_.lighter(140);
  return linkColour_;
}

void LinkLabel::Restyle() {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, currentColour());
  setPalette(pal);
  QFont f = font();
  f.setUnderline(underlined());
  setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  Restyle();
  ClickLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  hovered_ = false;
  down_ = false;
  Restyle();
  ClickLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    down_ = true;
    Restyle();
  }
  ClickLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed look must end first: the base handler emits clicked, which opens the target.
  down_ = false;
  Restyle();
  ClickLabel::mouseReleaseEvent(event);
}

}  // namespace orvanta
