#pragma once
// ToggleSwitch: an on/off switch with a caption of its own for each state. Its `toggled`
// signal fires on every change of state, by the user or by code, and never when it is set
// to the state it already has; the settings handlers hang on that signal.
#include <QAbstractButton>
#include <QString>

namespace orvanta {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  ToggleSwitch(const QString& onText, const QString& offText, QWidget* parent = nullptr);

  const QString& onText() const { return onText_; }
  const QString& offText() const { return offText_; }
  // The caption now shown: the on-text while on, the off-text while off.
  QString caption() const { return isChecked() ? onText_ : offText_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QString onText_;
  QString offText_;
  qreal pressX_ = 0;  // where a left press began, to tell a drag of the thumb from a click
};

}  // namespace orvanta
