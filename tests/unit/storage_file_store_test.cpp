/*
 * Drives a store of encrypted uploads, and the folders and share lists that organise them, against
 * files on disk and an SQL database. Fixture helpers do the usual upload, read, list and folder
 * calls and turn a failure into a recorded test failure plus a default value. The tests then
 * compare three views of the same state: the records returned, the rows read by raw SQL and the
 * bytes on disk. Several of them damage a file or alter a row behind the store's back and pin the
 * resulting error text, so rewording a message breaks them. The last test needs no database,
 * because it just serialises records to JSON.
 */
#include <gtest/gtest.h>

#include <regex>

#include "storage/file_store.h"
#include "storage/folders.h"
#include "storage/time.h"
#include "storage_test_support.h"

namespace quillory::storage {
namespace {

using testsupport::files_in;
using testsupport::read_bytes;
using testsupport::write_bytes;
namespace fs = std::filesystem;

// Copies the characters of the view without a terminator, so "hello" gives 5 bytes and an empty
// text gives an empty vector. The sizes expected below rely on that.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The helpers use EXPECT rather than ASSERT because they return values, and a fatal googletest
// assertion may only stand in a function returning void. A test therefore runs on after a helper
// fails, with a default record in hand.
class StorageFileStore : public testsupport::StorageFixture {
 protected:
  // The base set-up has to come first, since ensure() and the tests work on the paths and keys
  // held by the base. The tests insert rows at once, so the tables must exist when this returns.
  void SetUp() override {
    StorageFixture::SetUp();
    ensure();
  }

  SavedFile upload(std::string_view text, std::string_view name = "note.txt", std::string_view kind = "document",
                   std::optional<std::int64_t> folder = std::nullopt) {
    auto saved = save_upload_bytes(paths, keys, clock, bytes_of(text), name, kind, std::string("text/plain"), folder);
    // The text after << is evaluated when the check fails and not otherwise, so error() is not
    // asked of a result that holds a value. The same form is used throughout.
    EXPECT_TRUE(saved) << saved.error();
    return saved ? *saved : SavedFile{};
  }

  // A failed read gives an empty string, which is also what an empty file gives. The recorded
  // failure is what tells the two apart.
  std::string read_text(std::int64_t id) {
    auto plain = read_file_bytes(paths, keys, id);
    EXPECT_TRUE(plain) << plain.error();
    return plain ? std::string(plain->view()) : std::string();
  }

  // Keeps the order in which list_files returns the rows, so callers can check the sorting as well
  // as the selection. A failed listing comes back as an empty vector next to a recorded failure.
  std::vector<std::int64_t> listed_ids(std::optional<std::int64_t> folder, std::optional<std::int64_t> limit) {
    auto files = list_files(paths, keys, folder, limit);
    EXPECT_TRUE(files) << files.error();
    std::vector<std::int64_t> ids;
    if (files) {
      for (const auto& f : *files) ids.push_back(f.id);
    }
    return ids;
  }

