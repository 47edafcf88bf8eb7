// Flattening a JSON value into (key, value) rows for the CSV export.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillory::export_csv {

struct Row {
  std::string key;
  std::string value;
  friend bool operator==(const Row&, const Row&) = default;
};

// Containers nested deeper than this are refused rather than followed.
inline constexpr std::size_t kMaxFlattenDepth = 128;

// The rows of `value` under `prefix`, depth first:
//   object  members in byte order of their names; child key "name", or
//           prefix "." name under a non-empty prefix
//   array   elements in order; child key "[i]", or prefix "." i
//   string  (prefix, the text); number (prefix, json_number_text);
//   boolean (prefix, "true"/"false"); null (prefix, "")
// Empty objects and arrays give no rows. Fails when containers are nested
// more than kMaxFlattenDepth levels deep.
[[nodiscard]] std::expected<std::vector<Row>, std::string> flatten(std::string_view prefix,
                                                                   const nlohmann::json& value);

// A JSON number as a JSON writer prints it: integers in plain decimal; any
// other number as the shortest text that reads back to the same double,
// always with a decimal point or an exponent ("1.0", "2.5", "0.001",
// "1e21", "1.5e-7"). Written by hand because nlohmann-json prints exponents
// as "1e+21".
std::string json_number_text(const nlohmann::json& number);

// The same for a double.
std::string double_text(double value);

}  // namespace quillory::export_csv
