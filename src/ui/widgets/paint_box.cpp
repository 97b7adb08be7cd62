#include "ui/widgets/paint_box.h"

#include <QPainter>
#include <cstring>

namespace orvanta {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  // No background of its own: without a frame the parent shows through.
  setAttribute(Qt::WA_NoSystemBackground, false);
  setAutoFillBackground(false);
}

void PaintBox::CopyFrame(const std::uint32_t* argb32, int width, int height) {
  if (argb32 == nullptr || width <= 0 || height <= 0) return;
  const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const bool sameShape = !frame_.isNull() && frame_.width() == width && frame_.height() == height &&
                         frame_.format() == QImage::Format_ARGB32 && frame_.bytesPerLine() == width * 4;
  // An unchanged frame (silence, a steady tone, peaks at rest) needs no repaint.
  if (sameShape && std::memcmp(frame_.constBits(), argb32, bytes) == 0) return;
  if (sameShape) {
    std::memcpy(frame_.bits(), argb32, bytes);  // detaches first if someone holds a copy
  } else {
    // Deep copy: the renderer reuses its buffer for the next frame.
    frame_ = QImage(reinterpret_cast<const uchar*>(argb32), width, height, width * 4, QImage::Format_ARGB32)
                 .copy();
  }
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