  Folder folder(std::string_view name, std::optional<std::int64_t> parent = std::nullopt,
                std::optional<std::string> category = std::nullopt) {
    auto made = create_folder(paths, keys, clock, name, parent, category);
    EXPECT_TRUE(made) << made.error();
    return made ? *made : Folder{};
  }
};

TEST_F(StorageFileStore, UploadIsSealedOnDiskAndReadsBack) {
  const SavedFile f = upload("hello", "hello.txt");
  EXPECT_EQ(f.kind, "document");
  EXPECT_EQ(f.original_name, "hello.txt");
  // The record holds the size of the plaintext, 5 bytes for "hello", not the size of the sealed
  // file checked further down.
  EXPECT_EQ(f.size, 5);
  EXPECT_EQ(f.mime, "text/plain");
  EXPECT_EQ(f.metadata, std::nullopt);
  EXPECT_EQ(f.folder_id, std::nullopt);
  EXPECT_TRUE(parse_rfc3339(f.created_at)) << f.created_at;
  // The stored name has the form of a random version 4 UUID: the third group starts with 4 and the
  // fourth with 8, 9, a or b. Nothing of the name given by the caller gets into the path.
  EXPECT_TRUE(std::regex_match(
      f.stored_path, std::regex("uploads/documents/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.bin")))
      << f.stored_path;

  const fs::path on_disk = paths.data_dir / f.stored_path;
  const auto sealed = read_bytes(on_disk);
  // Sealing adds 28 bytes to the content: 5 + 28 = 33 here, and exactly 28 for the empty upload at
  // the end of this test. A change of the sealed format shows up in these numbers.
  EXPECT_EQ(sealed.size(), 33u);
  EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("hello"), std::string::npos);
  // Masking with perms::all leaves the nine permission bits, and the owner's read and write must
  // be the ones set. A file readable by group or others fails here.
  EXPECT_EQ(fs::status(on_disk).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(files_in(paths.documents_dir), std::vector<fs::path>{on_disk}) << "no temporary file is left";
  EXPECT_EQ(read_text(f.id), "hello");

  auto named = read_file_with_name(paths, keys, f.id);
  // The result has two layers: the outer one reports an error, the inner one says whether a row
  // was found. An unknown id is thus a success holding nothing, unlike read_file_bytes, which
  // reports a missing row as an error.
  ASSERT_TRUE(named && *named);
  EXPECT_EQ((*named)->original_name, "hello.txt");
  EXPECT_EQ((*named)->bytes.view(), "hello");
  auto none = read_file_with_name(paths, keys, f.id + 100);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const SavedFile empty = upload("", "empty.bin");
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(read_bytes(paths.data_dir / empty.stored_path).size(), 28u);
  EXPECT_EQ(read_text(empty.id), "");
}

// Files are sealed piece by piece straight into the file: sizes around the
// piece boundary and several pieces long must come back whole, and a read
// into the caller's buffer gives the same bytes.
TEST_F(StorageFileStore, LargeUploadsSealInPiecesAndReadBackWhole) {
  // One piece is 1048576 bytes. The four sizes are one byte under it, the piece itself, one byte
  // over it, and 3158073 bytes, which is three full pieces and a partial one.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (std::size_t size : {kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 12345}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> content(size);
    // The product alone repeats every 256 bytes, so the shifted index is mixed in to change the
    // pattern at each 512-byte step. For example, i = 1 gives 131, i = 256 gives 0 and i = 512
    // gives 1.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
    auto saved = save_upload_bytes(paths, keys, clock, content, "big.bin", "document", std::nullopt, std::nullopt);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->size, static_cast<std::int64_t>(size));
    // The 28 extra bytes are counted once for the file and not once per piece, so the largest case
    // takes 3158073 + 28 = 3158101 bytes on disk.
    EXPECT_EQ(read_bytes(paths.data_dir / saved->stored_path).size(), size + 28);

    auto plain = read_file_bytes(paths, keys, saved->id);
    ASSERT_TRUE(plain) << plain.error();
    // The form of std::equal with both end iterators also compares the lengths, so a shortened
    // plaintext fails instead of matching as a prefix.
    EXPECT_TRUE(std::equal(content.begin(), content.end(), plain->span().begin(), plain->span().end()));

    // The vector is declared outside the callback because the span handed back points into it and
    // must stay valid while the read fills it. Comparing whole vectors afterwards also proves that
    // the callback was asked for exactly the plaintext size.
    std::vector<std::uint8_t> into;
    auto done = read_file_into(paths, keys, saved->id, [&](std::size_t n) -> std::expected<std::span<std::uint8_t>, std::string> {
      into.resize(n);
      return std::span(into);
    });
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(into, content);
  }
}

