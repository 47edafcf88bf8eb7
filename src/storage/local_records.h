// Records the web interface keeps on this computer beside the profile: the
// statement's manual items and the detail fields of its items, each a text
// under a fixed name in the table `local_records` of the encrypted database.
//
// They are kept out of the profile document on purpose: everything that
// reads the profile (section slices, shares, the cloud envelope, the PDF and
// CSV exports) takes every key of it, and these records must reach none of
// them. Each function opens its own connection and closes it before it
// returns; the table is created by the schema step (profile.h).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "paths/app_paths.h"

namespace quillory::security {
class KeyCache;
}

namespace quillory::storage {

// Refuses a name that is not one of the records the web interface keeps
// here: the manual items and the item details, and for each a record of
// text that could not be read, set aside rather than written over.
[[nodiscard]] std::expected<void, std::string> check_local_record_name(std::string_view name);

// The stored text of record `name`, or nothing when none is stored. An
// unknown name is refused before the database is touched.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> load_local_record(const paths::AppPaths& paths,
                                                                                       security::KeyCache& keys,
                                                                                       std::string_view name);

// Replaces the text of record `name`, or removes the record when `value` is
// nothing. An unknown name is refused before the database is touched.
[[nodiscard]] std::expected<void, std::string> save_local_record(const paths::AppPaths& paths, security::KeyCache& keys,
                                                                 std::string_view name,
                                                                 const std::optional<std::string>& value);

}  // namespace quillory::storage
