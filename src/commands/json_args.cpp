/*
 * Turns the JSON text of one call into lookups by key and typed conversions, without building a
 * tree of values. Scanner walks the text once, checks its syntax and records in a ParsedCall the
 * members of the objects and the bytes of non-empty arrays made only of bytes. The converters take
 * a RawValue, a slice of that same text, and find these records again by the address where the
 * slice starts, so a slice of a copied text would miss them. array_elements() relies on the
 * earlier pass and does not check the syntax again.
 */
#include "commands/json_args.h"

#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "util/result.h"
#include "util/utf8.h"

namespace quillory::commands {

namespace detail {

// What one pass over a call's text found. Keys are the addresses of the
// opening '{' or '[' inside the text.
struct ParsedCall {
  // The outermost object is kept apart from `objects`, because ArgsObject::parse() points straight
  // at it and no RawValue ever refers to it.
  Members root;
  std::unordered_map<const char*, Members> objects;
  // Holds only non-empty arrays whose elements are all bytes. An array that is missing here is
  // either empty or has some other element; to_bytes() tells the two apart.
  std::unordered_map<const char*, util::SharedBytes> byte_arrays;
  std::vector<util::SharedBytes> attachments;
};

}  // namespace detail

namespace {

using detail::ParsedCall;

// Scanning recurses once per level, so this bounds the stack a call can use. The arguments object
// is level 0 and its values level 1; a value at level 129 is refused.
constexpr int kMaxDepth = 128;
constexpr std::string_view kAttachmentKey = "$bytes";

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
  // Place weights, indexed by the digit count n. For "47," n is 2, so the value is 4 * 10 + 7 * 1
  // and the comma's term is multiplied by 0. With no digit or with four the weights are all 0, and
  // so is the value.
  static constexpr unsigned kW0[5] = {0, 1, 10, 100, 0};
  static constexpr unsigned kW1[5] = {0, 0, 1, 10, 0};
  static constexpr unsigned kW2[5] = {0, 0, 0, 1, 0};
  // The subtraction wraps for characters below '0', so the single test `< 10` covers both ends of
  // the digit range.
  const unsigned d0 = static_cast<unsigned char>(p[0]) - '0';
  const unsigned d1 = static_cast<unsigned char>(p[1]) - '0';
  const unsigned d2 = static_cast<unsigned char>(p[2]) - '0';
  const unsigned d3 = static_cast<unsigned char>(p[3]) - '0';
  const unsigned f0 = d0 < 10, f1 = d1 < 10, f2 = d2 < 10, f3 = d3 < 10;
  // Each term needs all the digits before it, so counting stops at the first character that is no
  // digit: "1,23" gives 1, not 3.
  const unsigned n = f0 + (f0 & f1) + (f0 & f1 & f2) + (f0 & f1 & f2 & f3);
  return {n, d0 * kW0[n] + d1 * kW1[n] + d2 * kW2[n]};
}

// The value of a number token that is a byte: "0" to "255" without a sign,
// fraction, exponent or leading zero.
std::optional<std::uint8_t> byte_token(std::string_view t) {
  // At most three digits get through, so v cannot exceed 999 and cannot overflow. "0" passes,
  // while "07" and "256" are refused, and "-0" and "1.0" fail the digit test.
  if (t.empty() || t.size() > 3 || (t.size() > 1 && t[0] == '0')) return std::nullopt;
  unsigned v = 0;
  for (char c : t) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// Collects the bytes of an array while it is being validated. Most arrays are
// short; a long one moves to a buffer sized for the most elements the rest of
// the text could hold, which is never touched beyond what is written.
class ByteCollector {
 public:
  explicit ByteCollector(std::size_t max_elements) : max_(max_elements) {}
  ByteCollector(const ByteCollector&) = delete;
  ByteCollector& operator=(const ByteCollector&) = delete;
  ~ByteCollector() {
    // Wipe what was written, and no more: the rest was never touched.
    if (!big_.empty()) big_.shrink_unwritten_tail(size_);
    else util::wipe(small_.data(), size_);
  }

  void push(std::uint8_t b) {
    if (size_ == capacity_) grow();
    data_[size_++] = b;
  }

  // Must be the last use of the collector: once the large buffer has been handed over, data_ still
  // points into it. Setting size_ to 0 leaves the destructor nothing to wipe; in the short case
  // size_ stays, so that small_ does get wiped.
  util::SharedBytes take() {
    if (big_.empty()) return util::SharedBytes::copy_of(std::span(small_.data(), size_));
    big_.shrink_unwritten_tail(size_);
    auto out = util::SharedBytes::adopt(std::move(big_));
    size_ = 0;
    return out;
  }

 private:
  // May run only once per collector, since it copies from small_, which holds just 256 bytes. That
  // holds because max_ is an upper bound on the pushes, so the large buffer never fills up before
  // the array ends. The bytes left behind in small_ are wiped at once, as the destructor looks
  // only at the large buffer from then on.
  void grow() {
    // Elements are separated by commas, so the rest of the text bounds the count.
    big_ = util::SecretBytes::uninitialized(std::max(max_, size_ + 1));
    std::memcpy(big_.data(), small_.data(), size_);
    util::wipe(small_.data(), size_);
    data_ = big_.data();
    capacity_ = big_.size();
  }

  std::array<std::uint8_t, 256> small_{};
  util::SecretBytes big_;
  std::uint8_t* data_ = small_.data();
  std::size_t capacity_ = small_.size();
  std::size_t size_ = 0;
  std::size_t max_;
};

// Expects a code point up to 0x10FFFF that is no surrogate; decode_string() rules the others out.
// Example: 0x20AC takes the three-byte branch and becomes E2 82 AC.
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

// Needs four hex digits at the start of s, which scan_string() has already checked, so the result
// of from_chars is not looked at.
std::uint32_t hex4(std::string_view s) {
  std::uint32_t v = 0;
  std::from_chars(s.data(), s.data() + 4, v, 16);
  return v;
}

// Decodes a validated JSON string token (with its quotes).
[[nodiscard]] std::expected<std::string, std::string> decode_string(std::string_view token) {
  const std::string_view body = token.substr(1, token.size() - 2);
  if (body.find('\\') == std::string_view::npos) {
    if (!util::is_valid_utf8(body)) return std::unexpected("string is not valid UTF-8");
    return std::string(body);
  }
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // Reading past the backslash needs no bounds check, because scan_string() refuses a token in
    // which an escape is cut short.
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
          // Here i is at the last hex digit of the high half, so the low half takes i + 1 to i +
          // 6, and all six positions must lie inside the body.
          if (i + 6 >= body.size() || body[i + 1] != '\\' || body[i + 2] != 'u')
            return std::unexpected("invalid unicode escape (lone surrogate)");
          const std::uint32_t low = hex4(body.substr(i + 3, 4));
          if (low < 0xDC00 || low > 0xDFFF) return std::unexpected("invalid unicode escape (lone surrogate)");
          // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, cp);
        break;
      }
      default: out += e; break;  // '"', '\\', '/'
    }
  }
  // Unescaped bytes were copied as they stood, so the encoding still has to be checked here.
  if (!util::is_valid_utf8(out)) return std::unexpected("string is not valid UTF-8");
  return out;
}