TEST_F(StorageFileStore, ReadIntoABufferWipesItWhenTheFileIsNotAuthentic) {
  const SavedFile f = upload("the plaintext of a damaged file");
  auto sealed = read_bytes(paths.data_dir / f.stored_path);
  // Flips one bit in the last byte and leaves the length alone, so the read gets past any length
  // check and fails on authentication.
  sealed.back() ^= 0x01;
  write_bytes(paths.data_dir / f.stored_path, sealed);
  std::vector<std::uint8_t> into;
  auto done = read_file_into(paths, keys, f.id, [&](std::size_t n) -> std::expected<std::span<std::uint8_t>, std::string> {
    // The buffer starts as 0xAA rather than zero. If it began as zeros, the check below would pass
    // even when nothing had been wiped.
    into.assign(n, 0xAA);
    return std::span(into);
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "file decrypt: decryption failed");
  EXPECT_EQ(into, std::vector<std::uint8_t>(into.size(), 0));

  // A buffer the host cannot give ends the read with its reason.
  const SavedFile fine = upload("fine");
  // The callback's error must come back word for word, without the "file decrypt: " prefix that a
  // failed decryption carries. The stored file is intact here, so the refusal is the sole cause.
  done = read_file_into(paths, keys, fine.id, [](std::size_t) -> std::expected<std::span<std::uint8_t>, std::string> {
    return std::unexpected(std::string("no room"));
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "no room");
}

// The match is exact and case-sensitive. "image" and "images" are both recorded as "image" and go
// to the images folder, while other values, including "Image" and the empty string, fall back to
// "document" without an error.
TEST_F(StorageFileStore, KindChoosesTheFolder) {
  struct Case {
    const char* kind;
    const char* stored_kind;
    const char* folder;
  };
  for (const Case& c : std::vector<Case>{{"image", "image", "uploads/images/"},
                                         {"images", "image", "uploads/images/"},
                                         {"Image", "document", "uploads/documents/"},
                                         {"document", "document", "uploads/documents/"},
                                         {"video", "document", "uploads/documents/"},
                                         {"", "document", "uploads/documents/"}}) {
    SCOPED_TRACE(c.kind);
    const SavedFile f = upload("x", "x", c.kind);
    EXPECT_EQ(f.kind, c.stored_kind);
    EXPECT_TRUE(f.stored_path.starts_with(c.folder)) << f.stored_path;
    EXPECT_TRUE(fs::exists(paths.data_dir / f.stored_path));
  }
}

TEST_F(StorageFileStore, DamagedOrMissingStoredFilesAreReportedNotReturned) {
  const SavedFile tampered = upload("secret one");
  auto bytes = read_bytes(paths.data_dir / tampered.stored_path);
  // Damage at the first byte and, in the next part, at the last byte must both be caught. Each
  // part uses an upload of its own, so one kind of damage cannot hide another.
  bytes[0] ^= 0x01;
  write_bytes(paths.data_dir / tampered.stored_path, bytes);
  auto read = read_file_bytes(paths, keys, tampered.id);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("file decrypt: ")) << read.error();

  const SavedFile flipped_tag = upload("secret two");
  bytes = read_bytes(paths.data_dir / flipped_tag.stored_path);
  bytes.back() ^= 0x80;
  write_bytes(paths.data_dir / flipped_tag.stored_path, bytes);
  read = read_file_bytes(paths, keys, flipped_tag.id);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("file decrypt: ")) << read.error();

  const SavedFile truncated = upload("secret three");
  // 11 bytes is less than the 28 that even an empty sealed file takes. The error has no "file
  // decrypt: " prefix, which sets a file too short to hold sealed data apart from one that fails
  // to decrypt.
  write_bytes(paths.data_dir / truncated.stored_path, std::vector<std::uint8_t>(11, 0));
  read = read_file_bytes(paths, keys, truncated.id);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "encrypted data too short");

  const SavedFile gone = upload("secret four");
  // The row stays while its file goes, so the read finds the record and then reports the operating
  // system's message. The id 9999 below has no row at all and gives the database's message
  // instead.
  fs::remove(paths.data_dir / gone.stored_path);
  read = read_file_bytes(paths, keys, gone.id);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "No such file or directory (os error 2)");

  read = read_file_bytes(paths, keys, 9999);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Query returned no rows");

  // Another installation's device key does not open this one's files.
  keychain::MemoryKeystore other_store;
  // The second keystore uses the same entry names but a different bundle. The expected error comes
  // from decrypting the file, so the row lookup before it has to succeed with this bundle too.
  other_store.put("Quillory", "keys_bundle", testsupport::keys_bundle('E', 'K'));
  security::KeyCache other_keys{other_store, app_paths};
  const SavedFile fine = upload("readable");
  read = read_file_bytes(paths, other_keys, fine.id);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("file decrypt: ")) << read.error();
}

