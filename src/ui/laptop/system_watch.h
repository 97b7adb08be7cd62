#pragma once
// What the system bus says about the machine: logind's PrepareForSleep (going to sleep,
// woken) and NetworkManager's state and default route. Without a system bus, or without
// either service, nothing is said and the network counts as up.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace orvanta::laptop {

class SystemWatch : public QObject {
  Q_OBJECT

 public:
  explicit SystemWatch(QDBusConnection bus, QObject* parent = nullptr);

  bool networkUp() const { return networkUp_; }

  // NetworkManager's global state (NMState) as the network being usable: connected at
  // least to the local network; unknown (0) counts as usable, so as not to hold anything
  // on a system that cannot tell.
  static bool StateMeansUp(uint state) { return state == 0 || state >= 50; }

 signals:
  void prepareForSleep(bool sleeping);
  // `up` changed, or (while up) the default route did.
  void networkChanged(bool up, bool routeChanged);

 private slots:
  void onPrepareForSleep(bool sleeping);
  void onStateChanged(uint state);
  void onManagerProperties(const QVariantMap& changed);  // NetworkManager's own signal
  void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  void applyProperties(const QVariantMap& changed);
  void readInitialState();

  QDBusConnection bus_;
  bool networkUp_ = true;
  QString primaryConnection_;
};

}  // namespace orvanta::laptop
