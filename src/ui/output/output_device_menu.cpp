/*
 * Builds the tray submenu that picks the playback device and keeps the engine on that choice. The
 * choice is not cached here: Choose writes it to the settings, and Fill, Follow and
 * UpdateFollowing read it back through Stored. A timer, running only while a stream plays or
 * buffers on a chosen device, asks the engine for changes and passes them to the info line, the
 * desktop widget and the told signal.
 */
#include "ui/output/output_device_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <string>

#include "engine/output_device_control.h"
#include "settings/settings_file.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/look/icons.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_group.h"

namespace orvanta {

OutputDeviceMenu* OutputDeviceMenu::Install(TfrmMain& main) {
  return new OutputDeviceMenu(main, dynamic_cast<OutputDeviceControl*>(&main.engine()));
}

OutputDeviceMenu::OutputDeviceMenu(TfrmMain& main, OutputDeviceControl* control)
    : QObject(&main), main_(main), control_(control) {
  setObjectName(QStringLiteral("outputDeviceMenu"));
  const QString group = QStringLiteral("popSepExtras");
  AddedItemsSeparator(main.popTray, group);
  menu_ = new QMenu(tr("Output device"), main.popTray);
  menu_->setObjectName(QStringLiteral("popOutputDevice"));
  menu_->setIcon(AddedItemPicture(AddedPicture::Speaker));
  SetMenuIconSize(menu_, kSmallPictureSize);
  menu_->menuAction()->setObjectName(QStringLiteral("popOutputDeviceMenu"));
  // The devices as they are when the menu opens: one plugged in since is there too.
  connect(menu_, &QMenu::aboutToShow, this, [this] { Fill(); });
  AddToAddedItems(main.popTray, group, menu_->menuAction());
  Fill();

  // Without a control there is neither timer nor state connection, and Choose returns early as
  // well, so UpdateFollowing can use follow_ without a null test.
  if (control_ == nullptr) return;
  control_->SetOutputDevice(Stored().toStdString());
  follow_ = new QTimer(this);
  follow_->setInterval(kFollowEveryMs);
  connect(follow_, &QTimer::timeout, this, [this] { Follow(); });
  connect(&main.playback, &PlaybackController::stateChanged, this, [this](PlaybackController::State state) {
    playing_ = state == PlaybackController::State::Playing || state == PlaybackController::State::Buffering;
    UpdateFollowing();
  });
}

void OutputDeviceMenu::UpdateFollowing() {
  // An idle program, or one on the default device, wakes for nothing.
  const bool follow = playing_ && !Stored().isEmpty();
  // Starting a running timer would begin its interval afresh, so a change from Buffering to
  // Playing leaves it alone.
  if (follow && !follow_->isActive()) follow_->start();
  if (!follow) follow_->stop();
}

// Settings that cannot be read count as no choice, which leaves "Default" checked and the timer
// off.
QString OutputDeviceMenu::Stored() const {
  try {
    return QString::fromStdString(main_.Settings().ReadString("Orvanta", "OutputDevice", ""));
  } catch (...) {
    return {};
  }
}

void OutputDeviceMenu::Fill() {
  menu_->clear();
  const QString chosen = Stored();
  auto* group = new QActionGroup(menu_);
  const auto add = [&](const QString& caption, const QString& name) {
    QString text = caption;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no mnemonic from a device's name
    QAction* action = menu_->addAction(AddedItemPicture(AddedPicture::Choice), text);
    action->setCheckable(true);
    action->setChecked(name == chosen);
    action->setData(name);
    group->addAction(action);
    // triggered fires on a user's pick but not on setChecked, so refilling the menu chooses
    // nothing. The handler takes the plain name, not the caption with its doubled "&".
    connect(action, &QAction::triggered, this, [this, name] { Choose(name); });
  };
  add(tr("Default"), QString());
  bool listed = chosen.isEmpty();
  if (control_ != nullptr) {
    for (const std::string& device : control_->OutputDevices()) {
      const QString name = QString::fromStdString(device);
      listed = listed || name == chosen;
      add(name, name);
    }
  }
  // A chosen device that is away stays the choice; it is shown, not offered.
  if (!listed) {
    // Added last, so back() below is this entry; it carries the check mark because its name equals
    // the stored one.
    add(chosen, chosen);
    menu_->actions().back()->setEnabled(false);
  }
}

void OutputDeviceMenu::Choose(const QString& name) {
  try {
    // Written before UpdateFollowing runs, since that reads the choice back from the settings to
    // decide about the timer.
    main_.Settings().WriteString("Orvanta", "OutputDevice", name.toStdString());
  } catch (...) {
  }
  if (control_ == nullptr) return;
  control_->SetOutputDevice(name.toStdString());
  UpdateFollowing();
}

void OutputDeviceMenu::Follow() {
  const OutputDeviceControl::Change change = control_->FollowOutputDevice();
  if (change == OutputDeviceControl::Change::kNone) return;
  const QString name = Stored();
  // Past the kNone test, a change other than kFellBack is told as the device's return.
  const QString text = change == OutputDeviceControl::Change::kFellBack
                           ? tr("The output device \"%1\" is gone: playing on the default device.").arg(name)
                           : tr("Playing on the output device \"%1\" again.").arg(name);
  main_.SetInfoText(text);
  if (main_.frmWidget != nullptr) main_.frmWidget->lblInfoW->setText(text);
  emit told(text);
}

}  // namespace orvanta
