#include "storage/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "crypto/encrypted_blob.h"
#include "security/keys.h"
#include "storage/connection.h"
#include "storage/time.h"
#include "util/atomic_file.h"
#include "util/file_io.h"
#include "util/scratch_buffer.h"
#include "util/uuid.h"
#include "util/result.h"

namespace quillory::storage {
namespace {

constexpr std::size_t kNonceSize = 12;

// The sealed bytes of a stored upload, read into a scratch buffer (a large
// file is read often: documents are previewed and opened again and again).
// A link as the last component is refused.
[[nodiscard]] std::expected<util::ScratchBuffer, std::string> read_sealed(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(util::os_error_text(errno));
  const auto fail = [fd](int err) {
    ::close(fd);
    return std::unexpected(util::os_error_text(err));
  };
  struct stat st{};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  auto buffer = util::ScratchBuffer::take(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.span().data() + done, buffer.size() - done);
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
                                                                const PlaintextBuffer& buffer) {
  auto sealed = read_sealed(path);
  if (!sealed) return std::unexpected(sealed.error());
  if (sealed->size() < kNonceSize) return std::unexpected(std::string("encrypted data too short"));
  auto key = keys.get_device_key();
  if (!key) return std::unexpected(key.error());
  if (sealed->size() < crypto::kBlobOverhead) return std::unexpected("file decrypt: encrypted blob too short");
  auto out = buffer(crypto::blob_plaintext_size(sealed->size()));
  if (!out) return std::unexpected(out.error());
  auto opened = crypto::open_blob_into(key->span(), sealed->span(), *out);
  if (!opened) return std::unexpected("file decrypt: " + opened.error());
  return {};
}

[[nodiscard]] std::expected<util::SecretBytes, std::string> open_stored(const std::filesystem::path& path,
                                                                        security::KeyCache& keys) {
  util::SecretBytes plain;
  auto opened = open_stored_into(path, keys, [&](std::size_t size) -> std::expected<std::span<std::uint8_t>, std::string> {
    plain = util::SecretBytes::uninitialized(size);
    return plain.span();
  });
  if (!opened) return std::unexpected(opened.error());
  return plain;
}

struct StoredRow {
  std::string original_name;
  std::string stored_path;
};

[[nodiscard]] std::expected<std::optional<StoredRow>, std::string> find_stored_row(const paths::AppPaths& paths,
                                                                                   security::KeyCache& keys,
                                                                                   std::int64_t file_id) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare("SELECT stored_path, original_name FROM files WHERE id = ?1");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, file_id);
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<StoredRow>();
  auto stored = stmt->text(0);
  if (!stored) return std::unexpected(stored.error());
  auto name = stmt->text(1);
  if (!name) return std::unexpected(name.error());
  return std::optional<StoredRow>(StoredRow{std::move(*name), std::move(*stored)});
}

// The listing query. An old database whose `files` has not been upgraded
// yet lacks `folder_id` (then the folder filter is ignored) and perhaps
// `metadata`; each missing column reads as NULL.
std::string select_files_sql(bool has_folder_id, bool has_metadata) {
  std::string sql = "SELECT id, kind, original_name, stored_path, mime, size, created_at, ";
  sql += has_folder_id ? "folder_id" : "NULL AS folder_id";
  sql += has_metadata ? ", metadata" : ", NULL AS metadata";
  sql += " FROM files\n";
  if (has_folder_id) sql += "WHERE (?1 IS NULL OR folder_id IS ?1)\n";
  sql += "ORDER BY id DESC\nLIMIT COALESCE(?2, -1)";
  return sql;
}

