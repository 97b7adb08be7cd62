/*
 * Counts playing time in spans and reports each result as a list of changes. Title, Running and
 * Ended first call CloseSpan, which credits the elapsed time to the current entry, and only then
 * alter the state. When a new title arrives, the old entry's Played change therefore precedes the
 * Added one.
 */
#include "history/title_tracker.h"

namespace orvanta::history {

std::int64_t TitleTracker::PlayedUntil(std::int64_t nowMs) const {
  if (!latest_) return 0;
  std::int64_t played = latest_->playedMs;
  // With playedMs 5000 and a span begun at 10000, asking at 12500 gives 7500.
  if (timing_ && running_ && nowMs > spanStart_) played += nowMs - spanStart_;
  return played;
}

std::vector<TitleTracker::Change> TitleTracker::CloseSpan(std::int64_t nowMs) {
  if (!latest_ || !timing_ || !running_) return {};
  const std::int64_t played = PlayedUntil(nowMs);
  // Moving the start along with the credit keeps the same milliseconds from being counted twice.
  spanStart_ = nowMs;
  if (played == latest_->playedMs) return {};
  latest_->playedMs = played;
  HistoryEntry update;
  update.id = latest_->id;
  update.playedMs = played;
  return {{Change::Kind::Played, update}};
}

std::vector<TitleTracker::Change> TitleTracker::Title(const Station& station, const std::string& title,
                                                     std::int64_t nowWallMs, std::int64_t nowMs) {
  std::vector<Change> changes = CloseSpan(nowMs);
  if (title.empty() || title == station.name || (!station.streamName.empty() && title == station.streamName)) {
    timing_ = false;  // what plays now is no title of ours
    return changes;
  }
  if (latest_ && latest_->title == title && latest_->url == station.url) {
    // The same title again: one entry; the time counts on from here.
    timing_ = true;
    // After Ended or an ignored title, CloseSpan leaves the old start in place; resetting it here
    // keeps the gap out.
    spanStart_ = nowMs;
    return changes;
  }
  HistoryEntry entry;
  entry.id = nextId_++;
  entry.title = title;
  entry.station = station.name;
  entry.url = station.url;
  entry.startedMs = nowWallMs;
  latest_ = entry;
  timing_ = true;
  spanStart_ = nowMs;
  changes.push_back({Change::Kind::Added, entry});
  return changes;
}

std::vector<TitleTracker::Change> TitleTracker::Running(bool running, std::int64_t nowMs) {
  if (running == running_) return {};
  std::vector<Change> changes = CloseSpan(nowMs);
  running_ = running;
  spanStart_ = nowMs;
  return changes;
}

std::vector<TitleTracker::Change> TitleTracker::Ended(std::int64_t nowMs) {
  std::vector<Change> changes = CloseSpan(nowMs);
  timing_ = false;
  return changes;
}

// nextId_ and running_ survive, so ids are not reused and the next title is timed at once if the
// stream runs.
void TitleTracker::Forget() {
  latest_.reset();
  timing_ = false;
}

}  // namespace orvanta::history
