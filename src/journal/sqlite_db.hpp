// A thin owner of an SQLite connection and its prepared statements: every value
// goes in through a bound parameter, and every failure comes back as a value.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pelmora {

struct DbError {
  int code = 0;  // SQLite's primary result code
  std::string message;
  // The file is no database, or one whose pages don't add up.
  bool damaged() const;
};

template <typename T>
using DbResult = std::expected<T, DbError>;

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1. Text is copied only when stepped, so it must live
  // until the next reset.
  void bind(int index, std::int64_t value);
  void bind(int index, double value);
  void bind(int index, std::string_view text);
  void bind(int index, std::optional<std::int32_t> value);
  void bind_null(int index);

  // true for a row, false when done.
  DbResult<bool> step();
  // Steps to the end, for statements without rows.
  DbResult<void> run();
  // Ready for the next use, with no parameters bound.
  void reset();

  std::int64_t int64(int column) const;
  double real(int column) const;
  std::string_view text(int column) const;
  bool is_null(int column) const;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (creating when absent) the file read-write.
  static DbResult<Database> open(const std::filesystem::path& file);
  Database() = default;
  ~Database();
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  DbResult<Statement> prepare(std::string_view sql);
  // Runs fixed statements (no parameters), rows ignored.
  DbResult<void> exec(const char* sql);
  // The single text value of a statement such as a PRAGMA.
  DbResult<std::string> query_text(const char* sql);
  DbResult<std::int64_t> query_int(const char* sql);
  // Whether closing folds the log into the database file and removes it, as SQLite
  // does by default.
  DbResult<void> checkpoint_on_close(bool on);
  void close();

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  DbError error(int code) const;

  sqlite3* db_ = nullptr;
};

// Resets a statement however its use ends.
class Using {
 public:
  explicit Using(Statement& s) : s_(s) {}
  ~Using() { s_.reset(); }
  Using(const Using&) = delete;
  Using& operator=(const Using&) = delete;

 private:
  Statement& s_;
};

}  // namespace pelmora
