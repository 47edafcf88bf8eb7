/*
 * Turns a JSON value into rows of path and text by walking it depth first, one row per scalar.
 * Objects and arrays only extend the path, and numbers go through json_number_text, which leaves
 * floating-point values to double_text. Nesting beyond the limit makes the whole call fail.
 */
#include "export_csv/flatten.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillory::export_csv {
namespace {

using nlohmann::json;

bool flatten_into(const std::string& prefix, const json& value, std::size_t depth, std::vector<Row>& rows) {
  switch (value.type()) {
    case json::value_t::object:
    case json::value_t::array: {
      // An empty object or array adds no row, unlike null, which adds one with empty text. Testing
      // this before the depth lets an empty container sit exactly at the limit.
      if (value.empty()) return true;
      if (depth >= kMaxFlattenDepth) return false;
      if (value.is_object()) {
        // nlohmann::json keeps members in a std::map of std::string, whose
        // comparison is byte by byte (as unsigned char).
        for (auto it = value.begin(); it != value.end(); ++it) {
          const std::string child = prefix.empty() ? it.key() : prefix + "." + it.key();
          if (!flatten_into(child, it.value(), depth + 1, rows)) return false;
        }
      } else {
        for (std::size_t i = 0; i < value.size(); ++i) {
          // Only an array at the root with no prefix gets brackets: its items are "[0]", "[1]",
          // while the first item of `tags` is "tags.0".
          const std::string child =
              prefix.empty() ? "[" + std::to_string(i) + "]" : prefix + "." + std::to_string(i);
          if (!flatten_into(child, value[i], depth + 1, rows)) return false;
        }
      }
      return true;
    }
    case json::value_t::string:
      rows.push_back({prefix, value.get<std::string>()});
      return true;
    case json::value_t::boolean:
      rows.push_back({prefix, value.get<bool>() ? "true" : "false"});
      return true;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      rows.push_back({prefix, json_number_text(value)});
      return true;
    case json::value_t::null:
    case json::value_t::binary:
    case json::value_t::discarded:
      rows.push_back({prefix, ""});
      return true;
  }
  return true;
}

}  // namespace

std::expected<std::vector<Row>, std::string> flatten(std::string_view prefix, const json& value) {
  std::vector<Row> rows;
  // Rows gathered before the limit was hit are dropped, so no partial result gets out.
  if (!flatten_into(std::string(prefix), value, 0, rows)) {
    return std::unexpected("the profile is nested more than " + std::to_string(kMaxFlattenDepth) +
                           " levels deep and cannot be exported");
  }
  return rows;
}

std::string json_number_text(const json& number) {
  // Unsigned comes first because is_number_integer is also true for unsigned values, and one above
  // the int64 range, such as 18446744073709551615, would not survive the signed branch.
  if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
  if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
  return double_text(number.get<double>());
}

std::string double_text(double value) {
  // A JSON writer has no text for these; it writes null, which is empty here.
  if (!std::isfinite(value)) return "";
  // The sign is taken apart from the magnitude, so negative zero gives "-0.0".
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0.0";

  // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]XX".
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  if (ec != std::errc{}) return "";
  const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char ch : sci.substr(0, e)) {
    if (ch != '.') digits.push_back(ch);
  }
  // The exponent text looks like "+03" or "-04"; atoi accepts the sign and the leading zero.
  const int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());

  // value = 0.digits x 10^point: the decimal point sits after `point` digits.
  const int length = static_cast<int>(digits.size());
  const int point = exp10 + 1;
  // Whole numbers: 1200 has digits "12" and point 4, so two zeros are added to give "1200.0". The
  // cut-off at 16 means 1e15 is written out in full but 1e16 is not.
  if (length <= point && point <= 16) {
    out += digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
  } else if (0 < point && point <= 16) {
    // The point falls inside the digits: "125" with point 2 gives "12.5".
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    // Small fractions: 0.00012 has digits "12" and point -3, so three zeros follow "0.".
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    // Everything else keeps an exponent, without padding or a plus sign: "1e16", "1.5e-7".
    out += digits.substr(0, 1);
    if (length > 1) out += "." + digits.substr(1);
    out += "e" + std::to_string(point - 1);
  }
  return out;
}

}  // namespace quillory::export_csv
