/*
 * Draws the program's icons with QPainter when they are needed, instead of loading bitmaps. Each
 * picture is a plain function that paints on the 24 × 24 grid; Drawn wraps it in a
 * DrawnIconEngine, whose paint scales the painter, calls the function and puts a check or radio
 * badge on top if one was asked for. The public functions at the end only pair pictures with list
 * places, menu items and badges. A picture may leave pen and brush changed, since paint saves and
 * restores the painter around it, but within a picture later shapes cover earlier ones, so their
 * order matters.
 */
#include "ui/look/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvanta {

namespace {

// Every picture is drawn on a 24 × 24 design grid and scaled to the requested rectangle,
// so a tray of any size or a high-density screen gets sharp edges instead of a blown-up
// bitmap.
constexpr qreal kGrid = 24.0;

using DrawFunction = void (*)(QPainter&);

// The check mark drawn over a picture: a box, a ring for one-of-many choices, or nothing.
enum class Badge { None, Check, Radio };
void DrawBadge(QPainter& p, Badge badge, bool on);

// Holds no pixels, only the function and the badge kind, so each size and mode is drawn afresh and
// a clone costs next to nothing. A null function means the badge is the whole picture.
class DrawnIconEngine : public QIconEngine {
 public:
  explicit DrawnIconEngine(DrawFunction draw, Badge badge = Badge::None) : draw_(draw), badge_(badge) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(rect.width(), rect.height());
    // Centres the largest square that fits. For a 40 × 32 rectangle side is 32, the shift is 4
    // across and 0 down, and the scale is 32 / 24, about 1.33.
    painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / kGrid, side / kGrid);
    // Set before both calls, so the badge fades with its picture.
    if (mode == QIcon::Disabled) painter->setOpacity(0.4);
    if (draw_ != nullptr) draw_(*painter);
    // The badge's box is centred on (18, 18); moving by -6 puts it on (12, 12), the middle of the
    // grid.
    if (draw_ == nullptr) painter->translate(-6, -6);  // a badge alone sits in the middle
    if (badge_ != Badge::None) DrawBadge(*painter, badge_, state == QIcon::On);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    // A new QPixmap has undefined contents; without this, whatever lay in memory could show around
    // the picture.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new DrawnIconEngine(draw_, badge_); }
  QString key() const override { return QStringLiteral("OrvantaDrawnIcon"); }

 private:
  DrawFunction draw_;
  Badge badge_;
};

QIcon Drawn(DrawFunction draw, Badge badge = Badge::None) {
  // QIcon takes over the engine and deletes it, so nothing here frees it.
  return QIcon(new DrawnIconEngine(draw, badge));
}

// A dark outline keeps the light pictures readable on light menus and the dark ones on our
// dark style.
const QColor kOutline(30, 34, 40);
const QColor kGreen(76, 175, 80);
const QColor kDarkGreen(46, 125, 50);
const QColor kBlue(66, 150, 230);
const QColor kRed(222, 68, 55);
const QColor kAmber(245, 166, 35);
const QColor kPaper(236, 239, 241);
// Mid-grey: a thin rod in it shows on dark and light menus alike.
const QColor kSteel(144, 164, 174);

QPen Outline(qreal width = 1.2) {
  return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Paints a shape with the dark outline and leaves pen and brush set that way: a caller that goes
// on without an outline has to set Qt::NoPen first.
void Fill(QPainter& p, const QPainterPath& path, const QColor& colour) {
  p.setPen(Outline());
  p.setBrush(colour);
  p.drawPath(path);
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  path.closeSubpath();
  return path;
}

QPainterPath RoundRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void DrawAbout(QPainter& p) {
  QPainterPath circle;
  circle.addEllipse(QRectF(2, 2, 20, 20));
  Fill(p, circle, kBlue);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(10.5, 5.5, 3, 3));
  p.drawRoundedRect(QRectF(10.5, 10, 3, 9), 1, 1);
}

