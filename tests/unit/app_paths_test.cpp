/*
 * Checks how the app's paths are worked out and how their folders are made. Some tests compare
 * values only: a resolver, data_dir_from or opened_files_dir_from turns given sources into paths,
 * or into nothing or an error when there is no usable home. The others resolve the paths under a
 * TempHome, put files or links in the way where needed, and look at what ensure_all and ensure_dir
 * leave on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "paths/app_paths.h"
#include "paths/resolver.h"
#include "support/temp_home.h"

namespace quillory::paths {
namespace {
namespace fs = std::filesystem;

// Follows links. When stat fails the zeroed struct gives 0, so a missing folder cannot pass for
// one with mode 0700.
unsigned mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  // Drops the file type but keeps the setuid, setgid and sticky bits: a folder's 040700 becomes
  // 0700, while an unexpected sticky bit would still show as 01700.
  return st.st_mode & 07777;
}

TEST(AppPathsTest, LayoutUnderTheResolvedDataFolder) {
  testing::TempHome home;
  auto paths = home.resolver().resolve();
  ASSERT_TRUE(paths);
  const fs::path d = home.data_dir();
  EXPECT_EQ(paths->data_dir, d);
  EXPECT_EQ(paths->db_path, d / "database/user_data.db");
  EXPECT_EQ(paths->public_key_path, d / "keys/public_key.bin");
  EXPECT_EQ(paths->private_key_path, d / "keys/encrypted_private_key.bin");
  EXPECT_EQ(paths->profile_pdf_path, d / "exports/information_profile.pdf");
  EXPECT_EQ(paths->documents_dir, d / "uploads/documents");
  EXPECT_EQ(paths->images_dir, d / "uploads/images");
  EXPECT_EQ(paths->backups_dir, d / "backups");
  EXPECT_EQ(paths->log_path, d / "logs/app.log");
  // The folder is absent from a fresh TempHome and must still be absent once the paths are
  // resolved.
  EXPECT_FALSE(fs::exists(d)) << "building the paths must not touch the disk";
}

// The data folder: XDG_DATA_HOME when absolute, else HOME when absolute,
// else the user database's home; nothing without an absolute home.
TEST(AppPathsTest, DataFolderFollowsXdgDataHomeThenHome) {
  using S = DataFolderSources;
  const auto none = std::nullopt;
  struct Case {
    S sources;
    std::optional<fs::path> want;
  } cases[] = {
      {S{"/x/data", "/home/a", "/home/db"}, fs::path("/x/data/Quillory")},
      {S{"relative/not/allowed", "/home/a", none}, fs::path("/home/a/.local/share/Quillory")},
      {S{"", "/home/a", none}, fs::path("/home/a/.local/share/Quillory")},
      {S{none, "/home/a", "/home/db"}, fs::path("/home/a/.local/share/Quillory")},
      {S{none, "relative", "/home/db"}, fs::path("/home/db/.local/share/Quillory")},
      {S{none, "", "/home/db"}, fs::path("/home/db/.local/share/Quillory")},
      {S{none, none, "relative"}, std::nullopt},
      {S{none, none, none}, std::nullopt},
  };
  for (const Case& c : cases) {
    // XDG_DATA_HOME gets only "Quillory" appended, while a home gets ".local/share/Quillory". An
    // empty or relative value counts as unset: with no XDG value and HOME "relative", the answer
    // comes from /home/db.
    EXPECT_EQ(data_dir_from(c.sources), c.want)
        << c.sources.xdg_data_home.value_or("-") << " " << c.sources.home.value_or("-") << " "
        << c.sources.user_database_home.value_or("-");
  }
  // A runtime folder is used without the user id, but the fallback under /tmp carries it (7 gives
  // quillory-opened-7), which keeps users who share /tmp apart. The relative "run" is treated like
  // a missing value.
  EXPECT_EQ(opened_files_dir_from("/run/user/7", "/tmp", 7), fs::path("/run/user/7/quillory-opened"));
  EXPECT_EQ(opened_files_dir_from("run", "/tmp", 7), fs::path("/tmp/quillory-opened-7"));
  EXPECT_EQ(opened_files_dir_from(std::nullopt, "/tmp", 7), fs::path("/tmp/quillory-opened-7"));
}

TEST(AppPathsTest, UnknownHomeFailsWithTheFixedText) {
  // The missing data folder alone makes resolve() fail; the second argument, the folder for opened
  // copies, is valid.
  const FixedAppPathsResolver nowhere(std::nullopt, "/tmp");
  auto paths = nowhere.resolve();
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error(), "failed to resolve app data dir");
}

TEST(AppPathsTest, EnsureAllCreatesNinePrivateFoldersOnAFreshHome) {
  testing::TempHome home;
  ::umask(022);
  auto paths = home.resolver().resolve();
  ASSERT_TRUE(paths->ensure_all());
  for (const fs::path& dir : {paths->data_dir, paths->db_dir, paths->keys_dir, paths->exports_dir,
                              paths->uploads_dir, paths->documents_dir, paths->images_dir, paths->backups_dir,
                              paths->logs_dir}) {
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    // With the umask set to 022 above, a plain mkdir with mode 0777 would give 0755, so 0700 has
    // to come from ensure_all.
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
  }
  // Only the folder of the log is made, not the log file.
  EXPECT_FALSE(fs::exists(paths->log_path));
  // A second run changes nothing, and a deleted folder comes back.
  fs::remove(paths->images_dir);
  // Eight of the nine folders are still there, so one that exists must count as success.
  ASSERT_TRUE(paths->ensure_all());
  EXPECT_TRUE(fs::is_directory(paths->images_dir));
}

TEST(AppPathsTest, PlainFileCountsAsPresentButBlocksChildren) {
  testing::TempHome home;
  auto paths = home.resolver().resolve();
  fs::create_directories(paths->data_dir);
  std::ofstream(paths->exports_dir) << "x";
  // Success means that the name is taken, not that it is a folder; a caller finds out only when it
  // puts something inside.
  EXPECT_TRUE(AppPaths::ensure_dir(paths->exports_dir));
  EXPECT_TRUE(paths->ensure_all());
  EXPECT_TRUE(fs::is_regular_file(paths->exports_dir));

  // A sibling named after uploads_dir plus "-file", so the real uploads folder made by ensure_all
  // stays usable.
  std::ofstream(paths->uploads_dir.string() + "-file") << "x";
  // Here the plain file is a parent of the wanted folder, so creation fails with the system's "Not
  // a directory".
  auto blocked = AppPaths::ensure_dir(paths->uploads_dir.string() + "-file/documents");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().find("Not a directory"), std::string::npos) << blocked.error();
}

TEST(AppPathsTest, DanglingLinkIsAnError) {
  testing::TempHome home;
  auto paths = home.resolver().resolve();
  fs::create_directories(paths->data_dir);
  // The link's target does not exist: following the link finds nothing, yet its name is taken, so
  // a folder cannot be created there either.
  fs::create_symlink(home.root() / "nowhere", paths->backups_dir);
  auto made = AppPaths::ensure_dir(paths->backups_dir);
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("File exists"), std::string::npos) << made.error();
}

}  // namespace
}  // namespace quillory::paths
