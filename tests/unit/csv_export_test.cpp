/*
 * Feeds stored profile JSON to the CSV export and compares the complete result, so a change in
 * order, quoting or number format shows up as a text difference. The table tests go through
 * csv_of, which works on text in memory. The file tests call export_profile_csv on a temporary
 * home, whose folders must be made with ensure_all before an export can succeed. Failures come
 * back as error text in the result, and the tests compare that text too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "export_csv/flatten.h"
#include "export_csv/profile_csv.h"
#include "paths/app_paths.h"
#include "support/temp_home.h"

namespace quillory::export_csv {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Binary mode keeps CR and LF bytes as they are on disk. A file that cannot be opened reads as an
// empty string, so a missing file shows up as a mismatch in the caller.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An error is recorded with EXPECT, since ASSERT needs a function returning void. The caller then
// gets an empty string, which matches no expected text here because even an empty export has the
// header.
std::string csv_of(std::optional<std::string_view> stored) {
  auto text = profile_csv_text(stored);
  EXPECT_TRUE(text) << (text ? "" : text.error());
  return text ? *text : std::string();
}

TEST(CsvExportTest, StoredProfilesBecomeRecordsInByteOrder) {
  struct Case {
    const char* name;
    // nullopt means nothing is stored and gives the header alone. Stored text that cannot be
    // parsed, the empty text included, gives the header and one record with empty key and value.
    std::optional<std::string_view> stored;
    std::string expected;
  };
  // Byte order puts digits before upper case, then the underscore, lower case and multi-byte
  // characters. It also puts advisors.10 before advisors.2, because '1' is less than '2'. Empty
  // arrays and objects leave no record. An array index is bracketed at the top level and dotted
  // below it, as in [1].a against l.1.q.0.
  const Case cases[] = {
      {"no stored profile", std::nullopt, "key,value\n"},
      {"empty object", "{}", "key,value\n"},
      {"text that is not JSON", "{\"a\": ", "key,value\n,\n"},
      {"empty text", "", "key,value\n,\n"},
      {"keys sort by bytes",
       R"({"personal.fullName": "Ana", "_lastModified": "2026", "advisors.2.type": "Lawyer",
           "advisors.10.type": "Banker", "Zeta": "upper", "9lives": "digit", "\u00e9t\u00e9": "late", "zz": "z"})",
       "key,value\n9lives,digit\nZeta,upper\n_lastModified,2026\nadvisors.10.type,Banker\n"
       "advisors.2.type,Lawyer\npersonal.fullName,Ana\nzz,z\n\xC3\xA9t\xC3\xA9,late\n"},
      {"quoting",
       R"({"a": "one, two", "b": "say \"hi\"", "c": "line\nbreak", "d": "cr\rhere", "e": "  spaced  ", "f,g": "k"})",
       "key,value\na,\"one, two\"\nb,\"say \"\"hi\"\"\"\nc,\"line\nbreak\"\nd,\"cr\rhere\"\ne,  spaced  \n"
       "\"f,g\",k\n"},
      {"scalars", R"({"t": true, "f": false, "n": null, "i": 3, "x": 3.0, "neg": -7})",
       "key,value\nf,false\ni,3\nn,\nneg,-7\nt,true\nx,3.0\n"},
      {"nested objects and arrays", R"({"a": {"b": {"c": "x"}}, "e": [], "o": {}, "l": ["p", {"q": [1]}]})",
       "key,value\na.b.c,x\nl.0,p\nl.1.q.0,1\n"},
      {"top-level string", R"("abc")", "key,value\n,abc\n"},
      {"top-level array", R"([5, {"a": 1}])", "key,value\n[0],5\n[1].a,1\n"},
      {"top-level null", "null", "key,value\n,\n"},
      {"empty member name", R"({"": "blank"})", "key,value\n,blank\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(csv_of(c.stored), c.expected);
  }
}

TEST(CsvExportTest, NumbersArePrintedAsAJsonWriterPrintsThem) {
  struct Case {
    const char* stored;
    const char* printed;
  };
  // The pairs sit on both sides of each change of format: 1e15 is written out but 1e16 keeps its
  // exponent, and 0.00001 is plain while 0.000001 becomes 1e-6. 18446744073709551615 is the
  // largest unsigned 64-bit integer, so the next number is held as a double and loses digits.
  const Case cases[] = {
      {"3", "3"},
      {"3.0", "3.0"},
      {"-0", "0"},
      {"-0.0", "-0.0"},
      {"2.5", "2.5"},
      {"-2.5", "-2.5"},
      {"0.1", "0.1"},
      {"0.3", "0.3"},
      {"100.0", "100.0"},
      {"1e2", "100.0"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e16"},
      {"1e21", "1e21"},
      {"1.5e300", "1.5e300"},
      {"1234567890123456.7", "1234567890123456.8"},
      {"12345678901234567890.0", "1.2345678901234567e19"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"1.5e-7", "1.5e-7"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"123456789012345678", "123456789012345678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The number is checked alone and then as a member of a full profile, so the export cannot
    // format it by another route unnoticed.
    EXPECT_EQ(json_number_text(json::parse(c.stored)), c.printed);
    EXPECT_EQ(csv_of(std::string("{\"n\": ") + c.stored + "}"), std::string("key,value\nn,") + c.printed + "\n");
  }
  // A number too large for a double makes the text invalid JSON.
  EXPECT_EQ(csv_of("{\"n\": 1e400}"), "key,value\n,\n");
}

TEST(CsvExportTest, DeepNestingStopsWithAClearError) {
  // nested(2) gives [[1]]. The 1 in the middle provides a value, so the accepted depth yields a
  // record whose key can be checked.
  const auto nested = [](std::size_t levels) {
    return std::string(levels, '[') + "1" + std::string(levels, ']');
  };
  auto at_limit = profile_csv_text(nested(kMaxFlattenDepth));
  ASSERT_TRUE(at_limit) << at_limit.error();
  std::string key = "[0]";
  // The first level is written [0] and each further one adds .0, so three levels would give
  // [0].0.0.
  for (std::size_t i = 1; i < kMaxFlattenDepth; ++i) key += ".0";
  EXPECT_EQ(*at_limit, "key,value\n" + key + ",1\n");
  for (std::size_t levels : {kMaxFlattenDepth + 1, std::size_t{100000}}) {
    SCOPED_TRACE(levels);
    auto too_deep = profile_csv_text(nested(levels));
    ASSERT_FALSE(too_deep);
    // The message spells the limit as a number while the inputs use kMaxFlattenDepth, so both must
    // change together.
    EXPECT_EQ(too_deep.error(), "the profile is nested more than 128 levels deep and cannot be exported");
  }
}

TEST(CsvExportTest, WritesThePrivateFileAndOverwritesItOnTheNextExport) {
  ::quillory::testing::TempHome home;
  const auto paths = home.resolver().resolve();
  ASSERT_TRUE(paths && paths->ensure_all());

  auto first = export_profile_csv(*paths, std::string_view(R"({"personal.fullName": "Ana, Jr.", "k": 1})"));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, home.data_dir() / "exports" / "information_profile.csv");
  EXPECT_EQ(*first, profile_csv_path(*paths));
  EXPECT_EQ(read_all(*first), "key,value\nk,1\npersonal.fullName,\"Ana, Jr.\"\n");
  struct stat st{};
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  // The mask 07777 drops the file type but keeps the set-id and sticky bits, so the mode must be
  // exactly read and write for the owner.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  auto second = export_profile_csv(*paths, std::nullopt);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  // The second export is shorter than the first, so bytes left over from the old file would show
  // here.
  EXPECT_EQ(read_all(*second), "key,value\n");

  // A failed export (too deep) leaves the last file as it was.
  auto failed = export_profile_csv(*paths, std::string(1000, '[') + std::string(1000, ']'));
  ASSERT_FALSE(failed);
  EXPECT_EQ(read_all(*first), "key,value\n");
}

TEST(CsvExportTest, RichFixtureGivesOneRecordPerMember) {
  std::ifstream in(QUILLORY_SOURCE_DIR "/tests/fixtures/profile_rich.json");
  const std::string stored{std::istreambuf_iterator<char>(in), {}};
  const json profile = json::parse(stored);
  const std::string text = csv_of(stored);
  std::size_t records = 0;
  // The comparison adds 1 for a line feed and 0 for other characters.
  for (char ch : text) records += ch == '\n';
  // One line per member plus the header, and one more for the member whose
  // value holds a line break (it stays inside its quoted field).
  EXPECT_EQ(records, profile.size() + 1 + 1);
  EXPECT_NE(text.find("healthcare.medicalConditions,\"Asthma\nHay fever\"\n"), std::string::npos);
  EXPECT_NE(text.find("estatePlanning.executorContact,Hemi (brother-in-law) \\ +64 21 555 0311\n"),
            std::string::npos);
  EXPECT_NE(text.find("family.children.count,2\n"), std::string::npos);
}

TEST(CsvExportTest, MissingExportsFolderFailsWithTheSystemError) {
  ::quillory::testing::TempHome home;
  const auto paths = home.resolver().resolve();
  // ensure_all is left out on purpose: the exports folder must be missing, and the last check
  // shows that the export does not create the data folder itself.
  ASSERT_TRUE(paths);
  auto written = export_profile_csv(*paths, std::string_view("{}"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(paths->data_dir));
}

}  // namespace
}  // namespace quillory::export_csv
