// The application icon file that media controls and notification servers read: a PNG that
// decodes to the icon as drawn, written without loading the image format plugins.
#include "ui/dbus/icon_file.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "ui/look/icons.h"

namespace orvanta::desktop {
namespace {

QImage Straight(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32);
}

#if defined(__linux__)
bool ImagePluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("/imageformats/");
}
#endif

// First in the file: nothing before it has read or written an image through a plugin.
TEST(IconFileTest, WritesTheDrawnIconWithoutImagePlugins) {
  QTemporaryDir cache;
  ASSERT_TRUE(cache.isValid());
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  const QString path = WriteApplicationIconFile();
  qunsetenv("XDG_CACHE_HOME");
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.startsWith(cache.path() + "/orvanta/"));
#if defined(__linux__)
  EXPECT_FALSE(ImagePluginLoaded());
#endif
  const QImage written(path, "PNG");
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(Straight(written), Straight(ApplicationIcon().pixmap(128, 128).toImage()));
}

QImage Pixels(int width, int height, std::initializer_list<QRgb> argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  auto it = argb.begin();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, *it++);
  }
  return image;
}

TEST(IconFileTest, PngBytesDecodeToTheSamePixels) {
  const QImage cases[] = {
      Pixels(1, 1, {0xFF102030}),
      // Odd width, translucent and clear pixels: rows and alpha kept apart.
      Pixels(3, 2, {0x80FF0000, 0x00000000, 0xFF00FF00, 0x400000FF, 0xFFFFFFFF, 0x01020304}),
      Straight(ApplicationIcon().pixmap(48, 48).toImage()),
  };
  for (const QImage& image : cases) {
    const QByteArray png = PngBytes(image);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull()) << image.width() << "x" << image.height();
    EXPECT_EQ(Straight(decoded), Straight(image)) << image.width() << "x" << image.height();
  }
}

}  // namespace
}  // namespace orvanta::desktop
