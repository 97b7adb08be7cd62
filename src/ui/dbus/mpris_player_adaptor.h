/*
 * Declares the Qt adaptor that exports the player interface on its parent MprisService. Status,
 * metadata, volume and the next and previous flags are read from the service at each request;
 * rate, position and the seek and control flags are constants.
 */
#pragma once
// org.mpris.MediaPlayer2.Player: transport, volume and what is playing. A radio stream has no
// position, no seeking and one fixed rate.
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace orvanta::desktop {

class MprisService;

// Qt takes the bus members from the Q_PROPERTY names and the public slots, so their spelling and
// argument types are the protocol itself.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGoNext)
  Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
  Q_PROPERTY(bool CanPlay READ canControl)
  Q_PROPERTY(bool CanPause READ canControl)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  explicit MprisPlayerAdaptor(MprisService* service);

  QString playbackStatus() const;
  // Serves Rate, MinimumRate and MaximumRate alike, which tells clients that the speed cannot
  // change.
  double rate() const { return 1.0; }
  void setRate(double) {}  // the only rate there is
  QVariantMap metadata() const;
  double volume() const;
  void setVolume(double volume);
  qlonglong position() const { return 0; }
  bool canGoNext() const;
  bool canGoPrevious() const;
  bool canSeek() const { return false; }
  bool canControl() const { return true; }

 public Q_SLOTS:
  void Next();
  void Previous();
  void Pause();
  void PlayPause();
  void Stop();
  void Play();
  void Seek(qlonglong Offset);
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
  // Qt D-Bus fills in the trailing message, which is not part of the bus signature; the slot needs
  // it to answer with an error.
  void OpenUri(const QString& Uri, const QDBusMessage& message);

 Q_SIGNALS:
  void Seeked(qlonglong Position);  // never sent: nothing seeks

 private:
  MprisService* service_;
};

}  // namespace orvanta::desktop
