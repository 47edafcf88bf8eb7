// The encrypted file store: every upload lives on disk only as an
// EncryptedBlob under the device key, one file per upload named
// "<uuid>.bin" in uploads/documents or uploads/images, and the `files`
// table is its index.
//
// Ordering keeps the index and the disk consistent through a crash: an
// upload is written to a temporary name, synced and renamed before its row
// is inserted (a failed insert removes it again), and a deletion removes the
// row before the file. The worst a crash leaves is a stored file without a
// row, never a row without its file.
//
// A stored path is read or removed only after checking that it lies inside
// the uploads folder. None of these functions runs the schema step; before a
// profile load or save has created the tables they fail with the engine's
// "no such table: " message. Each opens and closes its own connection.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "paths/app_paths.h"
#include "platform/clock.h"
#include "storage/records.h"
#include "util/byte_buffer.h"
#include "util/secret_bytes.h"

namespace quillory::security {
class KeyCache;
}

namespace quillory::storage {

// Seals and stores `bytes`. A kind of exactly "image" or "images" is stored
// as "image" under images_dir; anything else as "document" under
// documents_dir. Errors: the device key's error, "file encrypt: ...", the
// file system's text, or the engine's text of the insert (a folder id naming
// no folder gives "FOREIGN KEY constraint failed"; the written file is then
// removed).
[[nodiscard]] std::expected<SavedFile, std::string> save_upload_bytes(
    const paths::AppPaths& paths, security::KeyCache& keys, const platform::Clock& clock,
    std::span<const std::uint8_t> bytes, std::string_view file_name, std::string_view kind,
    const std::optional<std::string>& mime, std::optional<std::int64_t> folder_id);

// Decrypts a stored upload into the buffer `buffer` provides (the host's
// own memory, so the plaintext is not copied again on its way out). Errors
// as read_file_bytes; on a failed decryption the buffer is wiped.
[[nodiscard]] std::expected<void, std::string> read_file_into(const paths::AppPaths& paths, security::KeyCache& keys,
                                                              std::int64_t file_id, const util::ByteBuffer& buffer);

// The plaintext of a stored upload. Errors: "Query returned no rows" (no such
// id), a stored path outside the uploads folder, the file system's text,
// "encrypted data too short" (under 12 bytes), "file decrypt: ...".
[[nodiscard]] std::expected<util::SecretBytes, std::string> read_file_bytes(const paths::AppPaths& paths,
                                                                            security::KeyCache& keys,
                                                                            std::int64_t file_id);

// A stored upload's plaintext together with the name the user gave it, read
// from one row; nothing when no row has `file_id`. Errors as read_file_bytes.
struct NamedPlaintext {
  std::string original_name;
  util::SecretBytes bytes;
};
[[nodiscard]] std::expected<std::optional<NamedPlaintext>, std::string> read_file_with_name(
    const paths::AppPaths& paths, security::KeyCache& keys, std::int64_t file_id);

// Files, newest (highest id) first. A folder id keeps that folder's own
// files; none lists every file. A limit of none or below 0 means no limit.
[[nodiscard]] std::expected<std::vector<SavedFile>, std::string> list_files(const paths::AppPaths& paths,
                                                                            security::KeyCache& keys,
                                                                            std::optional<std::int64_t> folder_id,
                                                                            std::optional<std::int64_t> limit);

// Files the file into a folder (none: into no folder). An unknown file id
// changes nothing and succeeds.
[[nodiscard]] std::expected<void, std::string> move_file(const paths::AppPaths& paths, security::KeyCache& keys,
                                                         std::int64_t file_id, std::optional<std::int64_t> folder_id);

// Removes the row, then the stored file (a file already gone is no error; a
// stored path outside the uploads folder is left alone). An unknown id
// succeeds without doing anything.
[[nodiscard]] std::expected<void, std::string> delete_file(const paths::AppPaths& paths, security::KeyCache& keys,
                                                           std::int64_t file_id);

// One stored file's new name (the name the user sees; the stored file on disk
// keeps its own).
struct FileRename {
  std::int64_t file_id = 0;
  std::string name;
};

// Gives stored files new names, all or none, in one transaction. Errors:
// "a file name cannot be empty", "no stored file has the id N" (nothing is
// renamed then), or the engine's text.
[[nodiscard]] std::expected<void, std::string> rename_files(const paths::AppPaths& paths, security::KeyCache& keys,
                                                            std::span<const FileRename> renames);

// Replaces the metadata text. An unknown file id changes nothing and succeeds.
[[nodiscard]] std::expected<void, std::string> update_file_metadata(const paths::AppPaths& paths,
                                                                    security::KeyCache& keys, std::int64_t file_id,
                                                                    std::string_view metadata);

// The absolute path of a stored upload, or an error when `stored_path` is not
// a plain relative path below "uploads/" (absolute, empty, "." or ".."
// parts).
[[nodiscard]] std::expected<std::filesystem::path, std::string> upload_file_path(const paths::AppPaths& paths,
                                                                                 std::string_view stored_path);

}  // namespace quillory::storage
