/*
 * Builds the interface's metadata map from a view and compares two views by the same six fields. A
 * field added to Metadata() must go into SameMetadata() too, or a change in it alone would not be
 * announced.
 */
#include "ui/dbus/player_view.h"

#include <QDBusObjectPath>
#include <QStringList>

namespace orvanta::desktop {
namespace {
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

QVariantMap PlayerView::Metadata() const {
  QVariantMap map;
  // The one entry that is present even with no title; empty fields below are left out.
  map.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(trackId.isEmpty() ? kNoTrack : trackId)));
  if (!title.isEmpty()) map.insert(QStringLiteral("xesam:title"), title);
  // The artist is a list of strings by definition, even for one name.
  if (!artist.isEmpty()) map.insert(QStringLiteral("xesam:artist"), QStringList{artist});
  if (!album.isEmpty()) map.insert(QStringLiteral("xesam:album"), album);
  if (!url.isEmpty()) map.insert(QStringLiteral("xesam:url"), url);
  if (!artUrl.isEmpty()) map.insert(QStringLiteral("mpris:artUrl"), artUrl);
  return map;
}

bool PlayerView::SameMetadata(const PlayerView& other) const {
  return trackId == other.trackId && title == other.title && artist == other.artist && album == other.album &&
         url == other.url && artUrl == other.artUrl;
}

}  // namespace orvanta::desktop
