/*
 * Starts a virtual X server for a test and drives it through command-line X tools. The constructor
 * launches Xvfb and learns its display number through a pipe; that number feeds env(), which run()
 * gives to each tool, and the query methods parse what the tools print. Tray and window manager
 * are optional children, each awaited by polling the X state it sets, not by a fixed pause. Logs
 * of these long-lived children go to one temporary folder, from which the failure messages are
 * built.
 */
#include "xvfb_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "wait_until.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// unique_ptr calls this for non-null pointers only, so a failed XOpenDisplay never reaches
// XCloseDisplay.
struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Xvfb writes the display number and a newline to -displayfd once it accepts clients.
int readDisplayNumber(int fd, ChildProcess& server, std::chrono::milliseconds timeout) {
  // One deadline covers all rounds, so a number arriving in pieces can't stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return -1;
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return -1;
    char buffer[32];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      // The newline marks the number as complete: "1" followed by "01\n" must give 101, not 1.
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // Zero bytes means that no write end is open any more, so the server ended without reporting
      // a number.
      return -1;
    }
    if (!server.running()) return -1;
  }
  // stoi stops at the newline: "99\n" gives 99.
  return std::stoi(text);
}

}  // namespace

// Blank lines are dropped and a last line without a newline is kept: "a\n\nb" gives "a" and "b",
// and empty text gives an empty list.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

XvfbDisplay::XvfbDisplay() : XvfbDisplay(Options{}) {}

XvfbDisplay::XvfbDisplay(Options options) : options_(options) {
  // The folder comes first because the server's output files are placed in it.
  dir_ = std::make_unique<TempDir>("orvanta-xvfb");
  int fds[2];
  // Close-on-exec keeps the pipe out of unrelated children; keepFds names the one end Xvfb needs.
  // The parent closes its own copy of that end after the spawn, or the read would never see end of
  // file.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 for Xvfb");
  const std::string screen = std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x" +
                             std::to_string(options_.depth);
  try {
    // With -noreset the server keeps its state when its last client disconnects, which happens
    // often here as each tool connects only briefly.
    server_ = std::make_unique<ChildProcess>(SpawnOptions{
        .argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                 "-noreset"},
        .stdoutPath = dir_->path() / "xvfb.stdout",
        .stderrPath = dir_->path() / "xvfb.stderr",
        .keepFds = {fds[1]},
    });
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  number_ = readDisplayNumber(fds[0], *server_, kStartTimeout);
  ::close(fds[0]);
  // The log is read while building the message, before unwinding removes the folder.
  if (number_ < 0) throw std::runtime_error("Xvfb did not start\n" + diagnostics());
}

XvfbDisplay::~XvfbDisplay() {
  stop();
}

// The clients end before the server they are connected to. Resetting an empty pointer does
// nothing, so repeated calls are fine, and the log folder stays until the object goes.
void XvfbDisplay::stop() {
  trayer_.reset();
  windowManager_.reset();
  server_.reset();
}

bool XvfbDisplay::running() {
  return server_ && server_->running();
}

std::vector<std::pair<std::string, std::string>> XvfbDisplay::env() const {
  return {{"DISPLAY", display()}, {"QT_QPA_PLATFORM", "xcb"}};
}

RunResult XvfbDisplay::run(std::vector<std::string> argv, std::chrono::milliseconds timeout) {
  return runProcess({.argv = std::move(argv), .env = env()}, timeout);
}

void XvfbDisplay::screenshot(const std::filesystem::path& path) {
  // 8 bits per channel: ImageMagick's default would write 16-bit PPM/PNG.
  const RunResult result =
      run({"import", "-display", display(), "-window", "root", "-depth", "8", path.string()});
  if (!result.ok() || !std::filesystem::exists(path))
    throw std::runtime_error("screenshot failed: " + result.err);
}

