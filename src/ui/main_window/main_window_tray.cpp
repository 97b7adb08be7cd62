// The later tray items (recording, the sleep timer), in the one group of added items behind
// its separator before Exit's, and the extras the tray hint shows for them.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "ui/main_window/main_window.h"
#include "ui/look/icons.h"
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
  popRecord = new QAction(AddedItemPicture(AddedPicture::Record), QStringLiteral("Record"), popTray);
  popRecord->setObjectName(QStringLiteral("popRecord"));
  popRecord->setCheckable(true);
  AddToAddedItems(popTray, extras, popRecord);
  connect(popRecord, &QAction::triggered, this, [this] { popRecordClick(); });

  popSleep = new QMenu(QStringLiteral("Sleep timer"), popTray);
  popSleep->setObjectName(QStringLiteral("popSleep"));
  popSleep->setIcon(AddedItemPicture(AddedPicture::Sleep));
  SetMenuIconSize(popSleep, kSmallPictureSize);
  auto* group = new QActionGroup(popSleep);
  for (const int minutes : kSleepMinutes) {
    QAction* action = popSleep->addAction(AddedItemPicture(AddedPicture::SleepTime),
                                          minutes == 0 ? QStringLiteral("Off") : QStringLiteral("%1 minutes").arg(minutes));
    action->setObjectName(QStringLiteral("popSleep%1").arg(minutes));
    action->setCheckable(true);
    action->setChecked(minutes == 0);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, minutes] { SetSleepTimer(minutes); });
    popSleepTimes.append(action);
  }
  popSleep->menuAction()->setObjectName(QStringLiteral("popSleepMenu"));
  AddToAddedItems(popTray, extras, popSleep->menuAction());

  tmrSleep = new QTimer(this);
  tmrSleep->setObjectName(QStringLiteral("tmrSleep"));
  connect(tmrSleep, &QTimer::timeout, this, [this] { tmrSleepTimer(); });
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
  if (recorder) extras << QStringLiteral("Recording");
  const SleepCountdown::State sleep = sleepCountdown.at(SleepCountdown::Clock::now());
  if (sleep.phase == SleepCountdown::Phase::kCounting) {
    const auto minute = std::max<long long>(sleepMinute.count(), 1);
    const long long minutes = (sleep.untilFade.count() + minute - 1) / minute;  // "1 min" until the fade
    extras << QStringLiteral("Sleep in %1 min").arg(minutes);
  } else if (sleep.phase == SleepCountdown::Phase::kFading) {
    extras << QStringLiteral("Sleep: fading out");
  }
  if (extras.isEmpty()) {
    TrayIcon1->setToolTip(trayHintBase_.left(kTrayHintMax));
    return;
  }
  const QString tail = QStringLiteral("\n") + extras.join(QStringLiteral(", "));
  TrayIcon1->setToolTip(trayHintBase_.left(std::max<qsizetype>(0, kTrayHintMax - tail.size())) + tail);
}

}  // namespace orvanta
