#pragma once
// StationDirectoryActions: the main window's commands for finding, importing and exporting
// stations: "Find stations...", "Import stations...", "Export stations..." in the tray menu
// and the station list's menu, Ctrl+F, and files or a URL dropped onto the station list.
// A child object of the main window; Install() sets it up once. Stations are added and read
// through the window's StationList.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "directory/playlist_files.h"

class QAction;
class QMimeData;

namespace orvanta {

class TfrmMain;
class FindStationsWindow;

struct ImportReport {
  int added = 0;
  int alreadyThere = 0;
  int refused = 0;
  QStringList problems;  // one line per file that could not be read, or a failed write
  QStringList refusedEntries;  // "entry — reason" for each refused one, in import order
  static constexpr int kRefusedShown = 20;  // the notice lists this many, then "and N more"
  QString Text() const;  // the notice shown after an import
  void Refuse(const QString& entry, const QString& reason);
};

class StationDirectoryActions : public QObject {
  Q_OBJECT

 public:
  static StationDirectoryActions* Install(TfrmMain& main);
  static StationDirectoryActions* Of(TfrmMain& main);

  QAction* popFindStations = nullptr;
  QAction* popImportStations = nullptr;
  QAction* popExportStations = nullptr;
  QAction* mnuFindStations = nullptr;
  QAction* mnuImportStations = nullptr;
  QAction* mnuExportStations = nullptr;

  // Shows the one "Find stations" window, creating it on first use.
  FindStationsWindow* FindStations();
  FindStationsWindow* findWindow() const;  // null until first shown

  // Asks for files, then imports them; reports the result in a notice.
  void ImportStationsClick();
  ImportReport ImportFiles(const QStringList& paths);
  // Local playlist files and http(s) URLs dropped onto the station list.
  ImportReport ImportDropped(const QMimeData& data);
  // Asks for a file name, then exports.
  void ExportStationsClick();
  // Writes the list as M3U8, or PLS for a ".pls" name, replacing the file atomically. False
  // with a notice shown when it cannot be written.
  bool ExportTo(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit StationDirectoryActions(TfrmMain& main);
  ImportReport importParsed(const directory::ParsedPlaylist& parsed, ImportReport report);
  void showReport(const ImportReport& report);

  TfrmMain& main_;
  QPointer<FindStationsWindow> window_;
  const QObject* dropTarget_ = nullptr;  // the station list's viewport
};

}  // namespace orvanta
