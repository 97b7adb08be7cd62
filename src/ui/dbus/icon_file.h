#pragma once
#include <QByteArray>
#include <QString>

class QImage;

namespace orvanta::desktop {

// Orvanta's icon as a PNG file that other programs can read (media controls, notification
// servers): written to the user's cache folder. Its absolute path, or empty when it could
// not be written.
QString WriteApplicationIconFile();

// `image` as a PNG file's bytes (8-bit RGBA).
QByteArray PngBytes(const QImage& image);

}  // namespace orvanta::desktop
