#include "ui/history/title_history.h"

#include <QDateTime>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "engine/thread_name.h"
#include "history/history_writer.h"

namespace orvanta {

using history::HistoryEntry;
using history::TitleTracker;

namespace {

constexpr std::int64_t kContinueWithinMs = 10 * 60 * 1000;

}  // namespace

TitleHistory::TitleHistory(PlaybackController& playback, const std::string& path, int limit,
                           std::function<Station()> station, QObject* parent, bool makeFolder)
    : QObject(parent),
      playback_(playback),
      path_(QString::fromStdString(path)),
      limit_(std::max(limit, 0)),
      station_(std::move(station)) {
  setObjectName(QStringLiteral("TitleHistory"));
  clock_.start();
  writer_ = std::make_unique<history::HistoryWriter>(
      path, std::max(limit_, 1),
      [this](history::HistoryWriter::OpenResult result) {
        // On the writer's thread: hand over to the UI thread.
        QMetaObject::invokeMethod(
            this,
            [this, ok = result.ok, entries = std::move(result.entries),
             moved = QString::fromStdString(result.movedAside),
             error = QString::fromStdString(result.error)]() mutable { opened(ok, std::move(entries), moved, error); },
            Qt::QueuedConnection);
      },
      [] { engine::NameThisThread("orv-history"); }, makeFolder);

  connect(&playback_, &PlaybackController::titleChanged, this, [this](const QString& title) { onTitle(title); });
  connect(&playback_, &PlaybackController::stateChanged, this, [this](PlaybackController::State state) {
    apply(tracker_.Running(state == PlaybackController::State::Playing, nowMs()));
  });
  connect(&playback_, &PlaybackController::releasing, this, [this] { apply(tracker_.Ended(nowMs())); });
}

TitleHistory::~TitleHistory() {
  // The time of what plays now counts until the program ends.
  apply(tracker_.Ended(nowMs()));
  writer_.reset();
}

void TitleHistory::opened(bool ok, std::vector<HistoryEntry> entries, const QString& movedAside,
                          const QString& error) {
  entries_ = std::move(entries);
  tracker_.SetNextId(entries_.empty() ? 1 : entries_.back().id + 1);
  // A restart while the station plays the same title goes on with its entry; a title that
  // ended longer ago is heard anew.
  if (!entries_.empty()) {
    const HistoryEntry& last = entries_.back();
    if (last.startedMs + last.playedMs + kContinueWithinMs >= QDateTime::currentMSecsSinceEpoch())
      tracker_.Continue(last);
  }
  loaded_ = true;
  emit loadedChanged();
  // A file that could be neither read nor moved aside is left as it is: the program goes on
  // with the titles in memory, and says so. (No file and no place to make one is left to the
  // settings file, which lives in the same folder and already reports such a place.)
  if (!ok) {
    emit problem(tr("The title history could not be read:\n%1\n(%2)\nThis time the titles are kept only "
                    "until Orvanta ends.")
                     .arg(path_, error));
  } else if (!movedAside.isEmpty()) {
    emit problem(tr("The title history could not be read. It was moved to\n%1\nand a new one "
                    "was started.")
                     .arg(movedAside));
  }
  if (pendingTitle_) {
    const QString title = *pendingTitle_;
    pendingTitle_.reset();
    onTitle(title);
  }
}

void TitleHistory::onTitle(const QString& title) {
  if (!loaded_) {
    pendingTitle_ = title;
    return;
  }
  if (limit_ == 0) return;
  Station station = station_ ? station_() : Station{};
  if (station.streamName.empty()) station.streamName = playback_.stationName().toStdString();
  apply(tracker_.Title(station, title.toStdString(), QDateTime::currentMSecsSinceEpoch(), nowMs()));
  // A title that comes while the stream already plays counts from now.
  if (playback_.state() == PlaybackController::State::Playing) apply(tracker_.Running(true, nowMs()));
}

void TitleHistory::apply(const std::vector<TitleTracker::Change>& changes) {
  for (const TitleTracker::Change& change : changes) {
    if (change.kind == TitleTracker::Change::Kind::Added) {
      entries_.push_back(change.entry);
      if (writer_) writer_->Add(change.entry);
      emit added(change.entry);
      const auto over = static_cast<std::ptrdiff_t>(entries_.size()) - std::max(limit_, 1);
      if (over > 0) {
        entries_.erase(entries_.begin(), entries_.begin() + over);
        emit trimmed(static_cast<int>(over));
      }
    } else {
      const auto it = std::find_if(entries_.rbegin(), entries_.rend(),
                                   [&](const HistoryEntry& e) { return e.id == change.entry.id; });
      if (it != entries_.rend()) it->playedMs = change.entry.playedMs;
      if (writer_) writer_->SetPlayed(change.entry.id, change.entry.playedMs);
      emit played(change.entry.id, change.entry.playedMs);
    }
  }
}

std::int64_t TitleHistory::timingId() const {
  const auto& latest = tracker_.Latest();
  return latest ? latest->id : 0;
}

std::int64_t TitleHistory::playedNow(std::int64_t id) const {
  if (id == timingId()) return tracker_.PlayedUntil(nowMs());
  const auto it = std::find_if(entries_.rbegin(), entries_.rend(), [&](const HistoryEntry& e) { return e.id == id; });
  return it != entries_.rend() ? it->playedMs : 0;
}

void TitleHistory::Clear() {
  entries_.clear();
  tracker_.Forget();
  if (writer_) writer_->Clear();
  emit cleared();
}

void TitleHistory::Flush() {
  if (writer_) writer_->Flush();
}

}  // namespace orvanta