// Clockwise from the ridge: the eaves reach from 2 to 22, the walls stand at 5 and 19, and the
// floor is at 21.5, which the doors of both house pictures meet.
QPainterPath HouseShape() {
  return Polygon({{12, 2.5}, {22, 11.5}, {19, 11.5}, {19, 21.5}, {5, 21.5}, {5, 11.5}, {2, 11.5}});
}

void DrawHome(QPainter& p) {
  p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(HouseShape());
  p.drawRect(QRectF(10, 15, 4, 6.5));
}

void DrawReset(QPainter& p) {
  // A circular arrow: back to where it started.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kOutline, 5, Qt::SolidLine, Qt::RoundCap));
  // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
  // starts at 100° and runs 290°, to 390° or 30°, which leaves a gap of 70° at the top right; the
  // arrowhead sits at the 100° end.
  p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 290 * 16);
  // The same arc again, 3 wide over 5, leaves a dark rim of 1 on each side.
  p.setPen(QPen(kAmber, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 290 * 16);
  Fill(p, Polygon({{6.5, 1.0}, {13.5, 4.0}, {7.5, 9.0}}), kAmber);
}

void DrawPlay(QPainter& p) {
  Fill(p, Polygon({{6, 3}, {21, 12}, {6, 21}}), kGreen);
}

void DrawPause(QPainter& p) {
  QPainterPath bars = RoundRect(QRectF(5, 3.5, 5, 17), 1);
  bars.addPath(RoundRect(QRectF(14, 3.5, 5, 17), 1));
  Fill(p, bars, kAmber);
}

void DrawStop(QPainter& p) {
  Fill(p, RoundRect(QRectF(4.5, 4.5, 15, 15), 2), kRed);
}

void DrawExit(QPainter& p) {
  // The power sign: an open ring and a bar.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kOutline, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(4, 5, 16, 16), 125 * 16, -250 * 16);
  p.drawLine(QPointF(12, 3), QPointF(12, 12));
  p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(4, 5, 16, 16), 125 * 16, -250 * 16);
  p.drawLine(QPointF(12, 3), QPointF(12, 12));
}

void DrawNext(QPainter& p) {
  QPainterPath shape = Polygon({{3, 4}, {16, 12}, {3, 20}});
  shape.addPath(RoundRect(QRectF(16.5, 4, 4, 16), 1));
  Fill(p, shape, kGreen);
}

void DrawPrevious(QPainter& p) {
  // DrawNext mirrored by x to 24 - x: 3 becomes 21, 16 becomes 8, and the bar from 16.5 to 20.5
  // becomes 3.5 to 7.5.
  QPainterPath shape = Polygon({{21, 4}, {8, 12}, {21, 20}});
  shape.addPath(RoundRect(QRectF(3.5, 4, 4, 16), 1));
  Fill(p, shape, kGreen);
}

void DrawShowHide(QPainter& p) {
  // A window with its title bar: the main window comes and goes.
  Fill(p, RoundRect(QRectF(2.5, 4, 19, 16), 2), kPaper);
  Fill(p, RoundRect(QRectF(2.5, 4, 19, 5), 2), kBlue);
  p.setPen(QPen(kDarkGreen, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6, 12.5), QPointF(18, 12.5));
  p.drawLine(QPointF(6, 16), QPointF(14, 16));
}

void DrawWidget(QPainter& p) {
  // A small panel with spectrum columns: the desktop widget.
  Fill(p, RoundRect(QRectF(2, 5, 20, 14), 2), QColor(33, 43, 53));
  p.setPen(Qt::NoPen);
  p.setBrush(kAmber);
  const qreal heights[] = {5, 9, 7, 4, 8};
  for (int i = 0; i < 5; ++i) {
    // y grows downwards, so each column starts at 17 minus its height and all stand on 17: height
    // 9 runs from 8 to 17.
    p.drawRect(QRectF(5 + i * 3.2, 17 - heights[i], 2.2, heights[i]));
  }
}

void DrawHouse(QPainter& p) {
  Fill(p, HouseShape(), kGreen);
  Fill(p, RoundRect(QRectF(10, 14.5, 4, 7), 0.5), kDarkGreen);
}

