#pragma once
// The program's logo, drawn in code: a green radio set with an antenna, two knobs and a
// loudspeaker grille.
#include <QLabel>
#include <QPixmap>
#include <QRect>

namespace orvanta {

inline constexpr int kLogoSize = 96;  // px, logical
// Where the loudspeaker grille lies in the logo (logical px), for placing the spectrum box.
inline constexpr QRect kLogoGrille{47, 47, 36, 36};

// Drawn for `devicePixelRatio`, so it stays crisp at 200 %.
QPixmap DrawLogo(qreal devicePixelRatio);

// Shows the logo centred, redrawn whenever the screen's pixel ratio changes (a move to a
// screen with other scaling), so it never shows a scaled bitmap.
class LogoPicture : public QLabel {
 public:
  explicit LogoPicture(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal drawnFor_ = 0;
};

}  // namespace orvanta
