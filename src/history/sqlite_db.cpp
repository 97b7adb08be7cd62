/*
 * Wraps a sqlite3 connection and its prepared statements so that failing return codes become
 * SqliteError exceptions. A statement is prepared against an open SqliteDb, bound, stepped until
 * Step returns false, and reset before it is bound or run again. It keeps a reference to the
 * connection for error texts, so each SqliteStatement must be destroyed before its SqliteDb.
 */
#include "history/sqlite_db.h"

#include <sqlite3.h>

namespace orvanta::history {
namespace {

[[noreturn]] void Fail(sqlite3* db, int code) {
  throw SqliteError(code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

}  // namespace

SqliteDb::SqliteDb(const std::string& path) {
  // NOMUTEX leaves out the per-connection lock, so two threads must not use this connection at the
  // same time.
  const int code = sqlite3_open_v2(path.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // A failed open can still leave a handle to close, and the destructor won't run after a throw.
    // The message is copied first because its memory belongs to the connection.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(code, message);
  }
  // Another reader (a second look with the sqlite3 tool) may hold a lock for a moment.
  sqlite3_busy_timeout(db_, 2000);
}

SqliteDb::~SqliteDb() {
  sqlite3_close(db_);
}

void SqliteDb::Exec(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(db_, code);
}

std::int64_t SqliteDb::Changes() const noexcept {
  return sqlite3_changes(db_);
}

SqliteStatement::SqliteStatement(SqliteDb& db, const char* sql) : db_(db) {
  const int code = sqlite3_prepare_v2(db.get(), sql, -1, &statement_, nullptr);
  if (code != SQLITE_OK) Fail(db.get(), code);
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

void SqliteStatement::Bind(int position, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, position, value);
  if (code != SQLITE_OK) Fail(db_.get(), code);
}

void SqliteStatement::Bind(int position, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
  const int code = sqlite3_bind_text64(statement_, position, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
  if (code != SQLITE_OK) Fail(db_.get(), code);
}

bool SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  Fail(db_.get(), code);
}

void SqliteStatement::Reset() noexcept {
  sqlite3_reset(statement_);
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  // The length is read after the text, since fetching the text may convert the column and change
  // its byte count.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

}  // namespace orvanta::history
