/*
 * Ties the playback controller to the machine's sleep, its network and the tray's keep-awake item.
 * Bus events come in through SystemWatch and are passed on to the controller; the controller's own
 * signals come back and end in FollowState, which sets both locks, or in ShowNetworkWait, which
 * writes the info lines. The constructor adds the tray item first and calls FollowState last,
 * because that method needs both inhibitors and reads the item's check mark. The object works on
 * the window's menu and labels, so the window has to outlive it.
 */
#include "ui/laptop/laptop_services.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "metadata/tag_parser.h"
#include "settings/settings_file.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/language/language.h"
#include "ui/laptop/sleep_inhibitor.h"
#include "ui/laptop/system_watch.h"
#include "ui/look/icons.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_group.h"

namespace orvanta::laptop {
namespace {

// How often a stream is asked whether it waits for the network, while the network is down.
constexpr int kNetworkPollMs = 500;

// Connecting and buffering count as playing, so a stream that runs dry and refills does not let
// the locks go in between.
bool Plays(PlaybackController::State state) {
  using State = PlaybackController::State;
  return state == State::Playing || state == State::Buffering || state == State::Connecting;
}

}  // namespace

LaptopServices::LaptopServices(TfrmMain& window, std::optional<QDBusConnection> systemBus,
                               std::optional<QDBusConnection> sessionBus, QObject* parent)
    : QObject(parent), window_(window), playback_(window.playback), waitText_(tr("Waiting for the network")) {
  AddKeepAwakeItem();
  const QDBusConnection system = systemBus ? *systemBus : QDBusConnection::systemBus();
  const QDBusConnection session = sessionBus ? *sessionBus : QDBusConnection::sessionBus();
  inhibitor_ = new SleepInhibitor(system, session, tr("Playing a radio station"), this);
  // Whatever the item says: a sleep waits until the stream is closed, not a moment longer.
  sleepDelay_ =
      new SleepInhibitor(system, QDBusConnection(QString()), tr("Closing the stream before the sleep"), this,
                         QStringLiteral("sleep"), QStringLiteral("delay"));
  watch_ = new SystemWatch(system, this);
  connect(watch_, &SystemWatch::prepareForSleep, this,
          [this](bool sleeping) { playback_.PrepareForSleep(sleeping); });
  connect(watch_, &SystemWatch::networkChanged, this, [this](bool up, bool routeChanged) {
    playback_.SetNetworkAvailable(up, routeChanged);
    if (up) {
      networkPoll_->stop();
    } else {
      networkPoll_->start();
    }
  });
  networkPoll_ = new QTimer(this);
  networkPoll_->setInterval(kNetworkPollMs);
  connect(networkPoll_, &QTimer::timeout, this, [this] { playback_.CheckNetworkWait(); });
  connect(&playback_, &PlaybackController::stateChanged, this, [this] { FollowState(); });
  connect(&playback_, &PlaybackController::networkWaitChanged, this,
          [this](bool waiting) { ShowNetworkWait(waiting); });
  // stateChanged tells of later changes only; this call takes up a station that is already
  // playing.
  FollowState();
}

LaptopServices::~LaptopServices() {
  // The menu is the action's parent and would delete it too, so this must run while the menu still
  // lives.
  delete popKeepAwake_;  // the group's separator stays: other added items share it
}

void LaptopServices::AddKeepAwakeItem() {
  QMenu* menu = window_.popTray;
  if (menu == nullptr) return;
  popKeepAwake_ = new QAction(AddedItemPicture(AddedPicture::KeepAwake),
                              tr("Keep the computer awake while playing"), menu);
  popKeepAwake_->setObjectName(QStringLiteral("popKeepAwake"));
  popKeepAwake_->setCheckable(true);
  bool keepAwake = true;
  try {
    keepAwake = window_.Settings().ReadBool("Orvanta", "InhibitSleep", true);
  } catch (...) {
  }
  // Set before toggled is connected: otherwise loading the setting could write it back and run
  // FollowState while inhibitor_ is still null.
  popKeepAwake_->setChecked(keepAwake);
  // With the other added items: one group behind one separator, Exit still last.
  AddToAddedItems(menu, QStringLiteral("popSepExtras"), popKeepAwake_);
  connect(popKeepAwake_, &QAction::toggled, this, [this] { popKeepAwakeClick(); });
}

void LaptopServices::popKeepAwakeClick() {
  // If the write throws, the choice still holds for this run, since FollowState reads the item and
  // not the file.
  try {
    window_.Settings().WriteBool("Orvanta", "InhibitSleep", popKeepAwake_->isChecked());
  } catch (...) {
  }
  FollowState();
}

void LaptopServices::FollowState() {
  // Without a tray menu there is no item to uncheck, so keeping awake is on.
  const bool keepAwake = popKeepAwake_ == nullptr || popKeepAwake_->isChecked();
  inhibitor_->setWanted(keepAwake && Plays(playback_.state()));
  sleepDelay_->setWanted(Plays(playback_.state()));
}

void LaptopServices::ShowNetworkWait(bool waiting) {
  if (waiting) {
    window_.SetInfoText(waitText_);
    if (window_.frmWidget != nullptr) window_.frmWidget->lblInfoW->setText(waitText_);
    return;
  }
  // Back to what the info line shows for the stream's title, as after Play's waits.
  const QString title = playback_.title();
  // Only our own text is replaced: a title or message that came in meanwhile stays.
  if (window_.lblInfo->text() == waitText_) {
    window_.SetInfoText(
        title.isEmpty() ? TfrmMain::InfoDesignText()
                        : TranslateCoreText(QString::fromStdU16String(NowPlayingText(title.toStdU16String()))));
  }
  if (window_.frmWidget != nullptr && window_.frmWidget->lblInfoW->text() == waitText_) {
    window_.frmWidget->lblInfoW->setText(title.isEmpty() ? TfrmMain::InfoDesignText() : title);
  }
}

}  // namespace orvanta::laptop
