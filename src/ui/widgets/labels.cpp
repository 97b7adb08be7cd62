/*
 * Draws text labels and turns a left press and release into clicked(), on which the version and
 * link labels hang their own action. Eliding and wrapping change only what is painted: text()
 * stays whole, and the cut or wrapped lines are worked out anew at each paint, so a new size or
 * text leaves nothing stale. The link label keeps its look in two flags, and Restyle() must follow
 * each change to them.
 */
#include "ui/widgets/labels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <vector>

#include "ui/dialogs/notices.h"

namespace orvanta {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::setElided(bool elided) {
  elided_ = elided;
  update();
}

QString ClickLabel::DisplayedText() const {
  if (!elided_) return text();
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ClickLabel::event(QEvent* event) {
  // Qt sends this event even to a label without a tool tip, so a cut text can still be read. A
  // label whose text fits gets QLabel's normal tip.
  if (elided_ && event->type() == QEvent::ToolTip && DisplayedText() != text()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString hint = toolTip().isEmpty() ? text() : text() + QLatin1Char('\n') + toolTip();
    QToolTip::showText(help->globalPos(), hint, this);
    return true;
  }
  return QLabel::event(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
  if (!elided_) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.setFont(font());
  painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, DisplayedText());
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  // Another button pressed meanwhile resets this, so left down, right down, left up is no click.
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  // Comes last, so a slot that runs an event loop finds the press already finished.
  if (click) emit clicked();
}

namespace {

// Start and length index the text; top and height are pixels, counted from the first line's top.
struct WrappedLine {
  int start;
  int length;
  qreal top;
  qreal height;
};

// The text laid out at `width` as the label draws it.
std::vector<WrappedLine> WrapText(const QString& text, const QFont& font, qreal width) {
  std::vector<WrappedLine> lines;
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width decides how many characters the line takes, so it has to be set before the length
    // and height are read.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    lines.push_back({line.textStart(), line.textLength(), y, line.height()});
    y += line.height();
  }
  layout.endLayout();
  return lines;
}

}  // namespace

WrappedClickLabel::WrappedClickLabel(const QString& text, QWidget* parent) : ClickLabel(text, parent) {
  setWordWrap(true);
}

int WrappedClickLabel::WrappedHeight(int width) const {
  const QMargins m = contentsMargins();
  const auto lines = WrapText(text(), font(), std::max(1, width - m.left() - m.right()));
  // With three lines of 15.4 pixels the last top is 30.8 and the sum 46.2, which rounds up to 47
  // before the margins are added.
  const qreal textHeight = lines.empty() ? fontMetrics().height() : lines.back().top + lines.back().height;
  return static_cast<int>(std::ceil(textHeight)) + m.top() + m.bottom();
}

QStringList WrappedClickLabel::DisplayedLines() const {
  const QRect area = contentsRect();
  const auto lines = WrapText(text(), font(), std::max(1, area.width()));
  QStringList shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const WrappedLine& line = lines[i];
    const bool last = i + 1 == lines.size();
    const bool nextFits = !last && lines[i + 1].top + lines[i + 1].height <= area.height() + 0.01;
    if (line.top + line.height > area.height() + 0.01 && i > 0) break;
    if (last || nextFits) {
      shown << text().mid(line.start, line.length);
      continue;
    }
    // The next line would be cut: this one ends the text with an ellipsis.
    shown << fontMetrics().elidedText(text().mid(line.start).simplified(), Qt::ElideRight, area.width());
    break;
  }
  return shown;
}

void WrappedClickLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.setFont(font());
  const QRect area = contentsRect();
  const int lineHeight = fontMetrics().height();
  int y = area.top();
  for (const QString& line : DisplayedLines()) {
    painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop, line.trimmed());
    y += lineHeight;
  }
}

// The English source text; shown through tr().
const QString VersionLabel::kCopiedText =
    QStringLiteral(QT_TRANSLATE_NOOP("orvanta::VersionLabel", "Version has been copied to clipboard!"));

VersionLabel::VersionLabel(const QString& prefix, const QString& version, QWidget* parent)
    : ClickLabel(prefix + version, parent) {
  connect(this, &ClickLabel::clicked, this, &VersionLabel::CopyToClipboard);
}

void VersionLabel::CopyToClipboard() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text());
  // A balloon window of our own rather than a tool tip: a window manager activates the window
  // on the click that got us here, and activation takes every tool tip down at once. Needs no
  // notification service either.
  if (balloon_ != nullptr) balloon_->close();
  auto* balloon =
      new QLabel(tr(kCopiedText.toUtf8().constData()), nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  balloon->setObjectName(QStringLiteral("versionCopiedBalloon"));
  balloon->setWindowTitle(balloon->text());
  // The balloon has no parent, so closing is what frees it; balloon_ then turns null by itself.
  balloon->setAttribute(Qt::WA_DeleteOnClose);
  balloon->setAttribute(Qt::WA_ShowWithoutActivating);
  balloon->setForegroundRole(QPalette::ToolTipText);
  balloon->setBackgroundRole(QPalette::ToolTipBase);
  balloon->setAutoFillBackground(true);
  balloon->setFrameStyle(QFrame::Box | QFrame::Plain);
  balloon->setMargin(3);
  balloon->setFont(font());
  balloon->adjustSize();
  // Centred under the label, which needs the size from adjustSize(): a label 100 wide with a
  // balloon of 160 gives -30, so 30 pixels stick out on both sides.
  balloon->move(mapToGlobal(QPoint((width() - balloon->width()) / 2, height())));
  balloon->show();
  // Tied to this balloon: a second click that closes it early takes its timer along, so the old
  // timer cannot close the newer balloon.
  QTimer::singleShot(kBalloonMs, balloon, &QWidget::close);
  balloon_ = balloon;
}

LinkLabel::LinkLabel(const QString& text, const QUrl& target, const QColor& linkColour, QWidget* parent)
    : ClickLabel(text, parent), target_(target), linkColour_(linkColour) {
  setCursor(Qt::PointingHandCursor);
  connect(this, &ClickLabel::clicked, this, [this] { ShellOpen(target_); });
  Restyle();
}

QColor LinkLabel::currentColour() const {
  // Pressed wins over hovered. A brightness of 140 becomes about 100 when pressed and 196 when
  // hovered.
  if (down_) return linkColour_.darker(140);
  if (hovered_) return linkColour_.lighter(140);
  return linkColour_;
}

void LinkLabel::Restyle() {
  QPalette pal = palette();
  // Worked out from linkColour_ rather than from the palette, so repeated calls do not drift
  // darker or lighter.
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
  down_ = false;
  // Done before the base class, which may emit clicked() and open the target from inside this
  // call.
  Restyle();
  ClickLabel::mouseReleaseEvent(event);
}

}  // namespace orvanta
