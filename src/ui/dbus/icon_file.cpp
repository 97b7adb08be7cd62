#include "ui/dbus/icon_file.h"

#include <QDir>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>

#include "orvanta/build_config.h"
#include "ui/look/icons.h"

namespace orvanta::desktop {
namespace {
constexpr int kIconPx = 128;  // media controls show art up to about this size
}

QString WriteApplicationIconFile() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return {};
  const QString folder = cache + QStringLiteral("/orvanta");
  if (!QDir().mkpath(folder)) return {};
  const QString path =
      folder + QLatin1Char('/') + QString::fromLatin1(build::kAppId) + QStringLiteral(".png");
  const QPixmap picture = ApplicationIcon().pixmap(kIconPx, kIconPx);
  // Written whole or not at all: another copy of the program may be reading it.
  QSaveFile file(path);
  if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
    return {};
  }
  return path;
}

}  // namespace orvanta::desktop
