/*
 * Runs a dbus-daemon from a generated configuration and questions it through busctl. The
 * constructor returns once a busctl call has succeeded, so clients can connect straight away.
 * run() gives each client env(), whose variable depends on kind_; names() parses a busctl listing,
 * and waitForName() polls names(). stop() ends the daemon but keeps dir_, so diagnostics() can
 * still read its stderr file.
 */
#include "session_bus.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "wait_until.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// Splits at any run of whitespace, so padded table columns yield no empty words and a blank line
// yields an empty list.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

SessionBus::SessionBus(Kind kind) : kind_(kind) {
  dir_ = std::make_unique<TempDir>("orvanta-bus");
  const auto socket = dir_->path() / "bus";
  address_ = "unix:path=" + socket.string();
  std::ofstream config(dir_->path() / "session.conf");
  config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>"
         << address_
         << "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n";
  config.close();
  if (!config) throw std::runtime_error("cannot write the bus configuration");
  // Users other than ours reach the socket inside.
  std::filesystem::permissions(dir_->path(),
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
  // --nofork keeps the daemon as our direct child; if it forked, running() would see the first
  // process exit and report a failed start.
  daemon_ = std::make_unique<ChildProcess>(SpawnOptions{
      .argv = {"dbus-daemon", "--nofork", "--nopidfile",
               "--config-file=" + (dir_->path() / "session.conf").string()},
      .stdoutPath = dir_->path() / "dbus.stdout",
      .stderrPath = dir_->path() / "dbus.stderr",
  });
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    if (!daemon_->running()) throw std::runtime_error("dbus-daemon exited\n" + diagnostics());
    if (std::filesystem::exists(socket)) {
      // Connecting to a Unix socket needs write permission on it, which the daemon's umask may
      // deny to other users. This has to wait until the socket exists, since permissions() throws
      // on a missing path.
      std::filesystem::permissions(socket, std::filesystem::perms::all);
      if (run({"busctl", "--address=" + address_, "list", "--no-pager"}, 5s).ok()) break;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("dbus-daemon did not start\n" + diagnostics());
    std::this_thread::sleep_for(20ms);
  }
}

SessionBus::~SessionBus() {
  stop();
}

// Only builds the text: /tmp/x/runtime gives unix:path=/tmp/x/runtime/bus, and no socket is
// created there.
std::pair<std::string, std::string> AbsentSessionBusEnv(const std::filesystem::path& runtimeDir) {
  return {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtimeDir / "bus").string()};
}

std::vector<std::pair<std::string, std::string>> SessionBus::env() const {
  if (kind_ == Kind::kSystem) return {{"DBUS_SYSTEM_BUS_ADDRESS", address_}};
  return {{"DBUS_SESSION_BUS_ADDRESS", address_}};
}

RunResult SessionBus::run(std::vector<std::string> argv, std::chrono::milliseconds timeout) {
  return runProcess({.argv = std::move(argv), .env = env()}, timeout);
}

std::vector<std::string> SessionBus::names() {
  // busctl talks to the system bus unless told otherwise, so the address is passed explicitly and
  // works for both kinds. --acquired leaves out unique names such as :1.5.
  const RunResult listed =
      run({"busctl", "--address=" + address_, "list", "--no-pager", "--no-legend", "--acquired"});
  std::vector<std::string> result;
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line);) {
    // The name is the first column; the process and user columns after it are dropped. If busctl
    // prints nothing, the result is empty, which waitForName() treats as not there yet.
    const auto words = Words(line);
    if (!words.empty()) result.push_back(words.front());
  }
  return result;
}

bool SessionBus::waitForName(const std::string& name, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        // Each look runs a busctl process, which may take up to the 15 s default of run() when the
        // bus hangs.
        const auto owned = names();
        return std::find(owned.begin(), owned.end(), name) != owned.end();
      },
      timeout, 50ms);
}

void SessionBus::stop() {
  if (daemon_) daemon_->terminate();
  daemon_.reset();
}

std::string SessionBus::diagnostics() const {
  if (!dir_) return {};
  return "dbus-daemon stderr:\n" + readFile(dir_->path() / "dbus.stderr");
}

}  // namespace orvanta::testing
