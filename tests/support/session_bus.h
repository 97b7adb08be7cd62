#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace orvanta::testing {

// A private D-Bus session bus (dbus-daemon --session with a configuration of its own) on a
// socket in a temporary folder. Any local user may connect and own names, so the program
// under test and the test's own clients meet there whatever user they run as. No service
// is activated on demand: only what a test starts is on the bus.
//
//   SessionBus bus;
//   ChildProcess app({.argv = {...}, .env = bus.env()});
//   bus.waitForName("org.mpris.MediaPlayer2.orvanta", 10s);
//   bus.run({"playerctl", "-p", "orvanta", "status"});
// The session bus address a desktop session would have below `runtimeDir`, for a program
// that should find no bus there. Left unset, libdbus would autolaunch a bus for the display,
// which outlives the test and starts the notification service onto the test's screen.
std::pair<std::string, std::string> AbsentSessionBusEnv(const std::filesystem::path& runtimeDir);

class SessionBus {
 public:
  static constexpr std::chrono::milliseconds kStartTimeout{10000};
  // kSystem: the same private bus standing in for the system bus (logind, NetworkManager):
  // env() then names DBUS_SYSTEM_BUS_ADDRESS.
  enum class Kind { kSession, kSystem };

  explicit SessionBus(Kind kind = Kind::kSession);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // "unix:path=/tmp/.../bus", the value of DBUS_SESSION_BUS_ADDRESS (or DBUS_SYSTEM_BUS_ADDRESS).
  const std::string& address() const noexcept { return address_; }
  std::vector<std::pair<std::string, std::string>> env() const;

  // Runs a bus client (playerctl, busctl, gdbus, ...) to its end with this bus as its session bus.
  RunResult run(std::vector<std::string> argv, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // The names on the bus now.
  std::vector<std::string> names();
  // Waits until `name` has an owner; false on timeout.
  bool waitForName(const std::string& name, std::chrono::milliseconds timeout);

  void stop();
  std::string diagnostics() const;

 private:
  Kind kind_;
  std::unique_ptr<TempDir> dir_;
  std::string address_;
  std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace orvanta::testing
