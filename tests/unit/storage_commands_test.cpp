/*
 * Runs the storage commands by name through a CoreFixture and checks their JSON replies and error
 * texts. Arguments go in as dumped JSON; ok hands back the reply and fails the error text, so a
 * test reads as a sequence of calls in which later steps use ids from earlier replies. SetUp
 * provides keys and data folders but no schema, so the tests that work on folders and files first
 * call load_profile_data, which creates the tables.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/core_fixture.h"
#include "util/base64.h"

namespace quillory::commands {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Binary mode keeps the bytes as they are, which matters for searching an encrypted database file.
// A file that cannot be opened gives an empty text.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class StorageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bundle must be in the keystore before the first command that opens the database. It
    // holds two base64 texts, each of a 32-byte key.
    core.keystore.put("Quillory", "keys_bundle",
                      "{\"device_key\":\"" + util::base64_encode(std::string(32, 'D')) + "\",\"db_key\":\"" +
                          util::base64_encode(std::string(32, 'K')) + "\"}");
    // The commands do not make the database folder themselves; DatabaseNeedsItsFolder shows the
    // error they give without it.
    auto paths = core.app_paths.resolve();
    ASSERT_TRUE(paths);
    ASSERT_TRUE(paths->ensure_all());
  }

  // A rejected command is a non-fatal failure and yields a null Json, so the test runs on. Null is
  // also the reply of commands that have nothing to report, so the expectation here is what tells
  // the two apart.
  Json ok(std::string_view name, const Json& args = Json::object()) {
    auto reply = core.call(name, args.dump());
    EXPECT_TRUE(reply) << name << ": " << reply.error();
    return reply ? *reply : Json();
  }

  // The counterpart of ok: an unexpected answer is reported and gives an empty text, which then
  // fails to match the error the caller expects.
  std::string fails(std::string_view name, const Json& args = Json::object()) {
    auto reply = core.call(name, args.dump());
    EXPECT_FALSE(reply) << name << " answered " << (reply ? reply->dump() : "");
    return reply ? std::string() : reply.error();
  }

  // ordered_json iterates in insertion order, so comparing this list checks the order of a
  // record's fields as well as their names.
  static std::vector<std::string> keys_of(const Json& record) {
    std::vector<std::string> out;
    for (const auto& [k, v] : record.items()) out.push_back(k);
    return out;
  }

  testing::CoreFixture core;
};

TEST_F(StorageCommands, ProfileLoadsAndSavesThroughTheTable) {
  EXPECT_EQ(fails("list_folders_cmd"), "no such table: folders") << "only the profile commands create the schema";
  // Json("{}") is a JSON string of two characters, not an object: the profile crosses the command
  // boundary as text.
  EXPECT_EQ(ok("load_profile_data"), Json("{}"));
  EXPECT_EQ(ok("save_profile_data", {{"profileJson", "{\"_lastModified\":1}"}}), Json(nullptr));
  EXPECT_EQ(ok("load_profile_data"), Json("{\"_lastModified\":1}"));
  EXPECT_EQ(ok("maybe_snapshot_profile_cmd"), Json(nullptr)) << "saved just now, 3 days by default";
  EXPECT_EQ(ok("maybe_snapshot_profile_cmd", {{"stableDays", nullptr}}), Json(nullptr));
  // With zero days the profile saved a moment ago is already old enough, and the reply is the path
  // of the snapshot file.
  const Json path = ok("maybe_snapshot_profile_cmd", {{"stableDays", 0}});
  ASSERT_TRUE(path.is_string());
  EXPECT_TRUE(fs::exists(path.get<std::string>()));
  // No save has happened since the snapshot above, so the same request now answers null instead of
  // writing a second copy.
  EXPECT_EQ(ok("maybe_snapshot_profile_cmd", {{"stableDays", 0}}), Json(nullptr));
  EXPECT_NE(fails("save_profile_data", {{"profileJson", nullptr}}).find("profileJson"), std::string::npos);
}

TEST_F(StorageCommands, DatabaseNeedsItsFolder) {
  // SetUp has already made the folder, so it is taken away again before the first command opens
  // the database.
  fs::remove_all(core.home.data_dir() / "database");
  EXPECT_EQ(fails("load_profile_data"), "unable to open database file");
}

TEST_F(StorageCommands, FilesRoundTripAsRecordsAndBase64) {
  // Called for its side effect: without it create_folder_cmd would find no folders table.
  ok("load_profile_data");
  const Json folder = ok("create_folder_cmd", {{"name", "Wills"}, {"category", "wills"}});
  EXPECT_EQ(keys_of(folder),
            (std::vector<std::string>{"id", "name", "parent_id", "category", "created_at", "updated_at"}));
  EXPECT_EQ(folder["parent_id"], Json(nullptr));

  const Json saved =
      ok("save_upload", {{"args", {{"fileBytes", {104, 105, 0, 255}}, {"fileName", "hi.bin"}, {"kind", "images"}}}});
  EXPECT_EQ(keys_of(saved), (std::vector<std::string>{"id", "kind", "original_name", "stored_path", "mime", "size",
                                                      "created_at", "folder_id", "metadata"}));
  // The upload asked for "images"; the stored record carries the singular.
  EXPECT_EQ(saved["kind"], "image");
  EXPECT_EQ(saved["size"], 4);
  EXPECT_EQ(saved["mime"], Json(nullptr));
  EXPECT_EQ(saved["folder_id"], Json(nullptr));
  EXPECT_EQ(saved["metadata"], Json(nullptr));
  const std::int64_t id = saved["id"];

  // The upload included a zero byte and 255, so content handled as text would be damaged. In
  // base64, 104, 105, 0 become "aGkA" and the lone 255 becomes "/w==".
  EXPECT_EQ(ok("read_file_bytes_cmd", {{"fileId", id}}), Json("aGkA/w=="));
  EXPECT_EQ(ok("move_file_cmd", {{"fileId", id}, {"folderId", folder["id"]}}), Json(nullptr));
  EXPECT_EQ(ok("update_file_metadata_cmd", {{"fileId", id}, {"metadata", "{}"}}), Json(nullptr));
  EXPECT_EQ(ok("rename_files_cmd", {{"renames", {{{"fileId", id}, {"name", "hello.bin"}}}}}), Json(nullptr));
  // Just one file is stored, so the next id is certain to be unknown.
  EXPECT_EQ(fails("rename_files_cmd", {{"renames", {{{"fileId", id + 1}, {"name", "x"}}}}}),
            "no stored file has the id " + std::to_string(id + 1));
  // A null limit is accepted like a missing one. This single listing shows the move, the metadata
  // and the rename together.
  const Json listed = ok("list_files_cmd", {{"folderId", folder["id"]}, {"limit", nullptr}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["folder_id"], folder["id"]);
  EXPECT_EQ(listed[0]["metadata"], "{}");
  EXPECT_EQ(listed[0]["original_name"], "hello.bin");
  EXPECT_EQ(ok("list_files_cmd").size(), 1u);

  // The file still refers to the folder, so the folder cannot go first; the same call succeeds
  // below once the file is deleted.
  EXPECT_EQ(fails("delete_folder_cmd", {{"folderId", folder["id"]}}), "FOREIGN KEY constraint failed");
  EXPECT_EQ(ok("delete_file_cmd", {{"fileId", id}}), Json(nullptr));
  EXPECT_EQ(fails("read_file_bytes_cmd", {{"fileId", id}}), "Query returned no rows");
  EXPECT_EQ(ok("list_files_cmd"), Json::array());
  EXPECT_EQ(ok("delete_folder_cmd", {{"folderId", folder["id"]}}), Json(nullptr));
}

TEST_F(StorageCommands, FoldersAndSharesThroughTheTable) {
  ok("load_profile_data");
  const Json first = ok("ensure_category_folder_cmd", {{"category", "insurance"}, {"defaultName", "Insurance"}});
  // The category decides which folder is meant. The default name counts when the folder is
  // created, so "Policies" changes nothing here.
  const Json again = ok("ensure_category_folder_cmd", {{"category", "insurance"}, {"defaultName", "Policies"}});
  EXPECT_EQ(again, first);
  const Json renamed = ok("rename_folder_cmd", {{"folderId", first["id"]}, {"name", "Cover"}});
  EXPECT_EQ(renamed["name"], "Cover");
  EXPECT_EQ(renamed["created_at"], first["created_at"]);
  ok("create_folder_cmd", {{"name", "child"}, {"parentId", first["id"]}});
  EXPECT_EQ(ok("list_folders_cmd").size(), 2u);

  // A share may be given as an object or as a pair of principal and permission; both forms are
  // mixed here.
  const Json shares = ok("set_folder_shares_cmd", {{"folderId", first["id"]},
                                                   {"shares", Json::array({{{"principal", "Bea"}, {"permission", "read"}},
                                                                           Json::array({"al", "write"})})}});
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(keys_of(shares[0]), (std::vector<std::string>{"folder_id", "principal", "permission", "created_at"}));
  // The given order and plain byte order ('B' is 0x42, 'a' is 0x61) would both put "Bea" first, so
  // this pins a listing that does neither.
  EXPECT_EQ(shares[0]["principal"], "al");
  // Json::array is spelled out because nlohmann turns a brace list of pairs that start with a
  // string into an object. Naming "x" twice breaks the unique constraint.
  EXPECT_EQ(fails("set_folder_shares_cmd",
                  {{"folderId", first["id"]}, {"shares", Json::array({Json::array({"x", "r"}), Json::array({"x", "w"})})}})
                .rfind("UNIQUE constraint failed: ", 0),
            0u);
  // The refused call must leave the earlier shares in place, so replacing the list is all or
  // nothing.
  EXPECT_EQ(ok("list_folder_shares_cmd", {{"folderId", first["id"]}}), shares);
}

// The web interface's records beside the profile: a fresh data folder gets
// the schema from them too; each name keeps its own text; null removes it;
// the text is encrypted on disk and reaches neither the profile nor an
// export; an unknown name is refused before anything is written.
TEST_F(StorageCommands, LocalRecordsKeepTheirTextsBesideTheProfile) {
  const fs::path db = core.paths().db_path;
  for (const Json& name : {Json("profile"), Json("statement-manual-items "), Json(""), Json("../meta")}) {
    EXPECT_EQ(fails("save_local_record_cmd", {{"name", name}, {"value", "x"}}),
              "no record is kept under the name \"" + name.get<std::string>() + "\"");
    EXPECT_EQ(fails("load_local_record_cmd", {{"name", name}}).rfind("no record is kept under the name", 0), 0u);
  }
  // No command before this point was accepted, so the database file must not even exist yet.
  EXPECT_FALSE(fs::exists(db)) << "a refused name touched the database";
  EXPECT_NE(fails("save_local_record_cmd", {{"value", "x"}}).find("name"), std::string::npos);

  const std::vector<std::string> names = {"statement-manual-items", "statement-manual-items-unreadable",
                                          "statement-item-details", "statement-item-details-unreadable"};
  for (const std::string& name : names) EXPECT_EQ(ok("load_local_record_cmd", {{"name", name}}), Json(nullptr)) << name;
  // Each text contains its own record name, so a value stored under the wrong name would show up
  // in the next loop.
  for (const std::string& name : names) {
    EXPECT_EQ(ok("save_local_record_cmd", {{"name", name}, {"value", "Lender " + name + " ANZ Bank"}}), Json(nullptr));
  }
  for (const std::string& name : names) {
    EXPECT_EQ(ok("load_local_record_cmd", {{"name", name}}), Json("Lender " + name + " ANZ Bank"));
  }
  // Replaced, then removed with a missing value and with null.
  ok("save_local_record_cmd", {{"name", names[0]}, {"value", "{\"assets\":[]}"}});
  EXPECT_EQ(ok("load_local_record_cmd", {{"name", names[0]}}), Json("{\"assets\":[]}"));
  ok("save_local_record_cmd", {{"name", names[1]}});
  ok("save_local_record_cmd", {{"name", names[3]}, {"value", nullptr}});
  EXPECT_EQ(ok("load_local_record_cmd", {{"name", names[1]}}), Json(nullptr));
  EXPECT_EQ(ok("load_local_record_cmd", {{"name", names[3]}}), Json(nullptr));

  EXPECT_EQ(ok("load_profile_data"), Json("{}"));
  // By now names[0] has been overwritten and names[1] and names[3] removed, so names[2] is the
  // record whose text the exports and the raw file are searched for.
  for (const char* export_command : {"export_profile_csv_cmd", "export_profile_pdf_cmd"}) {
    const auto text = file_text(ok(export_command).get<std::string>());
    EXPECT_EQ(text.find("ANZ Bank"), std::string::npos) << export_command;
  }
  const auto raw = file_text(db);
  EXPECT_EQ(raw.find("ANZ Bank"), std::string::npos) << "the records are stored in the clear";
  EXPECT_EQ(raw.find("statement-item-details"), std::string::npos);
}

}  // namespace
}  // namespace quillory::commands
