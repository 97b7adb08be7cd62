#pragma once
// TfrmPlaylist: the add-station dialog. Not modal; every "Add station" request makes a new
// one, and closing it only hides it. It adds to the main window's station list and stores the
// station in the settings file.
#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta {

class TfrmMain;
class ClickLabel;

class TfrmPlaylist : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmPlaylist(TfrmMain& main);

  QLabel* lblName = nullptr;
  QLineEdit* txtName = nullptr;
  QLabel* lblURL = nullptr;
  QLineEdit* txtURL = nullptr;
  QPushButton* cmdAddStation = nullptr;
  ClickLabel* lblEditManually = nullptr;

  void FormCreate();  // places the dialog below the main window's top, centred on it
  void cmdAddStationClick();
  void lblEditManuallyClick();
  void lblEditManuallyMouseEnter(QLabel* Sender);
  void lblEditManuallyMouseLeave(QLabel* Sender);

  // Why a name cannot be stored as a key of the settings file and read back unchanged, or
  // empty when it can. The same for a URL stored as a value.
  static QString StationNameProblem(const QString& name);
  static QString StationUrlProblem(const QString& url);
  // Why the engine would refuse to play `url` (only http: and https:), or empty.
  static QString StationUrlSchemeProblem(const QString& url);
  // Removes characters below code 33 at both ends.
  static QString TrimControls(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // Enter adds, Esc closes

 private:
  TfrmMain& main_;
};

}  // namespace orvanta