// The validating pass. Each scan_* function starts at `pos` and leaves `pos`
// just after what it read, or returns false with `error` set. Objects and
// byte arrays are recorded in `call` as they are met.
class Scanner {
 public:
  Scanner(std::string_view text, ParsedCall& call) : s_(text), call_(call) {}

  std::size_t pos = 0;
  std::string error;

  void skip_ws() {
    while (pos < s_.size() && is_ws(s_[pos])) ++pos;
  }
  bool at_end() const { return pos >= s_.size(); }
  // Gives '\0' at the end of the text, so callers can compare without a bounds check. A real NUL
  // byte looks the same, which is why scan_value() asks at_end() before it words its error.
  char peek() const { return pos < s_.size() ? s_[pos] : '\0'; }

  bool fail(std::string what) {
    error = std::move(what) + " at offset " + std::to_string(pos);
    return false;
  }

  bool scan_value(int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    switch (peek()) {
      case '"': return scan_string();
      case '{': return scan_object(depth, nullptr);
      case '[': return scan_array(depth);
      case 't': return scan_literal("true");
      case 'f': return scan_literal("false");
      case 'n': return scan_literal("null");
      default:
        if (peek() == '-' || is_digit(peek())) return scan_number();
        return fail(at_end() ? "unexpected end of JSON" : "unexpected character");
    }
  }

