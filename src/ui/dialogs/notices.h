#pragma once
// Process-wide UI services that tests need to observe or replace: the application title,
// message boxes, and opening a file or address with the desktop.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace orvanta {

// The application title: the caption of notices; the metadata display changes it while a
// stream plays. Until the program entry sets it, it is the executable's name in the
// toolkit's default form (file name up to its first full stop, then lower case).
QString ApplicationTitle();
// The toolkit's default title for an executable's file name: up to the first full stop,
// every character after the first in lower case ("RadioPlayer.beta.exe" -> "Radioplayer").
QString DefaultApplicationTitle(const QString& fileName);
void SetApplicationTitle(const QString& title);
QString ApplicationHint();
void SetApplicationHint(const QString& hint);

enum class NoticeIcon { None, Information, Warning, Error };

struct Notice {
  QWidget* owner = nullptr;  // null: no owner window
  QString caption;           // empty with nullCaption: the system's default caption
  bool nullCaption = false;
  QString text;
  NoticeIcon icon = NoticeIcon::None;
  QString details = {};  // behind "Show Details..."; empty: none
};

// Shows a modal box with one OK button and returns when it is closed.
void ShowNotice(const Notice& notice);
// Tests replace the box: the handler gets each notice instead of a modal dialog.
using NoticeHandler = std::function<void(const Notice&)>;
void SetNoticeHandler(NoticeHandler handler);  // empty: real boxes again

// Opens a local file or a web address with the desktop's default handler.
bool ShellOpen(const QUrl& url);
using ShellOpenHandler = std::function<bool(const QUrl&)>;
void SetShellOpenHandler(ShellOpenHandler handler);  // empty: the desktop again

}  // namespace orvanta
