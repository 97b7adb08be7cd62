/*
 * Adds finding, importing and exporting stations to the main window's two menus, and takes
 * playlists and addresses dropped on the station list. Files become one parsed playlist and
 * dropped addresses another; importParsed plans each against the current list, stores what is new
 * and fills an ImportReport. Menu and drop both end in showReport, which turns the report into one
 * notice. Install needs the main window's menus and list to exist, since it hooks into them
 * directly.
 */
#include "ui/find_stations/station_directory_actions.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QShortcut>
#include <exception>
#include <string>
#include <vector>

#include "settings/station_list.h"
#include "ui/find_stations/find_stations_window.h"
#include "ui/look/icons.h"
#include "ui/widgets/menu_group.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"

namespace orvanta {
namespace {

using directory::ParsedPlaylist;
using directory::PlaylistFormat;
using directory::StationEntry;

void ActionNotice(QWidget* owner, const QString& text, NoticeIcon icon = NoticeIcon::None) {
  ShowNotice({owner, ApplicationTitle(), false, text, icon});
}

// Tests only that the address is a local file. Whether it is a playlist is found out in
// ImportFiles, from its name or content.
bool IsLocalPlaylistUrl(const QUrl& url) {
  return url.isLocalFile();
}

}  // namespace

// The three counts come first, then the refused entries up to kRefusedShown, then the problems
// after a blank line, so the notice keeps a bounded list of entries however large the import was.
QString ImportReport::Text() const {
  QString text = QCoreApplication::translate("orvanta::ImportReport",
                                             "Stations added: %1\nAlready in the list: %2\nRefused: %3")
                     .arg(added)
                     .arg(alreadyThere)
                     .arg(refused);
  // Which ones and why, so that a refused entry can be mended in its file.
  for (qsizetype i = 0; i < refusedEntries.size() && i < kRefusedShown; ++i) {
    text += QStringLiteral("\n  ") + refusedEntries[i];
  }
  // Three entries more than kRefusedShown give the line "and 3 more".
  if (refusedEntries.size() > kRefusedShown) {
    const int more = static_cast<int>(refusedEntries.size() - kRefusedShown);
    text += QStringLiteral("\n  ") +
            QCoreApplication::translate("orvanta::ImportReport", "and %n more", nullptr, more);
  }
  if (!problems.isEmpty()) text += QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'));
  return text;
}

// Counts the entry and records it in one step, so a caller must not add it to refused as well.
void ImportReport::Refuse(const QString& entry, const QString& reason) {
  ++refused;
  constexpr qsizetype kEntryShown = 60;  // a long name or address would stretch the notice
  // The limit includes the ellipsis: 60 characters are shown whole, while 61 become the first 59
  // and the ellipsis.
  const QString shown = entry.size() > kEntryShown ? entry.left(kEntryShown - 1) + QStringLiteral("\u2026") : entry;
  refusedEntries << shown + QStringLiteral(" \u2014 ") + TranslateCoreSentence(reason);
}

// As a child of the main window this object is deleted with it. The object name is what Of
// searches for.
StationDirectoryActions::StationDirectoryActions(TfrmMain& main) : QObject(&main), main_(main) {
  setObjectName(QStringLiteral("StationDirectoryActions"));
}

// Returns null until Install has run for this main window.
StationDirectoryActions* StationDirectoryActions::Of(TfrmMain& main) {
  return main.findChild<StationDirectoryActions*>(QStringLiteral("StationDirectoryActions"),
                                                  Qt::FindDirectChildrenOnly);
}

// Calling it again returns the first object, so the menu items, the shortcut and the event filter
// are not added twice.
StationDirectoryActions* StationDirectoryActions::Install(TfrmMain& main) {
  if (StationDirectoryActions* existing = Of(main)) return existing;
  auto* self = new StationDirectoryActions(main);
  // Each menu's added items: one group behind one separator (Exit stays the tray's last).
  const auto add = [self](QMenu* menu, const QString& group, const char* name, AddedPicture picture,
                          const QString& caption, auto handler) {
    // The menu owns the action, while the connection below is bound to self, so it ends when
    // either of them is deleted.
    auto* action = new QAction(AddedItemPicture(picture), caption, menu);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, self, handler);
    AddToAddedItems(menu, group, action);
    return action;
  };
  const QString trayGroup = QStringLiteral("popSepExtras");
  self->popFindStations = add(main.popTray, trayGroup, "popFindStations", AddedPicture::Find,
                              tr("Find stations..."), [self] { self->FindStations(); });
  self->popImportStations = add(main.popTray, trayGroup, "popImportStations", AddedPicture::Import,
                                tr("Import stations..."), [self] { self->ImportStationsClick(); });
  self->popExportStations = add(main.popTray, trayGroup, "popExportStations", AddedPicture::Export,
                                tr("Export stations..."), [self] { self->ExportStationsClick(); });
  const QString listGroup = QStringLiteral("mnuSepExtras");
  self->mnuFindStations = add(main.popPLaylist, listGroup, "mnuFindStations", AddedPicture::Find,
                              tr("Find stations..."), [self] { self->FindStations(); });
  self->mnuImportStations = add(main.popPLaylist, listGroup, "mnuImportStations", AddedPicture::Import,
                                tr("Import stations..."), [self] { self->ImportStationsClick(); });
  self->mnuExportStations = add(main.popPLaylist, listGroup, "mnuExportStations", AddedPicture::Export,
                                tr("Export stations..."), [self] { self->ExportStationsClick(); });

