#include "ui/find_stations/station_directory_actions.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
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
#include "ui/widgets/menu_group.h"
#include "ui/main_window/main_window.h"
#include "ui/dialogs/notices.h"

namespace orvanta {
namespace {

using directory::ParsedPlaylist;
using directory::PlaylistFormat;
using directory::StationEntry;

void ActionNotice(QWidget* owner, const QString& text, NoticeIcon icon = NoticeIcon::None) {
  ShowNotice({owner, ApplicationTitle(), false, text, icon});
}

bool IsLocalPlaylistUrl(const QUrl& url) {
  return url.isLocalFile();
}

}  // namespace

QString ImportReport::Text() const {
  QString text = QStringLiteral("Stations added: %1\nAlready in the list: %2\nRefused: %3")
                     .arg(added)
                     .arg(alreadyThere)
                     .arg(refused);
  if (!problems.isEmpty()) text += QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'));
  return text;
}

StationDirectoryActions::StationDirectoryActions(TfrmMain& main) : QObject(&main), main_(main) {
  setObjectName(QStringLiteral("StationDirectoryActions"));
}

StationDirectoryActions* StationDirectoryActions::Of(TfrmMain& main) {
  return main.findChild<StationDirectoryActions*>(QStringLiteral("StationDirectoryActions"),
                                                  Qt::FindDirectChildrenOnly);
}

StationDirectoryActions* StationDirectoryActions::Install(TfrmMain& main) {
  if (StationDirectoryActions* existing = Of(main)) return existing;
  auto* self = new StationDirectoryActions(main);
  const auto add = [self](QMenu* menu, const char* name, const QString& caption, auto handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, self, handler);
    return action;
  };
  AddedItemsSeparator(main.popTray, QStringLiteral("popSepExtras"));
  self->popFindStations = add(main.popTray, "popFindStations", QStringLiteral("Find stations..."),
                              [self] { self->FindStations(); });
  self->popImportStations = add(main.popTray, "popImportStations", QStringLiteral("Import stations..."),
                                [self] { self->ImportStationsClick(); });
  self->popExportStations = add(main.popTray, "popExportStations", QStringLiteral("Export stations..."),
                                [self] { self->ExportStationsClick(); });
  AddedItemsSeparator(main.popPLaylist, QStringLiteral("mnuSepExtras"));
  self->mnuFindStations = add(main.popPLaylist, "mnuFindStations", QStringLiteral("Find stations..."),
                              [self] { self->FindStations(); });
  self->mnuImportStations = add(main.popPLaylist, "mnuImportStations", QStringLiteral("Import stations..."),
                                [self] { self->ImportStationsClick(); });
  self->mnuExportStations = add(main.popPLaylist, "mnuExportStations", QStringLiteral("Export stations..."),
                                [self] { self->ExportStationsClick(); });

  auto* find = new QShortcut(QKeySequence::Find, &main);
  find->setObjectName(QStringLiteral("shortcutFindStations"));
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, self, [self] { self->FindStations(); });

  // Drops land on the list's viewport, where the list itself would refuse them.
  main.lstPlaylist->setAcceptDrops(true);
  main.lstPlaylist->viewport()->setAcceptDrops(true);
  main.lstPlaylist->viewport()->installEventFilter(self);
  self->dropTarget_ = main.lstPlaylist->viewport();
  return self;
}

FindStationsWindow* StationDirectoryActions::findWindow() const {
  return window_;
}

FindStationsWindow* StationDirectoryActions::FindStations() {
  FindStationsWindow* w = window_.data();
  if (w == nullptr) {
    w = new FindStationsWindow(main_);
    window_ = w;
  }
  w->show();
  w->raise();
  w->activateWindow();
  w->txtName->setFocus(Qt::OtherFocusReason);
  return w;
}

// ---- import ----

void StationDirectoryActions::ImportStationsClick() {
  const QStringList paths =
      QFileDialog::getOpenFileNames(&main_, QStringLiteral("Import stations"), QString(),
                                    QStringLiteral("Playlists (*.m3u *.m3u8 *.pls *.xspf);;All files (*)"));
  if (paths.isEmpty()) return;
  showReport(ImportFiles(paths));
}

