#pragma once
// HistoryWindow: the titles that played, newest first, with a filter box, a station filter,
// Copy, "Search the web", Export as CSV and Clear. Non-modal; keeps its size and place in the
// settings file ([History] Left, Top, Width, Height) and follows the history while it is open.
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace orvanta {

class HistoryFilter;
class HistoryModel;
class SettingsFile;
class TitleHistory;

// The search address when the settings file names none ([Orvanta] HistorySearchUrl).
inline constexpr const char* kDefaultHistorySearchUrl = "https://duckduckgo.com/?q=%s";

class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  // `settings` may be null: nothing is kept then.
  HistoryWindow(TitleHistory& history, SettingsFile* settings, QWidget* parent = nullptr);

  QLineEdit* txtFilter = nullptr;
  QComboBox* cboStation = nullptr;
  QTreeView* lstHistory = nullptr;
  QPushButton* cmdCopy = nullptr;
  QPushButton* cmdSearch = nullptr;
  QPushButton* cmdExport = nullptr;
  QPushButton* cmdClear = nullptr;
  QLabel* lblCount = nullptr;

  HistoryModel& model() { return *model_; }
  HistoryFilter& filter() { return *filter_; }
  // Rows shown, after the filters.
  int shownCount() const;
  // The title of a shown row.
  QString shownTitle(int row) const;

  // Copies the selected rows' titles (one a line) to the clipboard.
  void CopyClick();
  // Opens the web search for the selected title.
  void SearchClick();
  // Asks for a file, then exports.
  void ExportClick();
  // Writes the shown rows, newest first, as CSV (UTF-8). False with a notice when it fails.
  bool ExportTo(const QString& path);
  // Asks, then clears the history.
  void ClearClick();
  // Asks the user before Clear; tests replace it.
  std::function<bool(QWidget*)> confirmClear;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void fillStations();
  void updateButtons();
  void restoreGeometryFromSettings();
  void storeGeometry();
  QString searchPattern() const;

  TitleHistory& history_;
  SettingsFile* settings_;
  HistoryModel* model_ = nullptr;
  HistoryFilter* filter_ = nullptr;
  QTimer* timing_ = nullptr;  // the counting row's time, once a second while shown
};

}  // namespace orvanta
