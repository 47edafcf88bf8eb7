// The rules of the window's downloads that need no window: the plain file
// name made of a suggested one, the name that overwrites nothing, and the
// download folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/downloads.h"
#include "app_test_support.h"

namespace quillory::app {
namespace {

namespace fs = std::filesystem;
using apptest::read_file;
using apptest::TempDir;
using apptest::write_file;

// Checks the two steps that turn a suggested name into a file on disk. The first reduces the
// suggestion to a plain name, tested by a table of pairs and by one overlong name. The second
// claims that name in a folder by creating an empty file, moving on to a numbered name while the
// wanted one is taken; these tests use a temporary folder and look at the disk afterwards.
struct NameCase {
  const char* suggested;
  std::string plain;
};

class PlainFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainFileName, KeepsOnlyAPlainName) { EXPECT_EQ(plain_file_name(GetParam().suggested), GetParam().plain); }

// Both kinds of slash end a folder part, so "dir/" leaves nothing and becomes "download". Control
// characters vanish, outer spaces and dots are trimmed, and a byte that is not UTF-8 becomes
// U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Names, PlainFileName,
    ::testing::Values(NameCase{"will.pdf", "will.pdf"}, NameCase{"My Will (final).pdf", "My Will (final).pdf"},
                      NameCase{"../../.bashrc", "bashrc"}, NameCase{"/etc/passwd", "passwd"},
                      NameCase{"..\\..\\boot.ini", "boot.ini"}, NameCase{"a\nb\tc\x7f.txt", "abc.txt"},
                      NameCase{"  .hidden  ", "hidden"}, NameCase{"report.pdf...", "report.pdf"},
                      NameCase{"..", "download"}, NameCase{"", "download"}, NameCase{"dir/", "download"},
                      NameCase{"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"}, NameCase{"bad\xff.txt", "bad\xef\xbf\xbd.txt"}));

TEST(PlainFileNameLength, LongNamesAreCutKeepingTheExtensionAndWholeCharacters) {
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "\xc3\xa9";  // 300 bytes
  const std::string name = plain_file_name(stem + ".pdf");
  EXPECT_LE(name.size(), 200u);
  // A cut through the middle of a character would leave a lone \xc3 before the extension.
  EXPECT_TRUE(name.ends_with("\xc3\xa9.pdf")) << name;
}

TEST(ReserveDownloadFile, NeverOverwritesAndNeverFollowsALink) {
  TempDir tmp;
  const fs::path dir = tmp.path();
  write_file(dir / "will.pdf", "keep me");
  // A link planted under the next name, pointing at a file outside.
  write_file(tmp.path() / "outside.txt", "outside");
  fs::create_directory(dir / "sub");
  // With will.pdf and both links in place, the first free name is number 3.
  ASSERT_EQ(::symlink((tmp.path() / "outside.txt").c_str(), (dir / "will (1).pdf").c_str()), 0);
  // And a dangling one under the one after.
  ASSERT_EQ(::symlink((tmp.path() / "nowhere").c_str(), (dir / "will (2).pdf").c_str()), 0);

  auto first = reserve_download_file(dir, "will.pdf");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->filename(), "will (3).pdf");
  // Gets number 4 because the first call has already created its file.
  auto second = reserve_download_file(dir, "will.pdf");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->filename(), "will (4).pdf");
  auto bare = reserve_download_file(dir, "README");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->filename(), "README");
  // Without an extension the number goes at the end of the name.
  EXPECT_EQ(reserve_download_file(dir, "README")->filename(), "README (1)");

  EXPECT_EQ(read_file(dir / "will.pdf"), "keep me");
  EXPECT_EQ(read_file(tmp.path() / "outside.txt"), "outside");
  // Creating a file through the dangling link would have made this target appear.
  EXPECT_FALSE(fs::exists(tmp.path() / "nowhere"));
  struct stat st{};
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  // The reserved file exists already, empty, and only its owner can read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
}

TEST(ReserveDownloadFile, AFolderThatCannotBeWrittenIsAnError) {
  TempDir tmp;
  // The missing folder is not created; the system's error text is passed on.
  auto missing = reserve_download_file(tmp.path() / "missing", "a.pdf");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace quillory::app
