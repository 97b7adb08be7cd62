/*
 * Holds the title, the hint and two replaceable handlers in one function-local static, built on
 * first use and shared by the whole process. Notices and desktop opens go to the installed handler
 * if there is one, otherwise to a real message box or the desktop.
 */
#include "ui/dialogs/notices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

namespace orvanta {
namespace {

struct Services {
  bool titleSet = false;
  QString title;
  QString hint;
  NoticeHandler noticeHandler;
  ShellOpenHandler shellOpenHandler;
};

Services& services() {
  static Services s;
  return s;
}

QString DefaultTitle() {
  return DefaultApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QMessageBox::Icon ToBoxIcon(NoticeIcon icon) {
  switch (icon) {
    case NoticeIcon::Information:
      return QMessageBox::Information;
    case NoticeIcon::Warning:
      return QMessageBox::Warning;
    case NoticeIcon::Error:
      return QMessageBox::Critical;
    case NoticeIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// Only the first character keeps its case. A name that begins with a full stop has nothing before
// it, so the title is empty.
QString DefaultApplicationTitle(const QString& fileName) {
  const QString stem = fileName.section(QLatin1Char('.'), 0, 0);
  return stem.left(1) + stem.mid(1).toLower();
}

QString ApplicationTitle() {
  // A separate flag, not an empty title, marks "not set", so an empty title can be set on purpose.
  return services().titleSet ? services().title : DefaultTitle();
}

void SetApplicationTitle(const QString& title) {
  services().title = title;
  services().titleSet = true;
}

QString ApplicationHint() {
  return services().hint;
}
void SetApplicationHint(const QString& hint) {
  services().hint = hint;
}

void ShowNotice(const Notice& notice) {
  if (services().noticeHandler) {
    services().noticeHandler(notice);
    return;
  }
  // A null caption leaves the title to the window system's default.
  const QString caption = notice.nullCaption ? QString() : notice.caption;
  QMessageBox box(ToBoxIcon(notice.icon), caption, notice.text, QMessageBox::Ok, notice.owner);
  // Without this Qt guesses the format, and text that looks like markup would be rendered instead
  // of shown as written.
  box.setTextFormat(Qt::PlainText);
  if (!notice.details.isEmpty()) box.setDetailedText(notice.details);
  // exec() runs its own event loop, so timers and network replies still arrive while the box is
  // open.
  box.exec();
}

void SetNoticeHandler(NoticeHandler handler) {
  services().noticeHandler = std::move(handler);
}

bool ShellOpen(const QUrl& url) {
  if (services().shellOpenHandler) return services().shellOpenHandler(url);
  return QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(ShellOpenHandler handler) {
  services().shellOpenHandler = std::move(handler);
}

}  // namespace orvanta
