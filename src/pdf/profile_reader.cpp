/*
 * Looks up texts, list lengths and item numbers in the stored JSON, answering an empty or zero
 * result where nothing fits. Numbers held as text go through one strict parser, which get_count
 * and collect_indices share, so both accept the same spellings. No state is kept between calls.
 */
#include "pdf/profile_reader.h"

#include <algorithm>
#include <limits>

namespace quillory::pdf {

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161 a digit 5 still passes and gives 2^64 - 1, while a digit 6 is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string get_str(const nlohmann::json& profile, std::string_view key) {
  const nlohmann::json* candidate = nullptr;
  if (profile.is_object()) {
    if (auto it = profile.find(key); it != profile.end()) candidate = &*it;
  }
  // An exact member ends the search even when it is not a string; nested objects are tried only
  // when it is absent.
  if (candidate == nullptr) {
    const nlohmann::json* node = &profile;
    std::size_t start = 0;
    while (true) {
      const std::size_t dot = key.find('.', start);
      const std::string_view part = key.substr(start, dot == std::string_view::npos ? key.npos : dot - start);
      if (!node->is_object()) return {};
      auto it = node->find(part);
      if (it == node->end()) return {};
      node = &*it;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    candidate = node;
  }
  return candidate->is_string() ? candidate->get<std::string>() : std::string{};
}

std::uint64_t get_count(const nlohmann::json& profile, std::string_view key) {
  if (!profile.is_object()) return 0;
  auto it = profile.find(key);
  if (it == profile.end()) return 0;
  // Must come before the signed branch, which also matches unsigned numbers and would misread
  // those above 2^63 - 1.
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    return v >= 0 ? static_cast<std::uint64_t>(v) : 0;
  }
  if (it->is_string()) return parse_unsigned_decimal(it->get_ref<const std::string&>()).value_or(0);
  return 0;
}

std::vector<std::uint64_t> collect_indices(const nlohmann::json& profile, std::string_view prefix) {
  std::vector<std::uint64_t> out;
  if (!profile.is_object()) return out;
  for (auto it = profile.begin(); it != profile.end(); ++it) {
    const std::string_view n = it.key();
    if (n.size() <= prefix.size() || !n.starts_with(prefix) || n[prefix.size()] != '.') continue;
    const std::string_view rest = n.substr(prefix.size() + 1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    // "advisors.2.name" under "advisors" yields 2. "2", "02" and "+2" all yield 2, hence the
    // removal of duplicates below, which needs sorted input.
    if (auto idx = parse_unsigned_decimal(rest.substr(0, dot))) out.push_back(*idx);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace quillory::pdf