TEST_F(StorageFileStore, StoredPathsOutsideUploadsAreNeverReadOrRemoved) {
  const fs::path outside = paths.keys_dir / "precious.bin";
  write_bytes(outside, bytes_of("keep me"));
  // The list covers climbing out with "..", an absolute path, a sibling folder and the uploads
  // folder itself. The last three would normalise to places inside uploads and are refused all the
  // same: a stored path must already be in its plain form.
  for (const char* stored : {"../keys/precious.bin", "uploads/../keys/precious.bin", "/etc/passwd",
                             "keys/precious.bin", "uploads", "uploads/", "uploads//x.bin", "uploads/./documents/x.bin",
                             "./uploads/documents/x.bin"}) {
    SCOPED_TRACE(stored);
    const SavedFile f = upload("row");
    // Raw SQL plants the path after a normal upload has made the row. The text is pasted between
    // single quotes, so an entry added to the list must not contain one.
    exec("UPDATE files SET stored_path='" + std::string(stored) + "' WHERE id=" + std::to_string(f.id));
    auto read = read_file_bytes(paths, keys, f.id);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "stored path is not inside the uploads folder: " + std::string(stored));
    // The bogus row can still be removed; the file it names is left alone.
    ASSERT_TRUE(delete_file(paths, keys, f.id));
    EXPECT_EQ(query_text("SELECT count(*) FROM files WHERE id=" + std::to_string(f.id)), "0");
    EXPECT_EQ(read_bytes(outside), bytes_of("keep me"));
  }
  // The counterpart to the refusals: a plain path is accepted and resolved under the data folder.
  // No file named a.bin was created, so the answer does not depend on the file being there.
  auto inside = upload_file_path(paths, "uploads/documents/a.bin");
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, paths.documents_dir / "a.bin");
}

TEST_F(StorageFileStore, ListingIsNewestFirstWithFolderFilterAndLimit) {
  const Folder seven = folder("Seven");
  const Folder sub = folder("Sub", seven.id);
  const std::int64_t a = upload("a").id;
  const std::int64_t b = upload("b", "b", "document", seven.id).id;
  const std::int64_t c = upload("c", "c", "image", sub.id).id;
  const std::int64_t d = upload("d", "d", "document", seven.id).id;

  // The clock is not advanced between the uploads, so creation time alone cannot settle this
  // order. The last row inserted has to come first even among equal times.
  EXPECT_EQ(listed_ids(std::nullopt, std::nullopt), (std::vector<std::int64_t>{d, c, b, a}));
  EXPECT_EQ(listed_ids(std::nullopt, 2), (std::vector<std::int64_t>{d, c}));
  // A negative limit means no limit and gives all four ids, whereas 0 really means none. The two
  // must not be folded together.
  EXPECT_EQ(listed_ids(std::nullopt, -5), (std::vector<std::int64_t>{d, c, b, a}));
  EXPECT_EQ(listed_ids(std::nullopt, 0), (std::vector<std::int64_t>{}));
  // Folder seven holds b and d directly. File c sits in its subfolder and is left out, so the
  // filter does not descend.
  EXPECT_EQ(listed_ids(seven.id, std::nullopt), (std::vector<std::int64_t>{d, b})) << "own files only";
  EXPECT_EQ(listed_ids(seven.id, 1), (std::vector<std::int64_t>{d}));
  EXPECT_EQ(listed_ids(sub.id, std::nullopt), (std::vector<std::int64_t>{c}));
  EXPECT_EQ(listed_ids(9999, std::nullopt), (std::vector<std::int64_t>{}));

  auto files = list_files(paths, keys, std::nullopt, 1);
  ASSERT_TRUE(files);
  EXPECT_EQ((*files)[0].folder_id, seven.id);
  EXPECT_EQ((*files)[0].mime, "text/plain");

  // Ids are never reused, even after the newest row is deleted.
  ASSERT_TRUE(delete_file(paths, keys, d));
  EXPECT_GT(upload("e").id, d);
}

