#pragma once
// TitleTracker: turns what a station plays into history entries and their playing times.
//
// Rules: a title that is empty or equal to the station's name is not kept; the same title
// again on the same station (sent once more, or after a reconnect or a new Play) continues
// the latest entry instead of adding one; only the time the stream runs counts, pauses and
// connecting do not. Pure logic: times come in as arguments, changes go out as returns.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/history_entry.h"

namespace orvanta::history {

class TitleTracker {
 public:
  struct Station {
    std::string name;    // as the list names it
    std::string url;
    std::string streamName;  // the name the stream gives itself (may be empty)
  };
  // What changed: a new entry, or a new playing time of the entry with that id.
  struct Change {
    enum class Kind { Added, Played } kind;
    HistoryEntry entry;  // Added: the whole entry; Played: id and playedMs
  };

  // The id the next entry gets (one past the largest stored).
  void SetNextId(std::int64_t id) { nextId_ = id; }
  std::int64_t NextId() const { return nextId_; }

  // The entry stored last, as the latest: the same title on the same station continues it
  // (a restart while the station plays on).
  void Continue(const HistoryEntry& entry) { latest_ = entry; timing_ = false; }

  // The stream sends `title` (nowWallMs for the entry's start, nowMs a steady clock).
  std::vector<Change> Title(const Station& station, const std::string& title, std::int64_t nowWallMs,
                            std::int64_t nowMs);
  // The stream runs (playing) or not (paused, stopped, connecting, lost).
  std::vector<Change> Running(bool running, std::int64_t nowMs);
  // The stream is let go (Stop, another Play): its time no longer counts for any entry, but a
  // new stream sending the same title continues the entry.
  std::vector<Change> Ended(std::int64_t nowMs);
  // The entry being timed (running or not), if any.
  const std::optional<HistoryEntry>& Latest() const { return latest_; }
  // Its playing time until `nowMs`, the running part included.
  std::int64_t PlayedUntil(std::int64_t nowMs) const;
  // Forget the latest entry (the history was cleared).
  void Forget();

 private:
  std::vector<Change> CloseSpan(std::int64_t nowMs);

  std::int64_t nextId_ = 1;
  std::optional<HistoryEntry> latest_;
  bool timing_ = false;        // the latest entry's title is what plays now
  bool running_ = false;
  std::int64_t spanStart_ = 0;  // steady ms when the running span of the latest began
};

}  // namespace orvanta::history
