#pragma once
// The media-player object on the session bus: /org/mpris/MediaPlayer2 with the root and the
// player interface, under org.mpris.MediaPlayer2.orvanta, or under
// org.mpris.MediaPlayer2.orvanta.instance<pid> while a copy from another folder holds that.
// Publish() takes the player's new view and announces what changed with PropertiesChanged.
//
// Everything runs on the UI thread; the name request is asynchronous, so the start-up never
// waits for the bus.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "ui/dbus/player_view.h"

namespace orvanta::desktop {

class MprisService : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* kBusName = "org.mpris.MediaPlayer2.orvanta";

  MprisService(QDBusConnection bus, PlayerCommands& commands, PlayerView initial, QObject* parent = nullptr);
  ~MprisService() override;

  // Registers the object and asks for the bus name. False when the object cannot be
  // registered (the path is taken on this connection).
  bool Start();
  // The name held once the bus has answered; empty before and when both requests failed.
  const QString& BusName() const { return busName_; }

  const PlayerView& View() const { return view_; }
  PlayerCommands& Commands() { return commands_; }
  QDBusConnection& Bus() { return bus_; }

  void Publish(const PlayerView& next);

 signals:
  void busNameAcquired(const QString& name);

 private:
  void RequestName(const QString& name, bool fallbackToInstance);
  void SendChanged(const QString& interfaceName, const QVariantMap& changed);

  QDBusConnection bus_;
  PlayerCommands& commands_;
  PlayerView view_;
  QString busName_;
  bool registered_ = false;
};

}  // namespace orvanta::desktop
