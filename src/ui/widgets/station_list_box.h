#pragma once
// The station list box. A left press first selects the item under the pointer (the list's own
// handling); every press, each press of a double-click included, is then reported through
// mouseDown() with the button and the point in the list's client coordinates. An item dragged
// within the list is not moved by the list itself: moveRequested() asks the owner of the
// stations to move it, and the list follows that owner.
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
  // `from` and `to` are positions in the list as it is before and after the move.
  void moveRequested(int from, int to);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace orvanta
