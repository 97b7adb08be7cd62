/*
 * Paints the logo from fixed coordinates on a 96 by 96 logical canvas and keeps a label showing a
 * copy that fits the screen's pixel ratio. Shapes are laid down back to front, so the order of the
 * drawing calls decides what covers what. The label draws once when built and again from its paint
 * handler, when the ratio differs from the one it last drew for.
 */
#include "ui/look/logo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orvanta {
namespace {

// The gradient's centre sits up and to the left of the knob, which reads as light from that side.
// At angle 0 the pointer stands upright; positive angles turn it clockwise, so -40 leans left.
void DrawKnob(QPainter& p, QPointF centre, qreal radius, qreal pointerAngleDeg) {
  QRadialGradient g(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
  g.setColorAt(0, QColor(0xe8, 0xf5, 0xe9));
  g.setColorAt(0.5, QColor(0xa5, 0xd6, 0xa7));
  g.setColorAt(1, QColor(0x38, 0x8e, 0x3c));
  p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.2));
  p.setBrush(g);
  p.drawEllipse(centre, radius, radius);
  // Keeps the shift and rotation from reaching whatever the caller draws next; the knob's brush
  // does stay set.
  p.save();
  p.translate(centre);
  p.rotate(pointerAngleDeg);
  p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(0, -radius * 0.25), QPointF(0, -radius * 0.8));
  p.restore();
}

}  // namespace

QPixmap DrawLogo(qreal devicePixelRatio) {
  // A zero or negative ratio would give an empty pixmap, so it counts as 1.
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QPixmap pm(qRound(kLogoSize * dpr), qRound(kLogoSize * dpr));
  // Must come before the painter: from here on coordinates are logical. At 1.25 the pixmap has 120
  // pixels a side and still spans 96 units.
  pm.setDevicePixelRatio(dpr);
  // A new pixmap's content is undefined until it is filled.
  pm.fill(Qt::transparent);

  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);

  // Antenna, behind the set.
  p.setPen(QPen(QColor(0xb0, 0xbe, 0xc5), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(62, 38), QPointF(80, 7));
  p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(34, 38), QPointF(18, 16));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x66, 0xbb, 0x6a));
  p.drawEllipse(QPointF(80, 7), 3.2, 3.2);
  p.drawEllipse(QPointF(18, 16), 2.4, 2.4);

  // The cabinet.
  const QRectF body(3.5, 36.5, 89, 59);
  QLinearGradient bodyFill(body.topLeft(), body.bottomLeft());
  bodyFill.setColorAt(0, QColor(0x81, 0xc7, 0x84));
  bodyFill.setColorAt(0.35, QColor(0x4c, 0xaf, 0x50));
  bodyFill.setColorAt(1, QColor(0x2e, 0x7d, 0x32));
  p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.5));
  p.setBrush(bodyFill);
  p.drawRoundedRect(body, 10, 10);

  // A soft highlight along the top edge.
  p.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(14, 39.5), QPointF(82, 39.5));

  // Two knobs on the left.
  DrawKnob(p, QPointF(23, 55), 8.5, -40);
  DrawKnob(p, QPointF(23, 74), 6.5, 35);

  // The loudspeaker grille (the spectrum box lies over it while something plays).
  const QRectF grille = QRectF(kLogoGrille).adjusted(-1.5, -1.5, 1.5, 1.5);
  p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.2));
  p.setBrush(QColor(0x1e, 0x3b, 0x21));
  p.drawRoundedRect(grille, 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4c, 0xaf, 0x50, 160));
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 7; ++col) {
      // Seven dots, 5 apart and 3 from the edge, fill the 36 units evenly: 47 + 3 = 50 for the
      // first, 50 + 6 * 5 = 80 for the last, 3 short of 83.
      const QPointF c(kLogoGrille.left() + 3.0 + col * 5.0, kLogoGrille.top() + 3.0 + row * 5.0);
      p.drawEllipse(c, 1.15, 1.15);
    }
  }

  // The groove along the lower edge that the volume slider sits in.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1b, 0x5e, 0x20, 150));
  p.drawRoundedRect(QRectF(8, 84, 80, 9), 3, 3);
  return pm;
}

LogoPicture::LogoPicture(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  drawnFor_ = devicePixelRatioF();
  setPixmap(DrawLogo(drawnFor_));
}

void LogoPicture::paintEvent(QPaintEvent* event) {
  // Setting a pixmap asks for another paint; that one finds the ratios equal and only draws, so
  // the handler does not keep triggering itself.
  if (!qFuzzyCompare(drawnFor_, devicePixelRatioF())) {
    drawnFor_ = devicePixelRatioF();
    setPixmap(DrawLogo(drawnFor_));
  }
  QLabel::paintEvent(event);
}

}  // namespace orvanta
