/*
 * Runs the export as a one-way chain: the stored text becomes a JSON value, then flat rows, then
 * CSV text, then a file. Each step is a function of its input alone, and the disk is touched only
 * in the last one, so a flattening error ends the export before any write.
 */
#include "export_csv/profile_csv.h"

#include <cstdint>

#include "util/atomic_file.h"
#include "util/result.h"

namespace quillory::export_csv {

std::filesystem::path profile_csv_path(const paths::AppPaths& paths) { return paths.exports_dir / kCsvFileName; }

nlohmann::json parse_profile(std::optional<std::string_view> profile_json) {
  // With exceptions off, a syntax error comes back as a discarded value, which the next line turns
  // into JSON null.
  nlohmann::json parsed = nlohmann::json::parse(profile_json.value_or("{}"), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return nullptr;
  return parsed;
}

std::string csv_field(std::string_view text) {
  // Text without special characters passes through unchanged; a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out.push_back('"');
    out.push_back(ch);
  }
  out.push_back('"');
  return out;
}

std::string encode_csv(std::span<const Row> rows) {
  std::string out = "key,value\n";
  for (const Row& row : rows) {
    out += csv_field(row.key);
    out.push_back(',');
    out += csv_field(row.value);
    out.push_back('\n');
  }
  return out;
}

std::expected<std::string, std::string> profile_csv_text(std::optional<std::string_view> profile_json) {
  auto rows = TRY(flatten("", parse_profile(profile_json)));
  return encode_csv(rows);
}

std::expected<std::filesystem::path, std::string> export_profile_csv(const paths::AppPaths& paths,
                                                                     std::optional<std::string_view> profile_json) {
  auto text = TRY(profile_csv_text(profile_json));
  const std::filesystem::path target = profile_csv_path(paths);
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  // The span borrows the bytes of text, so text must outlive this call.
  TRY(util::write_file_atomically(target, std::span<const std::uint8_t>(data, text.size()), 0600));
  return target;
}

}  // namespace quillory::export_csv
