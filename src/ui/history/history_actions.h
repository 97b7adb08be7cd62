#pragma once
// HistoryActions: the main window's title history. It owns the TitleHistory (created at the
// start, so every title is kept whether or not the window was ever opened) and the one History
// window, and adds "History..." to the tray menu and the station list's menu and Ctrl+H.
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;

namespace orvanta {

class TfrmMain;
class TitleHistory;
class HistoryWindow;

class HistoryActions : public QObject {
  Q_OBJECT

 public:
  static HistoryActions* Install(TfrmMain& main);
  static HistoryActions* Of(TfrmMain& main);

  QAction* popHistory = nullptr;
  QAction* mnuHistory = nullptr;

  TitleHistory& history() { return *history_; }
  // Shows the one History window, creating it on first use.
  HistoryWindow* ShowHistory();
  HistoryWindow* window() const { return window_; }

 private:
  explicit HistoryActions(TfrmMain& main);
  void Tell(const QString& text);  // a problem with the database, in a box

  TfrmMain& main_;
  TitleHistory* history_ = nullptr;
  QPointer<HistoryWindow> window_;
};

}  // namespace orvanta
