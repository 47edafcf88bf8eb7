// The exports of the stored profile: any text as the stored profile must
// export or fail cleanly.
//
//   PDF  always renders (text that is not JSON counts as an empty profile),
//        a whole PDF 1.3 file from header to end marker, whatever the values
//   CSV  renders unless the JSON nests deeper than the flattener goes; its
//        records, read back by a CSV reader written here, are exactly the
//        flattened rows, and text that is not JSON gives the record ","
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export_csv/flatten.h"
#include "export_csv/profile_csv.h"
#include "fuzz_support.h"
#include "pdf/profile_export.h"
#include "pdf/profile_layout.h"

namespace {

using namespace quillory;
using fuzz::text_of;

// RFC 4180 records with LF line ends, as the export writes them.
std::vector<std::vector<std::string>> read_csv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty() && !quoted) {
      quoted = in_quotes = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      quoted = false;
    } else if (c == '\n') {
      record.push_back(std::move(field));
      records.push_back(std::move(record));
      field.clear();
      record.clear();
      quoted = false;
    } else {
      field += c;
    }
  }
  FUZZ_CHECK(field.empty() && record.empty() && !in_quotes, "the CSV ends with a whole record");
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = text_of(data, size);

  std::tm at{};
  at.tm_year = 126;
  at.tm_mon = 11;
  at.tm_mday = 17;
  at.tm_hour = 9;
  at.tm_min = 5;
  const auto profile = pdf::parse_profile(text);
  const std::vector<std::uint8_t> pdf = pdf::render_profile_pdf(profile, pdf::default_sections(), at);
  const std::string_view pdf_text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  FUZZ_CHECK(pdf_text.starts_with("%PDF-1.3\n"), "the PDF starts with its header");
  FUZZ_CHECK(pdf_text.ends_with("%%EOF\n"), "the PDF is written to its end");

  const auto csv = export_csv::profile_csv_text(text);
  const auto parsed = export_csv::parse_profile(text);
  const auto rows = export_csv::flatten("", parsed);
  FUZZ_CHECK(csv.has_value() == rows.has_value(), "the CSV fails only where flattening does");
  if (!csv) {
    FUZZ_CHECK(!csv.error().empty(), "a CSV refusal says why");
    return 0;
  }
  const auto records = read_csv(*csv);
  FUZZ_CHECK(!records.empty() && records[0] == (std::vector<std::string>{"key", "value"}), "the header comes first");
  FUZZ_CHECK(records.size() == rows->size() + 1, "one record per row");
  for (std::size_t i = 0; i < rows->size(); ++i) {
    FUZZ_CHECK(records[i + 1].size() == 2, "every record has two fields");
    FUZZ_CHECK(records[i + 1][0] == (*rows)[i].key && records[i + 1][1] == (*rows)[i].value,
               "the record holds its row");
  }
  if (!nlohmann::json::accept(text.begin(), text.end())) {
    FUZZ_CHECK(*csv == "key,value\n,\n", "text that is not JSON gives the empty record");
  }
  return 0;
}