void DrawAdd(QPainter& p) {
  QPainterPath circle;
  circle.addEllipse(QRectF(2, 2, 20, 20));
  Fill(p, circle, kGreen);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 7), QPointF(12, 17));
  p.drawLine(QPointF(7, 12), QPointF(17, 12));
}

void DrawDelete(QPainter& p) {
  QPainterPath circle;
  circle.addEllipse(QRectF(2, 2, 20, 20));
  Fill(p, circle, kRed);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 8), QPointF(16, 16));
  p.drawLine(QPointF(16, 8), QPointF(8, 16));
}

void DrawEditFile(QPainter& p) {
  // A sheet with a folded corner and a pencil across it.
  Fill(p, Polygon({{4, 2}, {14, 2}, {19, 7}, {19, 22}, {4, 22}}), kPaper);
  Fill(p, Polygon({{14, 2}, {14, 7}, {19, 7}}), QColor(190, 196, 200));
  p.setPen(QPen(QColor(120, 130, 140), 1.2));
  for (qreal y : {10.0, 13.0, 16.0}) p.drawLine(QPointF(7, y), QPointF(14, y));
  p.save();
  // Inside save and restore the pencil is described upright around its own origin, and the painter
  // turns it. Its tip at (0, 7.5) lands near (20.3, 20.3), at the sheet's lower right.
  p.translate(15, 15);
  p.rotate(-45);
  Fill(p, RoundRect(QRectF(-2, -8.5, 4, 12), 0.8), kAmber);
  Fill(p, Polygon({{-2, 3.5}, {2, 3.5}, {0, 7.5}}), QColor(240, 210, 160));
  p.restore();
}

// The check state of a menu item on its picture, readable on light and dark menus alike: a
// light box with a dark rim, ticked in green; a ring, filled in green, for one-of-many items.
void DrawBadge(QPainter& p, Badge badge, bool on) {
  const QRectF box(12.5, 12.5, 11, 11);
  p.setPen(QPen(kOutline, 1.4));
  p.setBrush(on ? kGreen : kPaper);
  if (badge == Badge::Radio) {
    p.drawEllipse(box);
    if (on) {
      // The chosen ring gets a white dot: the box of 11 less 3.5 on each side leaves 4.
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(box.adjusted(3.5, 3.5, -3.5, -3.5));
    }
    return;
  }
  p.drawRoundedRect(box, 2, 2);
  if (on) {
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{15.0, 18.0}, {17.5, 20.5}, {21.5, 15.0}}));
  }
}

void DrawRecord(QPainter& p) {
  QPainterPath ring;
  ring.addEllipse(QRectF(2, 2, 20, 20));
  Fill(p, ring, kPaper);
  QPainterPath dot;
  dot.addEllipse(QRectF(6, 6, 12, 12));
  Fill(p, dot, kRed);
}

void DrawSleep(QPainter& p) {
  // A crescent moon and a small star.
  QPainterPath moon;
  moon.addEllipse(QRectF(2, 3, 18, 18));
  QPainterPath bite;
  bite.addEllipse(QRectF(8, 0, 16, 16));
  // Really cut out, not painted over, so the menu's own colour shows in the hollow.
  Fill(p, moon.subtracted(bite), kAmber);
  // Eight points around (18, 18), by turns 4 away along an axis and 1.2 off on both axes, which
  // gives the four rays.
  Fill(p, Polygon({{18, 14}, {19.2, 16.8}, {22, 18}, {19.2, 19.2}, {18, 22}, {16.8, 19.2}, {14, 18}, {16.8, 16.8}}),
       kPaper);
}

