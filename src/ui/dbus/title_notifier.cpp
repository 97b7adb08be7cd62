/*
 * Shows titles as desktop notifications with at most one Notify call under way. Show sends a
 * message or parks it in waiting_; the answer's callback keeps the server's id and then sends what
 * was parked, so that call can name the notification to replace.
 */
#include "ui/dbus/title_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "orvanta/build_config.h"

namespace orvanta::desktop {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kServerDefaultTimeout = -1;

}  // namespace

TitleNotifier::TitleNotifier(QDBusConnection bus, QString iconPath, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), iconPath_(std::move(iconPath)) {
  // Until the answer arrives, bodies go out unescaped.
  AskCapabilities();
}

void TitleNotifier::AskCapabilities() {
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    const QDBusPendingReply<QStringList> reply = *answer;
    if (!reply.isError()) bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
  });
}

void TitleNotifier::Show(const QString& summary, const QString& body) {
  const Message message{summary, body};
  if (inFlight_) {
    // Overwrites a message already waiting: if B and then C arrive while A is on its way, A and C
    // are sent.
    waiting_ = message;
    return;
  }
  Send(message);
}

void TitleNotifier::Send(const Message& message) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(build::kAppId));
  if (!iconPath_.isEmpty()) hints.insert(QStringLiteral("image-path"), iconPath_);
  // The order is fixed by Notify: name, id to replace, icon, summary, body, actions, hints,
  // timeout. Only the body is escaped, and only for a server that reads markup.
  call << QStringLiteral("Orvanta") << lastId_ << iconPath_ << message.summary
       << (bodyMarkup_ ? message.body.toHtmlEscaped() : message.body) << QStringList() << hints
       << kServerDefaultTimeout;
  inFlight_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    // Cleared on success and failure alike, or later titles would wait forever.
    inFlight_ = false;
    const QDBusPendingReply<uint> reply = *answer;
    if (reply.isError()) {
      // No service (yet): the next title tries again; one that appears later may read markup.
      AskCapabilities();
    } else {
      lastId_ = reply.value();
    }
    if (waiting_) {
      // Copied out before the reset, because Send takes a reference.
      const Message next = *waiting_;
      waiting_.reset();
      Send(next);
    }
  });
}

}  // namespace orvanta::desktop
