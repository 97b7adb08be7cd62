#pragma once
// Small label kinds of the main window: one that reports clicks, the version label and the
// homepage link label.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvanta {

// A label that emits clicked() when a left press is released over it.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

  // One line that ends in "…" when the text is wider than the label; text() stays whole and
  // the tooltip shows it whole above the label's own hint.
  void setElided(bool elided);
  bool isElided() const { return elided_; }
  // The line as drawn (elided or not).
  QString DisplayedText() const;

 signals:
  void clicked();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
  bool elided_ = false;
};

// A word-wrapping click label that shows only whole lines: when its text needs more lines
// than its height holds, the last line that fits ends in an ellipsis. text() stays whole.
class WrappedClickLabel : public ClickLabel {
  Q_OBJECT

 public:
  explicit WrappedClickLabel(const QString& text, QWidget* parent = nullptr);
  // The height all of the text needs at `width` (margins included).
  int WrappedHeight(int width) const;
  // The lines as they are drawn at the label's current size.
  QStringList DisplayedLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Shows a prefix and the build's four-part version; a click copies the whole text and says so
// in a balloon next to the label for one second.
class VersionLabel : public ClickLabel {
  Q_OBJECT

 public:
  static constexpr int kBalloonMs = 1000;
  static const QString kCopiedText;  // "Version has been copied to clipboard!"

  VersionLabel(const QString& prefix, const QString& version, QWidget* parent = nullptr);
  void CopyToClipboard();
  // The balloon while it is shown, else null.
  QWidget* balloon() const { return balloon_; }

 private:
  QPointer<QWidget> balloon_;
};

// A link: underlined only while hovered or pressed, lighter while hovered, darker while
// pressed; a click opens the target through ShellOpen.
class LinkLabel : public ClickLabel {
  Q_OBJECT

 public:
  LinkLabel(const QString& text, const QUrl& target, const QColor& linkColour, QWidget* parent = nullptr);
  const QUrl& target() const { return target_; }
  const QColor& linkColour() const { return linkColour_; }
  // The colour and underline the label shows in its current state.
  QColor currentColour() const;
  bool underlined() const { return hovered_ || down_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Restyle();

  QUrl target_;
  QColor linkColour_;
  bool hovered_ = false;
  bool down_ = false;
};

}  // namespace orvanta
