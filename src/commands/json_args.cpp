#include "commands/json_args.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

#include "util/utf8.h"

namespace quillory::commands {
namespace {

constexpr int kMaxDepth = 128;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads an unsigned integer of one to three digits at p without branching on
// its length (file contents arrive as millions of such numbers, and the
// random length defeats branch prediction). The caller guarantees that p[0]
// to p[3] are readable. Returns the digit count (0 when p[0] is no digit, 4
// for four or more digits) and the value of the first three at most.
struct SmallInt {
  unsigned digits;
  unsigned value;
};
inline SmallInt read_small_int(const char* p) {
  static constexpr unsigned kW0[5] = {0, 1, 10, 100, 0};
  static constexpr unsigned kW1[5] = {0, 0, 1, 10, 0};
  static constexpr unsigned kW2[5] = {0, 0, 0, 1, 0};
  const unsigned d0 = static_cast<unsigned char>(p[0]) - '0';
  const unsigned d1 = static_cast<unsigned char>(p[1]) - '0';
  const unsigned d2 = static_cast<unsigned char>(p[2]) - '0';
  const unsigned d3 = static_cast<unsigned char>(p[3]) - '0';
  const unsigned f0 = d0 < 10, f1 = d1 < 10, f2 = d2 < 10, f3 = d3 < 10;
  const unsigned n = f0 + (f0 & f1) + (f0 & f1 & f2) + (f0 & f1 & f2 & f3);
  return {n, d0 * kW0[n] + d1 * kW1[n] + d2 * kW2[n]};
}

// A validating scanner over one JSON text. Each scan_* function starts at
// `pos` and leaves `pos` just after what it read, or returns false with
// `error` set.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  std::size_t pos = 0;
  std::string error;

  void skip_ws() {
    while (pos < s_.size() && is_ws(s_[pos])) ++pos;
  }
  bool at_end() const { return pos >= s_.size(); }
  char peek() const { return pos < s_.size() ? s_[pos] : '\0'; }

  bool fail(std::string what) {
    error = std::move(what) + " at offset " + std::to_string(pos);
    return false;
  }

  bool scan_value(int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    switch (peek()) {
      case '"': return scan_string();
      case '{': return scan_object(depth);
      case '[': return scan_array(depth);
      case 't': return scan_literal("true");
      case 'f': return scan_literal("false");
      case 'n': return scan_literal("null");
      default:
        if (peek() == '-' || is_digit(peek())) return scan_number();
        return fail(at_end() ? "unexpected end of JSON" : "unexpected character");
    }
  }

  bool scan_literal(std::string_view word) {
    if (s_.substr(pos, word.size()) != word) return fail("invalid literal");
    pos += word.size();
    return true;
  }

  bool scan_number() {
    if (peek() == '-') ++pos;
    if (peek() == '0') {
      ++pos;
    } else if (is_digit(peek())) {
      while (is_digit(peek())) ++pos;
    } else {
      return fail("invalid number");
    }
    if (peek() == '.') {
      ++pos;
      if (!is_digit(peek())) return fail("invalid number");
      while (is_digit(peek())) ++pos;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos;
      if (peek() == '+' || peek() == '-') ++pos;
      if (!is_digit(peek())) return fail("invalid number");
      while (is_digit(peek())) ++pos;
    }
    return true;
  }

