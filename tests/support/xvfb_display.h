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

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The non-empty lines of a text, as X tools print one window id per line.
std::vector<std::string> splitLines(const std::string& text);

// A private X display (Xvfb on the first free display number), optionally with a real
// notification area (trayer) so that QSystemTrayIcon::isSystemTrayAvailable() is true.
//
//   XvfbDisplay x;
//   x.startTrayer();
//   ChildProcess app({.argv = {program}, .env = x.env()});
//   x.run({"xdotool", "search", "--name", "Orvanta"});
//   x.screenshot(dir / "shot.png");
class XvfbDisplay {
 public:
  struct Options {
    int width = 1280;
    int height = 1024;
    int depth = 24;
  };

  static constexpr std::chrono::milliseconds kStartTimeout{15000};

  XvfbDisplay();
  explicit XvfbDisplay(Options options);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N"
  std::string display() const { return ":" + std::to_string(number_); }
  int number() const noexcept { return number_; }
  // For children: DISPLAY, and QT_QPA_PLATFORM=xcb (the test environment says offscreen).
  std::vector<std::pair<std::string, std::string>> env() const;

  // Whole screen into an image file; the format follows the extension (png, ppm, ...).
  void screenshot(const std::filesystem::path& path);
  // Runs an X client (xdotool, xwininfo, ...) on this display to its end.
  RunResult run(std::vector<std::string> argv, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Window look-ups with xdotool. Ids are the decimal window ids xdotool prints; an empty id
  // means nothing was found in time.
  static constexpr std::chrono::milliseconds kWindowTimeout{30000};
  // A visible window of `pid` whose name matches the regular expression `name`, when given.
  std::string waitForWindow(pid_t pid, const std::string& name = {},
                            std::chrono::milliseconds timeout = kWindowTimeout);
  std::vector<std::string> visibleWindows(pid_t pid);
  // The first visible window of `pid` that is not one of `before`.
  std::string waitForNewWindow(pid_t pid, const std::vector<std::string>& before,
                               std::chrono::milliseconds timeout = kWindowTimeout);
  WindowGeometry windowGeometry(const std::string& id);
  std::string windowName(const std::string& id);
  // Moves the pointer to (x, y) inside `window` and clicks `button` there.
  bool click(const std::string& window, int x, int y, int button = 1);
  // Focuses `window` and presses `key` (an X key name such as Return or Escape).
  bool pressKey(const std::string& window, const std::string& key);

  // Starts trayer on `edge` ("top" or "bottom"), reserving its strip of the screen, and waits
  // until it owns the system tray selection.
  void startTrayer(const std::string& edge = "top");
  // Starts a real window manager (openbox) and waits until it has taken over the screen.
  void startWindowManager();

  // A property as xprop prints it ("" when unset); window "root" for the root window.
  std::string property(const std::string& window, const std::string& name);
  // The usable screen area the window manager announces (_NET_WORKAREA).
  WindowGeometry workArea();
  // The window's outer rectangle: the client's place on the screen plus the frame's extents.
  WindowGeometry frameGeometry(const std::string& id);
  // One window, with its frame, into an image file.
  void windowShot(const std::string& id, const std::filesystem::path& path);
  // Returns once the tray selection is free again.
  void stopTrayer();
  // True while some client owns _NET_SYSTEM_TRAY_S0 (what Qt asks).
  bool trayAvailable() const;

  // Ends trayer and the server now (the destructor does it otherwise).
  void stop();
  bool running();

  std::string diagnostics() const;

 private:
  Options options_;
  std::unique_ptr<TempDir> dir_;
  int number_ = -1;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> trayer_;
  std::unique_ptr<ChildProcess> windowManager_;
};

}  // namespace orvanta::testing
