#pragma once
// TfrmWidget: the desktop widget. A small frameless tool window with no taskbar entry that
// stands in for the main window while that is hidden: the station line, six picture buttons,
// a small spectrum box and the current title. Created on first use by the main window's
// popWidgetClick, then only shown and hidden; closing it stores its position and hides it.
#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;

namespace orvanta {

class TfrmMain;
class PaintBox;
class ClickLabel;
class WrappedClickLabel;

// A flat button showing one picture; the widget tells its buttons apart by their tag.
class PictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  PictureButton(const QIcon& picture, int tag, QWidget* parent);

  int tag() const { return tag_; }
  // Transparent at rest; while the mouse is over it the background colour fills it.
  bool isTransparent() const { return transparent_; }
  void setTransparent(bool transparent);
  QColor backgroundColour() const { return colour_; }
  void setBackgroundColour(const QColor& colour);

  QSize sizeHint() const override { return {24, 25}; }

 signals:
  void mouseEntered();
  void mouseLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int tag_;
  bool transparent_ = true;
  QColor colour_;
};

class TfrmWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 224;
  static constexpr int kMaxWidth = 229;
  static constexpr int kMinHeight = 60;
  static constexpr int kMaxHeight = 77;
  static constexpr int kEdgeGap = 5;  // default distance from the work area's right and bottom
  static const QColor kHoverColour;   // 8355467: RGB 139,126,127

  // Builds the controls and runs FormCreate (positioning). Not shown yet.
  explicit TfrmWidget(TfrmMain& main);

  // ---- controls ----
  QFrame* pnlBorder = nullptr;
  QLabel* lblStationW = nullptr;
  QWidget* layTopW = nullptr;
  QWidget* imgLayButtnsW = nullptr;
  PictureButton* cmdPlayW = nullptr;
  PictureButton* cmdPauseW = nullptr;
  PictureButton* cmdStopW = nullptr;
  PictureButton* cmdPrevW = nullptr;
  PictureButton* cmdNextW = nullptr;
  PictureButton* cmdHomeW = nullptr;
  PaintBox* SpectreW = nullptr;
  WrappedClickLabel* lblInfoW = nullptr;
  QLabel* lblRecW = nullptr;  // the red "REC" mark while a recording runs

  // Shows or hides the recording mark at the end of the station line.
  void ShowRecording(bool recording);

  // ---- handlers ----
  void FormCreate();
  // Fits the height to the three rows, within kMinHeight..kMaxHeight.
  void evFormResize();
  void cmdPLayClick(QObject* Sender);
  void cmdPLayMouseEnter(QObject* Sender);
  void cmdPLayMouseLeave(QObject* Sender);
  void FormMouseDown(Qt::MouseButton button, const QPointF& globalPos);
  void lblStationWMouseDown(Qt::MouseButton button, const QPointF& globalPos);
  bool FormCloseQuery();  // stores the position, hides; returns the can-close flag (false)
  void FormShow();
  void lblInfoWClick();

  // Bottom-right of the primary screen's work area, computed from its size.
  QPoint DefaultPosition() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LayOutChildren();
  PictureButton* AddPictureButton(const char* name, int picture, int tag, const QString& hint);
  void BeginDrag(Qt::MouseButton button, const QPointF& globalPos, bool canMove = true);
  bool FollowDrag(const QPointF& globalPos);
  bool EndDrag(Qt::MouseButton button, const QPointF& globalPos);

  TfrmMain& main_;

  // A press on the background or the station label: it becomes a move of the window once
  // the mouse travels, and a right click that never moved opens the menu.
  struct DragState {
    Qt::MouseButton button = Qt::NoButton;
    QPointF pressGlobal;
    QPoint windowAtPress;
    bool canMove = true;  // false for a right press on the title or a button: menu only
    bool moving = false;
    bool systemMove = false;  // the window system took over the move
  };
  std::optional<DragState> drag_;
};

}  // namespace orvanta