  // Reads the members of an object into `into`, or into the call's table of
  // objects when `into` is null.
  bool scan_object(int depth, Members* into) {
    // Kept before pos moves on, because this address is the key under which object_members() later
    // looks the object up.
    const char* const open = s_.data() + pos;
    Members members;
    ++pos;
    skip_ws();
    if (peek() != '}') {
      for (;;) {
        skip_ws();
        // Also refuses a trailing comma: after "," in {"a":1,} the loop comes back here and finds
        // '}'.
        if (peek() != '"') return fail("expected a key");
        const std::size_t key_start = pos;
        if (!scan_string()) return false;
        auto key = decode_string(s_.substr(key_start, pos - key_start));
        if (!key) return fail(key.error());
        skip_ws();
        if (peek() != ':') return fail("expected ':'");
        ++pos;
        skip_ws();
        const std::size_t value_start = pos;
        if (!scan_value(depth + 1)) return false;
        // Keys are stored decoded, so a key written with escapes is found by its plain name. The
        // value stays a slice of the text and is converted only on request.
        members.emplace_back(std::move(*key), RawValue{s_.substr(value_start, pos - value_start), &call_});
        skip_ws();
        if (peek() == ',') {
          ++pos;
          continue;
        }
        if (peek() == '}') break;
        return fail("expected ',' or '}'");
      }
    }
    ++pos;
    if (into != nullptr) *into = std::move(members);
    else call_.objects.emplace(open, std::move(members));
    return true;
  }

 private:
  // Compares only the length of the word. In "truex" the word passes, and the caller then fails on
  // the 'x' where it expects a comma or a closing bracket.
  bool scan_literal(std::string_view word) {
    if (s_.substr(pos, word.size()) != word) return fail("invalid literal");
    pos += word.size();
    return true;
  }

  // A leading 0 ends the integer part, so of "012" only "0" is read and the caller rejects the '1'
  // that follows.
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

  // Checks quotes, control characters and the form of escapes only. UTF-8 and surrogate pairs are
  // left to decode_string(), which runs at once for keys, but for values not before to_text() is
  // called.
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
          for (std::size_t i = 1; i <= 4; ++i) {
            if (pos + i >= s_.size() || !is_hex(s_[pos + i])) return fail("invalid unicode escape");
          }
          pos += 5;
          continue;
        }
        // The test for '\0' is needed because strchr also matches the terminator of its list,
        // which would let a backslash at the end of the text pass.
        if (e == '\0' || std::strchr("\"\\/bfnrt", e) == nullptr) return fail("invalid escape");
      }
      ++pos;
    }
    return fail("unterminated string");
  }

  // Validates an array and, while every element is a byte, decodes it.
  bool scan_array(int depth) {
    const char* const data = s_.data();
    const char* const end = data + s_.size();
    const char* const open = data + pos;
    ++pos;
    skip_ws();
    if (peek() == ']') {
      ++pos;
      return true;
    }
    // n elements take at least n digits and n - 1 commas, so half the remaining text plus one is
    // enough. For "1,2,3]" that is 6 / 2 + 1 = 4 places for 3 elements. ByteCollector::grow()
    // depends on this bound.
    ByteCollector bytes((s_.size() - pos) / 2 + 1);
    bool decoding = true;
    for (;;) {
      skip_ws();
      // Runs of "12,7,255," (file contents) skip the general machinery.
      const char* p = data + pos;
      // read_small_int() looks at four characters, so the last few of the text always go the slow
      // way.
      while (p + 4 <= end) {
        const SmallInt n = read_small_int(p);
        const bool leading_zero = p[0] == '0' && n.digits > 1;
        // Only a plain number directly followed by a comma is taken here. Spaces, signs, long
        // numbers, leading zeros and the last element are left to scan_value(), which accepts or
        // rejects them by the full grammar.
        if (n.digits == 0 || n.digits == 4 || leading_zero || p[n.digits] != ',') break;
        if (decoding) {
          // A number such as 300 is valid JSON but no byte: decoding stops for good, while the
          // validation goes on.
          if (n.value <= 255) bytes.push(static_cast<std::uint8_t>(n.value));
          else decoding = false;
        }
        p += n.digits + 1;
      }
      pos = static_cast<std::size_t>(p - data);
      skip_ws();
      const std::size_t start = pos;
      // A value must follow in every case, since the fast loop stops after a comma or at an
      // element it did not read. This is what rejects "[1,]".
      if (!scan_value(depth + 1)) return false;
      if (decoding) {
        const auto b = byte_token(s_.substr(start, pos - start));
        if (b) bytes.push(*b);
        else decoding = false;
      }
      skip_ws();
      if (peek() == ',') {
        ++pos;
        continue;
      }
      if (peek() == ']') {
        ++pos;
        break;
      }
      return fail("expected ',' or ']'");
    }
    if (decoding) call_.byte_arrays.emplace(open, bytes.take());
    return true;
  }

  std::string_view s_;
  ParsedCall& call_;
};