[[nodiscard]] std::expected<SavedFile, std::string> map_saved_file(const Statement& row) {
  SavedFile f;
  auto id = row.int64(0);
  if (!id) return std::unexpected(id.error());
  f.id = *id;
  auto kind = row.text(1);
  if (!kind) return std::unexpected(kind.error());
  f.kind = std::move(*kind);
  auto name = row.text(2);
  if (!name) return std::unexpected(name.error());
  f.original_name = std::move(*name);
  auto stored = row.text(3);
  if (!stored) return std::unexpected(stored.error());
  f.stored_path = std::move(*stored);
  auto mime = row.opt_text(4);
  if (!mime) return std::unexpected(mime.error());
  f.mime = std::move(*mime);
  auto size = row.int64(5);
  if (!size) return std::unexpected(size.error());
  f.size = *size;
  auto created = row.text(6);
  if (!created) return std::unexpected(created.error());
  f.created_at = std::move(*created);
  auto folder = row.opt_int64(7);
  if (!folder) return std::unexpected(folder.error());
  f.folder_id = *folder;
  auto metadata = row.opt_text(8);
  if (!metadata) return std::unexpected(metadata.error());
  f.metadata = std::move(*metadata);
  return f;
}

}  // namespace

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
    parts.push_back(stored_path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() < 2 || parts.front() != "uploads") return refuse();
  std::filesystem::path full = paths.uploads_dir;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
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
  const bool image = kind == "image" || kind == "images";
  const std::filesystem::path& dir = image ? paths.images_dir : paths.documents_dir;

  const std::filesystem::path target = dir / (util::uuid_v4() + ".bin");
  {
    auto key = keys.get_device_key();
    if (!key) return std::unexpected(key.error());
    // Sealed straight into the file, piece by piece: a large document is
    // never held a second time in memory.
    bool write_failed = false;
    std::string seal_error;
    auto written = util::write_file_atomically_with(
        target, 0600, [&](const util::FileAppender& append) -> std::expected<void, std::string> {
          auto sealed = crypto::seal_blob_to(key->span(), bytes, [&](std::span<const std::uint8_t> piece) {
            auto done = append(piece);
            if (!done) write_failed = true;
            return done;
          });
          if (!sealed && !write_failed) return std::unexpected("file encrypt: " + sealed.error());
          return sealed;
        });
    if (!written) return std::unexpected(written.error());
  }

  SavedFile saved;
  saved.kind = image ? "image" : "document";
  saved.original_name = std::string(file_name);
  saved.stored_path = target.lexically_relative(paths.data_dir).generic_string();
  saved.mime = mime;
  saved.size = static_cast<std::int64_t>(bytes.size());
  saved.created_at = now_iso_utc(clock);
  saved.folder_id = folder_id;

  auto inserted = [&]() -> std::expected<std::int64_t, std::string> {
    auto conn = open_cipher_conn(paths.db_path, keys);
    if (!conn) return std::unexpected(conn.error());
    auto stmt = conn->prepare(
        "INSERT INTO files (kind, original_name, stored_path, mime, size, created_at, folder_id)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!stmt) return std::unexpected(stmt.error());
    stmt->bind(1, std::string_view(saved.kind));
    stmt->bind(2, std::string_view(saved.original_name));
    stmt->bind(3, std::string_view(saved.stored_path));
    stmt->bind(4, saved.mime);
    stmt->bind(5, saved.size);
    stmt->bind(6, std::string_view(saved.created_at));
    stmt->bind(7, saved.folder_id);
    TRY(stmt->run());
    return conn->last_insert_rowid();
  }();
  if (!inserted) {
    // No row will ever point at it: do not leave it behind.
    ::unlink(target.c_str());
    return std::unexpected(inserted.error());
  }
  saved.id = *inserted;
  return saved;
}

