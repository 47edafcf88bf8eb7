/*
 * Keeps uploads as sealed files on disk and finds them again through rows of the `files` table. A
 * read goes from the file id to its row, from the row's stored path through upload_file_path to an
 * absolute path, and then through read_sealed into decryption. A save seals and writes the file
 * first and inserts the row second, while a deletion commits the row's removal before it unlinks
 * the file. The KeyCache takes part twice: it unlocks the database for open_cipher_conn and
 * supplies the device key for the file contents.
 */
#include "storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "crypto/encrypted_blob.h"
#include "ids/uuid.h"
#include "security/keys.h"
#include "storage/connection.h"
#include "storage/time.h"
#include "util/atomic_file.h"
#include "util/file_io.h"
#include "util/scratch_buffer.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

// Used for a first length check that comes before the device key is fetched, so a 5-byte file
// gives "encrypted data too short" even when the key is unavailable.
constexpr std::size_t kNonceSize = 12;

// The sealed bytes of a stored upload, read into a scratch buffer (a large
// file is read often: documents are previewed and opened again and again).
// A link as the last component is refused.
[[nodiscard]] std::expected<util::ScratchBuffer, std::string> read_sealed(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open itself fail on a symbolic link, which leaves no gap between a check
  // and the open. O_CLOEXEC keeps the descriptor out of programs the process starts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(util::os_error_text(errno));
  // Takes the error number by value because ::close may overwrite errno before the text is made.
  // Each failure after the open has to leave through here, or the descriptor leaks.
  const auto fail = [fd](int err) {
    ::close(fd);
    return std::unexpected(util::os_error_text(err));
  };
  struct stat st{};
  // Asks the open descriptor rather than the path, so type and size belong to the very file that
  // is read below.
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  auto buffer = util::ScratchBuffer::take(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // One read may deliver less than was asked for. With 100000 bytes wanted and 65536 delivered,
  // the next turn asks for 34464 at offset 65536. An empty file skips the loop and is turned down
  // by the caller's length check.
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.span().data() + done, buffer.size() - done);
    // A signal interrupted the call before it delivered anything; `done` is unchanged, so the same
    // range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(EIO);  // shorter than it was a moment ago
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return buffer;
}

// Opens a stored upload (at least a nonce, then ciphertext and tag) into a
// buffer that `buffer` provides for the plaintext's length.
[[nodiscard]] std::expected<void, std::string> open_stored_into(const std::filesystem::path& path,
                                                                security::KeyCache& keys,
                                                                const util::ByteBuffer& buffer) {
  auto sealed = TRY(read_sealed(path));
  if (sealed.size() < kNonceSize) return std::unexpected(std::string("encrypted data too short"));
  auto key = TRY(keys.get_device_key());
  // Catches blobs that hold a nonce but not the full overhead, and has to precede
  // blob_plaintext_size, which derives the plaintext's length from the sealed length.
  if (sealed.size() < crypto::kBlobOverhead) return std::unexpected("file decrypt: encrypted blob too short");
  // The caller's buffer is requested only after the file was read, the key obtained and both
  // length checks passed; an error from the callback ends the read unchanged.
  auto out = TRY(buffer(crypto::blob_plaintext_size(sealed.size())));
  auto opened = crypto::open_blob_into(key.span(), sealed.span(), out);
  if (!opened) return std::unexpected("file decrypt: " + opened.error());
  return {};
}

// Gets an owned result out of open_stored_into by passing a callback that allocates `plain` at the
// requested size and lends out its span. `plain` outlives the call and is returned only when
// decryption succeeded, so a partly filled buffer never reaches the caller.
[[nodiscard]] std::expected<util::SecretBytes, std::string> open_stored(const std::filesystem::path& path,
                                                                        security::KeyCache& keys) {
  util::SecretBytes plain;
  TRY(open_stored_into(path, keys, [&](std::size_t size) -> std::expected<std::span<std::uint8_t>, std::string> {
    plain = util::SecretBytes::uninitialized(size);
    return plain.span();
  }));
  return plain;
}

struct StoredRow {
  std::string original_name;
  std::string stored_path;
};

