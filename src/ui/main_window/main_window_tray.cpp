// The later tray items (recording, the sleep timer, the stations), in the one group of added
// items behind its separator before Exit's, and the extras the tray hint shows for them.
#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/desktop_widget/desktop_widget.h"
#include "ui/main_window/main_window.h"
#include "ui/look/icons.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_group.h"

namespace orvanta {
namespace {

constexpr qsizetype kTrayHintMax = 127;  // what the notification area shows of a hint
constexpr int kSleepMinutes[] = {0, 15, 30, 60, 90};
constexpr int kCountingTickMs = 1000;
constexpr int kFadingTickMs = 100;

}  // namespace

void TfrmMain::BuildExtraTrayItems() {
  // With the other added items: one group behind one separator, Exit still last.
  const QString extras = QStringLiteral("popSepExtras");
  popSepExtras = AddedItemsSeparator(popTray, extras);
  popRecord = new QAction(AddedItemPicture(AddedPicture::Record), tr("Record"), popTray);
  popRecord->setObjectName(QStringLiteral("popRecord"));
  popRecord->setCheckable(true);
  AddToAddedItems(popTray, extras, popRecord);
  connect(popRecord, &QAction::triggered, this, [this] { popRecordClick(); });

  popSleep = new QMenu(tr("Sleep timer"), popTray);
  popSleep->setObjectName(QStringLiteral("popSleep"));
  popSleep->setIcon(AddedItemPicture(AddedPicture::Sleep));
  SetMenuIconSize(popSleep, kSmallPictureSize);
  auto* group = new QActionGroup(popSleep);
  for (const int minutes : kSleepMinutes) {
    QAction* action = popSleep->addAction(AddedItemPicture(AddedPicture::Choice),
                                          minutes == 0 ? tr("Off") : tr("%n minutes", nullptr, minutes));
    action->setObjectName(QStringLiteral("popSleep%1").arg(minutes));
    action->setCheckable(true);
    action->setChecked(minutes == 0);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, minutes] { SetSleepTimer(minutes); });
    popSleepTimes.append(action);
  }
  popSleep->menuAction()->setObjectName(QStringLiteral("popSleepMenu"));
  AddToAddedItems(popTray, extras, popSleep->menuAction());

  // Every station, the current one checked; made afresh each time the menu opens, so it is
  // the list as it is then. Qt scrolls a menu taller than the screen.
  popStations = new QMenu(tr("Stations"), popTray);
  popStations->setObjectName(QStringLiteral("popStations"));
  popStations->setIcon(AddedItemPicture(AddedPicture::Stations));
  SetMenuIconSize(popStations, kSmallPictureSize);
  connect(popStations, &QMenu::aboutToShow, this, [this] { FillStationsMenu(); });
  popStations->menuAction()->setObjectName(QStringLiteral("popStationsMenu"));
  AddToAddedItems(popTray, extras, popStations->menuAction());

  tmrSleep = new QTimer(this);
  tmrSleep->setObjectName(QStringLiteral("tmrSleep"));
  connect(tmrSleep, &QTimer::timeout, this, [this] { tmrSleepTimer(); });
}

void TfrmMain::FillStationsMenu() {
  popStations->clear();
  int current = -1;
  try {
    current = Stations().LastIndexOfUrl(StationUrl.toStdString());
  } catch (...) {
  }
  auto* group = new QActionGroup(popStations);
  const std::vector<std::string>& names = Stations().Names();
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    // "&" would make the next letter a mnemonic.
    QString caption = QString::fromStdString(names[static_cast<std::size_t>(i)]);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The ring of a one-of-many choice, as the sleep times show it.
    QAction* action = popStations->addAction(AddedItemPicture(AddedPicture::Choice), caption);
    action->setCheckable(true);
    action->setChecked(i == current);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, i] {
      // As a click on the station in the list.
      if (i >= lstPlaylist->count()) return;
      SetItemIndex(i);
      PlaySelectedStation();
      if (frmWidget != nullptr && ItemIndex() >= 0)
        frmWidget->lblStationW->setText(lstPlaylist->item(ItemIndex())->text());
    });
  }
  if (names.empty()) popStations->addAction(tr("(no stations)"))->setEnabled(false);
}

void TfrmMain::SetSleepTimer(int minutes) {
  if (sleepCountdown.running()) {
    // A fade under way is undone: the stream plays on at the slider's volume.
    playback.Fade(1.0f);
  }
  for (QAction* action : popSleepTimes) {
    if (action->objectName() == QStringLiteral("popSleep%1").arg(minutes)) action->setChecked(true);
  }
  if (minutes <= 0) {
    sleepCountdown.cancel();
    tmrSleep->stop();
  } else {
    sleepCountdown.start(sleepMinute * minutes, sleepFade, SleepCountdown::Clock::now());
    tmrSleep->start(kCountingTickMs);
  }
  tmrSleepTimer();
}

void TfrmMain::tmrSleepTimer() {
  const SleepCountdown::State state = sleepCountdown.at(SleepCountdown::Clock::now());
  switch (state.phase) {
    case SleepCountdown::Phase::kOff:
      break;
    case SleepCountdown::Phase::kCounting:
      // Tick at the fade's start at the latest.
      tmrSleep->setInterval(
          static_cast<int>(std::clamp<long long>(state.untilFade.count(), 1, kCountingTickMs)));
      break;
    case SleepCountdown::Phase::kFading:
      tmrSleep->setInterval(kFadingTickMs);
      // The slider keeps its position: only the stream's own volume goes down.
      playback.Fade(state.gain);
      break;
    case SleepCountdown::Phase::kDone:
      sleepCountdown.cancel();
      tmrSleep->stop();
      if (!popSleepTimes.isEmpty()) popSleepTimes.front()->setChecked(true);
      cmdStopClick();
      break;
  }
  UpdateTrayHint();
}

void TfrmMain::SetTrayHint(const QString& hint) {
  // Trays on X11 and StatusNotifier hosts break lines at LF only; a CR shows as a blank.
  trayHintBase_ = hint;
  trayHintBase_.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  UpdateTrayHint();
}

void TfrmMain::UpdateTrayHint() {
  if (TrayIcon1 == nullptr) return;
  QStringList extras;
  if (recorder) extras << tr("Recording");
  const SleepCountdown::State sleep = sleepCountdown.at(SleepCountdown::Clock::now());
  if (sleep.phase == SleepCountdown::Phase::kCounting) {
    const auto minute = std::max<long long>(sleepMinute.count(), 1);
    const long long minutes = (sleep.untilFade.count() + minute - 1) / minute;  // "1 min" until the fade
    extras << tr("Sleep in %n min", nullptr, static_cast<int>(minutes));
  } else if (sleep.phase == SleepCountdown::Phase::kFading) {
    extras << tr("Sleep: fading out");
  }
  if (extras.isEmpty()) {
    TrayIcon1->setToolTip(trayHintBase_.left(kTrayHintMax));
    return;
  }
  const QString tail = QStringLiteral("\n") + extras.join(QStringLiteral(", "));
  TrayIcon1->setToolTip(trayHintBase_.left(std::max<qsizetype>(0, kTrayHintMax - tail.size())) + tail);
}

}  // namespace orvanta
