#pragma once
// The station list box. A left press first selects the item under the pointer (the list's own
// handling); every press, each press of a double-click included, is then reported through
// mouseDown() with the button and the point in the list's client coordinates.
#include <QListWidget>

namespace orvanta {

class StationListBox : public QListWidget {
  Q_OBJECT

 public:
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