TEST_F(StorageFileStore, FailedInsertLeavesNoFileBehind) {
  // No folder has the id 4242, so the insert breaks the foreign key. Both the uploads folder and
  // the table must then be empty, or the sealed file would stay on disk with no row leading to it.
  auto saved = save_upload_bytes(paths, keys, clock, bytes_of("orphan?"), "o.txt", "document", std::nullopt, 4242);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(files_in(paths.documents_dir).empty());
  EXPECT_EQ(query_text("SELECT count(*) FROM files"), "0");

  // Without the tables the insert fails too, and cleans up the same way.
  exec("DROP TABLE files");
  // Uses the kind "image" so that the clean-up is checked in the other uploads folder as well.
  saved = save_upload_bytes(paths, keys, clock, bytes_of("x"), "x", "image", std::nullopt, std::nullopt);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "no such table: files");
  EXPECT_TRUE(files_in(paths.images_dir).empty());
}

TEST_F(StorageFileStore, DeleteRemovesTheRowBeforeTheFile) {
  const SavedFile f = upload("to delete");
  const fs::path on_disk = paths.data_dir / f.stored_path;

  // A row that cannot be deleted keeps its file: nothing points nowhere.
  exec("CREATE TRIGGER keep_files BEFORE DELETE ON files BEGIN SELECT RAISE(ABORT, 'delete refused'); END");
  auto refused = delete_file(paths, keys, f.id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "delete refused");
  EXPECT_TRUE(fs::exists(on_disk));
  EXPECT_EQ(read_text(f.id), "to delete");
  exec("DROP TRIGGER keep_files");

  ASSERT_TRUE(delete_file(paths, keys, f.id));
  EXPECT_FALSE(fs::exists(on_disk));
  EXPECT_EQ(listed_ids(std::nullopt, std::nullopt), std::vector<std::int64_t>{});

  // Unknown ids and files already gone are not errors.
  EXPECT_TRUE(delete_file(paths, keys, f.id));
  const SavedFile g = upload("gone already");
  fs::remove(paths.data_dir / g.stored_path);
  EXPECT_TRUE(delete_file(paths, keys, g.id));
  EXPECT_EQ(query_text("SELECT count(*) FROM files"), "0");
}

