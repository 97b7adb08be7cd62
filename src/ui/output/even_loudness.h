#pragma once
// The tray item "Even out loudness" (`Normalize` in [Orvanta], off by default) and the memory
// of each station's gain: [loudness] holds station address -> dB ("-6.5"), handed to the engine
// at start so a station begins at the level it ended at, and written back when a stream is let
// go (another station, Stop) and when the program ends, not while it plays.
//
// An address with "=" or "%" is kept with those two written as %3D and %25, since a key of the
// settings file cannot hold "=".
#include <QObject>
#include <QString>
#include <map>
#include <string>

class QAction;

namespace orvanta {

class LoudnessControl;
class SettingsFile;
class TfrmMain;

class EvenLoudness : public QObject {
  Q_OBJECT

 public:
  // Adds the item to the tray menu's group of added items; nothing where the engine cannot
  // even out the loudness.
  static EvenLoudness* Install(TfrmMain& main);
  ~EvenLoudness() override;

  QAction* action() const { return popNormalize_; }
  // Writes the gains the engine has measured since the last time.
  void StoreGains();

  static std::string KeyOf(const std::string& url);
  static std::string UrlOf(const std::string& key);

 private:
  EvenLoudness(TfrmMain& main, LoudnessControl& control);
  void popNormalizeClick();

  SettingsFile* settings_ = nullptr;
  LoudnessControl& control_;
  QAction* popNormalize_ = nullptr;
  std::map<std::string, std::string> stored_;  // key -> the text in the file
};

}  // namespace orvanta
