// The CSV export of the stored profile: information_profile.csv in the
// exports folder, one "key,value" record per stored value.
//
// The caller reads the stored profile text first (a read error ends the
// export before anything here runs) and passes it in, or nothing when no
// profile is stored. Nothing stored counts as "{}"; text that is not JSON
// counts as null, which gives the single record ",".
//
// Records: two fields separated by ","; a field is quoted with '"' only when
// it holds a comma, a double quote, CR or LF, and a quote inside a quoted
// field is doubled; each record ends with one LF; UTF-8 without a BOM. The
// first record is the header "key,value".
//
// The file is replaced atomically with mode 0600 (see util/atomic_file.h):
// a failed export leaves the previous file whole. The exports folder is not
// created here. Each call runs on the caller's thread and shares nothing.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "export_csv/flatten.h"
#include "paths/app_paths.h"

namespace quillory::export_csv {

inline constexpr const char* kCsvFileName = "information_profile.csv";

// information_profile.csv in AppPaths::exports_dir.
std::filesystem::path profile_csv_path(const paths::AppPaths& paths);

// The stored profile text as the export reads it (see above).
nlohmann::json parse_profile(std::optional<std::string_view> profile_json);

// One field as written into a record.
std::string csv_field(std::string_view text);

// The header record and then one record per row.
std::string encode_csv(std::span<const Row> rows);

// The whole file for a stored profile text; fails only on a profile nested
// too deeply to flatten.
[[nodiscard]] std::expected<std::string, std::string> profile_csv_text(std::optional<std::string_view> profile_json);

// Writes the file and answers its path. Errors are the operating system's
// text, or the flattening error.
[[nodiscard]] std::expected<std::filesystem::path, std::string> export_profile_csv(
    const paths::AppPaths& paths, std::optional<std::string_view> profile_json);

}  // namespace quillory::export_csv