void DrawFind(QPainter& p) {
  // A magnifying glass.
  p.setPen(QPen(kOutline, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
  p.setPen(QPen(kAmber, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
  QPainterPath lens;
  lens.addEllipse(QRectF(2.5, 2.5, 14, 14));
  Fill(p, lens, kBlue);
  p.setPen(QPen(QColor(200, 225, 250), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(5.5, 5.5, 8, 8), 100 * 16, 70 * 16);
}

// A tray with an arrow into it (import) or out of it (export).
void DrawTrayArrow(QPainter& p, bool in) {
  Fill(p, Polygon({{2.5, 13}, {7, 13}, {9, 16}, {15, 16}, {17, 13}, {21.5, 13}, {21.5, 21.5}, {2.5, 21.5}}), kPaper);
  // Both arrows reach into the tray's notch, whose floor is at 16: the import's tip and the
  // export's tail end at 13.5.
  const QPainterPath arrow = in ? Polygon({{9.5, 1.5}, {14.5, 1.5}, {14.5, 7}, {18, 7}, {12, 13.5}, {6, 7}, {9.5, 7}})
                                : Polygon({{9.5, 13.5}, {14.5, 13.5}, {14.5, 8}, {18, 8}, {12, 1.5}, {6, 8}, {9.5, 8}});
  Fill(p, arrow, in ? kGreen : kBlue);
}

// DrawFunction takes a painter and nothing else, so each direction needs a function of its own.
void DrawImport(QPainter& p) { DrawTrayArrow(p, true); }
void DrawExport(QPainter& p) { DrawTrayArrow(p, false); }

void DrawNotify(QPainter& p) {
  // A bell.
  QPainterPath bell;
  // Clockwise from the crown and symmetrical about x = 12: 18.5 answers 5.5, and 21 answers 3. The
  // last curve ends at the first point, which closes the outline.
  bell.moveTo(12, 2.5);
  bell.cubicTo(17, 2.5, 18.5, 7, 18.5, 11);
  bell.lineTo(18.5, 15);
  bell.lineTo(21, 18);
  bell.lineTo(3, 18);
  bell.lineTo(5.5, 15);
  bell.lineTo(5.5, 11);
  bell.cubicTo(5.5, 7, 7, 2.5, 12, 2.5);
  Fill(p, bell, kAmber);
  QPainterPath clapper;
  clapper.addEllipse(QRectF(9.5, 18, 5, 4));
  Fill(p, clapper, kAmber);
}

void DrawHistory(QPainter& p) {
  // A clock face with its hands.
  QPainterPath face;
  face.addEllipse(QRectF(2.5, 2.5, 19, 19));
  Fill(p, face, kPaper);
  p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 12), QPointF(12, 6));
  p.drawLine(QPointF(12, 12), QPointF(16.5, 14));
}

void DrawSpeaker(QPainter& p) {
  // A loudspeaker with two sound waves.
  QPainterPath body;
  body.moveTo(3, 9);
  body.lineTo(7.5, 9);
  body.lineTo(13, 4);
  body.lineTo(13, 20);
  body.lineTo(7.5, 15);
  body.lineTo(3, 15);
  body.closeSubpath();
  Fill(p, body, kPaper);
  p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
  p.drawArc(QRectF(10, 4.5, 11, 15), -60 * 16, 120 * 16);
}

void DrawLoudness(QPainter& p) {
  // Level bars of uneven heights brought to one line.
  const qreal heights[] = {8, 15, 5, 12};
  for (int i = 0; i < 4; ++i) {
    const qreal h = heights[i];
    Fill(p, RoundRect(QRectF(3 + i * 4.8, 21 - h, 3.4, h), 1), kPaper);
  }
  // The line at 11 is 10 above the bars' base at 21, the mean of their heights: (8 + 15 + 5 + 12)
  // / 4 = 10.
  p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(2, 11), QPointF(22, 11));
}

void DrawKeepAwake(QPainter& p) {
  // A steaming cup, its handle on the left: the check box covers only its lower right.
  const QRectF handle(0.8, 9.5, 7, 7.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kOutline, 3.6, Qt::SolidLine, Qt::RoundCap));
  // From 90° over 180°: the left half of the ellipse, open towards the cup.
  p.drawArc(handle, 90 * 16, 180 * 16);
  p.setPen(QPen(kPaper, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(handle, 90 * 16, 180 * 16);
  Fill(p, Polygon({{4.5, 7.5}, {18.5, 7.5}, {16.5, 21}, {6.5, 21}}), kPaper);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(121, 85, 72));  // the coffee
  p.drawRect(QRectF(5.4, 8.4, 12.2, 3.2));
  p.setPen(QPen(kAmber, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (const qreal x : {9.0, 14.0}) {
    QPainterPath steam;
    steam.moveTo(x, 5.8);
    steam.cubicTo(x - 2.2, 4.2, x + 2.2, 2.4, x, 0.6);
    p.drawPath(steam);
  }
}

void DrawApplication(QPainter& p) {
  // The radio set of the logo: antenna, green cabinet, grille and two knobs.
  p.setPen(QPen(kSteel, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 8), QPointF(16.5, 1.5));
  p.setPen(Outline());
  p.setBrush(kAmber);
  p.drawEllipse(QRectF(15, 0.5, 3, 3));
  Fill(p, RoundRect(QRectF(1.5, 7.5, 21, 15), 3), kGreen);
  Fill(p, RoundRect(QRectF(4, 10, 10, 10), 2), kDarkGreen);
  p.setPen(QPen(QColor(160, 220, 160), 1.1));
  for (qreal y : {12.5, 15.0, 17.5}) p.drawLine(QPointF(5.5, y), QPointF(12.5, y));
  p.setPen(Outline());
  p.setBrush(kPaper);
  p.drawEllipse(QRectF(15.5, 10, 4.5, 4.5));
  p.drawEllipse(QRectF(15.5, 15.5, 4.5, 4.5));
}

}  // namespace

QList<QIcon> MakePngImageList24() {
  // The list is filled by index, so the order of these lines is free; a place without a line would
  // hold a null icon. The constants must stay below kPicture24Count.
  QList<QIcon> list(kPicture24Count);
  list[kPicAbout] = Drawn(DrawAbout);
  list[kPicHome] = Drawn(DrawHome);
  list[kPicReset] = Drawn(DrawReset);
  list[kPicPlay] = Drawn(DrawPlay);
  list[kPicPause] = Drawn(DrawPause);
  list[kPicStop] = Drawn(DrawStop);
  list[kPicExit] = Drawn(DrawExit);
  list[kPicNext] = Drawn(DrawNext);
  list[kPicPrevious] = Drawn(DrawPrevious);
  list[kPicShowHide] = Drawn(DrawShowHide);
  list[kPicWidget] = Drawn(DrawWidget);
  list[kPicHouse] = Drawn(DrawHouse);
  return list;
}

QList<QIcon> MakeImgList32() {
  QList<QIcon> list(kPicture32Count);
  list[kPicAdd] = Drawn(DrawAdd);
  list[kPicDelete] = Drawn(DrawDelete);
  list[kPicEditFile] = Drawn(DrawEditFile);
  return list;
}

// Items with a badge show their state through the icon: Qt asks for QIcon::On when it draws a
// checked action, and paint passes that to DrawBadge.
QIcon AddedItemPicture(AddedPicture which) {
  switch (which) {
    case AddedPicture::Record:
      return Drawn(DrawRecord, Badge::Check);
    case AddedPicture::Sleep:
      return Drawn(DrawSleep);
    case AddedPicture::Choice:
      return Drawn(nullptr, Badge::Radio);
    case AddedPicture::Find:
      return Drawn(DrawFind);
    case AddedPicture::Import:
      return Drawn(DrawImport);
    case AddedPicture::Export:
      return Drawn(DrawExport);
    case AddedPicture::Notify:
      return Drawn(DrawNotify, Badge::Check);
    case AddedPicture::History:
      return Drawn(DrawHistory);
    case AddedPicture::Stations:
      return Drawn(DrawApplication);
    case AddedPicture::Speaker:
      return Drawn(DrawSpeaker);
    case AddedPicture::Loudness:
      return Drawn(DrawLoudness, Badge::Check);
    case AddedPicture::KeepAwake:
      return Drawn(DrawKeepAwake, Badge::Check);
  }
  // Reached only with a value that has no case above; the item then has no picture.
  return {};
}

QIcon ApplicationIcon() {
  return Drawn(DrawApplication);
}

}  // namespace orvanta
