/*
 * Turns D-Bus signals from logind and NetworkManager into two Qt signals, one for sleep and one
 * for the network. The constructor subscribes first and then asks once for the current values, so
 * a change during the reading is heard as well. The network's signals end in applyProperties or
 * onStateChanged, which compare with networkUp_ and primaryConnection_; the same news heard twice
 * is therefore passed on once.
 */
#include "ui/laptop/system_watch.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace orvanta::laptop {
namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
// Both the service and its main interface bear this name, so it fills both places in the calls
// below.
const QString kNm = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNmPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString PathText(const QVariant& value) {
  if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
  return value.toString();
}

}  // namespace

SystemWatch::SystemWatch(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  if (!bus_.isConnected()) return;
  bus_.connect(kLogin, kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"), this,
               SLOT(onPrepareForSleep(bool)));
  bus_.connect(kNm, kNmPath, kNm, QStringLiteral("StateChanged"), this, SLOT(onStateChanged(uint)));
  // Older NetworkManager (and its stand-ins) say it on the manager's interface, newer ones
  // through the standard properties signal: either is heard.
  bus_.connect(kNm, kNmPath, kNm, QStringLiteral("PropertiesChanged"), this,
               SLOT(onManagerProperties(QVariantMap)));
  bus_.connect(kNm, kNmPath, kProperties, QStringLiteral("PropertiesChanged"), this,
               SLOT(onProperties(QString, QVariantMap, QStringList)));
  readInitialState();
}

void SystemWatch::readInitialState() {
  QDBusMessage ask = QDBusMessage::createMethodCall(kNm, kNmPath, kProperties, QStringLiteral("GetAll"));
  ask << kNm;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QVariantMap> reply = *call;
    if (reply.isError()) return;  // no NetworkManager: the network counts as up
    QVariantMap values = reply.value();
    // The first reading sets the route without calling it a change.
    primaryConnection_ = PathText(values.value(QStringLiteral("PrimaryConnection")));
    values.remove(QStringLiteral("PrimaryConnection"));
    // The state takes the usual path: a machine that is offline at the start emits
    // networkChanged(false, false) here.
    applyProperties(values);
  });
}

void SystemWatch::onPrepareForSleep(bool sleeping) {
  emit prepareForSleep(sleeping);
}

void SystemWatch::onStateChanged(uint state) {
  const bool up = StateMeansUp(state);
  // Only crossing the line of 50 counts: 70 to 60 is silent, 70 to 20 emits networkChanged(false,
  // false).
  if (up == networkUp_) return;
  networkUp_ = up;
  emit networkChanged(up, false);
}

void SystemWatch::onManagerProperties(const QVariantMap& changed) {
  applyProperties(changed);
}

void SystemWatch::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&) {
  if (interface == kNm) applyProperties(changed);
}

void SystemWatch::applyProperties(const QVariantMap& changed) {
  // State first, so the route below is judged with the new networkUp_. Back from down with a new
  // route, a State of 70 and a new PrimaryConnection emit (true, false) and then (true, true).
  if (const auto state = changed.find(QStringLiteral("State")); state != changed.end()) {
    onStateChanged(state->toUInt());
  }
  if (const auto primary = changed.find(QStringLiteral("PrimaryConnection")); primary != changed.end()) {
    const QString path = PathText(*primary);
    if (path == primaryConnection_) return;
    // Stored even while the network is down or the path is "/", which means no connection. So
    // "/A", "/", "/A" with the network up throughout counts as a route change on the last step.
    primaryConnection_ = path;
    // Another default route: connections made on the old one may be dead.
    if (networkUp_ && path != QStringLiteral("/")) emit networkChanged(true, true);
  }
}

}  // namespace orvanta::laptop
