/*
 * Answers the player interface's bus calls out of one MprisService: property reads come from its
 * stored view, while writes and transport calls go to its PlayerCommands. Nothing here changes the
 * view, so a client that sets the volume reads the old value until the owner publishes a new view.
 */
#include "ui/dbus/mpris_player_adaptor.h"

#include <QDBusConnection>
#include <QDBusError>

#include "ui/dbus/mpris_service.h"

namespace orvanta::desktop {

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {
  // MprisService announces changes itself with PropertiesChanged, so the adaptor relays none of
  // its parent's signals.
  setAutoRelaySignals(false);
}

QString MprisPlayerAdaptor::playbackStatus() const {
  return service_->View().playbackStatus;
}

QVariantMap MprisPlayerAdaptor::metadata() const {
  return service_->View().Metadata();
}

double MprisPlayerAdaptor::volume() const {
  return service_->View().volume;
}

void MprisPlayerAdaptor::setVolume(double volume) {
  service_->Commands().SetVolume(volume);
}

bool MprisPlayerAdaptor::canGoNext() const {
  return service_->View().canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const {
  return service_->View().canGoPrevious;
}

void MprisPlayerAdaptor::Next() {
  service_->Commands().Next();
}

void MprisPlayerAdaptor::Previous() {
  service_->Commands().Previous();
}

void MprisPlayerAdaptor::Pause() {
  service_->Commands().Pause();
}

void MprisPlayerAdaptor::PlayPause() {
  service_->Commands().PlayPause();
}

void MprisPlayerAdaptor::Stop() {
  service_->Commands().Stop();
}

void MprisPlayerAdaptor::Play() {
  service_->Commands().Play();
}

void MprisPlayerAdaptor::Seek(qlonglong) {}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message) {
  if (service_->Commands().OpenUri(Uri)) return;
  // Suppresses the automatic reply to this call; without it the caller would get an empty success
  // answer besides the error sent next.
  message.setDelayedReply(true);
  service_->Bus().send(message.createErrorReply(QDBusError::InvalidArgs,
                                                QStringLiteral("Only http and https addresses of up to 2,047 characters are played")));
}

}  // namespace orvanta::desktop