// Keeps three outcomes apart: an error, an empty optional for an unknown id, and the row. The
// connection closes on return, so the database is not held open while the file is read and
// decrypted.
[[nodiscard]] std::expected<std::optional<StoredRow>, std::string> find_stored_row(const paths::AppPaths& paths,
                                                                                   security::KeyCache& keys,
                                                                                   std::int64_t file_id) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  auto stmt = TRY(conn.prepare("SELECT stored_path, original_name FROM files WHERE id = ?1"));
  stmt.bind(1, file_id);
  auto row = TRY(stmt.step());
  if (!row) return std::optional<StoredRow>();
  auto stored = TRY(stmt.text(0));
  auto name = TRY(stmt.text(1));
  // The query yields stored_path before original_name, but StoredRow declares them the other way
  // round. Both are strings, so a mix-up here would compile.
  return std::optional<StoredRow>(StoredRow{std::move(name), std::move(stored)});
}

// The listing query. An old database whose `files` has not been upgraded
// yet lacks `folder_id` (then the folder filter is ignored) and perhaps
// `metadata`; each missing column reads as NULL.
std::string select_files_sql(bool has_folder_id, bool has_metadata) {
  std::string sql = "SELECT id, kind, original_name, stored_path, mime, size, created_at, ";
  sql += has_folder_id ? "folder_id" : "NULL AS folder_id";
  sql += has_metadata ? ", metadata" : ", NULL AS metadata";
  sql += " FROM files\n";
  // A NULL ?1 makes the first test true for each row, which lists everything. With ?1 = 7 only
  // rows whose folder_id is 7 pass; a row in no folder compares as false, not as NULL.
  if (has_folder_id) sql += "WHERE (?1 IS NULL OR folder_id IS ?1)\n";
  // The limit is numbered explicitly, so it stays parameter 2 even when the WHERE line with ?1 is
  // left out. SQLite treats a negative LIMIT as no limit.
  sql += "ORDER BY id DESC\nLIMIT COALESCE(?2, -1)";
  return sql;
}

// Positions follow select_files_sql. Only mime, folder_id and metadata may be NULL; a NULL or
// wrongly typed value elsewhere fails the whole row.
[[nodiscard]] std::expected<SavedFile, std::string> map_saved_file(const Statement& row) {
  SavedFile f;
  f.id = TRY(row.int64(0));
  f.kind = TRY(row.text(1));
  f.original_name = TRY(row.text(2));
  f.stored_path = TRY(row.text(3));
  f.mime = TRY(row.opt_text(4));
  f.size = TRY(row.int64(5));
  f.created_at = TRY(row.text(6));
  f.folder_id = TRY(row.opt_int64(7));
  f.metadata = TRY(row.opt_text(8));
  return f;
}

}  // namespace

// Splits the stored text at each "/" and rebuilds the path from uploads_dir using only parts that
// pass the checks. "uploads/images/a.bin" becomes uploads_dir/images/a.bin, while
// "uploads/../a.bin" is refused. The decision rests on the text alone; the disk is not consulted.
std::expected<std::filesystem::path, std::string> upload_file_path(const paths::AppPaths& paths,
                                                                   std::string_view stored_path) {
  const auto refuse = [&] {
    return std::unexpected("stored path is not inside the uploads folder: " + std::string(stored_path));
  };
  // "uploads", then one or more plain names, joined by "/".
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = stored_path.find('/', start);
    // Empty parts are kept on purpose so that they can be refused: "uploads/" gives "uploads" and
    // "", and "/uploads/a" starts with "".
    parts.push_back(stored_path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() < 2 || parts.front() != "uploads") return refuse();
  std::filesystem::path full = paths.uploads_dir;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    // A NUL would end the string early at the system call, so the path opened would differ from
    // the path checked. As no part contains "/", appending one cannot replace `full` with an
    // absolute path.
    if (p.empty() || p == "." || p == ".." || p.find('\0') != std::string_view::npos) return refuse();
    full /= std::string(p);
  }
  return full;
}

