#pragma once
// What the media-player interface publishes about the player at one moment, and the commands
// it carries out. The desktop integration fills the view from the main window; the bus
// objects only read it and forward commands, so they never touch a widget themselves.
#include <QString>
#include <QVariantMap>

namespace orvanta::desktop {

struct PlayerView {
  QString playbackStatus = QStringLiteral("Stopped");
  double volume = 1.0;  // 0..1
  bool canGoNext = false;
  bool canGoPrevious = false;
  // The current title: a fresh object path for each title, so clients can tell them apart.
  QString trackId;
  QString title;
  QString artist;
  QString album;  // the station's name
  QString url;    // the stream's address
  QString artUrl;

  QVariantMap Metadata() const;
  bool SameMetadata(const PlayerView& other) const;
};

// The player's handlers as the desktop asks for them.
class PlayerCommands {
 public:
  virtual ~PlayerCommands() = default;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void PlayPause() = 0;
  virtual void Stop() = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  // False when the address is refused (not http or https); nothing is played then.
  virtual bool OpenUri(const QString& uri) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void Raise() = 0;
  virtual void Quit() = 0;
};

}  // namespace orvanta::desktop
