#pragma once
// PaintBox: a spectrum box. It shows the last frame a renderer copied into it; Clear() drops
// that frame, so the next paint shows the parent's background in its place.
#include <QImage>
#include <QWidget>

#include "spectrum/spectrum_vis.h"

namespace orvanta {

class PaintBox : public QWidget, public TSpectrumTarget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent = nullptr);

  void CopyFrame(const std::uint32_t* argb32, int width, int height) override;
  // Drops the frame and repaints at once.
  void Refresh();
  bool hasFrame() const { return !frame_.isNull(); }
  const QImage& frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
};

}  // namespace orvanta