TEST_F(StorageFileStore, MoveAndAnnotate) {
  const Folder target = folder("Target");
  const SavedFile f = upload("m");
  ASSERT_TRUE(move_file(paths, keys, f.id, target.id));
  EXPECT_EQ(listed_ids(target.id, std::nullopt), std::vector<std::int64_t>{f.id});
  // No folder is a valid target: it takes the file out of its folder and leaves it in the
  // unfiltered listing.
  ASSERT_TRUE(move_file(paths, keys, f.id, std::nullopt));
  EXPECT_EQ(listed_ids(target.id, std::nullopt), std::vector<std::int64_t>{});

  // The two unknown ids behave differently. A missing target folder violates the foreign key and
  // fails, while a missing file matches no row and counts as success.
  auto moved = move_file(paths, keys, f.id, 4242);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(move_file(paths, keys, 4242, target.id)) << "an unknown file changes nothing";

  const std::string metadata = R"({"expiryDate":"2030-01-31","importantDates":[]})";
  ASSERT_TRUE(update_file_metadata(paths, keys, f.id, metadata));
  EXPECT_TRUE(update_file_metadata(paths, keys, 4242, "x"));
  auto files = list_files(paths, keys, std::nullopt, std::nullopt);
  ASSERT_TRUE(files);
  EXPECT_EQ((*files)[0].metadata, metadata);
  // A default string_view has a null data pointer, and SQLite stores NULL when text is bound from
  // a null pointer. The quote() check tells the cases apart: it prints '' for empty text and NULL
  // for a missing value.
  ASSERT_TRUE(update_file_metadata(paths, keys, f.id, std::string_view{}));
  EXPECT_EQ(query_text("SELECT quote(metadata) FROM files"), "''") << "empty text, not NULL";
}

TEST_F(StorageFileStore, RenamesAreAllOrNothing) {
  const SavedFile first = upload("1", "real-estate-0-documents.pdf");
  const SavedFile second = upload("2", "real-estate-1-documents.pdf");
  // Lists names newest first, so the name of the second upload stands at the front in the
  // expectations below. On failure value_or supplies an empty list, and the loop keeps that
  // temporary alive while it runs.
  auto names = [&] {
    std::vector<std::string> out;
    auto files = list_files(paths, keys, std::nullopt, std::nullopt);
    EXPECT_TRUE(files) << files.error();
    for (const SavedFile& f : files.value_or(std::vector<SavedFile>{})) out.push_back(f.original_name);
    return out;
  };

  // A chain of renames through names the batch itself frees.
  const std::vector<FileRename> shift{{first.id, "Property Documents (removed item 1).pdf"},
                                      {second.id, "real-estate-0-documents.pdf"}};
  ASSERT_TRUE(rename_files(paths, keys, shift));
  EXPECT_EQ(names(), (std::vector<std::string>{"real-estate-0-documents.pdf", "Property Documents (removed item 1).pdf"}));
  EXPECT_EQ(read_text(second.id), "2") << "the stored file stays as it is";

  struct Case {
    std::vector<FileRename> batch;
    std::string error;
  };
  // In both batches the valid rename to "x.pdf" stands first and the bad entry second. Finding the
  // old names afterwards proves that the earlier entry was undone or never applied.
  for (const Case& refused : {Case{{{first.id, "x.pdf"}, {4242, "y.pdf"}}, "no stored file has the id 4242"},
                              Case{{{first.id, "x.pdf"}, {second.id, ""}}, "a file name cannot be empty"}}) {
    auto renamed = rename_files(paths, keys, refused.batch);
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error(), refused.error);
    EXPECT_EQ(names(), (std::vector<std::string>{"real-estate-0-documents.pdf", "Property Documents (removed item 1).pdf"}))
        << "nothing of a refused batch is renamed";
  }
}

TEST_F(StorageFileStore, TablesMissingGiveTheEngineMessage) {
  // The tables that refer to folders are dropped ahead of it.
  exec("DROP TABLE files; DROP TABLE folder_shares; DROP TABLE folders;");
  auto files = list_files(paths, keys, std::nullopt, std::nullopt);
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "no such table: files");
  auto folders = list_folders(paths, keys);
  ASSERT_FALSE(folders);
  EXPECT_EQ(folders.error(), "no such table: folders");
}

// Adds nothing to the fixture; a class of its own gives the folder tests a separate suite name
// while they keep the upload helpers.
class StorageFolders : public StorageFileStore {};

