// The metadata poller: every tick reads the stream's tags afresh and overwrites the texts it
// finds values for; within one stream nothing is cleared. When the stream goes (another Play,
// Stop, a failed start, its end) the texts go back to their designed state.
#include <QGroupBox>
#include <QSystemTrayIcon>

#include "metadata/tag_parser.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/labels.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/paint_box.h"

namespace orvanta {
void TfrmMain::tmrMetaTimer() {
  const TagDisplay found = playback.PollTags();
  const QString caption = windowTitle();

  if (found.title) {
    const QString title = QString::fromStdU16String(*found.title);
    SetInfoText(TranslateCoreText(QString::fromStdU16String(NowPlayingText(*found.title))));
    if (frmWidget != nullptr) {
      frmWidget->lblInfoW->setText(title);
      frmWidget->evFormResize();
    }
    if (!applicationTitleFromTags_) {
      applicationTitleBefore_ = ApplicationTitle();
      applicationHintBefore_ = ApplicationHint();
      applicationTitleFromTags_ = true;
    }
    SetApplicationTitle(
        QString::fromStdU16String(ApplicationTitleText(*found.title, caption.toStdU16String())));
    SetApplicationHint(ApplicationTitle());
  }
  if (found.groupCaption)
    grpAbout->setTitle(TranslateCoreText(QString::fromStdU16String(*found.groupCaption)));
  if (found.widgetStation && frmWidget != nullptr) {
    widgetStationFromTags_ = TranslateCoreText(QString::fromStdU16String(*found.widgetStation));
    frmWidget->lblStationW->setText(widgetStationFromTags_);
  }
  if (found.stationName && TrayIcon1 != nullptr) {
    const std::u16string hint =
        TrayHintText(caption.toStdU16String(), lblInfo->text().toStdU16String(), *found.stationName);
    SetTrayHint(TranslateCoreText(QString::fromStdU16String(hint)));
    trayHintFromTags_ = true;
  }
  if (found.genreText) lblGenre->setText(TranslateCoreText(QString::fromStdU16String(*found.genreText)));
  if (found.streamUrlText)
    lblStreamUrl->setText(TranslateCoreText(QString::fromStdU16String(*found.streamUrlText)));
  if (found.streamUrlHint)
    lblStreamUrl->setToolTip(TranslateCoreText(QString::fromStdU16String(*found.streamUrlHint)));
}

}  // namespace orvanta

namespace orvanta {

void TfrmMain::ShowNoStreamTexts() {
  SetInfoText(InfoDesignText());
  lblGenre->setText(tr("Genre:"));
  lblStreamUrl->setText(tr("Stream url:"));
  lblStreamUrl->setToolTip(tr("Click to visit"));
  grpAbout->setTitle(tr("About radio station"));
  if (applicationTitleFromTags_) {
    SetApplicationTitle(applicationTitleBefore_);
    SetApplicationHint(applicationHintBefore_);
    applicationTitleFromTags_ = false;
  }
  if (trayHintFromTags_) {
    SetTrayHint(windowTitle());
    trayHintFromTags_ = false;
  }
  if (frmWidget != nullptr) {
    frmWidget->lblInfoW->setText(InfoDesignText());
    // A station name the list wrote since belongs to the new station and stays.
    if (!widgetStationFromTags_.isEmpty() && frmWidget->lblStationW->text() == widgetStationFromTags_) {
      frmWidget->lblStationW->setText(windowTitle());
    }
    frmWidget->evFormResize();
  }
  widgetStationFromTags_.clear();
}

void TfrmMain::SetInfoText(const QString& text) {
  lblInfo->setText(text);
  // The label's accessible name carries the line: set only when it changes, it tells a screen
  // reader once per title however often the poll writes the same one (a label left to itself
  // reports each change twice).
  if (lblInfo->accessibleName() != text) lblInfo->setAccessibleName(text);
}

}  // namespace orvanta
