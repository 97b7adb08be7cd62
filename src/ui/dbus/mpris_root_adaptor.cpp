/*
 * Answers the root interface with fixed facts about the program and hands Raise and Quit to the
 * service's PlayerCommands. The player's view is not read here, so playback changes none of these
 * values.
 */
#include "ui/dbus/mpris_root_adaptor.h"

#include "orvanta/build_config.h"
#include "ui/dbus/mpris_service.h"

namespace orvanta::desktop {

MprisRootAdaptor::MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {
  setAutoRelaySignals(false);
}

QString MprisRootAdaptor::identity() const {
  return QStringLiteral("Orvanta");
}

QString MprisRootAdaptor::desktopEntry() const {
  // MPRIS wants the desktop file's name without its .desktop suffix. The same id names the icon
  // file and goes into the notifications' desktop-entry hint.
  return QString::fromLatin1(build::kAppId);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
  // OpenUri's error reply names the same two schemes, so the two must change together.
  return {QStringLiteral("http"), QStringLiteral("https")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
  // The list is static so that it can be had without an adaptor or a bus.
  return MimeTypes();
}

QStringList MprisRootAdaptor::MimeTypes() {
  // Streams the decoder takes (MP3, AAC, Ogg Vorbis/Opus, FLAC) and the playlists the engine
  // follows (PLS, M3U).
  return {QStringLiteral("audio/mpeg"),
          QStringLiteral("audio/mp3"),
          QStringLiteral("audio/aac"),
          QStringLiteral("audio/aacp"),
          QStringLiteral("audio/x-aac"),
          QStringLiteral("audio/ogg"),
          QStringLiteral("application/ogg"),
          QStringLiteral("audio/vorbis"),
          QStringLiteral("audio/opus"),
          QStringLiteral("audio/flac"),
          QStringLiteral("audio/x-flac"),
          QStringLiteral("audio/x-scpls"),
          QStringLiteral("audio/mpegurl"),
          QStringLiteral("audio/x-mpegurl"),
          QStringLiteral("application/x-mpegurl")};
}

void MprisRootAdaptor::Raise() {
  service_->Commands().Raise();
}

void MprisRootAdaptor::Quit() {
  service_->Commands().Quit();
}

}  // namespace orvanta::desktop
