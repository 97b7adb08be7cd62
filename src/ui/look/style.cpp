/*
 * Gives the application its dark look in layers: the Fusion style, a palette, the default font,
 * and a style sheet for details the palette can't reach. ApplyVisualStyle installs them in that
 * order on the application object, so widgets inherit them without further calls. The font and the
 * recording mark's style can also be had on their own, for widgets that set theirs directly.
 * Several colours stand both in the palette and as literals in the sheet, so a change of shade has
 * to be made in both.
 */
#include "ui/look/style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace orvanta {
namespace {

constexpr int kWindowFontPx = 11;  // Tahoma height -11: 8 pt at 96 dpi

// A dark palette with the logo's green as the accent.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x23, 0x26, 0x2b);
  const QColor text(0xdc, 0xde, 0xe1);
  const QColor disabledText(0x74, 0x79, 0x80);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor(0x1a, 0x1c, 0x20));
  p.setColor(QPalette::AlternateBase, QColor(0x27, 0x2a, 0x2f));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x33, 0x37, 0x3d));
  p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe8, 0xeb));
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x4a, 0x4f, 0x57));
  p.setColor(QPalette::Midlight, QColor(0x3d, 0x42, 0x49));
  p.setColor(QPalette::Mid, QColor(0x4c, 0x52, 0x5a));
  p.setColor(QPalette::Dark, QColor(0x16, 0x18, 0x1b));
  p.setColor(QPalette::Shadow, QColor(0x0c, 0x0d, 0x0f));
  p.setColor(QPalette::Highlight, QColor(0x43, 0xa0, 0x47));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0x30, 0x34, 0x3a));
  p.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
  p.setColor(QPalette::PlaceholderText, QColor(0x85, 0x8a, 0x92));
  // 46, 125, 50 is #2e7d32, the green that the sheet gives to selected rows and menu items.
  p.setColor(QPalette::Link, QColor(46, 125, 50));
  p.setColor(QPalette::LinkVisited, QColor(46, 125, 50));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    // setColor without a group fills the active, inactive and disabled groups alike, so the grey
    // for disabled text has to be set after the general colours or they would overwrite it.
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  return p;
}

// Among rules of equal weight the later one wins: a pressed button is also hovered, so :pressed
// stands after :hover to get its background through. The #grpAbout rule depends on the object name
// given in the main window's layout; renaming the box there would silently drop the rule.
const char* const kStyleSheet = R"(
QPushButton {
  color: #e6e8eb;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b4047, stop:1 #2e3238);
  border: 1px solid #4c525a;
  border-radius: 3px;
  padding: 0px 2px;
}
/* The top group's buttons reach 2 px past its bottom edge: draw them inside it. */
QGroupBox#grpAbout QPushButton { margin-bottom: 2px; }
QPushButton:hover { border-color: #43a047; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #434951, stop:1 #343940); }
QPushButton:pressed { background: #262a2f; }
QPushButton:focus { border-color: #81c784; }
QPushButton:disabled { color: #747980; border-color: #3a3e44; }
QGroupBox {
  border: 1px solid #3d4249;
  border-radius: 4px;
  margin-top: 6px;
}
QGroupBox::title {
  subcontrol-origin: margin;
  subcontrol-position: top left;
  left: 7px;
  padding: 0px 3px;
  color: #9fd3a2;
}
QListWidget {
  background: #1a1c20;
  border: 1px solid #3d4249;
  outline: 0;
}
QListWidget:focus { border-color: #81c784; }
QListWidget::item:hover { background: #2b2f35; }
QListWidget::item:selected { background: #2e7d32; color: #ffffff; }
QLineEdit {
  background: #1a1c20;
  border: 1px solid #4c525a;
  border-radius: 2px;
  padding: 1px 3px;
  selection-background-color: #43a047;
}
QLineEdit:focus { border-color: #43a047; }
QProgressBar {
  background: #1a1c20;
  border: 1px solid #4c525a;
  border-radius: 2px;
}
QProgressBar::chunk { background: #4caf50; }
QToolTip {
  color: #eeeeee;
  background: #30343a;
  border: 1px solid #4c525a;
}
QMenu { background: #2a2d32; border: 1px solid #4c525a; }
QMenu::item { padding: 4px 18px 4px 22px; }
QMenu::item:selected { background: #2e7d32; color: #ffffff; }
QMenu::separator { height: 1px; background: #3d4249; margin: 3px 6px; }
)";

}  // namespace

// Families are tried in order until one is installed. The size is in pixels, not points, because
// the window's labels are 13 px rows at fixed places, which larger text would not fit.
QFont WindowFont(bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  f.setPixelSize(kWindowFontPx);
  f.setBold(bold);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

QString RecordingMarkStyle() {
  return QStringLiteral(
      "color: #ffffff; background: #d32f2f; border-radius: 2px; font-weight: bold; font-size: 9px; padding: 0px 2px;");
}

void ApplyVisualStyle(QApplication& app) {
  // create returns null for a style it doesn't know; the current style then stays and the rest is
  // still applied. The application takes ownership of the new style.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(DarkPalette());
  app.setFont(WindowFont());
  // The sheet is read as Latin-1, so text added to it has to stay within that set.
  app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

}  // namespace orvanta
