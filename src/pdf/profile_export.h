// The PDF export of the stored profile: information_profile.pdf in the
// exports folder.
//
// The caller reads the stored profile text first (a read error ends the
// export before anything here runs) and passes it in, or nothing when no
// profile is stored. The text is parsed here: nothing stored counts as "{}",
// text that is not JSON as an empty object, so every chosen section still
// draws its heading.
//
// The file is replaced atomically with mode 0600 (see util/atomic_file.h):
// a failed export leaves the previous file whole. The exports folder is not
// created here. Each call runs on the caller's thread and shares nothing.
#pragma once

#include <ctime>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "paths/app_paths.h"
#include "util/time_text.h"

namespace quillory::pdf {

// The stored profile text as the export reads it (see above).
nlohmann::json parse_profile(std::optional<std::string_view> profile_json);

// The local calendar time of `t` ("Generated on" line, creation date).
std::tm local_time(util::SystemTime t);

// Writes the 11 sections in the default order, generated at `now`; answers
// the written path (AppPaths::profile_pdf_path). Errors are the operating
// system's text.
[[nodiscard]] std::expected<std::filesystem::path, std::string> export_profile_pdf(
    const paths::AppPaths& paths, std::optional<std::string_view> profile_json, util::SystemTime now);

// Writes the given section ids in the given order.
[[nodiscard]] std::expected<std::filesystem::path, std::string> export_profile_pdf_with_sections(
    const paths::AppPaths& paths, std::optional<std::string_view> profile_json, std::span<const std::string> sections,
    util::SystemTime now);

}  // namespace quillory::pdf
