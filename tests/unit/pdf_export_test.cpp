/*
 * Exports a profile to disk under a temporary home folder, then checks the written file from
 * outside through its permission bits, its extracted text and its page count. The tests resolve
 * their paths from a fresh TempHome, and those that expect a file call ensure_all() first, because
 * the export reports an error when its folder is absent. A fixed clock value keeps the generation
 * line predictable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "paths/app_paths.h"
#include "pdf/profile_export.h"
#include "pdf/profile_layout.h"
#include "pdf_test_support.h"
#include "support/temp_home.h"

namespace quillory::pdf {
namespace {
namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

unsigned mode_of(const fs::path& p) {
  // Zeroed so that a failed stat leaves mode 0, which cannot equal the 0600 the test expects.
  struct stat st{};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits and keeps permissions plus setuid, setgid and sticky, so a
  // private regular file compares as plain 0600.
  return st.st_mode & 07777;
}

std::string rich_profile_text() { return read_all(QUILLORY_SOURCE_DIR "/tests/fixtures/profile_rich.json"); }

// 2026-12-17T03:24:05Z: the time the exports below say they were made.
const util::SystemTime kAt{std::chrono::seconds(1'797'477'845)};

TEST(PdfExportTest, WritesThePrivateFileAndOverwritesItOnTheNextExport) {
  ::quillory::testing::TempHome home;
  const auto paths = home.resolver().resolve();
  ASSERT_TRUE(paths && paths->ensure_all());

  const std::string rich = rich_profile_text();
  auto first = export_profile_pdf(*paths, std::string_view(rich), kAt);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, home.data_dir() / "exports" / "information_profile.pdf");
  EXPECT_EQ(mode_of(*first), 0600u);
  const std::string rich_pdf = read_all(*first);
  EXPECT_NE(testing::pdftotext(*first).find("Tama Whitfield"), std::string::npos);
  // The time comes from the caller's clock, in local time.
  EXPECT_NE(testing::pdftotext(*first).find(generated_on_text(local_time(kAt))), std::string::npos);

  // No stored profile: every heading, no rows; same path, whole new file.
  auto second = export_profile_pdf(*paths, std::nullopt, kAt);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  const std::string text = testing::pdftotext(*second);
  EXPECT_EQ(text.find("Tama Whitfield"), std::string::npos);
  EXPECT_NE(text.find("FINAL WISHES"), std::string::npos);
  EXPECT_EQ(testing::qpdf_check(*second).exit_code, 0);
  EXPECT_EQ(testing::pdfinfo_field(*second, "Pages"), "2");
  // Listing the folder shows that two exports leave one file: no temporary or numbered copy stays
  // beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(paths->exports_dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"information_profile.pdf"});
}

TEST(PdfExportTest, ChosenSectionsAreDrawnInTheirOrder) {
  ::quillory::testing::TempHome home;
  const auto paths = home.resolver().resolve();
  ASSERT_TRUE(paths && paths->ensure_all());
  const std::string rich = rich_profile_text();
  // Final wishes come first here although the default order draws them last, and the unknown id
  // between the two must neither fail the export nor stop the later section.
  const std::vector<std::string> sections = {"final-wishes", "nope", "personal-info"};
  auto written = export_profile_pdf_with_sections(*paths, std::string_view(rich), sections, kAt);
  ASSERT_TRUE(written) << written.error();
  const std::string text = testing::pdftotext(*written);
  const auto wishes = text.find("FINAL WISHES");
  const auto personal = text.find("PERSONAL INFORMATION");
  ASSERT_NE(wishes, std::string::npos);
  ASSERT_NE(personal, std::string::npos);
  EXPECT_LT(wishes, personal);
  EXPECT_EQ(text.find("FAMILY MEMBERS"), std::string::npos);
}

TEST(PdfExportTest, MissingExportsFolderFailsWithTheSystemErrorAndCreatesNothing) {
  ::quillory::testing::TempHome home;
  const auto paths = home.resolver().resolve();
  // ensure_all() is left out on purpose, so neither the data folder nor the exports folder exists
  // when the export runs.
  ASSERT_TRUE(paths);
  auto written = export_profile_pdf(*paths, std::string_view("{}"), kAt);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(paths->data_dir));
}

}  // namespace
}  // namespace quillory::pdf
