/*
 * Parses version texts into SemVer, writes them back and ranks them. parse cuts the text from the
 * right, first the build metadata, then the pre-release, until the three core numbers are left,
 * and the small helpers check each piece. compare relies on what parse has ensured, above all that
 * numeric pre-release identifiers carry no leading zeros.
 */
#include "app/semver.h"

#include <cctype>
#include <charconv>

namespace quillory::app {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // isdigit does not allow.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
  }
  return true;
}

[[nodiscard]] std::expected<std::uint64_t, std::string> number(std::string_view s, std::string_view what) {
  if (!all_digits(s)) return std::unexpected(std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0') return std::unexpected(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  // The digit check has already refused signs and empty text, so what can still fail here is a
  // value beyond 64 bits, such as 18446744073709551616.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::unexpected(std::string(what) + " is too large");
  return value;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    // For the last part `at` is npos, and substr limits the huge count to the end of the text.
    // Empty parts are kept, so "1..2" gives "1", "" and "2", and the callers' checks refuse the
    // empty one.
    parts.push_back(s.substr(start, at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  const std::string original(text);
  const auto fail = [&](const std::string& why) {
    return std::unexpected("invalid version \"" + original + "\": " + why);
  };
  if (text.starts_with('v')) text.remove_prefix(1);
  SemVer v;
  // Build metadata goes first because it may hold dashes itself. In "v1.2.0-rc.1+a-b" the "+"
  // leaves "1.2.0-rc.1"; the first "-" then parts the core "1.2.0" from the identifiers "rc" and
  // "1".
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (const std::string_view id : split(build, '.')) {
      if (!is_identifier(id)) return fail("invalid build metadata");
    }
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (const std::string_view id : split(text.substr(dash + 1), '.')) {
      if (!is_identifier(id)) return fail("invalid pre-release");
      if (all_digits(id) && id.size() > 1 && id[0] == '0') return fail("pre-release number with a leading zero");
      v.pre_release.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return fail("expected MAJOR.MINOR.PATCH");
  const char* names[] = {"major version", "minor version", "patch version"};
  std::uint64_t* slots[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = number(core[static_cast<std::size_t>(i)], names[i]);
    if (!n) return fail(n.error());
    *slots[i] = *n;
  }
  return v;
}

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) out += (i == 0 ? "-" : ".") + pre_release[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

int compare(const SemVer& a, const SemVer& b) {
  const auto three = [](std::uint64_t x, std::uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = three(a.major, b.major)) return c;
  if (int c = three(a.minor, b.minor)) return c;
  if (int c = three(a.patch, b.patch)) return c;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  }
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    const bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Equal-length digit strings without leading zeros order like numbers.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      // Comparing digits as text avoids any conversion, so numbers too long for 64 bits still rank
      // correctly; "9" against "10" is already settled by length.
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xn != yn) {
      return xn ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // The shared identifiers are all equal here, so the longer list ranks higher: 1.0.0-rc is below
  // 1.0.0-rc.1.
  return three(a.pre_release.size(), b.pre_release.size());
}

}  // namespace quillory::app