// Steps over one value of text already known to be valid JSON, looking only
// at brackets and quotes: much cheaper than validating it again.
std::size_t skip_trusted_value(std::string_view s, std::size_t pos) {
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("[]{}\"\\")) t[c] = true;
    return t;
  }();
  const char c = pos < s.size() ? s[pos] : '\0';
  if (c != '[' && c != '{' && c != '"') {
    while (pos < s.size() && s[pos] != ',' && s[pos] != '}' && s[pos] != ']' && !is_ws(s[pos])) ++pos;
    return pos;
  }
  int depth = 0;
  bool in_string = false;
  for (; pos < s.size(); ++pos) {
    const unsigned char ch = static_cast<unsigned char>(s[pos]);
    if (!kSpecial[ch]) continue;
    if (in_string) {
      if (ch == '\\') ++pos;
      else if (ch == '"') {
        in_string = false;
        if (depth == 0) return pos + 1;
      }
      continue;
    }
    if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      ++depth;
    } else if (ch == ']' || ch == '}') {
      if (--depth == 0) return pos + 1;
    }
  }
  return pos;
}

// Judges the spelling, not the value: 1e3 and 2.0 do not count as integers.
bool is_integer_token(std::string_view t) { return t.find_first_of(".eE") == std::string_view::npos; }

const Members* object_members(RawValue value) {
  if (value.call == nullptr || value.text.empty() || value.text.front() != '{') return nullptr;
  const auto it = value.call->objects.find(value.text.data());
  return it == value.call->objects.end() ? nullptr : &it->second;
}

