#pragma once
// org.freedesktop.Notifications as a test double for a bus of the test's own: it records every
// Notify call and answers with ids of its own, keeping the id of a notification it replaces,
// as a real server does. Register it on a connection and own the service name:
//
//   NotificationServer server;
//   connection.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots);
//   connection.registerService("org.freedesktop.Notifications");
//
// Calls arrive through the event loop of the test's thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace orvanta::testing {

class NotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Call {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QVariantMap hints;
    uint id = 0;  // what the server answered
  };
  std::vector<Call> calls;

 public Q_SLOTS:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
              const QString& body, const QStringList& /*actions*/, const QVariantMap& hints,
              int /*timeout*/) {
    const uint id = replaces_id != 0 ? replaces_id : nextId_++;
    calls.push_back({app_name, replaces_id, app_icon, summary, body, hints, id});
    return id;
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
  void CloseNotification(uint) {}

 private:
  uint nextId_ = 41;
};

}  // namespace orvanta::testing
