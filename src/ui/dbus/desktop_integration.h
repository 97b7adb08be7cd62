#pragma once
// Orvanta as a citizen of the desktop: the media-player interface on the session bus (media
// keys, the desktop's media controls, playerctl) and notifications of the playing title.
// It follows the playback controller (state, tags, title) and watches the window's volume
// slider and station list; it drives the window's own handlers, so the tray, the widget and
// the desktop stay one.
//
// Without a session bus the program runs as before: nothing is registered, nothing is said.
// The "Title notifications" tray item is there either way; it is stored as Notify.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "engine/audio_engine.h"
#include "ui/dbus/player_view.h"

class QAction;

namespace orvanta {
class TfrmMain;
}

namespace orvanta::desktop {

class MprisService;
class TitleNotifier;

class DesktopIntegration : public QObject, public PlayerCommands {
  Q_OBJECT

 public:
  // `bus` defaults to the session bus. Must go before `window` does: it takes its tray item
  // back out of the window's menu.
  explicit DesktopIntegration(TfrmMain& window, std::optional<QDBusConnection> bus = std::nullopt);
  ~DesktopIntegration() override;

  MprisService* Service() const { return service_; }
  QAction* NotifyAction() const { return popNotify_; }

  // ---- PlayerCommands ----
  void Play() override;
  void Pause() override;
  void PlayPause() override;
  void Stop() override;
  void Next() override;
  void Previous() override;
  bool OpenUri(const QString& uri) override;
  void SetVolume(double volume) override;
  void Raise() override;
  void Quit() override;

 private:
  void AddNotifyItem();
  void popNotifyClick();
  void Refresh();   // recomputes the view, publishes changes, notifies a new title
  PlayerView CurrentView();
  // Runs `handler` from the event loop: the bus gets its answer at once, and Play's buffering
  // wait does not run inside the bus's dispatch.
  template <typename F>
  void Later(F handler);

  TfrmMain& window_;
  QAction* popNotify_ = nullptr;
  MprisService* service_ = nullptr;
  TitleNotifier* notifier_ = nullptr;
  QString iconPath_;

  QString title_;  // the stream's title as the controller has it, empty until it sends one
  int trackNumber_ = 0;
  QString trackTitle_;  // what trackNumber_ was given for
  QString trackUrl_;
  QString seenTitle_;      // the title at the last refresh
  QString notifiedTitle_;  // the title of the last notification
};

}  // namespace orvanta::desktop
