/*
 * Runs the app's commands by name through a CoreFixture and checks both their replies and what
 * they leave on disk. The commands depend on each other: get_data_dir_cmd makes the folders,
 * load_profile_data or save_profile_data makes the tables, and the open and export commands need
 * both. File contents go in through save_upload, whose returned id is then passed to
 * open_file_in_system_cmd. The fixture's opener keeps a list of the paths it was asked to open, so
 * a test can also show that a command opened nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "commands/app_commands.h"
#include "support/core_fixture.h"
#include "util/base64.h"

namespace quillory::commands {
namespace {
namespace fs = std::filesystem;

class AppCommandsTest : public ::testing::Test {
 protected:
  // Must stay above runtime_dir, whose initializer reads f.home: members are built in the order
  // they are declared.
  testing::CoreFixture f;
  // The runtime folder that holds the folder of opened copies.
  fs::path runtime_dir = f.home.opened_files_dir().parent_path();

  // Makes only the parent folder. The folder of opened copies is left to the command, so that a
  // test can check the mode it is created with.
  void SetUp() override {
    fs::create_directories(runtime_dir);
    // create_directories leaves the mode to the umask; this sets it to exactly 0700.
    fs::permissions(runtime_dir, fs::perms::owner_all);
  }

  // Stores the content through save_upload and returns its id, or -1 after recording a failure. It
  // uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::int64_t upload(const std::string& name, const std::string& content) {
    std::string bytes = "[";
    for (std::size_t i = 0; i < content.size(); ++i) {
      // Bytes are written as decimal numbers, so "hi" becomes [104,105]. Without the cast, a byte
      // such as 0xFF would come out as -1 instead of 255 where char is signed.
      bytes += (i ? "," : "") + std::to_string(static_cast<unsigned char>(content[i]));
    }
    bytes += "]";
    Json args = {{"args", {{"fileName", name}, {"kind", "document"}}}};
    std::string text = args.dump();
    // Splices the byte list in just after the brace of the inner object, giving
    // {"args":{"fileBytes":[104,105],"fileName":...}}. The search relies on dump() writing no
    // spaces and on fileName being the first key of that object.
    text.insert(text.find("{\"fileName\"") + 1, "\"fileBytes\":" + bytes + ",");
    auto saved = f.call("save_upload", text);
    EXPECT_TRUE(saved) << saved.error();
    return saved ? (*saved)["id"].get<std::int64_t>() : -1;
  }

  // A file that cannot be opened reads as an empty string, so a missing copy shows up as a failed
  // comparison.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(AppCommandsTest, InitializeAppCreatesTheFoldersAndNeedsThePublicKey) {
  // This call fails for want of the key file, yet the folders checked below exist afterwards: they
  // are made before the key is read.
  auto first = f.call("initialize_app");
  ASSERT_FALSE(first);
  EXPECT_NE(first.error().find("No such file or directory"), std::string::npos) << first.error();
  auto paths = f.paths();
  for (const fs::path& dir : {paths.db_dir, paths.keys_dir, paths.exports_dir, paths.documents_dir,
                              paths.images_dir, paths.backups_dir, paths.logs_dir}) {
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
  }
  EXPECT_FALSE(fs::exists(paths.public_key_path)) << "initialize_app never creates keys";

  // Asking for the public key is what brings the key file into being, so the same initialize_app
  // call succeeds after it.
  const auto key = f.call("get_public_key");
  ASSERT_TRUE(key);
  auto info = f.call("initialize_app");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->dump(), Json({{"data_dir", paths.data_dir.string()}, {"public_key_b64", *key}}).dump());

  // The three bytes "abc" are YWJj in base64. The changed answer shows that the file is read again
  // on each call and that its length is not checked.
  std::ofstream(paths.public_key_path, std::ios::trunc) << "abc";
  EXPECT_EQ((*f.call("initialize_app"))["public_key_b64"], "YWJj");
}

TEST_F(AppCommandsTest, DataFolderCommandsAnswerThePathAndOpenIt) {
  const std::string dir = f.home.data_dir().string();
  EXPECT_EQ(*f.call("get_data_dir_cmd"), dir);
  EXPECT_EQ(*f.call("get_data_dir_cmd"), dir);
  EXPECT_TRUE(f.opener.opened().empty());
  EXPECT_EQ(*f.call("open_data_dir_cmd"), dir);
  EXPECT_EQ(f.opener.opened(), std::vector<std::string>{dir});
}

TEST_F(AppCommandsTest, OpenFileWritesAPrivateCopyUnderTheLastNamePart) {
  ASSERT_TRUE(f.call("get_data_dir_cmd"));  // creates the folders
  ASSERT_TRUE(f.call("load_profile_data"));  // creates the tables

  auto missing = f.call("open_file_in_system_cmd", R"({"fileId":99})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "File not found");
  EXPECT_TRUE(f.opener.opened().empty());

  // Only the last part of the name counts, so both uploads lead to the same copy, report.txt, and
  // the second must replace the first.
  const auto first = upload("/etc/../../escape/report.txt", "first copy");
  const auto second = upload("report.txt", "second copy");
  ASSERT_TRUE(f.call("open_file_in_system_cmd", "{\"fileId\":" + std::to_string(first) + "}"));
  const fs::path dir = *opened_files_dir(f.app_paths);
  EXPECT_EQ(dir.parent_path(), runtime_dir);
  const fs::path copy = dir / "report.txt";
  EXPECT_EQ(read(copy), "first copy");
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);

  // A link planted at the name is replaced, never written through.
  const fs::path victim = f.home.root() / "victim.txt";
  std::ofstream(victim) << "untouched";
  // The first copy has to go, since a link cannot be created at a name that is taken.
  fs::remove(copy);
  fs::create_symlink(victim, copy);
  ASSERT_TRUE(f.call("open_file_in_system_cmd", "{\"fileId\":" + std::to_string(second) + "}"));
  EXPECT_EQ(read(victim), "untouched");
  EXPECT_FALSE(fs::is_symlink(copy));
  EXPECT_EQ(read(copy), "second copy");
  // Two entries for three requests: the unknown id 99 never reached the opener.
  EXPECT_EQ(f.opener.opened(), (std::vector<std::string>{copy.string(), copy.string()}));
}

TEST_F(AppCommandsTest, OpenFileRefusesNamesThatNameNoFile) {
  ASSERT_TRUE(f.call("get_data_dir_cmd"));
  ASSERT_TRUE(f.call("load_profile_data"));
  // The last part of these names is empty, "." or "..". The upload itself accepts them; the
  // refusal comes when the file is opened.
  for (const char* name : {"folder/", "..", "a/..", "."}) {
    const auto id = upload(name, "x");
    auto reply = f.call("open_file_in_system_cmd", "{\"fileId\":" + std::to_string(id) + "}");
    ASSERT_FALSE(reply) << name;
    EXPECT_NE(reply.error().find("not a usable file name"), std::string::npos) << reply.error();
  }
  EXPECT_TRUE(f.opener.opened().empty());
}

TEST_F(AppCommandsTest, ExportCommandsWriteOpenAndNeedTheTables) {
  ASSERT_TRUE(f.call("get_data_dir_cmd"));
  // The folders exist but no table does yet, so the export gets as far as the database and returns
  // its error text.
  auto early = f.call("export_profile_csv_cmd");
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "no such table: profile");

  // profileJson is a string that itself holds JSON, hence the escaped quotes. Saving also creates
  // the table that the export above lacked.
  ASSERT_TRUE(f.call("save_profile_data", R"({"profileJson":"{\"personal.fullName\":\"Ana Ngata\"}"})"));
  const auto paths = f.paths();
  EXPECT_EQ(*f.call("export_profile_pdf_cmd"), paths.profile_pdf_path.string());
  EXPECT_TRUE(f.opener.opened().empty());
  // An empty list of sections is accepted, and the result goes to the same PDF path as a full
  // export.
  EXPECT_EQ(*f.call("print_profile_sections_cmd", R"({"sections":[]})"), paths.profile_pdf_path.string());
  EXPECT_EQ(*f.call("open_profile_pdf_cmd"), paths.profile_pdf_path.string());
  const auto csv = f.call("open_profile_csv_cmd");
  ASSERT_TRUE(csv) << csv.error();
  EXPECT_NE(read(csv->get<std::string>()).find("Ana Ngata"), std::string::npos);
  // The plain export adds nothing here; printing and opening account for the two PDF entries, and
  // the CSV comes last.
  EXPECT_EQ(f.opener.opened(), (std::vector<std::string>{paths.profile_pdf_path.string(),
                                                         paths.profile_pdf_path.string(), csv->get<std::string>()}));
}

}  // namespace
}  // namespace quillory::commands
