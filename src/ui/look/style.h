#pragma once
// The program's look: a dark Fusion-based style of our own, and the window font.
#include <QFont>
#include <QString>

class QApplication;

namespace orvanta {

// Fusion with a dark palette and a small style sheet for buttons, group boxes and lists.
void ApplyVisualStyle(QApplication& app);
// The window font: Tahoma where it exists, a close sans-serif elsewhere; 11 px (8 pt at 96 dpi).
QFont WindowFont(bool bold = false);
// The red "REC" mark's look, the same in the window and the widget.
QString RecordingMarkStyle();

}  // namespace orvanta
