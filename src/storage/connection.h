// The encrypted database connection and thin RAII wrappers over the SQLite C
// API (statements, transactions).
//
// Every storage operation opens its own Connection with open_cipher_conn,
// uses it on the calling thread only (the connection is opened without a
// mutex of its own) and lets it close when the operation returns. Nothing
// here is shared between threads.
//
// Connection settings: read-write, created when absent, URI names allowed,
// busy timeout 5000 ms, foreign-key enforcement on (the engine is built with
// SQLITE_DEFAULT_FOREIGN_KEYS=1), keyed with the raw 32-byte database key and
// cipher_compatibility 4. A wrong key is not noticed while opening: the
// engine reports "file is not a database" on the first statement that reads.
//
// Errors are the engine's own message texts ("no such table: profile",
// "FOREIGN KEY constraint failed", "database is locked" ...).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillory::security {
class KeyCache;
}

namespace quillory::storage {

inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr const char* kKeyBatchError = "failed to set SQLCipher key: ";
// The text for a single-row read that found no row.
inline constexpr const char* kNoRows = "Query returned no rows";

class Statement;

class Connection {
 public:
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }

  // Runs one or more statements that return no rows the caller needs.
  [[nodiscard]] std::expected<void, std::string> exec(const char* sql);
  [[nodiscard]] std::expected<Statement, std::string> prepare(std::string_view sql);

  // The engine's message for the last failure on this connection.
  std::string error_text() const;
  std::int64_t last_insert_rowid() const;
  // True while an explicit transaction is open.
  bool in_transaction() const;

 private:
  friend std::expected<Connection, std::string> open_cipher_conn(const std::filesystem::path& db_path,
                                                                 std::span<const std::uint8_t> key);
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// Opens `db_path` with the settings above and runs the key batch with `key`
// (32 bytes). A failed key batch closes the connection and answers
// "failed to set SQLCipher key: " followed by the engine's text.
[[nodiscard]] std::expected<Connection, std::string> open_cipher_conn(const std::filesystem::path& db_path,
                                                                      std::span<const std::uint8_t> key);
// The same with the database key from the process's key cache; a key failure
// is returned unchanged.
[[nodiscard]] std::expected<Connection, std::string> open_cipher_conn(const std::filesystem::path& db_path,
                                                                      security::KeyCache& keys);

// Whether `files` has a column of exactly this name ("PRAGMA
// table_info(files)"). Rows that cannot be read are skipped; only a
// statement that cannot be prepared is an error.
[[nodiscard]] std::expected<bool, std::string> files_has_column(Connection& conn, std::string_view name);

// Runs the query `sql` (with `key` bound as its one parameter ?1, when
// given) and answers the text of the first column of its first row, or
// nothing when it gives no row.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> first_text(
    Connection& conn, std::string_view sql, std::optional<std::string_view> key = std::nullopt);

// One prepared statement. Bind values (1-based), then step. A failed bind
// is reported by the next step().
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  void bind(int index, std::int64_t value);
  void bind(int index, std::string_view text);
  void bind(int index, const std::optional<std::int64_t>& value);
  void bind(int index, const std::optional<std::string>& text);
  void bind_null(int index);

  // True when a row is ready, false when the statement has finished.
  [[nodiscard]] std::expected<bool, std::string> step();
  // Steps until the statement finishes, ignoring any rows.
  [[nodiscard]] std::expected<void, std::string> run();

  // Column readers for the current row (0-based). Each checks the stored
  // type: an integer column must hold an integer, a text column valid UTF-8
  // text; the optional forms also accept NULL.
  [[nodiscard]] std::expected<std::int64_t, std::string> int64(int column) const;
  [[nodiscard]] std::expected<std::optional<std::int64_t>, std::string> opt_int64(int column) const;
  [[nodiscard]] std::expected<std::string, std::string> text(int column) const;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> opt_text(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void note_bind(int rc);
  std::string column_type_error(int column, std::string_view expected) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int bind_error_ = 0;
};

// An explicit transaction that rolls back when it dies uncommitted.
class Transaction {
 public:
  // `begin_sql` is "BEGIN IMMEDIATE", "BEGIN DEFERRED", ...
  [[nodiscard]] static std::expected<Transaction, std::string> begin(Connection& conn, const char* begin_sql);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  [[nodiscard]] std::expected<void, std::string> commit();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_;
};

}  // namespace quillory::storage
