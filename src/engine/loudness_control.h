#pragma once
// Evening out the loudness between stations, beside the classic engine interface: an engine
// that can offers it (the program asks with dynamic_cast), one that cannot plays every station
// as it is sent.
//
// Every call comes from the user-interface thread.
#include <map>
#include <string>

namespace orvanta {

class LoudnessControl {
 public:
  virtual ~LoudnessControl() = default;

  // How far a station's gain may go, either way (dB).
  static constexpr double kMaxStationGainDb = 12.0;

  // False where the engine has no loudness measurement (then the calls below do nothing).
  virtual bool CanNormalize() = 0;
  // On: every stream is measured (EBU R128) as it plays and brought toward -18 LUFS by a
  // slowly moving gain within ±12 dB, its true peak kept under -1 dBTP. Off: the sound is
  // left exactly as it is. Applies at once to what plays.
  virtual void SetNormalize(bool on) = 0;
  // The gains (dB) stations start at, by the address they are created with: those remembered
  // from earlier plays are handed in at start; read back, they include what the streams have
  // measured since (the ones playing too), to be kept for the next start.
  virtual void SetStationGains(const std::map<std::string, double>& gains) = 0;
  virtual std::map<std::string, double> StationGains() = 0;
};

}  // namespace orvanta