  auto* find = new QShortcut(QKeySequence::Find, &main);
  find->setObjectName(QStringLiteral("shortcutFindStations"));
  // Active in the main window only; the find window has its own Find shortcut, so the two do not
  // compete.
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, self, [self] { self->FindStations(); });

  // Drops land on the list's viewport, where the list itself would refuse them.
  main.lstPlaylist->setAcceptDrops(true);
  main.lstPlaylist->viewport()->setAcceptDrops(true);
  main.lstPlaylist->viewport()->installEventFilter(self);
  self->dropTarget_ = main.lstPlaylist->viewport();
  return self;
}

// Null until FindStations has made the window.
FindStationsWindow* StationDirectoryActions::findWindow() const {
  return window_;
}

// The window is made at the first call and then reused with its fields and results. One that is
// open behind others is brought to the front, and the focus is set last, once the window is
// active.
FindStationsWindow* StationDirectoryActions::FindStations() {
  FindStationsWindow* w = window_.data();
  if (w == nullptr) {
    w = new FindStationsWindow(main_);
    window_ = w;
  }
  w->show();
  w->raise();
  w->activateWindow();
  w->FocusSearchField();
  return w;
}

// ---- import ----

void StationDirectoryActions::ImportStationsClick() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      &main_, tr("Import stations"), QString(), tr("Playlists (*.m3u *.m3u8 *.pls *.xspf);;All files (*)"));
  // An empty list means the dialog was cancelled, so no report is shown.
  if (paths.isEmpty()) return;
  showReport(ImportFiles(paths));
}