std::expected<SavedFile, std::string> save_upload_bytes(const paths::AppPaths& paths, security::KeyCache& keys,
                                                        const platform::Clock& clock,
                                                        std::span<const std::uint8_t> bytes, std::string_view file_name,
                                                        std::string_view kind, const std::optional<std::string>& mime,
                                                        std::optional<std::int64_t> folder_id) {
  // One flag picks both the directory and the stored kind, so the two cannot disagree. The
  // comparison is case-sensitive: "Image" is stored as a document.
  const bool image = kind == "image" || kind == "images";
  const std::filesystem::path& dir = image ? paths.images_dir : paths.documents_dir;

  // The name on disk comes from a fresh UUID. The user's file name goes only into the row and
  // cannot influence the path.
  const std::filesystem::path target = dir / (ids::uuid_v4() + ".bin");
  {
    auto key = TRY(keys.get_device_key());
    // Sealed straight into the file, piece by piece: a large document is
    // never held a second time in memory.
    bool write_failed = false;
    std::string seal_error;
    TRY(util::write_file_atomically_with(
        target, 0600, [&](const util::FileAppender& append) -> std::expected<void, std::string> {
          // Remembers whether a failure came from writing a piece. A disk error then goes back
          // without the "file encrypt: " prefix, which is kept for failures of the sealing itself.
          auto sealed = crypto::seal_blob_to(key.span(), bytes, [&](std::span<const std::uint8_t> piece) {
            auto done = append(piece);
            if (!done) write_failed = true;
            return done;
          });
          if (!sealed && !write_failed) return std::unexpected("file encrypt: " + sealed.error());
          return sealed;
        }));
  }

  SavedFile saved;
  saved.kind = image ? "image" : "document";
  saved.original_name = std::string(file_name);
  // Must yield the form upload_file_path accepts, for example "uploads/images/<uuid>.bin" with
  // forward slashes. Being relative to data_dir, it stays valid when the data directory is moved.
  saved.stored_path = target.lexically_relative(paths.data_dir).generic_string();
  saved.mime = mime;
  // The plaintext's length, not the larger sealed length on disk.
  saved.size = static_cast<std::int64_t>(bytes.size());
  saved.created_at = now_iso_utc(clock);
  saved.folder_id = folder_id;

  // Wrapped in a lambda so that a failing TRY ends only the lambda. In the function body it would
  // return at once and skip the removal of the file just written.
  auto inserted = [&]() -> std::expected<std::int64_t, std::string> {
    auto conn = TRY(open_cipher_conn(paths.db_path, keys));
    auto stmt = TRY(conn.prepare(
        "INSERT INTO files (kind, original_name, stored_path, mime, size, created_at, folder_id)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    stmt.bind(1, std::string_view(saved.kind));
    stmt.bind(2, std::string_view(saved.original_name));
    stmt.bind(3, std::string_view(saved.stored_path));
    stmt.bind(4, saved.mime);
    stmt.bind(5, saved.size);
    stmt.bind(6, std::string_view(saved.created_at));
    stmt.bind(7, saved.folder_id);
    TRY(stmt.run());
    // The row id belongs to this connection, so it is read before the lambda ends and closes it.
    return conn.last_insert_rowid();
  }();
  if (!inserted) {
    // No row will ever point at it: do not leave it behind.
    ::unlink(target.c_str());
    return std::unexpected(inserted.error());  // after the clean-up (source-rules: allow)
  }
  saved.id = *inserted;
  return saved;
}

std::expected<void, std::string> read_file_into(const paths::AppPaths& paths, security::KeyCache& keys,
                                                std::int64_t file_id, const util::ByteBuffer& buffer) {
  auto row = TRY(find_stored_row(paths, keys, file_id));
  // With no optional in the return type, an unknown id has to be an error here, unlike in
  // read_file_with_name.
  if (!row) return std::unexpected(std::string(kNoRows));
  auto path = TRY(upload_file_path(paths, row->stored_path));
  return open_stored_into(path, keys, buffer);
}

std::expected<util::SecretBytes, std::string> read_file_bytes(const paths::AppPaths& paths,
                                                              security::KeyCache& keys, std::int64_t file_id) {
  auto found = TRY(read_file_with_name(paths, keys, file_id));
  if (!found) return std::unexpected(std::string(kNoRows));
  return std::move(found->bytes);
}

std::expected<std::optional<NamedPlaintext>, std::string> read_file_with_name(const paths::AppPaths& paths,
                                                                              security::KeyCache& keys,
                                                                              std::int64_t file_id) {
  auto row = TRY(find_stored_row(paths, keys, file_id));
  // Empty means only that the row is missing. A row whose file cannot be opened or decrypted is an
  // error.
  if (!row) return std::optional<NamedPlaintext>();
  auto path = TRY(upload_file_path(paths, row->stored_path));
  auto plain = TRY(open_stored(path, keys));
  return std::optional<NamedPlaintext>(NamedPlaintext{std::move(row->original_name), std::move(plain)});
}

std::expected<std::vector<SavedFile>, std::string> list_files(const paths::AppPaths& paths,
                                                              security::KeyCache& keys,
                                                              std::optional<std::int64_t> folder_id,
                                                              std::optional<std::int64_t> limit) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // The columns are looked up on the connection that runs the query, because preparing a SELECT
  // that names a missing column would fail.
  auto has_folder_id = TRY(files_has_column(conn, "folder_id"));
  auto has_metadata = TRY(files_has_column(conn, "metadata"));
  auto stmt = TRY(conn.prepare(select_files_sql(has_folder_id, has_metadata)));
  if (has_folder_id) stmt.bind(1, folder_id);
  // A missing limit becomes -1, which lists everything; a limit of 0 lists nothing.
  stmt.bind(2, limit.value_or(-1));
  std::vector<SavedFile> files;
  for (;;) {
    auto row = TRY(stmt.step());
    if (!row) break;
    // One unreadable row fails the whole listing instead of being left out silently.
    auto file = TRY(map_saved_file(stmt));
    files.push_back(std::move(file));
  }
  return files;
}

std::expected<void, std::string> move_file(const paths::AppPaths& paths, security::KeyCache& keys,
                                           std::int64_t file_id, std::optional<std::int64_t> folder_id) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  auto stmt = TRY(conn.prepare("UPDATE files SET folder_id=?1 WHERE id=?2"));
  // An empty optional is bound as NULL, which takes the file out of its folder.
  stmt.bind(1, folder_id);
  stmt.bind(2, file_id);
  return stmt.run();
}

