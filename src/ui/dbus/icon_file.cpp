#include "ui/dbus/icon_file.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <array>
#include <cstdint>

#include "orvanta/build_config.h"
#include "ui/look/icons.h"

namespace orvanta::desktop {
namespace {
constexpr int kIconPx = 128;  // media controls show art up to about this size

std::uint32_t Crc32(const QByteArray& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AppendBigEndian(QByteArray& out, std::uint32_t value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  out.append(bytes, 4);
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  out += typed;
  AppendBigEndian(out, Crc32(typed));
}

}  // namespace

QByteArray PngBytes(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  QByteArray header;
  AppendBigEndian(header, static_cast<std::uint32_t>(rgba.width()));
  AppendBigEndian(header, static_cast<std::uint32_t>(rgba.height()));
  header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  QByteArray rows;
  const qsizetype rowBytes = qsizetype{rgba.width()} * 4;
  rows.reserve((rowBytes + 1) * rgba.height());
  for (int y = 0; y < rgba.height(); ++y) {
    rows.append('\0');  // each row unfiltered
    rows.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rowBytes);
  }
  // qCompress gives a zlib stream behind a 4-byte length: the zlib stream is what PNG holds.
  const QByteArray deflated = qCompress(rows, 9).mid(4);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", deflated);
  AppendChunk(png, "IEND", {});
  return png;
}

QString WriteApplicationIconFile() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return {};
  const QString folder = cache + QStringLiteral("/orvanta");
  if (!QDir().mkpath(folder)) return {};
  const QString path =
      folder + QLatin1Char('/') + QString::fromLatin1(build::kAppId) + QStringLiteral(".png");
  const QPixmap picture = ApplicationIcon().pixmap(kIconPx, kIconPx);
  // Encoded here rather than by QImageWriter, which loads every image format plugin it
  // finds (SVG, JPEG, GIF, ICO and their libraries, ~0.4 MiB resident) to ask each one.
  // Written whole or not at all: another copy of the program may be reading it.
  QSaveFile file(path);
  if (picture.isNull() || !file.open(QIODevice::WriteOnly) || file.write(PngBytes(picture.toImage())) < 0 ||
      !file.commit()) {
    return {};
  }
  return path;
}

}  // namespace orvanta::desktop
