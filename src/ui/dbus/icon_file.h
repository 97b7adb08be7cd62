#pragma once
#include <QString>

namespace orvanta::desktop {

// Orvanta's icon as a PNG file that other programs can read (media controls, notification
// servers): written to the user's cache folder. Its absolute path, or empty when it could
// not be written.
QString WriteApplicationIconFile();

}  // namespace orvanta::desktop
