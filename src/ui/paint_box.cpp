#include "ui/paint_box.h"

#include <QPainter>

namespace orvanta {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  // No background of its own: without a frame the parent shows through.
  setAttribute(Qt::WA_NoSystemBackground, false);
  setAutoFillBackground(false);
}

void PaintBox::CopyFrame(const std::uint32_t* argb32, int width, int height) {
  if (argb32 == nullptr || width <= 0 || height <= 0) return;
  // Deep copy: the renderer reuses its buffer for the next frame.
  frame_ =
      QImage(reinterpret_cast<const uchar*>(argb32), width, height, width * 4, QImage::Format_ARGB32).copy();
  update();
}

void PaintBox::Refresh() {
  frame_ = QImage();
  repaint();
}

void PaintBox::paintEvent(QPaintEvent*) {
  if (frame_.isNull()) return;
  QPainter p(this);
  // Pixels beyond the box are clipped; a frame larger than the box keeps its top-left corner.
  p.drawImage(QPoint(0, 0), frame_);
}

}  // namespace orvanta
