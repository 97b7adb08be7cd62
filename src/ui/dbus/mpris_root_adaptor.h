/*
 * Declares the adaptor that exports the root interface on its parent MprisService. Its properties
 * are constants and its two slots end in the service's commands.
 */
#pragma once
// org.mpris.MediaPlayer2: who we are and the window-level commands (Raise, Quit).
#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace orvanta::desktop {

class MprisService;

// As with the player adaptor, the property and slot names are the bus members, so renaming one
// changes what clients see.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
  Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  explicit MprisRootAdaptor(MprisService* service);

  bool canQuit() const { return true; }
  bool canRaise() const { return true; }
  bool fullscreen() const { return false; }
  // The setter exists because the interface declares Fullscreen writable; a write is accepted and
  // changes nothing.
  void setFullscreen(bool) {}  // no full-screen mode: CanSetFullscreen is false
  bool canSetFullscreen() const { return false; }
  bool hasTrackList() const { return false; }
  QString identity() const;
  QString desktopEntry() const;
  QStringList supportedUriSchemes() const;
  QStringList supportedMimeTypes() const;

  // The stream and playlist types the engine plays.
  static QStringList MimeTypes();

 public Q_SLOTS:
  void Raise();
  void Quit();

 private:
  // Also the QObject parent, which deletes the adaptor, so the pointer stays valid while calls are
  // answered.
  MprisService* service_;
};

}  // namespace orvanta::desktop