void XvfbDisplay::startTrayer(const std::string& edge) {
  // A running trayer is kept, even if another edge is asked for; one that has ended is replaced.
  if (trayer_ && trayer_->running()) return;
  trayer_ = std::make_unique<ChildProcess>(SpawnOptions{
      .argv = {"trayer", "--edge", edge, "--align", "right", "--widthtype", "request", "--height", "24",
               "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false", "--expand",
               "true"},
      .env = env(),
      .stdoutPath = dir_->path() / "trayer.stdout",
      .stderrPath = dir_->path() / "trayer.stderr",
  });
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!trayAvailable()) {
    // A trayer that has exited can't take the selection any more, so this fails at once instead of
    // using up the time limit.
    if (!trayer_->running() || std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("trayer did not take the tray selection\n" + diagnostics());
    // Start-up readiness.
    std::this_thread::sleep_for(20ms);
  }
}

void XvfbDisplay::stopTrayer() {
  if (!trayer_) return;
  trayer_.reset();
  // The server drops the selection when it notices the closed connection, a moment later.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (trayAvailable() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
}

bool XvfbDisplay::trayAvailable() const {
  // Each call opens and closes its own connection, so the answer reflects the server's state now;
  // an unreachable server counts as no tray.
  DisplayHandle connection(XOpenDisplay(display().c_str()));
  if (!connection) return false;
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(connection.get()));
  // False lets the server create the atom if no client has named it yet, so the owner query has a
  // valid atom and simply answers None.
  const Atom atom = XInternAtom(connection.get(), selection.c_str(), False);
  return XGetSelectionOwner(connection.get(), atom) != None;
}

std::string XvfbDisplay::diagnostics() const {
  return "--- Xvfb stderr\n" + readFile(dir_->path() / "xvfb.stderr") + "--- trayer stderr\n" +
         readFile(dir_->path() / "trayer.stderr");
}

}  // namespace orvanta::testing

