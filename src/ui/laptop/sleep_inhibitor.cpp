/*
 * Takes and drops a sleep lock as the wish changes, first from logind and, if that fails, from the
 * desktop portal. setWanted starts an asynchronous ask or a release; each ask carries the
 * generation number of its moment, and an answer is kept only if that number is still current. At
 * most one of fd_ and portalRequest_ is filled, and held() reads both. heldChanged is emitted when
 * a lock arrives or goes, not when it is asked for.
 */
#include "ui/laptop/sleep_inhibitor.h"

#include <fcntl.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

namespace orvanta::laptop {
namespace {

constexpr uint kPortalSuspend = 4;
constexpr uint kPortalIdle = 8;

}  // namespace

SleepInhibitor::SleepInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus, QString why,
                               QObject* parent, QString what, QString mode)
    : QObject(parent),
      systemBus_(std::move(systemBus)),
      sessionBus_(std::move(sessionBus)),
      why_(std::move(why)),
      what_(std::move(what)),
      mode_(std::move(mode)) {}

SleepInhibitor::~SleepInhibitor() {
  wanted_ = false;
  release();
}

void SleepInhibitor::setWanted(bool wanted) {
  if (wanted == wanted_) return;
  wanted_ = wanted;
  // Example: on, off, on before any answer makes generations 1, 2, 3. The answer to 1 finds
  // wanted_ true again, but its number is old, so its lock is let go and only the answer to 3 is
  // kept.
  ++generation_;
  if (wanted) {
    if (!held()) ask();
  } else {
    release();
  }
}

void SleepInhibitor::ask() {
  const int generation = generation_;
  if (!systemBus_.isConnected()) {
    askPortal(generation);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << what_ << QStringLiteral("Orvanta") << why_ << mode_;
  auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, generation](QDBusPendingCallWatcher* answer) {
            answer->deleteLater();
            QDBusPendingReply<QDBusUnixFileDescriptor> reply = *answer;
            if (reply.isError()) {
              askPortal(generation);
              return;
            }
            // Our own copy: the lock ends exactly when we close it, whatever Qt keeps.
            const int fd =
                reply.value().isValid() ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
            reply = QDBusPendingReply<QDBusUnixFileDescriptor>();
            if (fd < 0) return;
            // Owned before the check, so the early return below closes the descriptor.
            UniqueFd lock(fd);
            if (!current(generation) || held()) return;  // no longer wanted: closed here
            fd_.emplace(std::move(lock));
            emit heldChanged(true);
          });
}

void SleepInhibitor::askPortal(int generation) {
  // logind's refusal may come after the wish has ended; then the portal is not asked at all.
  if (!current(generation) || !sessionBus_.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
  call << QString() << (kPortalSuspend | kPortalIdle) << QVariantMap{{QStringLiteral("reason"), why_}};
  auto* watcher = new QDBusPendingCallWatcher(sessionBus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, generation](QDBusPendingCallWatcher* answer) {
            answer->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *answer;
            if (reply.isError()) return;  // neither service: the machine sleeps as it likes
            const QString request = reply.value().path();
            if (!current(generation) || held()) {
              // The portal's lock is not tied to a descriptor of ours: forgetting the path of a
              // late one would not end it, so its request is closed explicitly.
              sessionBus_.asyncCall(QDBusMessage::createMethodCall(
                  QStringLiteral("org.freedesktop.portal.Desktop"), request,
                  QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
              return;
            }
            portalRequest_ = request;
            emit heldChanged(true);
          });
}

void SleepInhibitor::release() {
  // Read before both are cleared, so listeners hear of an end only when there was a lock.
  const bool was = held();
  fd_.reset();  // closing the descriptor ends logind's lock
  if (!portalRequest_.isEmpty()) {
    sessionBus_.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), portalRequest_,
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
    portalRequest_.clear();
  }
  if (was) emit heldChanged(false);
}

}  // namespace orvanta::laptop