std::expected<void, std::string> rename_files(const paths::AppPaths& paths, security::KeyCache& keys,
                                              std::span<const FileRename> renames) {
  // All names are checked before the database is opened, so one empty name anywhere in the batch
  // costs no write lock.
  for (const FileRename& rename : renames) {
    if (rename.name.empty()) return std::unexpected(std::string("a file name cannot be empty"));
  }
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // Takes the write lock at the start, so a competing writer is met here and not halfway through
  // the batch. `tx` is declared after `conn` and therefore destroyed first, which lets its
  // rollback run on an open connection.
  auto tx = TRY(Transaction::begin(conn, "BEGIN IMMEDIATE"));
  for (const FileRename& rename : renames) {
    // RETURNING makes the update give a row exactly when the id exists. With renames for ids 3 and
    // 99 and no row 99, the change to 3 is undone as well. The statement lives for one turn, so
    // none is still in progress at the commit.
    auto stmt = TRY(conn.prepare("UPDATE files SET original_name=?1 WHERE id=?2 RETURNING id"));
    stmt.bind(1, std::string_view(rename.name));
    stmt.bind(2, rename.file_id);
    // No row back: the id names no stored file, and the whole batch rolls back.
    if (!TRY(stmt.step())) return std::unexpected("no stored file has the id " + std::to_string(rename.file_id));
  }
  return tx.commit();
}

std::expected<void, std::string> update_file_metadata(const paths::AppPaths& paths, security::KeyCache& keys,
                                                      std::int64_t file_id, std::string_view metadata) {
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  // Names the metadata column directly, so on a table without it the prepare fails; list_files
  // reads NULL there instead.
  auto stmt = TRY(conn.prepare("UPDATE files SET metadata=?1 WHERE id=?2"));
  stmt.bind(1, metadata);
  stmt.bind(2, file_id);
  return stmt.run();
}

std::expected<void, std::string> delete_file(const paths::AppPaths& paths, security::KeyCache& keys,
                                             std::int64_t file_id) {
  std::string stored_path;
  {
    auto conn = TRY(open_cipher_conn(paths.db_path, keys));
    auto tx = TRY(Transaction::begin(conn, "BEGIN IMMEDIATE"));
    // The lambda ends the select's lifetime before the delete and the commit run. Reading the path
    // inside the same transaction ensures it belongs to the row being deleted.
    auto found = TRY([&]() -> std::expected<std::optional<std::string>, std::string> {
      auto select = TRY(conn.prepare("SELECT stored_path FROM files WHERE id=?1"));
      select.bind(1, file_id);
      auto row = TRY(select.step());
      if (!row) return std::optional<std::string>();
      auto text = TRY(select.text(0));
      return std::optional<std::string>(std::move(text));
    }());
    // Leaves without a commit; the transaction rolls back, having changed nothing.
    if (!found) return {};
    stored_path = std::move(*found);
    auto remove = TRY(conn.prepare("DELETE FROM files WHERE id=?1"));
    remove.bind(1, file_id);
    TRY(remove.run());
    // A failed commit returns here, before the unlink, so the row and its file both remain.
    TRY(tx.commit());
  }
  // The row is gone for good; only now the file. A file that is already
  // gone, or cannot be removed, leaves nothing that points at it. A path
  // outside the uploads folder was never written by this store: leave it.
  if (auto path = upload_file_path(paths, stored_path)) ::unlink(path->c_str());
  return {};
}

}  // namespace quillory::storage