ImportReport StationDirectoryActions::ImportFiles(const QStringList& paths) {
  ParsedPlaylist all;
  ImportReport report;
  for (const QString& path : paths) {
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      ++report.refused;
      report.problems << QStringLiteral("Could not read %1: %2").arg(shown, file.errorString());
      continue;
    }
    // One byte past the limit tells a file at the limit from a larger one.
    const QByteArray content = file.read(static_cast<qint64>(directory::kMaxPlaylistBytes) + 1);
    if (content.size() > static_cast<qsizetype>(directory::kMaxPlaylistBytes)) {
      ++report.refused;
      report.problems << QStringLiteral("%1 is larger than 4 MiB and was not read.").arg(shown);
      continue;
    }
    const std::string_view bytes(content.constData(), static_cast<std::size_t>(content.size()));
    PlaylistFormat format = directory::FormatFromFileName(path.toStdString());
    if (format == PlaylistFormat::Unknown) format = directory::SniffFormat(bytes);
    if (format == PlaylistFormat::Unknown) {
      ++report.refused;
      report.problems << QStringLiteral("%1 is not an M3U, PLS or XSPF playlist.").arg(shown);
      continue;
    }
    const ParsedPlaylist parsed = directory::ParsePlaylist(bytes, format);
    all.stations.insert(all.stations.end(), parsed.stations.begin(), parsed.stations.end());
    all.refused += parsed.refused;
  }
  return importParsed(all, report);
}

ImportReport StationDirectoryActions::ImportDropped(const QMimeData& data) {
  QStringList files;
  ParsedPlaylist urls;
  ImportReport report;
  QList<QUrl> dropped = data.urls();
  if (dropped.isEmpty() && data.hasText()) dropped << QUrl(data.text().trimmed());
  for (const QUrl& url : dropped) {
    if (IsLocalPlaylistUrl(url)) {
      files << url.toLocalFile();
    } else if (directory::IsHttpUrl(url.toString().toStdString())) {
      urls.stations.push_back({{}, url.toString().toStdString()});  // named after its host
    } else {
      ++urls.refused;
    }
  }
  if (!files.isEmpty()) report = ImportFiles(files);
  const ImportReport fromUrls = importParsed(urls, {});
  report.added += fromUrls.added;
  report.alreadyThere += fromUrls.alreadyThere;
  report.refused += fromUrls.refused;
  report.problems << fromUrls.problems;
  return report;
}

ImportReport StationDirectoryActions::importParsed(const ParsedPlaylist& parsed, ImportReport report) {
  StationList& stations = main_.Stations();
  const directory::ImportPlan plan = stations.PlanImport(parsed);
  report.alreadyThere += plan.alreadyThere;
  report.refused += plan.refused;
  int lastRow = -1;
  for (const StationEntry& station : plan.toAdd) {
    try {
      if (stations.Add(station) != StationList::Refusal::None) {
        ++report.refused;
        continue;
      }
      lastRow = static_cast<int>(stations.Count()) - 1;
      ++report.added;
    } catch (const std::exception& e) {
      // The file cannot be written: the rest would fail the same way.
      report.problems << QString::fromUtf8(e.what());
      break;
    }
  }
  if (lastRow >= 0) main_.SetItemIndex(lastRow);
  return report;
}

void StationDirectoryActions::showReport(const ImportReport& report) {
  ActionNotice(&main_, report.Text(),
               report.problems.isEmpty() ? NoticeIcon::Information : NoticeIcon::Warning);
}

// ---- export ----

void StationDirectoryActions::ExportStationsClick() {
  const QString path =
      QFileDialog::getSaveFileName(&main_, QStringLiteral("Export stations"), QStringLiteral("stations.m3u8"),
                                   QStringLiteral("M3U8 playlist (*.m3u8 *.m3u);;PLS playlist (*.pls)"));
  if (path.isEmpty()) return;
  if (ExportTo(path))
    ActionNotice(&main_, QStringLiteral("Stations exported to %1").arg(QFileInfo(path).fileName()));
}

bool StationDirectoryActions::ExportTo(const QString& path) {
  std::vector<StationEntry> stations;
  try {
    stations = main_.Stations().Stored();
  } catch (...) {
  }
  const bool pls = directory::FormatFromFileName(path.toStdString()) == PlaylistFormat::Pls;
  const std::string text = pls ? directory::WritePls(stations) : directory::WriteM3u8(stations);
  // Written beside the target, then renamed over it: a failed export leaves the old file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    ActionNotice(&main_, QStringLiteral("Could not write %1: %2").arg(path, file.errorString()),
                 NoticeIcon::Error);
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
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (drag->mimeData()->hasUrls() || drag->mimeData()->hasText()) {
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
      QMetaObject::invokeMethod(
          this, [this, report] { showReport(report); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace orvanta
