/*
 * Wraps an SQLCipher database in owning types for the connection, its prepared statements and its
 * transactions, and turns engine failures into error texts. A connection is opened and keyed
 * first, then prepares statements that are bound, stepped and read column by column. Bind calls
 * return nothing; their first failure is stored in the statement and comes out at the next step. A
 * transaction rolls back when it is destroyed unless its commit succeeded.
 */
#include "storage/connection.h"

#include <sqlite3.h>

#include <mutex>
#include <utility>

#include "security/keys.h"
#include "util/hex.h"
#include "util/result.h"
#include "util/secret_bytes.h"
#include "util/utf8.h"

namespace quillory::storage {
namespace {

constexpr std::size_t kDbKeySize = 32;

// SQLCipher writes its warnings (a failed page check under a wrong key, for
// one) to standard error by default. The program keeps no log, and every
// failure reaches the caller as an error text anyway. The level is global to
// the library, so it is set once per process.
void quiet_sqlcipher_logging(sqlite3* db) {
  static std::once_flag once;
  std::call_once(once, [db] { sqlite3_exec(db, "PRAGMA cipher_log_level = NONE;", nullptr, nullptr, nullptr); });
}

std::string engine_text(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

}  // namespace

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before the new one is taken. With the v2 close, a
    // connection that still has unfinalized statements lives on inside the engine until the last
    // of them is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

std::expected<void, std::string> Connection::exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // The engine may fail without supplying a message, in which case the general text for the code
  // is used. The message is copied before it is freed, as the engine allocated it.
  std::string text = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return std::unexpected(text);
}

std::expected<Statement, std::string> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a view need not end in a zero byte. Only the first statement in
  // the text is compiled, and whatever follows it is ignored.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // The statement is null after a failed prepare and finalizing null does nothing, so the error
    // text read next is still that of the prepare.
    sqlite3_finalize(stmt);
    return std::unexpected(error_text());
  }
  // Blank text or a lone comment compiles without error but yields no statement.
  if (stmt == nullptr) return std::unexpected(std::string("empty statement"));
  return Statement(db_, stmt);
}

