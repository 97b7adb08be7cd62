// Recording what plays: the Record item starts a StreamRecorder on the playing stream;
// Stop, another station, the stream's end, Exit or a failed write end it.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "engine/encoder/ogg_opus_writer.h"
#include "metadata/tag_parser.h"
#include "settings/settings_file.h"
#include "ui/main_window/main_window.h"
#include "ui/desktop_widget/desktop_widget.h"
#include "ui/dialogs/notices.h"
#include "ui/language/language.h"
#include "ui/widgets/labels.h"

namespace orvanta {
namespace {

constexpr int kRecordCheckMs = 500;
// A longer RecordMinSplit than a day is taken as a day.
constexpr int kMaxRecordMinSplitSeconds = 24 * 60 * 60;

}  // namespace

QString TfrmMain::RecordFolder() const {
  try {
    const std::string stored = Settings().ReadString("Orvanta", "RecordFolder", "");
    if (!stored.empty()) return QString::fromStdString(stored);
  } catch (...) {
  }
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty()) music = QDir::home().filePath(QStringLiteral("Music"));
  return QDir(music).filePath(QStringLiteral("Orvanta"));
}

void TfrmMain::popRecordClick() {
  if (popRecord->isChecked()) {
    StartRecording();
  } else {
    StopRecording();
  }
}

void TfrmMain::StartRecording() {
  StopRecording();
  if (playback.channel() == 0) {
    popRecord->setChecked(false);
    return;
  }
  // The station's own name, as the poller shows it; else the list's entry.
  const TagDisplay found = playback.ReadTags();
  const int selected = ItemIndex();
  QString station = tr("Unknown station");
  if (found.stationName && !found.stationName->empty()) {
    station = QString::fromStdU16String(*found.stationName);
  } else if (selected >= 0) {
    station = lstPlaylist->item(selected)->text();
  }
  RecorderOptions options{RecordFolder().toStdString(), station.toStdString(), {}, {}};
  int minSplit = kDefaultRecordMinSplitSeconds;
  try {
    minSplit = Settings().ReadInteger("Orvanta", "RecordMinSplit", minSplit);
  } catch (...) {
  }
  if (minSplit < 0) minSplit = kDefaultRecordMinSplitSeconds;
  options.minSplit = std::chrono::seconds(std::min(minSplit, kMaxRecordMinSplitSeconds));
  options.openEncoder = [](const std::filesystem::path& path, int rate, int channels, const std::string& title,
                           std::string& error) -> std::unique_ptr<AudioFileWriter> {
    return engine::OggOpusWriter::Open(path, rate, channels, title, error);
  };
  auto started = std::make_shared<StreamRecorder>(std::move(options));
  if (!engine_.SetRecordingSink(playback.channel(), started)) {
    popRecord->setChecked(false);
    ShowNotice(
        {this, ApplicationTitle(), false, tr("This station cannot be recorded."), NoticeIcon::Warning});
    return;
  }
  recorder = std::move(started);
  popRecord->setChecked(true);
  if (tmrRecord == nullptr) {
    tmrRecord = new QTimer(this);
    tmrRecord->setObjectName(QStringLiteral("tmrRecord"));
    tmrRecord->setInterval(kRecordCheckMs);
    connect(tmrRecord, &QTimer::timeout, this, [this] { tmrRecordTimer(); });
  }
  tmrRecord->start();
  ShowRecordingMarks();
  UpdateTrayHint();
}

void TfrmMain::ShowRecordingMarks() {
  const bool recording = recorder != nullptr;
  if (lblRec != nullptr) {
    lblRec->setVisible(recording);
    // The title ends before the mark instead of running under it.
    lblInfo->setContentsMargins(0, 0, recording ? lblRec->width() + 3 : 0, 0);
  }
  if (frmWidget != nullptr) frmWidget->ShowRecording(recording);
}

void TfrmMain::StopRecording() {
  if (tmrRecord != nullptr) tmrRecord->stop();
  if (recorder) {
    engine_.SetRecordingSink(playback.channel(), nullptr);  // a stream that has gone fails quietly
    recorder->close();
    recorder.reset();
  }
  if (popRecord != nullptr) popRecord->setChecked(false);
  ShowRecordingMarks();
  UpdateTrayHint();
}

void TfrmMain::tmrRecordTimer() {
  if (!recorder) return;
  if (const auto failure = recorder->failure()) {
    StopRecording();
    // Playback goes on; only the recording ends.
    ShowNotice({this, ApplicationTitle(), false, TranslateCoreSentence(QString::fromStdString(*failure)),
                NoticeIcon::Error});
    return;
  }
  // The stream has ended (or was released): the file is complete.
  if (engine_.BASS_StreamGetFilePosition(playback.channel(), BASS_FILEPOS_CONNECTED) == 0 ||
      engine_.BASS_ErrorGetCode() == BASS_ERROR_HANDLE) {
    StopRecording();
  }
}

}  // namespace orvanta