  bool scan_string() {
    ++pos;  // opening quote
    while (pos < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[pos]);
      if (c == '"') {
        ++pos;
        return true;
      }
      if (c < 0x20) return fail("control character in string");
      if (c == '\\') {
        ++pos;
        const char e = peek();
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(pos + i < s_.size() ? s_[pos + i] : 0)))
              return fail("invalid unicode escape");
          }
          pos += 5;
          continue;
        }
        if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') return fail("invalid escape");
      }
      ++pos;
    }
    return fail("unterminated string");
  }

  bool scan_array(int depth) {
    ++pos;
    skip_ws();
    if (peek() == ']') {
      ++pos;
      return true;
    }
    const char* const data = s_.data();
    const char* const end = data + s_.size();
    for (;;) {
      skip_ws();
      // Arrays of plain integers (file contents) are by far the largest
      // values we see: run through "12,7,255," without the general
      // machinery, and hand anything else to scan_value.
      const char* p = data + pos;
      while (p + 4 <= end) {
        const SmallInt n = read_small_int(p);
        const bool leading_zero = p[0] == '0' && n.digits > 1;
        if (n.digits == 0 || n.digits == 4 || leading_zero || p[n.digits] != ',') break;
        p += n.digits + 1;
      }
      pos = static_cast<std::size_t>(p - data);
      skip_ws();
      if (!scan_value(depth + 1)) return false;
      skip_ws();
      if (peek() == ',') {
        ++pos;
        continue;
      }
      if (peek() == ']') {
        ++pos;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  // Calls on_member(key_raw, value) for each member when given.
  template <class OnMember>
  bool scan_object(int depth, OnMember&& on_member) {
    ++pos;
    skip_ws();
    if (peek() == '}') {
      ++pos;
      return true;
    }
    for (;;) {
      skip_ws();
      if (peek() != '"') return fail("expected a key");
      const std::size_t key_start = pos;
      if (!scan_string()) return false;
      const std::string_view key = s_.substr(key_start, pos - key_start);
      skip_ws();
      if (peek() != ':') return fail("expected ':'");
      ++pos;
      skip_ws();
      const std::size_t value_start = pos;
      if (!scan_value(depth + 1)) return false;
      if (!on_member(key, RawValue{s_.substr(value_start, pos - value_start)})) return false;
      skip_ws();
      if (peek() == ',') {
        ++pos;
        continue;
      }
      if (peek() == '}') {
        ++pos;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool scan_object(int depth) {
    return scan_object(depth, [](std::string_view, RawValue) { return true; });
  }

  // Steps over one value of text already known to be valid JSON, looking only
  // at brackets and quotes: much cheaper than scan_value on large arrays.
  void skip_trusted_value() {
    static constexpr auto kSpecial = [] {
      std::array<bool, 256> t{};
      for (unsigned char c : std::string_view("[]{}\"\\")) t[c] = true;
      return t;
    }();
    const char c = peek();
    if (c != '[' && c != '{' && c != '"') {
      while (pos < s_.size() && s_[pos] != ',' && s_[pos] != '}' && s_[pos] != ']' && !is_ws(s_[pos])) ++pos;
      return;
    }
    int depth = 0;
    bool in_string = false;
    for (; pos < s_.size(); ++pos) {
      const unsigned char ch = static_cast<unsigned char>(s_[pos]);
      if (!kSpecial[ch]) continue;
      if (in_string) {
        if (ch == '\\') ++pos;
        else if (ch == '"') {
          in_string = false;
          if (depth == 0) {
            ++pos;
            return;
          }
        }
        continue;
      }
      if (ch == '"') {
        in_string = true;
      } else if (ch == '[' || ch == '{') {
        ++depth;
      } else if (ch == ']' || ch == '}') {
        if (--depth == 0) {
          ++pos;
          return;
        }
      }
    }
  }

 private:
  std::string_view s_;
};

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::uint32_t hex4(std::string_view s) {
  std::uint32_t v = 0;
  std::from_chars(s.data(), s.data() + 4, v, 16);
  return v;
}

// Decodes a validated JSON string token (with its quotes).
std::expected<std::string, std::string> decode_string(std::string_view token) {
  const std::string_view body = token.substr(1, token.size() - 2);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    const char e = body[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t cp = hex4(body.substr(i + 1, 4));
        i += 4;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return std::unexpected("invalid unicode escape (lone surrogate)");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i + 6 >= body.size() + 0 || body[i + 1] != '\\' || body[i + 2] != 'u')
            return std::unexpected("invalid unicode escape (lone surrogate)");
          const std::uint32_t low = hex4(body.substr(i + 3, 4));
          if (low < 0xDC00 || low > 0xDFFF) return std::unexpected("invalid unicode escape (lone surrogate)");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, cp);
        break;
      }
      default: out += e; break;  // '"', '\\', '/'
    }
  }
  if (!util::is_valid_utf8(out)) return std::unexpected("string is not valid UTF-8");
  return out;
}

bool is_integer_token(std::string_view t) {
  return t.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

std::string_view RawValue::type_name() const {
  if (text.empty()) return "nothing";
  switch (text.front()) {
    case '"': return "a string";
    case '{': return "an object";
    case '[': return "an array";
    case 't':
    case 'f': return "a boolean";
    case 'n': return "null";
    default: return is_integer_token(text) ? "an integer" : "a number with a fraction or exponent";
  }
}

std::expected<ArgsObject, std::string> ArgsObject::parse(std::string_view json) {
  Scanner sc(json);
  sc.skip_ws();
  if (sc.peek() != '{') return std::unexpected("the arguments must be a JSON object");
  ArgsObject args;
  std::string key_error;
  const bool ok = sc.scan_object(0, [&](std::string_view key_token, RawValue value) {
    auto key = decode_string(key_token);
    if (!key) {
      key_error = key.error();
      return false;
    }
    args.members_.emplace_back(std::move(*key), value);
    return true;
  });
  if (!ok) return std::unexpected("invalid JSON: " + (key_error.empty() ? sc.error : key_error));
  sc.skip_ws();
  if (!sc.at_end()) return std::unexpected("invalid JSON: trailing characters after the object");
  return args;
}

ArgsObject ArgsObject::parse_trusted(RawValue object) {
  ArgsObject args;
  Scanner sc(object.text);
  sc.pos = 1;
  for (;;) {
    sc.skip_ws();
    if (sc.peek() != '"') break;  // '}' of an empty or finished object
    const std::size_t key_start = sc.pos;
    sc.skip_trusted_value();
    const std::string_view key_token = object.text.substr(key_start, sc.pos - key_start);
    sc.skip_ws();
    ++sc.pos;  // ':'
    sc.skip_ws();
    const std::size_t value_start = sc.pos;
    sc.skip_trusted_value();
    // Keys were checked when the whole text was validated.
    args.members_.emplace_back(decode_string(key_token).value_or(std::string()),
                               RawValue{object.text.substr(value_start, sc.pos - value_start)});
    sc.skip_ws();
    if (sc.peek() != ',') break;
    ++sc.pos;
  }
  return args;
}

std::optional<RawValue> ArgsObject::find(std::string_view key) const {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return std::nullopt;
}

std::expected<std::vector<RawValue>, std::string> array_elements(RawValue value) {
  if (value.text.empty() || value.text.front() != '[')
    return std::unexpected("expected an array, found " + std::string(value.type_name()));
  std::vector<RawValue> out;
  Scanner sc(value.text);
  sc.pos = 1;
  sc.skip_ws();
  if (sc.peek() == ']') return out;
  for (;;) {
    sc.skip_ws();
    const std::size_t start = sc.pos;
    if (!sc.scan_value(1)) return std::unexpected(sc.error);
    out.push_back(RawValue{value.text.substr(start, sc.pos - start)});
    sc.skip_ws();
    if (sc.peek() != ',') break;
    ++sc.pos;
  }
  return out;
}

std::expected<std::string, std::string> to_text(RawValue value) {
  if (value.text.empty() || value.text.front() != '"')
    return std::unexpected("expected a string, found " + std::string(value.type_name()));
  return decode_string(value.text);
}

std::expected<std::int64_t, std::string> to_i64(RawValue value) {
  const char first = value.text.empty() ? '\0' : value.text.front();
  if (!(first == '-' || is_digit(first)) || !is_integer_token(value.text))
    return std::unexpected("expected a 64-bit integer, found " + std::string(value.type_name()));
  std::int64_t out = 0;
  const auto [ptr, ec] = std::from_chars(value.text.data(), value.text.data() + value.text.size(), out);
  if (ec != std::errc() || ptr != value.text.data() + value.text.size())
    return std::unexpected("expected a 64-bit integer, found " + std::string(value.text) +
                           ", which is out of range");
  return out;
}

std::expected<std::int32_t, std::string> to_i32(RawValue value) {
  auto wide = to_i64(value);
  if (!wide || *wide < INT32_MIN || *wide > INT32_MAX)
    return std::unexpected("expected a 32-bit integer, found " +
                           (wide ? std::string(value.text) + ", which is out of range"
                                 : std::string(value.type_name())));
  return static_cast<std::int32_t>(*wide);
}

// The hot path for file contents: one pass over "[1,2,3]" without building
// any intermediate value. The text is already known to be valid JSON, so it
// ends with ']' and every element is followed by ',', ']' or whitespace.
std::expected<std::vector<std::uint8_t>, std::string> to_bytes(RawValue value) {
  const std::string_view t = value.text;
  if (t.empty() || t.front() != '[')
    return std::unexpected("expected an array of bytes, found " + std::string(value.type_name()));
  // One comma per element after the first: counting them first keeps the
  // allocation exact (fresh pages are costly at these sizes).
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::count(t.begin(), t.end(), ',')) + 1);
  std::size_t n = 0;
  const char* p = t.data() + 1;
  const char* const end = t.data() + t.size() - 1;  // the closing ']'
  auto skip_ws = [&] {
    while (p < end && is_ws(*p)) ++p;
  };
  skip_ws();
  const char* const text_end = t.data() + t.size();
  while (p < end) {
    const char* start = p;
    // Near the end, read from a padded copy so no byte past the text is touched.
    char tail[4] = {' ', ' ', ' ', ' '};
    const char* src = p;
    if (p + 4 > text_end) {
      std::memcpy(tail, p, static_cast<std::size_t>(text_end - p));
      src = tail;
    }
    const SmallInt small = read_small_int(src);
    const unsigned v = small.value;
    p += small.digits;  // stays inside the text: its last character is ']'
    const bool ok =
        small.digits >= 1 && small.digits <= 3 && v <= 255 && (*p == ',' || *p == ']' || is_ws(*p));
    if (!ok) {
      const char* q = start;
      while (q < end && *q != ',' && !is_ws(*q)) ++q;
      if (*start == '[' || *start == '{' || *start == '"') {
        return std::unexpected("expected a byte (0 to 255), found " +
                               std::string(RawValue{std::string_view(start, 1)}.type_name()));
      }
      return std::unexpected("expected a byte (0 to 255), found " + std::string(start, q));
    }
    if (n == out.size()) return std::unexpected("expected an array of bytes");
    out[n++] = static_cast<std::uint8_t>(v);
    if (*p == ',') {
      ++p;
      if (is_ws(*p)) skip_ws();
      continue;
    }
    skip_ws();
    if (p < end) ++p;  // ','
    skip_ws();
  }
  out.resize(n);
  return out;
}

}  // namespace quillory::commands
