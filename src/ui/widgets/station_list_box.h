#pragma once
// The station list box. A left press first selects the item under the pointer (the list's own
// handling); every press, each press of a double-click included, is then reported through
// mouseDown() with the button and the point in the list's client coordinates.
#include <QColor>
#include <QListWidget>

namespace orvanta {

class StationListBox : public QListWidget {
  Q_OBJECT

 public:
  // An item whose data under this role is true is drawn with a play mark at its right end,
  // readable on a selected row too.
  static constexpr int kPlayingRole = Qt::UserRole + 7;
  static const QColor kPlayingMarkColour;

  explicit StationListBox(QWidget* parent = nullptr);
  // The position under `pos` (client coordinates), counted from the first visible item; a
  // point below the last item gives count().
  int ItemAtPos(const QPoint& pos) const;

 signals:
  void mouseDown(Qt::MouseButton button, const QPoint& pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace orvanta
