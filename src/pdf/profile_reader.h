// Readers of the stored profile for the PDF export.
//
// The profile is one JSON value, normally a flat object whose member names
// are dotted keys ("personal.fullName", "advisors.0.name"). The readers only
// look; they never change the value and never fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillory::pdf {

// The text stored under `key`: the member named exactly `key` when the
// profile has one, otherwise the value reached by following the parts of
// `key` split at "." through nested objects. Anything that is not a JSON
// string (number, boolean, null, array, object, missing) gives "".
std::string get_str(const nlohmann::json& profile, std::string_view key);

// A list length stored under the member named exactly `key`: a non-negative
// JSON integer, or a text of ASCII digits (an optional leading "+", at most
// 2^64 - 1). Everything else gives 0. Callers cap the result before looping.
std::uint64_t get_count(const nlohmann::json& profile, std::string_view key);

// The item numbers in use under `prefix`: from every member name of the
// form prefix "." number "." rest, the numbers (read like get_count's
// texts), distinct and ascending.
std::vector<std::uint64_t> collect_indices(const nlohmann::json& profile, std::string_view prefix);

// An unsigned decimal text as get_count reads it, or nothing.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

}  // namespace quillory::pdf
