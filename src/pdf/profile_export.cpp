/*
 * Turns the stored profile text into a PDF file in three steps: parse, render in memory, write.
 * The default export only supplies the default section list and goes through the same path as a
 * chosen list. Rendering is complete before the file is touched, so the disk sees nothing until
 * all bytes exist.
 */
#include "pdf/profile_export.h"

#include <chrono>
#include <ctime>

#include "pdf/profile_layout.h"
#include "util/atomic_file.h"
#include "util/result.h"

namespace quillory::pdf {
std::tm local_time(util::SystemTime t) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(t));
  std::tm out{};
  // If the local conversion fails, UTC is used, so `out` is still filled.
  if (::localtime_r(&seconds, &out) == nullptr) ::gmtime_r(&seconds, &out);
  return out;
}

nlohmann::json parse_profile(std::optional<std::string_view> profile_json) {
  if (!profile_json) return nlohmann::json::object();
  // Without exceptions a syntax error yields a discarded value, which is replaced below. Valid
  // JSON that is not an object is passed on as it is.
  nlohmann::json parsed = nlohmann::json::parse(*profile_json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return nlohmann::json::object();
  return parsed;
}

std::expected<std::filesystem::path, std::string> export_profile_pdf(const paths::AppPaths& paths,
                                                                     std::optional<std::string_view> profile_json,
                                                                     util::SystemTime now) {
  return export_profile_pdf_with_sections(paths, profile_json, default_sections(), now);
}

std::expected<std::filesystem::path, std::string> export_profile_pdf_with_sections(
    const paths::AppPaths& paths, std::optional<std::string_view> profile_json, std::span<const std::string> sections,
    util::SystemTime now) {
  const nlohmann::json profile = parse_profile(profile_json);
  const std::vector<std::uint8_t> bytes = render_profile_pdf(profile, sections, local_time(now));
  TRY(util::write_file_atomically(paths.profile_pdf_path, bytes, 0600));
  return paths.profile_pdf_path;
}

}  // namespace quillory::pdf
