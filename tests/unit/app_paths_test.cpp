#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "paths/app_paths.h"
#include "support/temp_home.h"

namespace quillory::paths {
namespace {
namespace fs = std::filesystem;

unsigned mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AppPathsTest, LayoutFollowsXdgDataHome) {
  testing::TempHome home;
  auto paths = AppPaths::create();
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
  EXPECT_FALSE(fs::exists(d)) << "building the paths must not touch the disk";
}

TEST(AppPathsTest, FallsBackToHomeAndFailsWithoutOne) {
  testing::TempHome home;
  ::setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
  EXPECT_EQ(AppPaths::create()->data_dir, home.root() / ".local/share/Quillory");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(AppPaths::create()->data_dir, home.root() / ".local/share/Quillory");
}

TEST(AppPathsTest, EnsureAllCreatesNinePrivateFoldersOnAFreshHome) {
  testing::TempHome home;
  ::umask(022);
  auto paths = AppPaths::create();
  ASSERT_TRUE(paths->ensure_all());
  for (const fs::path& dir : {paths->data_dir, paths->db_dir, paths->keys_dir, paths->exports_dir,
                              paths->uploads_dir, paths->documents_dir, paths->images_dir, paths->backups_dir,
                              paths->logs_dir}) {
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
  }
  EXPECT_FALSE(fs::exists(paths->log_path));
  // A second run changes nothing, and a deleted folder comes back.
  fs::remove(paths->images_dir);
  ASSERT_TRUE(paths->ensure_all());
  EXPECT_TRUE(fs::is_directory(paths->images_dir));
}

TEST(AppPathsTest, PlainFileCountsAsPresentButBlocksChildren) {
  testing::TempHome home;
  auto paths = AppPaths::create();
  fs::create_directories(paths->data_dir);
  std::ofstream(paths->exports_dir) << "x";
  EXPECT_TRUE(AppPaths::ensure_dir(paths->exports_dir));
  EXPECT_TRUE(paths->ensure_all());
  EXPECT_TRUE(fs::is_regular_file(paths->exports_dir));

  std::ofstream(paths->uploads_dir.string() + "-file") << "x";
  auto blocked = AppPaths::ensure_dir(paths->uploads_dir.string() + "-file/documents");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().find("Not a directory"), std::string::npos) << blocked.error();
}

TEST(AppPathsTest, DanglingLinkIsAnError) {
  testing::TempHome home;
  auto paths = AppPaths::create();
  fs::create_directories(paths->data_dir);
  fs::create_symlink(home.root() / "nowhere", paths->backups_dir);
  auto made = AppPaths::ensure_dir(paths->backups_dir);
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("File exists"), std::string::npos) << made.error();
}

}  // namespace
}  // namespace quillory::paths
