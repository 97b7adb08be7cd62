#pragma once
// TitleHistory: the titles that played, kept while the program runs and stored on disk.
//
// It follows the playback controller (titles, state, a stream let go), lets TitleTracker decide
// what becomes an entry, keeps every entry in memory for the History window and hands each
// change to HistoryWriter, whose thread writes the database. Lives on the UI thread; the
// writer's answer after opening comes back through a queued call.
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "history/history_entry.h"
#include "history/title_tracker.h"
#include "ui/playback/playback_controller.h"

namespace orvanta {

namespace history {
class HistoryWriter;
}

class TitleHistory : public QObject {
  Q_OBJECT

 public:
  using Station = history::TitleTracker::Station;
  // `limit`: the most entries kept; 0 keeps no new titles (those stored stay readable).
  // `station` tells, when a title comes, which station plays.
  // `makeFolder`: the database's folder is made when missing.
  TitleHistory(PlaybackController& playback, const std::string& path, int limit,
               std::function<Station()> station, QObject* parent = nullptr, bool makeFolder = false);
  ~TitleHistory() override;  // writes what is queued

  bool loaded() const { return loaded_; }
  int limit() const { return limit_; }
  const QString& path() const { return path_; }
  // Oldest first.
  const std::vector<history::HistoryEntry>& entries() const { return entries_; }
  // The id of the entry whose time is counting now, or 0.
  std::int64_t timingId() const;
  // The playing time of the entry `id` until now (the running part included).
  std::int64_t playedNow(std::int64_t id) const;

  void Clear();
  // Waits until the database holds everything so far (tests, bench).
  void Flush();

 signals:
  void loadedChanged();  // the stored entries are in
  void added(const orvanta::history::HistoryEntry& entry);
  void played(qint64 id, qint64 playedMs);
  void cleared();
  void trimmed(int count);  // the oldest `count` entries went
  // The database could not be read: moved aside to `movedTo`, or no history this time.
  void problem(const QString& text);

 private:
  void opened(bool ok, std::vector<history::HistoryEntry> entries, const QString& movedAside,
              const QString& error);
  void onTitle(const QString& title);
  void apply(const std::vector<history::TitleTracker::Change>& changes);
  std::int64_t nowMs() const { return clock_.elapsed(); }

  PlaybackController& playback_;
  QString path_;
  int limit_;
  std::function<Station()> station_;
  history::TitleTracker tracker_;
  QElapsedTimer clock_;
  std::vector<history::HistoryEntry> entries_;
  bool loaded_ = false;
  std::optional<QString> pendingTitle_;  // a title before the stored entries were in
  std::unique_ptr<history::HistoryWriter> writer_;
};

}  // namespace orvanta
