/*
 * Sets up the title history on the main window and opens its window on demand. Install() works out
 * the history's path and limit from the settings file, starts the recorder when there is a path,
 * then adds two menu entries and Ctrl+H, which all lead to ShowHistory(). Problems the recorder
 * signals go to Tell(), which holds them back while playback is in its waits. Without a settings
 * file there is no recorder: the menu entries are greyed and ShowHistory() returns null.
 */
#include "ui/history/history_actions.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <string>

#include "history/history_entry.h"
#include "history/history_location.h"
#include "settings/settings_file.h"
#include "settings/station_list.h"
#include "ui/dialogs/notices.h"
#include "ui/history/history_window.h"
#include "ui/history/install_history.h"
#include "ui/history/title_history.h"
#include "ui/look/icons.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/menu_group.h"

namespace orvanta {
namespace {

constexpr int kNoticeRetryMs = 200;

}  // namespace

void InstallTitleHistory(TfrmMain& main) {
  HistoryActions::Install(main);
}

HistoryActions::HistoryActions(TfrmMain& main) : QObject(&main), main_(main) {
  setObjectName(QStringLiteral("HistoryActions"));
}

HistoryActions* HistoryActions::Of(TfrmMain& main) {
  // Found by object name among the direct children, so the name set in the constructor must stay
  // the same as this one. Null before Install() has run.
  return main.findChild<HistoryActions*>(QStringLiteral("HistoryActions"), Qt::FindDirectChildrenOnly);
}

HistoryActions* HistoryActions::Install(TfrmMain& main) {
  // A second call returns the first object, so menu entries and the shortcut are not added twice.
  if (HistoryActions* existing = Of(main)) return existing;
  auto* self = new HistoryActions(main);

  int limit = history::kDefaultHistoryLimit;
  std::string path;
  bool makeFolder = false;
  if (SettingsFile* settings = main.settings()) {
    limit = settings->ReadInteger("Orvanta", "HistoryLimit", history::kDefaultHistoryLimit);
    // A negative limit falls back to the default; 0 is passed on as it stands.
    if (limit < 0) limit = history::kDefaultHistoryLimit;
    path = history::HistoryPathFor(settings->FileName());
    makeFolder = history::HistoryFolderIsMade(settings->FileName());
  }
  // This must come before the menu entries are made, because they are enabled by whether history_
  // is set.
  if (!path.empty()) {
    TfrmMain* window = &main;
    self->history_ = new TitleHistory(
        main.playback, path, limit,
        [window] {
          TitleHistory::Station station;
          station.url = window->StationUrl.toStdString();
          // The name the list gives the station that plays; a station played from elsewhere
          // (the desktop's media keys with an address) goes by its address.
          const int index = window->Stations().LastIndexOfUrl(station.url);
          station.name = index >= 0 ? window->Stations().Names()[static_cast<std::size_t>(index)] : station.url;
          return station;
        },
        self, makeFolder);
    // With self as the receiver, the connection ends when this object is destroyed.
    connect(self->history_, &TitleHistory::problem, self, [self](const QString& text) { self->Tell(text); });
  }

  const auto add = [self](QMenu* menu, const QString& group, const char* name, const QString& caption) {
    AddedItemsSeparator(menu, group);
    auto* action = new QAction(AddedItemPicture(AddedPicture::History), caption, menu);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(self->history_ != nullptr);
    AddToAddedItems(menu, group, action);
    connect(action, &QAction::triggered, self, [self] { self->ShowHistory(); });
    return action;
  };
  self->popHistory = add(main.popTray, QStringLiteral("popSepExtras"), "popHistory", tr("History..."));
  self->mnuHistory = add(main.popPLaylist, QStringLiteral("mnuSepExtras"), "mnuHistory", tr("History..."));

  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), &main);
  shortcut->setObjectName(QStringLiteral("shortcutHistory"));
  shortcut->setContext(Qt::WindowShortcut);
  // The shortcut stays active without a history; the null check in ShowHistory() then makes it do
  // nothing.
  connect(shortcut, &QShortcut::activated, self, [self] { self->ShowHistory(); });
  return self;
}

void HistoryActions::Tell(const QString& text) {
  // Not inside Play's waits (AutoPlay at the start): a modal box there would hold the start-up
  // until it is closed. Once the wait is over.
  if (main_.playback.playing()) {
    // Tries again every 200 ms until playing() is false. The timer is bound to this object, so a
    // pending notice is dropped if the object goes first.
    QTimer::singleShot(kNoticeRetryMs, this, [this, text] { Tell(text); });
    return;
  }
  ShowNotice({&main_, ApplicationTitle(), false, text, NoticeIcon::Warning});
}

HistoryWindow* HistoryActions::ShowHistory() {
  if (history_ == nullptr) return nullptr;
  HistoryWindow* w = window_.data();
  if (w == nullptr) {
    w = new HistoryWindow(*history_, main_.settings(), &main_);
    // The window belongs to the main window; the QPointer turns null if it is destroyed, and the
    // next call makes a new one.
    window_ = w;
  }
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

}  // namespace orvanta