namespace orvanta::testing {

std::string XvfbDisplay::waitForWindow(pid_t pid, const std::string& name, std::chrono::milliseconds timeout) {
  // With --sync xdotool itself waits for a match, so the timeout given to run() is what bounds the
  // search.
  std::vector<std::string> argv = {"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)};
  // --all demands that both pid and name match; without it xdotool accepts a window that meets
  // either one.
  if (!name.empty()) argv.insert(argv.end(), {"--all", "--name", name});
  const RunResult found = run(argv, timeout);
  const auto ids = splitLines(found.out);
  return found.ok() && !ids.empty() ? ids.front() : std::string();
}

std::vector<std::string> XvfbDisplay::visibleWindows(pid_t pid) {
  return splitLines(run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
}

// `before` must be taken ahead of the action that opens the window. With "10" in it and "10" and
// "12" now visible, the result is "12"; after the timeout it is empty.
std::string XvfbDisplay::waitForNewWindow(pid_t pid, const std::vector<std::string>& before,
                                          std::chrono::milliseconds timeout) {
  std::string found;
  WaitUntil(
      [&] {
        for (const std::string& id : visibleWindows(pid)) {
          if (std::find(before.begin(), before.end(), id) == before.end()) found = id;
        }
        return !found.empty();
      },
      timeout, 100ms);
  return found;
}

WindowGeometry XvfbDisplay::windowGeometry(const std::string& id) {
  WindowGeometry g;
  // --shell prints lines such as WIDTH=380. Keys not tested below are ignored, and with no output
  // the geometry stays all zero.
  for (const std::string& line : splitLines(run({"xdotool", "getwindowgeometry", "--shell", id}).out)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::stoi(line.substr(eq + 1));
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

std::string XvfbDisplay::windowName(const std::string& id) {
  const auto lines = splitLines(run({"xdotool", "getwindowname", id}).out);
  return lines.empty() ? std::string() : lines.front();
}

bool XvfbDisplay::click(const std::string& window, int x, int y, int button) {
  // Move and click share one xdotool call, and --sync holds the click back until the pointer has
  // moved.
  return run({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click",
              std::to_string(button)})
      .ok();
}

bool XvfbDisplay::pressKey(const std::string& window, const std::string& key) {
  // The key goes to whichever window has the focus, so --sync must see the focus change before it
  // is sent.
  return run({"xdotool", "windowfocus", "--sync", window, "key", key}).ok();
}

void XvfbDisplay::startWindowManager() {
  if (windowManager_ && windowManager_->running()) return;
  windowManager_ = std::make_unique<ChildProcess>(SpawnOptions{
      .argv = {"openbox", "--sm-disable"},
      .env = env(),
      .stdoutPath = dir_->path() / "openbox.stdout",
      .stderrPath = dir_->path() / "openbox.stderr",
  });
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // A window manager announces itself by this root property, which xprop prints with "window id".
  // Until then property() returns an empty string and the loop goes on.
  while (property("root", "_NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
    if (!windowManager_->running() || std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("openbox did not start\n" + readFile(dir_->path() / "openbox.stderr"));
    std::this_thread::sleep_for(50ms);
  }
}

std::string XvfbDisplay::property(const std::string& window, const std::string& name) {
  std::vector<std::string> argv = {"xprop"};
  if (window == "root") {
    argv.push_back("-root");
  } else {
    argv.insert(argv.end(), {"-id", window});
  }
  argv.push_back(name);
  const RunResult result = run(argv);
  // xprop can exit successfully for a property that isn't set, so its "not found" text is checked
  // as well as the status.
  if (!result.ok() || result.out.find("not found") != std::string::npos) return {};
  return result.out;
}

namespace {
// The numbers after "=" in xprop's "NAME(CARDINAL) = 1, 2, 3".
std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  const auto eq = text.find('=');
  // Text without "=", such as the empty string from property(), gives no numbers, so callers test
  // the size before indexing.
  if (eq == std::string::npos) return numbers;
  std::string rest = text.substr(eq + 1);
  // Extraction with >> skips spaces but would stop at a comma: " 0, 24, 1280" would yield just 0.
  for (char& c : rest) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(rest);
  for (int n = 0; in >> n;) numbers.push_back(n);
  return numbers;
}
}  // namespace

WindowGeometry XvfbDisplay::workArea() {
  const auto n = Numbers(property("root", "_NET_WORKAREA"));
  // The property holds four numbers for each desktop, and the first four are used. On a 1280x1024
  // screen with a 24-pixel strip on top they would be 0, 24, 1280, 1000.
  if (n.size() < 4) return {};
  return {n[0], n[1], n[2], n[3]};
}

WindowGeometry XvfbDisplay::frameGeometry(const std::string& id) {
  WindowGeometry g;
  for (const std::string& line : splitLines(run({"xwininfo", "-id", id}).out)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    // xwininfo indents its rows, so leading spaces must go before the names can match; stoi skips
    // those in front of the value.
    key.erase(0, key.find_first_not_of(' '));
    const std::string value = line.substr(colon + 1);
    if (key == "Absolute upper-left X") g.x = std::stoi(value);
    if (key == "Absolute upper-left Y") g.y = std::stoi(value);
    if (key == "Width") g.width = std::stoi(value);
    if (key == "Height") g.height = std::stoi(value);
  }
  const auto extents = Numbers(property(id, "_NET_FRAME_EXTENTS"));  // left, right, top, bottom
  // Without announced extents the client's own rectangle is returned. Otherwise it grows outwards:
  // a 300x200 client at (101, 125) with extents 1, 1, 24, 5 gives 302x229 at (100, 101).
  if (extents.size() == 4) {
    g.x -= extents[0];
    g.y -= extents[2];
    g.width += extents[0] + extents[1];
    g.height += extents[2] + extents[3];
  }
  return g;
}

void XvfbDisplay::windowShot(const std::string& id, const std::filesystem::path& path) {
  const RunResult result =
      run({"import", "-display", display(), "-frame", "-window", id, "-depth", "8", path.string()});
  // Both the exit status and the file are checked, so a caller can open the image once this
  // returns.
  if (!result.ok() || !std::filesystem::exists(path))
    throw std::runtime_error("window shot failed: " + result.err);
}

}  // namespace orvanta::testing