std::expected<void, std::string> read_file_into(const paths::AppPaths& paths, security::KeyCache& keys,
                                                std::int64_t file_id, const PlaintextBuffer& buffer) {
  auto row = find_stored_row(paths, keys, file_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(std::string(kNoRows));
  auto path = upload_file_path(paths, (*row)->stored_path);
  if (!path) return std::unexpected(path.error());
  return open_stored_into(*path, keys, buffer);
}

std::expected<util::SecretBytes, std::string> read_file_bytes(const paths::AppPaths& paths,
                                                              security::KeyCache& keys, std::int64_t file_id) {
  auto found = read_file_with_name(paths, keys, file_id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(std::string(kNoRows));
  return std::move((*found)->bytes);
}

std::expected<std::optional<NamedPlaintext>, std::string> read_file_with_name(const paths::AppPaths& paths,
                                                                              security::KeyCache& keys,
                                                                              std::int64_t file_id) {
  auto row = find_stored_row(paths, keys, file_id);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<NamedPlaintext>();
  auto path = upload_file_path(paths, (*row)->stored_path);
  if (!path) return std::unexpected(path.error());
  auto plain = open_stored(*path, keys);
  if (!plain) return std::unexpected(plain.error());
  return std::optional<NamedPlaintext>(NamedPlaintext{std::move((*row)->original_name), std::move(*plain)});
}

std::expected<std::vector<SavedFile>, std::string> list_files(const paths::AppPaths& paths,
                                                              security::KeyCache& keys,
                                                              std::optional<std::int64_t> folder_id,
                                                              std::optional<std::int64_t> limit) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto has_folder_id = files_has_column(*conn, "folder_id");
  if (!has_folder_id) return std::unexpected(has_folder_id.error());
  auto has_metadata = files_has_column(*conn, "metadata");
  if (!has_metadata) return std::unexpected(has_metadata.error());
  auto stmt = conn->prepare(select_files_sql(*has_folder_id, *has_metadata));
  if (!stmt) return std::unexpected(stmt.error());
  if (*has_folder_id) stmt->bind(1, folder_id);
  stmt->bind(2, limit.value_or(-1));
  std::vector<SavedFile> files;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto file = map_saved_file(*stmt);
    if (!file) return std::unexpected(file.error());
    files.push_back(std::move(*file));
  }
  return files;
}

std::expected<void, std::string> move_file(const paths::AppPaths& paths, security::KeyCache& keys,
                                           std::int64_t file_id, std::optional<std::int64_t> folder_id) {
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare("UPDATE files SET folder_id=?1 WHERE id=?2");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, folder_id);
  stmt->bind(2, file_id);
  return stmt->run();
}

std::expected<void, std::string> rename_files(const paths::AppPaths& paths, security::KeyCache& keys,
                                              std::span<const FileRename> renames) {
  for (const FileRename& rename : renames) {
    if (rename.name.empty()) return std::unexpected(std::string("a file name cannot be empty"));
  }
  auto conn = TRY(open_cipher_conn(paths.db_path, keys));
  auto tx = TRY(Transaction::begin(conn, "BEGIN IMMEDIATE"));
  for (const FileRename& rename : renames) {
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
  auto conn = open_cipher_conn(paths.db_path, keys);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare("UPDATE files SET metadata=?1 WHERE id=?2");
  if (!stmt) return std::unexpected(stmt.error());
  stmt->bind(1, metadata);
  stmt->bind(2, file_id);
  return stmt->run();
}

std::expected<void, std::string> delete_file(const paths::AppPaths& paths, security::KeyCache& keys,
                                             std::int64_t file_id) {
  std::string stored_path;
  {
    auto conn = open_cipher_conn(paths.db_path, keys);
    if (!conn) return std::unexpected(conn.error());
    auto tx = Transaction::begin(*conn, "BEGIN IMMEDIATE");
    if (!tx) return std::unexpected(tx.error());
    auto found = [&]() -> std::expected<std::optional<std::string>, std::string> {
      auto select = conn->prepare("SELECT stored_path FROM files WHERE id=?1");
      if (!select) return std::unexpected(select.error());
      select->bind(1, file_id);
      auto row = select->step();
      if (!row) return std::unexpected(row.error());
      if (!*row) return std::optional<std::string>();
      auto text = select->text(0);
      if (!text) return std::unexpected(text.error());
      return std::optional<std::string>(std::move(*text));
    }();
    if (!found) return std::unexpected(found.error());
    if (!*found) return {};
    stored_path = std::move(**found);
    auto remove = conn->prepare("DELETE FROM files WHERE id=?1");
    if (!remove) return std::unexpected(remove.error());
    remove->bind(1, file_id);
    TRY(remove->run());
    TRY(tx->commit());
  }
  // The row is gone for good; only now the file. A file that is already
  // gone, or cannot be removed, leaves nothing that points at it. A path
  // outside the uploads folder was never written by this store: leave it.
  if (auto path = upload_file_path(paths, stored_path)) ::unlink(path->c_str());
  return {};
}

}  // namespace quillory::storage
