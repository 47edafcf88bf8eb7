// Replacing the installed program file through a staged file beside it.
#include "app/program_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app_test_support.h"

namespace quillory::app {
namespace {

using apptest::read_file;
using apptest::TempDir;
using apptest::write_file;
namespace fs = std::filesystem;

// The span borrows the characters of `s` without copying them, so they must outlive it; the string
// literals passed below do.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Counts direct children only, without "." and "..", so a folder holding just the target gives 1.
std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ProgramFile, CommitReplacesTheFileWholeAndKeepsItsPermissions) {
  TempDir dir;
  const fs::path target = dir.path() / "quillory";
  write_file(target, "old program");
  // A plainly created file gets no execute bits, so finding 0750 after the commit shows that the
  // mode was carried over.
  ASSERT_EQ(::chmod(target.c_str(), 0750), 0);

  auto staged = StagedFile::create_beside(target);
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(staged->path().parent_path(), target.parent_path());
  // Two writes before one commit check that the second appends: "new " and "program" must read
  // back as "new program".
  ASSERT_TRUE(staged->write(bytes("new ")));
  ASSERT_TRUE(staged->write(bytes("program")));
  EXPECT_EQ(read_file(target), "old program") << "nothing changes before commit";
  auto done = staged->commit();
  ASSERT_TRUE(done) << done.error();

  EXPECT_EQ(read_file(target), "new program");
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits from `st_mode` but keeps setuid, setgid and sticky, so a
  // stray one would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(entries(dir.path()), 1u) << "no temporary file is left behind";
}

TEST(ProgramFile, DroppedStagedFileLeavesTheOldFileAndNoTrace) {
  TempDir dir;
  const fs::path target = dir.path() / "quillory";
  write_file(target, "old program");
  {
    // The block ends the staged file's life without a commit, so its cleanup has run before the
    // checks below.
    auto staged = StagedFile::create_beside(target);
    ASSERT_TRUE(staged);
    ASSERT_TRUE(staged->write(bytes("half")));
  }
  EXPECT_EQ(read_file(target), "old program");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ProgramFile, FolderThatCannotBeWrittenIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  TempDir dir;
  const fs::path target = dir.path() / "quillory";
  write_file(target, "old program");
  // Must follow `write_file`, which needs write permission on the folder to create the target.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  auto staged = StagedFile::create_beside(target);
  ASSERT_FALSE(staged);
  EXPECT_NE(staged.error().find("cannot write beside"), std::string::npos) << staged.error();
}

TEST(ProgramFile, FindsTheRunningProgram) {
  auto path = running_program_path();
  ASSERT_TRUE(path) << path.error();
  // This is the test executable's own name, so renaming that binary means changing it here.
  EXPECT_EQ(path->filename(), "quillory_app_tests");
}

}  // namespace
}  // namespace quillory::app
