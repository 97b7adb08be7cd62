#pragma once
// TfrmPlaylist: the add-station dialog. Not modal; every "Add station" request makes a new
// one, and closing it only hides it. It adds through the main window's StationList, which
// lists the station and stores it in the settings file.
#include <QString>
#include <QWidget>

#include "settings/station_list.h"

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
  // Edit mode: the station at `index` with its name and URL filled in; the button saves them
  // in its place with the rules of adding.
  void EditStation(int index);
  bool editing() const { return !editedName_.isEmpty(); }
  void cmdAddStationClick();
  void lblEditManuallyClick();
  void lblEditManuallyMouseEnter(QLabel* Sender);
  void lblEditManuallyMouseLeave(QLabel* Sender);

  // The notice for a station the list turns down; empty for Refusal::None.
  static QString RefusalText(StationList::Refusal refusal);
  // Why a name cannot be stored as a key of the settings file and read back unchanged, or
  // empty when it can (or is empty).
  static QString StationNameProblem(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // Enter adds, Esc closes

 private:
  TfrmMain& main_;
  QString editedName_;  // the station being edited, found again by name when saved
};

}  // namespace orvanta
