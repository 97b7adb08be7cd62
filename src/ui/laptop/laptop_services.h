#pragma once
// Orvanta on a machine that sleeps and changes networks: the playback controller hears of
// logind's sleep and wake and of NetworkManager's network (SystemWatch), the info line says
// "Waiting for the network" while a station waits for it, and a logind (or portal) lock
// keeps the machine awake while a station plays, when the tray item "Keep the computer
// awake while playing" (InhibitSleep, on by default) is checked. It follows the
// controller's state, never a widget. While a station plays, a logind delay lock also makes a
// sleep wait until the stream is closed. Without a system bus nothing of this changes anything.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

#include "ui/playback/playback_controller.h"

class QAction;
class QTimer;

namespace orvanta {
class TfrmMain;
}

namespace orvanta::laptop {

class SleepInhibitor;
class SystemWatch;

class LaptopServices : public QObject {
  Q_OBJECT

 public:
  // The buses default to the system's and the session's. Must go before `window` does.
  explicit LaptopServices(TfrmMain& window, std::optional<QDBusConnection> systemBus = std::nullopt,
                          std::optional<QDBusConnection> sessionBus = std::nullopt,
                          QObject* parent = nullptr);
  ~LaptopServices() override;

  QAction* KeepAwakeAction() const { return popKeepAwake_; }
  SleepInhibitor* Inhibitor() const { return inhibitor_; }
  SleepInhibitor* SleepDelay() const { return sleepDelay_; }

 private:
  void AddKeepAwakeItem();
  void popKeepAwakeClick();
  void FollowState();
  void ShowNetworkWait(bool waiting);

  TfrmMain& window_;
  PlaybackController& playback_;
  QAction* popKeepAwake_ = nullptr;
  SystemWatch* watch_ = nullptr;
  SleepInhibitor* inhibitor_ = nullptr;
  SleepInhibitor* sleepDelay_ = nullptr;  // logind's delay lock: the stream closes before the sleep
  QTimer* networkPoll_ = nullptr;         // runs only while the network is down
  QString waitText_;
};

}  // namespace orvanta::laptop