// Gathers all files into one playlist and imports that once, so the stations of different files
// are planned together. A file that fails leaves a refused entry and a problem text, and the next
// file is still read.
ImportReport StationDirectoryActions::ImportFiles(const QStringList& paths) {
  ParsedPlaylist all;
  ImportReport report;
  for (const QString& path : paths) {
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    // A file that cannot be read is one refused entry, in its place among the others.
    const auto refuseFile = [&all, &shown](const char* reason) {
      // The count and the entry go up together here, which the subtraction in importParsed relies
      // on.
      ++all.refused;
      all.refusedEntries.push_back({shown.toStdString(), reason});
    };
    if (!file.open(QIODevice::ReadOnly)) {
      refuseFile("unreadable");
      report.problems << tr("Could not read %1: %2").arg(shown, file.errorString());
      continue;
    }
    // One byte past the limit tells a file at the limit from a larger one.
    const QByteArray content = file.read(static_cast<qint64>(directory::kMaxPlaylistBytes) + 1);
    if (content.size() > static_cast<qsizetype>(directory::kMaxPlaylistBytes)) {
      refuseFile("too long");
      report.problems << tr("%1 is larger than 4 MiB and was not read.").arg(shown);
      continue;
    }
    // A view into content, not a copy; it is used only while content is alive in this pass of the
    // loop.
    const std::string_view bytes(content.constData(), static_cast<std::size_t>(content.size()));
    // The file name decides first and the content is looked at only when the name says nothing:
    // "list.pls" is read as PLS, "list.txt" is judged by its bytes.
    PlaylistFormat format = directory::FormatFromFileName(path.toStdString());
    if (format == PlaylistFormat::Unknown) format = directory::SniffFormat(bytes);
    if (format == PlaylistFormat::Unknown) {
      refuseFile("unreadable");
      report.problems << tr("%1 is not an M3U, PLS or XSPF playlist.").arg(shown);
      continue;
    }
    const ParsedPlaylist parsed = directory::ParsePlaylist(bytes, format);
    all.stations.insert(all.stations.end(), parsed.stations.begin(), parsed.stations.end());
    all.refused += parsed.refused;
    all.refusedEntries.insert(all.refusedEntries.end(), parsed.refusedEntries.begin(), parsed.refusedEntries.end());
  }
  // The problems collected so far travel in the report; the refused files travel in the playlist
  // and are counted there.
  return importParsed(all, report);
}

// Sorts what was dropped into files, web addresses and refused entries, imports the files and then
// the addresses, and adds both results into one report.
ImportReport StationDirectoryActions::ImportDropped(const QMimeData& data) {
  QStringList files;
  ParsedPlaylist urls;
  ImportReport report;
  QList<QUrl> dropped = data.urls();
  // Text is used only when no addresses came with the drop, as when a selected address is dragged
  // out of a text field.
  if (dropped.isEmpty() && data.hasText()) dropped << QUrl(data.text().trimmed());
  for (const QUrl& url : dropped) {
    if (IsLocalPlaylistUrl(url)) {
      files << url.toLocalFile();
    } else if (directory::IsHttpUrl(url.toString().toStdString())) {
      urls.stations.push_back({{}, url.toString().toStdString()});  // named after its host
    } else {
      ++urls.refused;
      urls.refusedEntries.push_back({url.toString().toStdString(), "not http(s)"});
    }
  }
  if (!files.isEmpty()) report = ImportFiles(files);
  // Runs after the files, so an address that one of them has just added is planned against a list
  // that already holds it. With only files dropped, the playlist here is empty.
  const ImportReport fromUrls = importParsed(urls, {});
  report.added += fromUrls.added;
  report.alreadyThere += fromUrls.alreadyThere;
  report.refused += fromUrls.refused;
  report.refusedEntries << fromUrls.refusedEntries;
  report.problems << fromUrls.problems;
  return report;
}

