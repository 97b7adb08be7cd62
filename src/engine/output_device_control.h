#pragma once
// Choosing the playback device, beside the classic engine interface: an engine that can
// offers it (the program asks with dynamic_cast), one that cannot plays on the default.
//
// Every call comes from the user-interface thread.
#include <string>
#include <vector>

namespace orvanta {

class OutputDeviceControl {
 public:
  virtual ~OutputDeviceControl() = default;

  // The playback devices by name, as the sound system lists them now (the default not
  // among them).
  virtual std::vector<std::string> OutputDevices() = 0;
  // Plays on `name` from now on; empty: the default device. While something plays the
  // sound moves at once and the streams play on. A device that is not there now is
  // waited for on the default (FollowOutputDevice).
  virtual void SetOutputDevice(const std::string& name) = 0;

  enum class Change { kNone, kFellBack, kRestored };
  // Asked now and then while playing: the chosen device went away (kFellBack, the sound
  // is on the default now) or came back (kRestored, the sound is on it again).
  virtual Change FollowOutputDevice() = 0;
};

}  // namespace orvanta