TEST_F(StorageFolders, CreateRenameAndList) {
  const Folder top = folder("taxes");
  EXPECT_EQ(top.name, "taxes");
  EXPECT_EQ(top.parent_id, std::nullopt);
  EXPECT_EQ(top.category, std::nullopt);
  EXPECT_EQ(top.created_at, top.updated_at);
  const Folder child = folder("", top.id);
  EXPECT_EQ(child.parent_id, top.id);
  folder("Banking");
  folder("apple");
  folder("taxes");  // names may repeat

  auto orphan = create_folder(paths, keys, clock, "orphan", 4242, std::nullopt);
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), "FOREIGN KEY constraint failed");

  EXPECT_EQ(top.created_at, util::rfc3339_utc(clock.wall()));
  // Moves the time on by 1.5 seconds so that the new updated_at differs from created_at. Without
  // this step a rename that forgot to update the time would pass.
  clock.advance(std::chrono::milliseconds(1500));
  auto renamed = rename_folder(paths, keys, clock, top.id, "Taxes 2026");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->name, "Taxes 2026");
  EXPECT_EQ(renamed->created_at, top.created_at);
  EXPECT_EQ(renamed->updated_at, util::rfc3339_utc(clock.wall()));
  auto missing = rename_folder(paths, keys, clock, 4242, "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Query returned no rows");

  auto all = list_folders(paths, keys);
  ASSERT_TRUE(all) << all.error();
  std::vector<std::string> names;
  for (const auto& f : *all) names.push_back(f.name);
  // Sorting ignores case: "apple" comes before "Banking", though byte order would put the capital
  // first. The list is flat, so the nested folder with the empty name appears too, and the refused
  // orphan does not.
  EXPECT_EQ(names, (std::vector<std::string>{"", "apple", "Banking", "taxes", "Taxes 2026"}));
}

TEST_F(StorageFolders, CategoryFolderIsUniqueAndKeepsItsName) {
  auto first = ensure_category_folder(paths, keys, clock, "wills", "Wills");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->category, "wills");
  EXPECT_EQ(first->parent_id, std::nullopt);
  // The category is the key and the name is used just at creation, so "Other name" is ignored and
  // the existing folder comes back unchanged.
  auto second = ensure_category_folder(paths, keys, clock, "wills", "Other name");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->name, "Wills");

  // Creating the same category directly hits the unique constraint instead of returning the
  // existing folder. The call after it checks that this failure did no harm to the lookup.
  auto duplicate = create_folder(paths, keys, clock, "Also wills", std::nullopt, std::string("wills"));
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: folders.category");
  auto still = ensure_category_folder(paths, keys, clock, "wills", "x");
  ASSERT_TRUE(still);
  EXPECT_EQ(still->id, first->id);

  auto other_case = ensure_category_folder(paths, keys, clock, "Wills", "Capital");
  ASSERT_TRUE(other_case);
  EXPECT_NE(other_case->id, first->id) << "the category match is case-sensitive";
}

