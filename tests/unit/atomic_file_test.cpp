/*
 * Exercises write_file_atomically on real files: the mode it sets, what it replaces, and what is
 * left after a failure. The tests write inside a TempHome and then compare content, mode and,
 * where leftovers matter, the names in the folder. Two guards change settings of the whole
 * process, the umask and the file size limit, and put them back when their scope ends, so that
 * later cases are not affected.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "util/atomic_file.h"

namespace quillory::util {
namespace {
namespace fs = std::filesystem;

// The span borrows the text. A temporary string passed here lives until the end of the full
// expression, long enough for the call it is an argument of but not for a stored span.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Uses lstat, so a link left at the path would be judged by its own mode and not by that of its
// target.
unsigned mode_of(const fs::path& p) {
  struct stat st{};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Hidden names are listed too, so a leftover temporary file shows up. Sorting is needed because
// the order of directory_iterator is unspecified.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Restores the umask when the test ends.
class UmaskGuard {
 public:
  // umask() returns the previous mask as it sets the new one, so one call both saves and changes
  // it.
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

// Makes writes beyond `limit` bytes fail with EFBIG for the life of the guard.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    // By default SIGXFSZ ends the process. Only when it is ignored does the write return EFBIG to
    // the code under test.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    // Lowers the soft limit only. An unprivileged process could not raise a lowered hard limit
    // again, and the destructor would fail to restore it.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit is lifted before the signal handler comes back, so at no point is the low limit in
  // force with the default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(AtomicFileTest, WritesExactlyTheRequestedModeWhateverTheUmask) {
  testing::TempHome home;
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // The umask would alter two of these modes if it applied: 077 cuts 0644 to 0600, and 0277 cuts
  // 0640 to 0400, which even takes away the owner's right to write.
  const Case cases[] = {{022, 0600}, {077, 0644}, {0, 0600}, {0277, 0640}};
  for (const auto& c : cases) {
    // The numbers appear in decimal: umask 022 with mode 0600 reads "18 384", and the file is
    // called file-384-18.
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.mode));
    UmaskGuard mask(c.umask);
    const fs::path target = home.root() / ("file-" + std::to_string(c.mode) + "-" + std::to_string(c.umask));
    ASSERT_TRUE(write_file_atomically(target, bytes_of("hello"), c.mode));
    EXPECT_EQ(read_all(target), "hello");
    EXPECT_EQ(mode_of(target), c.mode);
  }
  // The default is private to the owner.
  ASSERT_TRUE(write_file_atomically(home.root() / "default", bytes_of("")));
  EXPECT_EQ(mode_of(home.root() / "default"), 0600u);
  EXPECT_EQ(fs::file_size(home.root() / "default"), 0u);
}

TEST(AtomicFileTest, ReplacesTheOldFileAndLeavesNoTemporaryFiles) {
  testing::TempHome home;
  const fs::path dir = home.root() / "exports";
  fs::create_directory(dir);
  const fs::path target = dir / "out.csv";
  // Longer than the new content, so writing over it in place without truncation would leave a
  // visible tail.
  std::ofstream(target) << "old content that is longer than the new one";
  fs::permissions(target, fs::perms(0644));
  ASSERT_TRUE(write_file_atomically(target, bytes_of("new")));
  EXPECT_EQ(read_all(target), "new");
  // The old file's 0644 is not carried over; the default mode applies to a replacement as well.
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.csv"});
}

TEST(AtomicFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
  testing::TempHome home;
  const fs::path victim = home.root() / "victim";
  std::ofstream(victim) << "must stay";
  const fs::path target = home.root() / "link";
  fs::create_symlink(victim, target);
  ASSERT_TRUE(write_file_atomically(target, bytes_of("export")));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_all(target), "export");
  EXPECT_EQ(read_all(victim), "must stay");
}

TEST(AtomicFileTest, FailuresReportTheSystemErrorAndKeepTheOldFile) {
  testing::TempHome home;
  const fs::path dir = home.root() / "d";
  fs::create_directory(dir);

  // Missing folder: nothing is created.
  auto missing = write_file_atomically(home.root() / "no-such-dir" / "f", bytes_of("x"));
  ASSERT_FALSE(missing);
  // The text is the system's message followed by the error number, here ENOENT, 2.
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(home.root() / "no-such-dir"));

  // A folder at the target stays a folder.
  fs::create_directory(dir / "taken");
  auto onto_dir = write_file_atomically(dir / "taken", bytes_of("x"));
  ASSERT_FALSE(onto_dir);
  EXPECT_EQ(onto_dir.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(dir / "taken"));

  // A write that fails half way leaves the previous file whole.
  const fs::path target = dir / "profile.pdf";
  const std::string old_content(1000, 'o');
  ASSERT_TRUE(write_file_atomically(target, bytes_of(old_content)));
  {
    // Of the 5000 new bytes at most 100 fit, so the failure comes after part of the content may
    // have been written. The block ends the limit before the checks that follow.
    FileSizeLimit limit(100);
    auto too_big = write_file_atomically(target, bytes_of(std::string(5000, 'n')));
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), "File too large (os error 27)");
  }
  EXPECT_EQ(read_all(target), old_content);
  // The exact list also shows that no partly written temporary file stays behind.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"profile.pdf", "taken"}));

  // Names that are not a file name, or too long for one.
  EXPECT_FALSE(write_file_atomically(dir / "", bytes_of("x")));
  // Linux file systems commonly allow 255 bytes in a name; 256 is the first length that is
  // refused.
  auto too_long = write_file_atomically(dir / std::string(256, 'n'), bytes_of("x"));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "File name too long (os error 36)");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"profile.pdf", "taken"}));
  // The longest valid name still works: its temporary name is shortened.
  ASSERT_TRUE(write_file_atomically(dir / std::string(255, 'n'), bytes_of("x")));
  EXPECT_EQ(read_all(dir / std::string(255, 'n')), "x");
}

TEST(AtomicFileTest, ABareFileNameIsWrittenInTheCurrentFolder) {
  testing::TempHome home;
  const fs::path old_cwd = fs::current_path();
  fs::current_path(home.root());
  auto written = write_file_atomically("plain.txt", bytes_of("here"));
  // The current folder belongs to the whole process. It is restored before the ASSERT, which may
  // leave the test early, and before the TempHome is removed.
  fs::current_path(old_cwd);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_all(home.root() / "plain.txt"), "here");
}

}  // namespace
}  // namespace quillory::util