// Searches from the back, so of {"a":1,"a":2} the second entry is found.
const RawValue* find_member(const Members& members, std::string_view key) {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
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

std::expected<ArgsObject, std::string> ArgsObject::parse(std::string_view json,
                                                         std::vector<util::SharedBytes> attachments) {
  std::vector<std::uint64_t> sizes;
  sizes.reserve(attachments.size());
  for (const util::SharedBytes& run : attachments) sizes.push_back(run.size());
  // The limits are checked before any JSON is read, so a call with too many or too large runs is
  // refused whatever its text says.
  if (auto refused = byte_runs_refusal(sizes)) return std::unexpected(std::move(*refused));
  auto call = std::make_shared<ParsedCall>();
  call->attachments = std::move(attachments);
  Scanner sc(json, *call);
  sc.skip_ws();
  // scan_object() steps over its first character without looking at it, so the brace has to be
  // checked here.
  if (sc.peek() != '{') return std::unexpected("the arguments must be a JSON object");
  if (!sc.scan_object(0, &call->root)) return std::unexpected("invalid JSON: " + sc.error);
  sc.skip_ws();
  if (!sc.at_end()) return std::unexpected("invalid JSON: trailing characters after the object");
  ArgsObject args;
  // Taken before `call` is moved from; the ParsedCall itself stays where it is, so the pointer
  // remains good for as long as owner_ holds it.
  args.members_ = &call->root;
  args.owner_ = std::move(call);
  return args;
}

ArgsObject ArgsObject::nested(RawValue object) {
  // Shared by all results for values that are no objects, so find() on them reports every key as
  // missing.
  static const Members kEmpty;
  ArgsObject args;
  const Members* members = object_members(object);
  args.members_ = members != nullptr ? members : &kEmpty;
  return args;
}

std::optional<RawValue> ArgsObject::find(std::string_view key) const {
  if (members_ == nullptr) return std::nullopt;
  const RawValue* value = find_member(*members_, key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::expected<std::vector<RawValue>, std::string> array_elements(RawValue value) {
  if (value.text.empty() || value.text.front() != '[')
    return std::unexpected("expected an array, found " + std::string(value.type_name()));
  const std::string_view t = value.text;
  std::vector<RawValue> out;
  std::size_t pos = 1;
  const auto skip_ws = [&] {
    while (pos < t.size() && is_ws(t[pos])) ++pos;
  };
  skip_ws();
  if (pos < t.size() && t[pos] == ']') return out;
  for (;;) {
    skip_ws();
    const std::size_t start = pos;
    pos = skip_trusted_value(t, pos);
    // The element is cut from the same text and keeps the call, so nested objects and byte arrays
    // can still be found by address.
    out.push_back(RawValue{t.substr(start, pos - start), value.call});
    skip_ws();
    if (pos >= t.size() || t[pos] != ',') break;
    ++pos;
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
  // Without the spelling test from_chars would read "1.5" as 1 and stop at the point.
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
  // The range is checked on the 64-bit result, before narrowing: 2147483648 converts there but is
  // refused here. `wide` has to be tested first, since it may hold an error.
  if (!wide || *wide < INT32_MIN || *wide > INT32_MAX)
    return std::unexpected("expected a 32-bit integer, found " +
                           (wide ? std::string(value.text) + ", which is out of range"
                                 : std::string(value.type_name())));
  return static_cast<std::int32_t>(*wide);
}

std::expected<util::SharedBytes, std::string> to_bytes(RawValue value) {
  const char first = value.text.empty() ? '\0' : value.text.front();
  if (first == '[') {
    if (value.call != nullptr) {
      const auto it = value.call->byte_arrays.find(value.text.data());
      if (it != value.call->byte_arrays.end()) return it->second;
    }
    // Not decoded while validating (or empty): find the first element that
    // is no byte and say what it is.
    auto elements = TRY(array_elements(value));
    // The first offender is reported, a number by its own text and anything else by its type:
    // [1,300] gives "found 300" and [1,null] gives "found null".
    for (const RawValue& e : elements) {
      if (byte_token(e.text)) continue;
      const char c = e.text.empty() ? '\0' : e.text.front();
      const bool number = c == '-' || is_digit(c);
      return std::unexpected("expected a byte (0 to 255), found " +
                             (number ? std::string(e.text) : std::string(e.type_name())));
    }
    return util::SharedBytes();
  }
  // {"$bytes": N}: byte run N of a call from the binary channel.
  if (first == '{' && value.call != nullptr && !value.call->attachments.empty()) {
    // Exactly one member is required, so an object with further keys, or with the key given twice,
    // is not taken as a reference. In a call without runs this form is refused like any other
    // object.
    const Members* members = object_members(value);
    if (members != nullptr && members->size() == 1 && members->front().first == kAttachmentKey) {
      const auto index = to_i64(members->front().second);
      const auto& runs = value.call->attachments;
      // The sign is tested before the cast, which would turn a negative index into a huge one.
      // With two runs, 0 and 1 are accepted and 2 is refused.
      if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= runs.size()) {
        return std::unexpected("expected an array of bytes, found a reference to byte run " +
                               std::string(members->front().second.text) + ", which the call does not carry");
      }
      return runs[static_cast<std::size_t>(*index)];
    }
  }
  return std::unexpected("expected an array of bytes, found " + std::string(value.type_name()));
}

}  // namespace quillory::commands
