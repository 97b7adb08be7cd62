#pragma once
// The tray's "Output device" submenu: "Default" and every playback device the engine
// lists, the choice kept as `OutputDevice` in [Orvanta]. While something plays it asks the
// engine now and then whether the chosen device went away or came back, and says so in
// the info line.
#include <QObject>
#include <QString>

class QMenu;
class QTimer;

namespace orvanta {

class OutputDeviceControl;
class TfrmMain;

class OutputDeviceMenu : public QObject {
  Q_OBJECT

 public:
  // Adds the submenu to the tray menu's group of added items and hands the stored choice to
  // the engine. An engine that cannot choose lists "Default" only.
  static OutputDeviceMenu* Install(TfrmMain& main);

  QMenu* menu() const { return menu_; }
  // How often the chosen device is looked for while playing, in ms: the sound server moves
  // the sound of a vanished device at once, and the info line should say so as soon.
  static constexpr int kFollowEveryMs = 250;

 signals:
  // What the info line was told of the device; the title's next poll may overwrite it there.
  void told(const QString& text);

 private:
  OutputDeviceMenu(TfrmMain& main, OutputDeviceControl* control);
  void Fill();
  void Choose(const QString& name);
  void Follow();
  // Follows only while something plays on a device of the user's choice.
  void UpdateFollowing();
  QString Stored() const;

  TfrmMain& main_;
  OutputDeviceControl* control_;
  QMenu* menu_ = nullptr;
  QTimer* follow_ = nullptr;
  bool playing_ = false;
};

}  // namespace orvanta
