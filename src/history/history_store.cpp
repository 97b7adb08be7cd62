#include "history/history_store.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "history/sqlite_db.h"

namespace orvanta::history {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Moves the database and its WAL files out of the way; returns the new name of the database.
std::string MoveAside(const std::string& path) {
  const std::string target = path + ".damaged-" + Stamp();
  std::error_code error;
  fs::rename(PathOf(path), PathOf(target), error);
  if (error) throw std::runtime_error("it could not be moved aside: " + error.message());
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::rename(PathOf(path + suffix), PathOf(target + suffix), error);
  }
  return target;
}

}  // namespace

HistoryStore::HistoryStore() = default;
HistoryStore::~HistoryStore() = default;

void HistoryStore::Prepare() {
  // The first read of the file: a file that is no database fails here.
  db_->Exec("PRAGMA journal_mode=WAL;");
  // A commit in WAL mode is safe against a crash of the program with NORMAL; only a power
  // cut may lose the last few, which a title history can afford.
  db_->Exec("PRAGMA synchronous=NORMAL;");
  db_->Exec(
      "CREATE TABLE IF NOT EXISTS titles ("
      " id INTEGER PRIMARY KEY,"
      " title TEXT NOT NULL,"
      " station TEXT NOT NULL,"
      " url TEXT NOT NULL,"
      " started INTEGER NOT NULL,"
      " played INTEGER NOT NULL DEFAULT 0);");
  SqliteStatement check(*db_, "PRAGMA quick_check;");
  if (!check.Step() || check.Text(0) != "ok") throw SqliteError(0, "the database is damaged");
  SqliteStatement columns(*db_, "SELECT id, title, station, url, started, played FROM titles LIMIT 1;");
  columns.Step();
}

HistoryStore::Opened HistoryStore::Open(const std::string& path, bool makeFolder) {
  Opened opened;
  std::error_code error;
  const fs::path folder = PathOf(path).parent_path();
  if (makeFolder && !folder.empty() && !fs::exists(folder, error)) {
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  try {
    db_ = std::make_unique<SqliteDb>(path);
    Prepare();
    opened.entries = Entries();
    return opened;
  } catch (const std::exception&) {
    db_.reset();
  }
  // Unreadable or damaged: keep it for the user to look at, start afresh.
  if (fs::exists(PathOf(path), error)) opened.movedAside = MoveAside(path);
  db_ = std::make_unique<SqliteDb>(path);
  try {
    Prepare();
  } catch (...) {
    db_.reset();
    throw;
  }
  return opened;
}

void HistoryStore::Add(const HistoryEntry& entry) {
  SqliteStatement insert(*db_,
                         "INSERT OR REPLACE INTO titles (id, title, station, url, started, played)"
                         " VALUES (?, ?, ?, ?, ?, ?);");
  insert.Bind(1, entry.id);
  insert.Bind(2, entry.title);
  insert.Bind(3, entry.station);
  insert.Bind(4, entry.url);
  insert.Bind(5, entry.startedMs);
  insert.Bind(6, entry.playedMs);
  insert.Step();
}

void HistoryStore::SetPlayed(std::int64_t id, std::int64_t playedMs) {
  SqliteStatement update(*db_, "UPDATE titles SET played = ? WHERE id = ?;");
  update.Bind(1, playedMs);
  update.Bind(2, id);
  update.Step();
}

void HistoryStore::Trim(int limit) {
  if (limit < 1) limit = 1;
  // The id of the newest entry that goes: every entry up to it goes.
  SqliteStatement trim(*db_,
                       "DELETE FROM titles WHERE id <= "
                       "(SELECT id FROM titles ORDER BY id DESC LIMIT 1 OFFSET ?);");
  trim.Bind(1, static_cast<std::int64_t>(limit));
  trim.Step();
}

void HistoryStore::Clear() {
  db_->Exec("DELETE FROM titles;");
  // Give the space back; the file of 20 000 titles is a few MB.
  db_->Exec("PRAGMA wal_checkpoint(TRUNCATE);");
  db_->Exec("VACUUM;");
}

std::vector<HistoryEntry> HistoryStore::Entries() {
  std::vector<HistoryEntry> entries;
  SqliteStatement select(*db_, "SELECT id, title, station, url, started, played FROM titles ORDER BY id;");
  while (select.Step()) {
    entries.push_back({select.Int(0), select.Text(1), select.Text(2), select.Text(3), select.Int(4), select.Int(5)});
  }
  return entries;
}

}  // namespace orvanta::history
