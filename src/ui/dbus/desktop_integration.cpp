#include "ui/dbus/desktop_integration.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "directory/station_names.h"
#include "metadata/tag_parser.h"
#include "settings/settings_file.h"
#include "ui/dbus/icon_file.h"
#include "ui/dbus/mpris_service.h"
#include "metadata/stream_title.h"
#include "ui/dbus/now_playing.h"
#include "ui/dbus/title_notifier.h"
#include "ui/main_window/main_window.h"
#include "ui/look/icons.h"
#include "ui/widgets/menu_group.h"

namespace orvanta::desktop {
namespace {

const QString kTrackPathPrefix = QStringLiteral("/io/github/morvessa/Orvanta/Track/");

QString FromU16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DesktopIntegration::DesktopIntegration(TfrmMain& window, std::optional<QDBusConnection> bus)
    : window_(window) {
  AddNotifyItem();
  PlaybackController& playback = window_.playback;
  // Every step of a command, so also each change of the state.
  connect(&playback, &PlaybackController::changed, this, [this] { Refresh(); });
  connect(&playback, &PlaybackController::tagsChanged, this, [this] { Refresh(); });
  connect(window_.scrlVol, &QSlider::valueChanged, this, [this] { Refresh(); });
  const QAbstractItemModel* stations = window_.lstPlaylist->model();
  connect(stations, &QAbstractItemModel::rowsInserted, this, [this] { Refresh(); });
  connect(stations, &QAbstractItemModel::rowsRemoved, this, [this] { Refresh(); });
  connect(stations, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
  connect(window_.lstPlaylist, &QListWidget::currentRowChanged, this, [this] { Refresh(); });

  QDBusConnection connection = bus ? *bus : QDBusConnection::sessionBus();
  if (!connection.isConnected()) return;  // no session bus: stay quiet
  iconPath_ = WriteApplicationIconFile();
  service_ = new MprisService(connection, *this, CurrentView(), this);
  service_->Start();
  notifier_ = new TitleNotifier(connection, iconPath_, this);
  // A title that came during the start-up (autoplay) was signalled before we listened.
  Refresh();
}

DesktopIntegration::~DesktopIntegration() {
  delete popNotify_;  // the group's separator stays: other added items share it
}

// ---- the tray item ----

void DesktopIntegration::AddNotifyItem() {
  QMenu* menu = window_.popTray;
  if (menu == nullptr) return;
  // With the other added items: one group behind one separator, Exit still last.
  popNotify_ = new QAction(AddedItemPicture(AddedPicture::Notify), tr("Title notifications"), menu);
  popNotify_->setObjectName(QStringLiteral("popNotify"));
  popNotify_->setCheckable(true);
  AddToAddedItems(menu, QStringLiteral("popSepExtras"), popNotify_);
  try {
    popNotify_->setChecked(window_.Settings().ReadBool("Orvanta", "Notify", false));
  } catch (...) {
  }
  connect(popNotify_, &QAction::toggled, this, [this] { popNotifyClick(); });
}

void DesktopIntegration::popNotifyClick() {
  try {
    window_.Settings().WriteBool("Orvanta", "Notify", popNotify_->isChecked());
  } catch (...) {
  }
}

// ---- watching the window ----

PlayerView DesktopIntegration::CurrentView() {
  const PlaybackController& playback = window_.playback;
  PlayerView view;
  view.playbackStatus = FromU16(PlaybackStatusName(playback.state()));
  const int maximum = window_.scrlVol->maximum();
  view.volume = maximum > 0 ? static_cast<double>(window_.scrlVol->value()) / maximum : 0.0;
  view.canGoNext = view.canGoPrevious = window_.lstPlaylist->count() > 1;

  // A new stream starts without the previous one's title and name: the controller drops them.
  title_ = playback.title();
  const ArtistAndTitle split = SplitStreamTitle(title_.toStdU16String());
  view.title = FromU16(split.title);
  view.artist = FromU16(split.artist);
  view.album = playback.stationName();
  if (view.album.isEmpty()) {
    const int selected = window_.ItemIndex();
    if (selected >= 0) view.album = window_.lstPlaylist->item(selected)->text();
  }
  view.url = window_.StationUrl;
  if (!iconPath_.isEmpty()) view.artUrl = QUrl::fromLocalFile(iconPath_).toString();
  if (title_ != trackTitle_ || view.url != trackUrl_) {
    trackTitle_ = title_;
    trackUrl_ = view.url;
    ++trackNumber_;
  }
  if (!view.url.isEmpty()) view.trackId = kTrackPathPrefix + QString::number(trackNumber_);
  return view;
}

void DesktopIntegration::Refresh() {
  const PlayerView view = CurrentView();
  if (service_ != nullptr) service_->Publish(view);
  if (title_ == seenTitle_) return;
  seenTitle_ = title_;
  // One notification per new title while sound plays; the same title never twice in a row.
  const bool playing = view.playbackStatus == QLatin1String("Playing");
  if (notifier_ == nullptr || !playing || !popNotify_->isChecked() || title_.isEmpty() ||
      title_ == notifiedTitle_) {
    return;
  }
  notifiedTitle_ = title_;
  notifier_->Show(title_, view.album);
}

// ---- commands from the desktop ----

template <typename F>
void DesktopIntegration::Later(F handler) {
  QTimer::singleShot(0, this, handler);
}

void DesktopIntegration::Play() {
  Later([this] {
    const PlaybackController::State state = window_.playback.state();
    if (state == PlaybackController::State::Paused) {
      window_.cmdPauseClick();  // resumes
    } else if (!Sounding(state)) {
      window_.cmdPlayClick();
    }
  });
}

void DesktopIntegration::Pause() {
  Later([this] {
    if (Sounding(window_.playback.state())) window_.cmdPauseClick();
  });
}

void DesktopIntegration::PlayPause() {
  Later([this] {
    const PlaybackController::State state = window_.playback.state();
    if (Sounding(state) || state == PlaybackController::State::Paused) {
      window_.cmdPauseClick();
    } else {
      window_.cmdPlayClick();
    }
  });
}

void DesktopIntegration::Stop() {
  Later([this] { window_.cmdStopClick(); });
}

void DesktopIntegration::Next() {
  Later([this] { window_.NextStation(); });
}

void DesktopIntegration::Previous() {
  Later([this] { window_.PreviousStation(); });
}

bool DesktopIntegration::OpenUri(const QString& uri) {
  const QUrl url(uri, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  // The encoded form has no line breaks or other control characters, so it is stored as `url`
  // exactly as played; a longer one than the file holds would come back cut (as import refuses it).
  const QString address = url.toString(QUrl::FullyEncoded);
  if (!directory::FitsStoredUrlLength(address.toStdString())) return false;
  Later([this, address] {
    window_.StationUrl = address;
    window_.SetItemIndex(-1);
    window_.SelectCurrentStation();
    window_.cmdPlayClick();
  });
  return true;
}

void DesktopIntegration::SetVolume(double volume) {
  if (std::isnan(volume)) return;
  const int maximum = window_.scrlVol->maximum();
  // The slider's own change handler sets the stream's volume; it is stored as the slider is.
  window_.scrlVol->setValue(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * maximum)));
}

void DesktopIntegration::Raise() {
  Later([this] {
    window_.show();
    window_.raise();
    window_.activateWindow();
  });
}

void DesktopIntegration::Quit() {
  Later([this] { window_.popExitClick(); });
}

}  // namespace orvanta::desktop
