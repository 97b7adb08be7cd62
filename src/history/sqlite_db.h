#pragma once
// The one thin wrapper around the sqlite3 C library: a connection and a prepared statement,
// each freed with its owner. Every failure throws SqliteError with SQLite's own message.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orvanta::history {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

class SqliteDb {
 public:
  // Opens (and creates) the database at `path` (UTF-8). Throws when it cannot be opened.
  explicit SqliteDb(const std::string& path);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  sqlite3* get() const noexcept { return db_; }
  // Runs one or more statements that return nothing of interest.
  void Exec(const char* sql);
  std::int64_t Changes() const noexcept;

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteDb& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Positions start at 1, as in SQL.
  void Bind(int position, std::int64_t value);
  void Bind(int position, std::string_view text);
  // True while a row is there to read; false when the statement is done.
  bool Step();
  void Reset() noexcept;  // ready to run again, bindings kept
  std::int64_t Int(int column) const;
  std::string Text(int column) const;

 private:
  SqliteDb& db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace orvanta::history
