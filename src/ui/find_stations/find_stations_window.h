#pragma once
// The "Find stations" window: searches the public station directory and plays or adds what
// it finds. One per main window, not modal, resizable; its size and place are kept in the
// settings file under [FindStations]. Closing it cancels every request in flight.
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QWidget>

#include "directory/client/directory_client.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace orvanta {

class TfrmMain;

class FindStationsWindow : public QWidget {
  Q_OBJECT

 public:
  enum Column { ColName, ColCountry, ColCodec, ColBitrate, ColTags, ColPopularity, ColInList, ColumnCount };
  static constexpr int kTypingPauseMs = 400;  // a search starts once typing pauses this long
  static const QString kNoStationsFound;      // "No stations found"
  static const QString kInListMark;           // shown in ColInList

  explicit FindStationsWindow(TfrmMain& main);
  ~FindStationsWindow() override;

  DirectoryClient& client() { return client_; }

  QLineEdit* txtName = nullptr;
  QLineEdit* txtTag = nullptr;
  QLineEdit* txtCountry = nullptr;
  QLineEdit* txtLanguage = nullptr;
  QPushButton* cmdSearch = nullptr;
  QTableWidget* tblResults = nullptr;
  QPushButton* cmdMore = nullptr;
  QPushButton* cmdListen = nullptr;
  QPushButton* cmdAdd = nullptr;
  QLabel* lblStatus = nullptr;

  // Searches at once for what the fields hold (the first page).
  void Search();
  void More();
  // The result shown in a table row (rows move when the table is sorted).
  const DirectoryStation* StationAt(int row) const;
  int SelectedRow() const;
  // Plays the selected result through the main window's Play, without adding it.
  void Listen();
  // Adds the selected result to the station list and selects it there; false when it was
  // not added (already listed, or the settings file refused it).
  bool AddSelected();
  // The name field with the focus and its whole text selected.
  void FocusSearchField();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void typingChanged();
  void showPage(const DirectoryPage& page);
  void showFailure(const QString& message);
  void setStatus(const QString& text);
  void updateButtons();
  void markListedStations();
  void requestVisibleLogos();
  void logoArrived(const QString& url, const QImage& logo);
  QSet<QString> listedUrls() const;
  void restoreGeometryFromSettings();
  void storeGeometry();

  TfrmMain& main_;
  DirectoryClient client_;
  QTimer* typingTimer_ = nullptr;
  DirectoryQuery query_;  // of the results shown
  QList<DirectoryStation> results_;
  int nextOffset_ = 0;
  QHash<QString, QIcon> logos_;  // by URL, for this run only
};

}  // namespace orvanta