// Takes the report by value and returns it extended, so what the caller has already recorded is
// kept.
ImportReport StationDirectoryActions::importParsed(const ParsedPlaylist& parsed, ImportReport report) {
  StationList& stations = main_.Stations();
  const directory::ImportPlan plan = stations.PlanImport(parsed);
  report.alreadyThere += plan.alreadyThere;
  // Refuse counts each listed entry itself, so only those without an entry are added here. With 5
  // refused and 3 of them listed, this adds 2 and the loop the other 3.
  report.refused += plan.refused - static_cast<int>(plan.refusedEntries.size());
  for (const directory::RefusedEntry& entry : plan.refusedEntries) {
    report.Refuse(QString::fromStdString(entry.entry), QString::fromStdString(entry.reason));
  }
  int lastRow = -1;
  for (const StationEntry& station : plan.toAdd) {
    try {
      // A refusal concerns this one station, so the loop goes on with the next.
      if (stations.Add(station) != StationList::Refusal::None) {
        report.Refuse(QString::fromStdString(station.name), QStringLiteral("unreadable"));
        continue;
      }
      // Remembers the row of the latest station added. The selection is moved once after the loop,
      // not for each station.
      lastRow = static_cast<int>(stations.Count()) - 1;
      ++report.added;
    } catch (const std::exception& e) {
      // The file cannot be written: the rest would fail the same way.
      report.problems << QString::fromUtf8(e.what());
      // Stations added before the failure stay in the list and in the count.
      break;
    }
  }
  // Still -1 when nothing was added, and then the user's selection is left alone.
  if (lastRow >= 0) main_.SetItemIndex(lastRow);
  return report;
}

// Refused or already listed entries alone are a normal outcome; the warning icon is for problems
// such as an unreadable file.
void StationDirectoryActions::showReport(const ImportReport& report) {
  ActionNotice(&main_, report.Text(),
               report.problems.isEmpty() ? NoticeIcon::Information : NoticeIcon::Warning);
}

// ---- export ----

void StationDirectoryActions::ExportStationsClick() {
  const QString path =
      QFileDialog::getSaveFileName(&main_, tr("Export stations"), QStringLiteral("stations.m3u8"),
                                   tr("M3U8 playlist (*.m3u8 *.m3u);;PLS playlist (*.pls)"));
  if (path.isEmpty()) return;
  // Announces success only, because ExportTo has already shown its own notice when it fails.
  if (ExportTo(path)) ActionNotice(&main_, tr("Stations exported to %1").arg(QFileInfo(path).fileName()));
}

bool StationDirectoryActions::ExportTo(const QString& path) {
  std::vector<StationEntry> stations;
  try {
    stations = main_.Stations().Stored();
  } catch (...) {
  }
  // Only a name recognised as PLS gives PLS; every other name, with or without an extension, gives
  // M3U8.
  const bool pls = directory::FormatFromFileName(path.toStdString()) == PlaylistFormat::Pls;
  const std::string text = pls ? directory::WritePls(stations) : directory::WriteM3u8(stations);
  // Written beside the target, then renamed over it: a failed export leaves the old file.
  QSaveFile file(path);
  // Each step runs only if the one before it succeeded, so commit() and its rename are reached
  // only after every byte was accepted. A short write counts as a failure.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    ActionNotice(&main_, tr("Could not write %1: %2").arg(path, file.errorString()), NoticeIcon::Error);
    return false;
  }
  return true;
}

// ---- drops onto the station list ----

bool StationDirectoryActions::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address: while the window is taken apart its members are gone already.
  if (watched != dropTarget_) return QObject::eventFilter(watched, event);
  // A station dragged within the list is a move, which the list handles.
  if (const auto* drop = dynamic_cast<QDropEvent*>(event); drop != nullptr && drop->source() == main_.lstPlaylist)
    return QObject::eventFilter(watched, event);
  // Returning true below keeps the event from the list's own handling, which would refuse it.
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Both drag events derive from QDropEvent, so one cast serves for the two.
      auto* drag = static_cast<QDropEvent*>(event);
      // The content is not judged yet: text that is no address is accepted here and reported as
      // refused after the drop.
      if (drag->mimeData()->hasUrls() || drag->mimeData()->hasText()) {
        // Asks for a copy, so that the program the drag came from does not remove its original as
        // it might after a move.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The report is modal: show it after the drag has finished.
      const ImportReport report = ImportDropped(*drop->mimeData());
      // The import itself is done by now, because the dropped data is valid only during the event.
      // The report is copied into the queued call, which Qt drops if this object is deleted first.
      QMetaObject::invokeMethod(
          this, [this, report] { showReport(report); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace orvanta
