// The metadata poller: every tick reads the stream's tags afresh and overwrites the texts it
// finds values for; nothing is ever cleared.
#include <QGroupBox>
#include <QSystemTrayIcon>

#include "metadata/tag_parser.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/labels.h"
#include "ui/dialogs/notices.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
void TfrmMain::tmrMetaTimer() {
  const TagDisplay found = playback.PollTags();
  const QString caption = windowTitle();

  if (found.title) {
    const QString title = QString::fromStdU16String(*found.title);
    lblInfo->setText(QString::fromStdU16String(NowPlayingText(*found.title)));
    if (frmWidget != nullptr) {
      frmWidget->lblInfoW->setText(title);
      frmWidget->evFormResize();
    }
    SetApplicationTitle(
        QString::fromStdU16String(ApplicationTitleText(*found.title, caption.toStdU16String())));
    SetApplicationHint(ApplicationTitle());
  }
  if (found.groupCaption) grpAbout->setTitle(QString::fromStdU16String(*found.groupCaption));
  if (found.widgetStation && frmWidget != nullptr) {
    frmWidget->lblStationW->setText(QString::fromStdU16String(*found.widgetStation));
  }
  if (found.stationName && TrayIcon1 != nullptr) {
    const std::u16string hint =
        TrayHintText(caption.toStdU16String(), lblInfo->text().toStdU16String(), *found.stationName);
    SetTrayHint(QString::fromStdU16String(hint));
  }
  if (found.genreText) lblGenre->setText(QString::fromStdU16String(*found.genreText));
  if (found.streamUrlText) lblStreamUrl->setText(QString::fromStdU16String(*found.streamUrlText));
  if (found.streamUrlHint) lblStreamUrl->setToolTip(QString::fromStdU16String(*found.streamUrlHint));
}

}  // namespace orvanta