TEST_F(StorageFolders, FolderHoldingFilesAnywhereBelowIsNotDeleted) {
  const Folder top = folder("top");
  const Folder sub = folder("sub", top.id);
  const Folder subsub = folder("subsub", sub.id);
  // Shares are set on two levels so that the counts also cover those of a nested folder: 2 must
  // survive the refused delete, and none may remain after the successful one.
  ASSERT_TRUE(set_folder_shares(paths, keys, clock, top.id, {{"ann@example.com", "read"}}));
  ASSERT_TRUE(set_folder_shares(paths, keys, clock, sub.id, {{"bob@example.com", "write"}}));
  const SavedFile f = upload("inside", "inside.txt", "document", subsub.id);

  // The file is two levels below the folder being deleted. Removing the tree would reach subsub,
  // which the file still refers to, so the whole delete fails and all three folders stay.
  auto refused = delete_folder(paths, keys, top.id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(query_text("SELECT count(*) FROM folders"), "3");
  EXPECT_EQ(query_text("SELECT count(*) FROM folder_shares"), "2");

  ASSERT_TRUE(move_file(paths, keys, f.id, std::nullopt));
  ASSERT_TRUE(delete_folder(paths, keys, top.id));
  EXPECT_EQ(query_text("SELECT count(*) FROM folders"), "0");
  EXPECT_EQ(query_text("SELECT count(*) FROM folder_shares"), "0");
  EXPECT_EQ(read_text(f.id), "inside");
  EXPECT_TRUE(delete_folder(paths, keys, top.id)) << "an unknown id succeeds";
}

TEST_F(StorageFolders, ShareListIsReplacedWholeOrNotAtAll) {
  const Folder f = folder("shared");
  auto set = set_folder_shares(paths, keys, clock, f.id, {{"Bob", "write"}, {"alice", "read"}});
  ASSERT_TRUE(set) << set.error();
  ASSERT_EQ(set->size(), 2u);
  // Principals are sorted without regard to case, so "alice" precedes "Bob" although B has the
  // lower byte value. The order passed in, Bob first, is not kept.
  EXPECT_EQ((*set)[0].principal, "alice");
  EXPECT_EQ((*set)[1].principal, "Bob");
  EXPECT_EQ((*set)[0].created_at, (*set)[1].created_at);
  EXPECT_EQ((*set)[0].folder_id, f.id);

  // The second "carol" collides even though the permission differs, since uniqueness covers folder
  // and principal. The former list must still be there afterwards, so replacing it has to be
  // undone as one unit.
  auto duplicate = set_folder_shares(paths, keys, clock, f.id, {{"carol", "read"}, {"carol", "write"}});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: folder_shares.folder_id, folder_shares.principal");
  auto kept = list_folder_shares(paths, keys, f.id);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].principal, "alice");
  EXPECT_EQ((*kept)[1].permission, "write");

  auto unknown = set_folder_shares(paths, keys, clock, 4242, {{"dave", "read"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "FOREIGN KEY constraint failed");

  // An empty list is a valid replacement that removes all shares. Listing the shares of an unknown
  // folder also gives an empty list, whereas setting them on one fails.
  auto cleared = set_folder_shares(paths, keys, clock, f.id, {});
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->empty());
  auto none = list_folder_shares(paths, keys, 4242);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(StorageFolders, RowsOfTheWrongTypeFailTheMapping) {
  exec("INSERT INTO folders(name, parent_id, created_at, updated_at) VALUES('odd', NULL, 't', 't')");
  // SQLite keeps a blob as a blob even in a text column, so the wrong type really reaches the
  // reader. The index in the message counts from 0, which makes name the second column, and one
  // bad row fails the whole listing.
  exec("UPDATE folders SET name = x'6f6464'");  // a blob where text belongs
  auto folders = list_folders(paths, keys);
  ASSERT_FALSE(folders);
  EXPECT_EQ(folders.error(), "invalid column type at index 1 (name): expected text, found a blob");
}

TEST(StorageRecords, SerialiseInFieldOrderWithNulls) {
  // The fields are filled by position, so reordering the struct's members breaks this as well as
  // the output. ordered_json keeps insertion order where plain json would sort the keys, and
  // absent values are written as null, not left out.
  const SavedFile f{7, "image", "a.png", "uploads/images/x.bin", std::nullopt, 5, "t", std::nullopt, std::nullopt};
  EXPECT_EQ(nlohmann::ordered_json(f).dump(),
            R"({"id":7,"kind":"image","original_name":"a.png","stored_path":"uploads/images/x.bin","mime":null,)"
            R"("size":5,"created_at":"t","folder_id":null,"metadata":null})");
  const Folder d{3, "n", 1, std::string("wills"), "c", "u"};
  EXPECT_EQ(nlohmann::ordered_json(d).dump(),
            R"({"id":3,"name":"n","parent_id":1,"category":"wills","created_at":"c","updated_at":"u"})");
  const FolderShare s{3, "p", "read", "c"};
  EXPECT_EQ(nlohmann::ordered_json(s).dump(), R"({"folder_id":3,"principal":"p","permission":"read","created_at":"c"})");
}

}  // namespace
}  // namespace quillory::storage
