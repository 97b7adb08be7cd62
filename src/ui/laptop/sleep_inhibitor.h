#pragma once
// Keeps the machine from sleeping while it is wanted: logind's Inhibit("sleep:idle", ...,
// "block") on the system bus, whose lock lasts as long as we hold the file descriptor it
// hands us; where logind cannot be reached, the desktop portal's Inhibit on the session
// bus, released by closing its request. Asking is asynchronous; a lock that arrives after
// it stopped being wanted is let go at once.
//
// The same class holds logind's "delay" lock for sleep (what "sleep", mode "delay", no
// portal): logind then waits, up to its limit, until we have closed the stream after
// PrepareForSleep(true), so no buffered audio is left to sound at the wake.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/unique_fd.h"

namespace orvanta::laptop {

class SleepInhibitor : public QObject {
  Q_OBJECT

 public:
  SleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus, QString why,
                 QObject* parent = nullptr, QString what = QStringLiteral("sleep:idle"),
                 QString mode = QStringLiteral("block"));
  ~SleepInhibitor() override;  // releases

  void setWanted(bool wanted);
  bool wanted() const { return wanted_; }
  // A lock is held now (logind's or the portal's).
  bool held() const { return fd_.has_value() || !portalRequest_.isEmpty(); }

 signals:
  void heldChanged(bool held);

 private:
  void ask();
  void askPortal(int generation);
  void release();
  bool current(int generation) const { return generation == generation_ && wanted_; }

  QDBusConnection systemBus_;
  QDBusConnection sessionBus_;
  const QString why_;
  const QString what_;
  const QString mode_;
  bool wanted_ = false;
  int generation_ = 0;  // counts the times the wish changed, so an old answer is known
  std::optional<UniqueFd> fd_;
  QString portalRequest_;
};

}  // namespace orvanta::laptop
