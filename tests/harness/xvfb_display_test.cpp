// The Xvfb harness: a window drawn on the display shows in the screenshot, and trayer
// provides the notification area Qt looks for.
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>

#include "temp_dir.h"

// Last: Xlib's macros (None, Bool) clash with GoogleTest's names.
#include <X11/Xlib.h>

namespace orvanta::testing {
namespace {

struct Pixmap {
  int width = 0;
  int height = 0;
  std::string rgb;
  // Pixels lie row by row, three bytes each: in an image 640 wide, (200, 175) starts at 3 * (175 *
  // 640 + 200) = 336600. The caller keeps x and y inside the image. The casts keep 0xFF at 255
  // where char is signed.
  std::array<int, 3> at(int x, int y) const {
    const auto offset =
        3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return {static_cast<unsigned char>(rgb[offset]), static_cast<unsigned char>(rgb[offset + 1]),
            static_cast<unsigned char>(rgb[offset + 2])};
  }
};

Pixmap readPpm(const std::filesystem::path& path) {
  const std::string data = readFile(path);
  std::istringstream in(data);
  std::string magic;
  int maxValue = 0;
  Pixmap image;
  in >> magic >> image.width >> image.height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to look like whitespace; after this, tellg() is the offset of the
  // first pixel.
  in.get();
  // Failures give an empty image of width 0, so the size assertions in the test stop it before
  // at() reads from an empty string.
  if (magic != "P6" || maxValue != 255) return {};
  image.rgb = data.substr(static_cast<std::size_t>(in.tellg()));
  if (image.rgb.size() < 3u * static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return {};
  return image;
}

// unique_ptr calls this only for a non-null pointer, so a failed XOpenDisplay never leads to
// XCloseDisplay.
struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};

TEST(XvfbDisplayTest, ScreenshotShowsAMappedWindow) {
  TempDir dir("orvanta-harness");
  XvfbDisplay x({.width = 640, .height = 480});
  EXPECT_EQ(x.display(), ":" + std::to_string(x.number()));

  std::unique_ptr<Display, DisplayCloser> connection(XOpenDisplay(x.display().c_str()));
  ASSERT_TRUE(connection) << x.diagnostics();
  Display* d = connection.get();
  constexpr unsigned long kOrange = 0xFF8000;
  const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 200, 150, 0, 0, kOrange);
  // Must come before XMapWindow: an Expose event sent before the client asked for it is lost, and
  // XWindowEvent would wait forever.
  XSelectInput(d, window, ExposureMask);
  XMapWindow(d, window);
  XEvent event;
  // Drawn once the server reports it visible.
  XWindowEvent(d, window, ExposureMask, &event);
  XSync(d, False);

  const auto shot = dir / "screen.ppm";
  x.screenshot(shot);
  const Pixmap image = readPpm(shot);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // The window covers x from 100 to 299 and y from 100 to 249, so this is its centre, while (20,
  // 20) lies on the root window outside it.
  EXPECT_EQ(image.at(200, 175), (std::array<int, 3>{0xFF, 0x80, 0x00}));
  EXPECT_NE(image.at(20, 20), (std::array<int, 3>{0xFF, 0x80, 0x00}));

  const RunResult found = x.run({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""});
  EXPECT_NE(found.out.find(std::to_string(window)), std::string::npos) << found.out << found.err;
}

TEST(XvfbDisplayTest, TrayerProvidesTheNotificationArea) {
  XvfbDisplay x({.width = 640, .height = 480});
  EXPECT_FALSE(x.trayAvailable());
  x.startTrayer();
  EXPECT_TRUE(x.trayAvailable());
  x.stopTrayer();
  EXPECT_FALSE(x.trayAvailable());
  x.stop();
  EXPECT_FALSE(x.running());
}

}  // namespace
}  // namespace orvanta::testing
