/*
 * Puts the player on the bus and keeps the view that the adaptors answer from. The constructor
 * attaches the adaptors, Start registers the object and asks for a name, and Publish replaces the
 * view and signals the differences. Commands go the other way, through Commands() to the
 * PlayerCommands held by reference, which must outlive their use here.
 */
#include "ui/dbus/mpris_service.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "ui/dbus/mpris_player_adaptor.h"
#include "ui/dbus/mpris_root_adaptor.h"

namespace orvanta::desktop {
namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Makes the bus refuse at once instead of queueing us behind the present owner, so that the
// instance name can be tried.
constexpr uint kDoNotQueue = 0x4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr uint kPrimaryOwner = 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
constexpr uint kAlreadyOwner = 4;  // DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER

}  // namespace

MprisService::MprisService(QDBusConnection bus, PlayerCommands& commands, PlayerView initial, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), commands_(commands), view_(std::move(initial)) {
  // Both adaptors are owned by the service as children, where ExportAdaptors in Start finds them.
  new MprisRootAdaptor(this);
  new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() {
  // Without a registered object no name was asked for either, so there is nothing to give back.
  if (!registered_) return;
  bus_.unregisterObject(QString::fromLatin1(kObjectPath));
  // Leaving the name lets media controls drop us at once instead of when the connection ends.
  if (!busName_.isEmpty() && bus_.interface() != nullptr) {
    bus_.interface()->asyncCall(QStringLiteral("ReleaseName"), busName_);
  }
}

bool MprisService::Start() {
  // The object comes before the name: a client that sees the name appear may query the object at
  // once.
  registered_ = bus_.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors);
  if (!registered_) return false;
  RequestName(QString::fromLatin1(kBusName), true);
  return true;
}

void MprisService::RequestName(const QString& name, bool fallbackToInstance) {
  const QDBusMessage request =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                     QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"))
      << name << kDoNotQueue;
  // The watcher is a child of the service and goes with it, so a late answer cannot reach a
  // deleted object.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, name, fallbackToInstance](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            if (!reply.isError() && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner)) {
              busName_ = name;
              emit busNameAcquired(name);
              return;
            }
            // Another copy (from another folder) plays under the plain name.
            if (fallbackToInstance) {
              // An error reply leads here as well. Passing false limits this to two requests;
              // process 4211 would ask for org.mpris.MediaPlayer2.orvanta.instance4211.
              RequestName(
                  name + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()),
                  false);
            }
          });
}

void MprisService::Publish(const PlayerView& next) {
  QVariantMap changed;
  if (next.playbackStatus != view_.playbackStatus)
    changed.insert(QStringLiteral("PlaybackStatus"), next.playbackStatus);
  // Metadata is a single property, so a change in one field sends the whole map again.
  if (!next.SameMetadata(view_)) changed.insert(QStringLiteral("Metadata"), next.Metadata());
  if (next.volume != view_.volume) changed.insert(QStringLiteral("Volume"), next.volume);
  if (next.canGoNext != view_.canGoNext) changed.insert(QStringLiteral("CanGoNext"), next.canGoNext);
  if (next.canGoPrevious != view_.canGoPrevious) {
    changed.insert(QStringLiteral("CanGoPrevious"), next.canGoPrevious);
  }
  // Replaced after the comparisons, which need the old view, and before the signal, so a client
  // that reads back on hearing it gets the new values.
  view_ = next;
  if (!changed.isEmpty()) SendChanged(kPlayerInterface, changed);
}

void MprisService::SendChanged(const QString& interfaceName, const QVariantMap& changed) {
  if (!registered_) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // The empty list stands for invalidated properties: each change is sent with its value.
  signal << interfaceName << changed << QStringList();
  bus_.send(signal);
}

}  // namespace orvanta::desktop