std::string Connection::error_text() const { return engine_text(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

// The engine switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK, including a
// rollback it performs by itself after some errors.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Success does not prove that the key is right: SQLCipher tests it only when a page is first read,
// so a wrong key shows up as an error in a later query.
std::expected<Connection, std::string> open_cipher_conn(const std::filesystem::path& db_path,
                                                        std::span<const std::uint8_t> key) {
  if (key.size() != kDbKeySize) return std::unexpected(std::string("database key must be 32 bytes"));
  sqlite3* raw = nullptr;
  // NOMUTEX leaves out the engine's lock on the connection, so two threads must not use the same
  // connection at once. CREATE makes a missing file a new database instead of an error.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(db_path.c_str(), &raw, flags, nullptr);
  Connection conn(raw);  // closes the handle on every early return
  // A failed open usually still yields a handle, which holds the error text; it is null only when
  // memory ran out.
  if (rc != SQLITE_OK) return std::unexpected(engine_text(raw));
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  quiet_sqlcipher_logging(raw);

  // PRAGMA key = "x'<64 hex digits>'";  then the compatibility line. The
  // text holds the key, so it is wiped as soon as the engine has read it.
  std::string hex = util::hex_encode(key);
  std::string batch;
  // The finished batch is 116 characters (16 + 64 + 36), so it never has to grow. Growing would
  // free a buffer with key digits in it that the wipe below could not reach, so a longer batch
  // needs a larger reserve.
  batch.reserve(128);
  batch += "PRAGMA key = \"x'";
  batch += hex;
  batch += "'\";\nPRAGMA cipher_compatibility = 4;";
  util::wipe(hex);
  // The result is held back until the batch is wiped, so the wipe happens on failure too. The key
  // has to come before the compatibility setting, and both before the first access to the tables.
  auto keyed = conn.exec(batch.c_str());
  util::wipe(batch);
  if (!keyed) return std::unexpected(kKeyBatchError + keyed.error());
  return conn;
}

std::expected<Connection, std::string> open_cipher_conn(const std::filesystem::path& db_path,
                                                        security::KeyCache& keys) {
  auto key = TRY(keys.get_db_key());
  return open_cipher_conn(db_path, key.span());
}

// Column 1 of each table_info row is the column's name. A table that does not exist gives no rows
// and so false. The comparison is exact, including upper and lower case.
std::expected<bool, std::string> files_has_column(Connection& conn, std::string_view name) {
  auto stmt = TRY(conn.prepare("PRAGMA table_info(files)"));
  for (;;) {
    auto row = stmt.step();
    if (!row || !*row) return false;
    auto column = stmt.text(1);
    if (column && *column == name) return true;
  }
}

// Gives an empty optional when the query has no rows, but an error when the first row holds NULL
// or anything else that is not text. A given key is bound to parameter 1, and a failure to bind it
// is returned by the step.
std::expected<std::optional<std::string>, std::string> first_text(Connection& conn, std::string_view sql,
                                                                   std::optional<std::string_view> key) {
  auto stmt = TRY(conn.prepare(sql));
  if (key) stmt.bind(1, *key);
  if (!TRY(stmt.step())) return std::optional<std::string>();
  return std::optional<std::string>(TRY(stmt.text(0)));
}

// --- Statement ---------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), bind_error_(other.bind_error_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    // The connection pointer and any stored bind error belong to the statement being taken over,
    // so they move along with it.
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    bind_error_ = other.bind_error_;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::note_bind(int rc) {
  // Keeps only the first failure, since later ones would hide the cause. Nothing here clears it,
  // so the statement then refuses every step.
  if (rc != SQLITE_OK && bind_error_ == 0) bind_error_ = rc;
}

void Statement::bind(int index, std::int64_t value) { note_bind(sqlite3_bind_int64(stmt_, index, value)); }

void Statement::bind(int index, std::string_view text) {
  // Past the engine's length limit this fails with SQLITE_TOOBIG, reported
  // by step() as "string or blob too big".
  // A null pointer would bind SQL NULL; an empty view is the empty text.
  const char* data = text.data() ? text.data() : "";
  // SQLITE_TRANSIENT makes the engine copy the text before the call returns, so the view may die
  // before step(). The 64-bit form takes the full size without narrowing it to int.
  note_bind(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind(int index, const std::optional<std::int64_t>& value) {
  if (value) bind(index, *value);
  else bind_null(index);
}

void Statement::bind(int index, const std::optional<std::string>& text) {
  if (text) bind(index, std::string_view(*text));
  else bind_null(index);
}

void Statement::bind_null(int index) { note_bind(sqlite3_bind_null(stmt_, index)); }

std::expected<bool, std::string> Statement::step() {
  // Stops before the engine runs: a parameter whose bind failed would otherwise count as NULL, and
  // the statement could write or match the wrong rows.
  if (bind_error_ != 0) return std::unexpected(std::string(sqlite3_errstr(bind_error_)));
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(engine_text(db_));
}

// Steps to the end and discards any rows, so a statement that returns rows is still carried out
// completely.
std::expected<void, std::string> Statement::run() {
  for (;;) {
    auto row = TRY(step());
    if (!row) return {};
  }
}

// Builds a text such as "invalid column type at index 0 (id): expected text, found null".
std::string Statement::column_type_error(int column, std::string_view expected) const {
  const char* name = sqlite3_column_name(stmt_, column);
  std::string found;
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: found = "an integer"; break;
    case SQLITE_FLOAT: found = "a real"; break;
    case SQLITE_TEXT: found = "text"; break;
    case SQLITE_BLOB: found = "a blob"; break;
    default: found = "null"; break;
  }
  return "invalid column type at index " + std::to_string(column) + " (" + (name ? name : "?") +
         "): expected " + std::string(expected) + ", found " + found;
}

std::expected<std::int64_t, std::string> Statement::int64(int column) const {
  // The engine would convert silently, reading the text "abc" as 0, so the stored type is checked
  // first.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return std::unexpected(column_type_error(column, "an integer"));
  }
  return sqlite3_column_int64(stmt_, column);
}

std::expected<std::optional<std::int64_t>, std::string> Statement::opt_int64(int column) const {
  // NULL has to be caught before the strict reader, which would report it as a type error.
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::int64_t>();
  auto v = TRY(int64(column));
  return std::optional<std::int64_t>(v);
}

std::expected<std::string, std::string> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::unexpected(column_type_error(column, "text"));
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Asked for after the text, so that it is the length of that UTF-8 form. Using it keeps zero
  // bytes inside the text, and the copy is needed because the engine's pointer lasts only until
  // the next step.
  const int n = sqlite3_column_bytes(stmt_, column);
  std::string out(p ? p : "", p ? static_cast<std::size_t>(n) : 0);
  // Replies are JSON, which carries only valid UTF-8.
  if (!util::is_valid_utf8(out)) {
    const char* name = sqlite3_column_name(stmt_, column);
    return std::unexpected("invalid UTF-8 text at index " + std::to_string(column) + " (" + (name ? name : "?") + ")");
  }
  return out;
}

std::expected<std::optional<std::string>, std::string> Statement::opt_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>();
  auto v = TRY(text(column));
  return std::optional<std::string>(std::move(v));
}

// --- Transaction -------------------------------------------------------------

std::expected<Transaction, std::string> Transaction::begin(Connection& conn, const char* begin_sql) {
  // If this fails, for instance because a transaction is already open, no Transaction is made and
  // the outer one is not rolled back. The object refers to the connection, which must outlive it
  // and stay in place.
  TRY(conn.exec(begin_sql));
  return Transaction(conn);
}

// The source is left without a connection, so only the new object can roll back.
Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  // The engine may already have rolled back after an error such as a full disk, and a ROLLBACK
  // would then fail. A destructor cannot report an error, so the result is dropped.
  if (conn_ && conn_->in_transaction()) (void)conn_->exec("ROLLBACK");
}

std::expected<void, std::string> Transaction::commit() {
  if (conn_ == nullptr) return std::unexpected(std::string("transaction already finished"));
  TRY(conn_->exec("COMMIT"));
  // Reached only after COMMIT succeeded. If it failed, say because the database was busy, the
  // connection stays set, so the caller can try again or let the destructor roll back.
  conn_ = nullptr;
  return {};
}

}  // namespace quillory::storage
