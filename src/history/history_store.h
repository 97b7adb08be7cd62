#pragma once
// HistoryStore: the title history's SQLite database, one table of entries.
//
// Not thread-safe: one thread uses it (HistoryWriter's). The database runs in WAL mode, so
// a crash in the middle of a write loses at most that write, never what was committed.
// A file that is not a readable database of ours is moved aside (as "<name>.damaged-<time>")
// and a new one started; Open reports where it went.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/history_entry.h"

namespace orvanta::history {

class SqliteDb;

class HistoryStore {
 public:
  struct Opened {
    std::vector<HistoryEntry> entries;  // oldest first
    std::string movedAside;             // where a damaged file went; empty when none was
  };

  HistoryStore();
  ~HistoryStore();

  // Opens or creates the database at `path`, with `makeFolder` making its missing folders
  // (0700). Throws std::runtime_error when not even a new database can be made there.
  Opened Open(const std::string& path, bool makeFolder = false);
  bool IsOpen() const noexcept { return db_ != nullptr; }

  void Add(const HistoryEntry& entry);
  void SetPlayed(std::int64_t id, std::int64_t playedMs);
  // Drops the oldest entries beyond `limit` (at least one is kept).
  void Trim(int limit);
  void Clear();
  std::vector<HistoryEntry> Entries();  // oldest first

 private:
  void Prepare();  // WAL, the table; throws on a damaged file

  std::unique_ptr<SqliteDb> db_;
};

}  // namespace orvanta::history
