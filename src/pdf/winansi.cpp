/*
 * Turns UTF-8 into the single bytes the standard fonts draw, and measures it from fixed width
 * tables. Conversion and measurement both decode to code points first and then map each one
 * through winansi_byte, so a measured width belongs to exactly the bytes that are drawn,
 * replacements included. The decoder and encoder also serve the line wrapper, which cuts text
 * between code points and writes the pieces back as UTF-8. The tables are constant and nothing
 * else is shared, so calls can come in any order.
 */
#include "pdf/winansi.h"

#include <array>

#include "util/utf8.h"

namespace quillory::pdf {
namespace {

// Advance widths of the WinAnsi codes 0x20..0xFF (codes with no character,
// such as 0x81, carry the bullet's width as viewers draw a bullet there).
constexpr std::array<std::uint16_t, 224> kHelveticaWidths = {
     278,  278,  355,  556,  556,  889,  667,  191,  333,  333,  389,  584,  278,  333,  278,  278,  // 0x20
     556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  278,  278,  584,  584,  584,  556,  // 0x30
    1015,  667,  667,  722,  722,  667,  611,  778,  722,  278,  500,  667,  556,  833,  722,  778,  // 0x40
     667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  278,  278,  278,  469,  556,  // 0x50
     333,  556,  556,  500,  556,  556,  278,  556,  556,  222,  222,  500,  222,  833,  556,  556,  // 0x60
     556,  556,  333,  500,  278,  556,  500,  722,  500,  500,  500,  334,  260,  334,  584,  350,  // 0x70
     556,  350,  222,  556,  333, 1000,  556,  556,  333, 1000,  667,  333, 1000,  350,  611,  350,  // 0x80
     350,  222,  222,  333,  333,  350,  556, 1000,  333, 1000,  500,  333,  944,  350,  500,  667,  // 0x90
     278,  333,  556,  556,  556,  556,  260,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // 0xA0
     400,  584,  333,  333,  333,  556,  537,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // 0xB0
     667,  667,  667,  667,  667,  667, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // 0xC0
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // 0xD0
     556,  556,  556,  556,  556,  556,  889,  500,  556,  556,  556,  556,  278,  278,  278,  278,  // 0xE0
     556,  556,  556,  556,  556,  556,  556,  584,  611,  556,  556,  556,  556,  500,  556,  500,  // 0xF0
};

// Indexed like the regular table, by code minus 0x20: "A" (0x41) is entry 33, which is 722 here
// and 667 in the regular font.
constexpr std::array<std::uint16_t, 224> kHelveticaBoldWidths = {
     278,  333,  474,  556,  556,  889,  722,  238,  333,  333,  389,  584,  278,  333,  278,  278,  // 0x20
     556,  556,  556,  556,  556,  556,  556,  556,  556,  556,  333,  333,  584,  584,  584,  611,  // 0x30
     975,  722,  722,  722,  722,  667,  611,  778,  722,  278,  556,  722,  611,  833,  722,  778,  // 0x40
     667,  778,  722,  667,  611,  722,  667,  944,  667,  667,  611,  333,  278,  333,  584,  556,  // 0x50
     333,  556,  611,  556,  611,  556,  333,  611,  611,  278,  278,  556,  278,  889,  611,  611,  // 0x60
     611,  611,  389,  556,  333,  611,  556,  778,  556,  556,  500,  389,  280,  389,  584,  350,  // 0x70
     556,  350,  278,  556,  500, 1000,  556,  556,  333, 1000,  667,  333, 1000,  350,  611,  350,  // 0x80
     350,  278,  278,  500,  500,  350,  556, 1000,  333, 1000,  556,  333,  944,  350,  500,  667,  // 0x90
     278,  333,  556,  556,  556,  556,  280,  556,  333,  737,  370,  556,  584,  333,  737,  333,  // 0xA0
     400,  584,  333,  333,  333,  611,  556,  278,  333,  333,  365,  556,  834,  834,  834,  611,  // 0xB0
     722,  722,  722,  722,  722,  722, 1000,  722,  667,  667,  667,  667,  278,  278,  278,  278,  // 0xC0
     722,  722,  778,  778,  778,  778,  778,  584,  778,  722,  722,  722,  722,  667,  667,  611,  // 0xD0
     556,  556,  556,  556,  556,  556,  889,  556,  556,  556,  556,  556,  278,  278,  278,  278,  // 0xE0
     611,  611,  611,  611,  611,  611,  611,  584,  611,  611,  611,  611,  611,  556,  611,  556,  // 0xF0
};

// The code points WinAnsi places at 0x80..0x9F (0 where the code is unused).
constexpr std::array<char32_t, 32> kHighCodes = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kReplacement = '?';

}  // namespace

std::string_view base_font_name(StandardFont font) {
  return font == StandardFont::HelveticaBold ? "Helvetica-Bold" : "Helvetica";
}

// Never answers a byte below 0x20, so each result has an entry of its own in the width tables.
std::uint8_t winansi_byte(char32_t cp) {
  // Has to run before the table search: the unused entries there are 0, and U+0000 would otherwise
  // match the first of them and become 0x81.
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return kSpace;
  if (cp < 0x7F || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
  // The position in the table gives the byte: U+20AC at index 0 becomes 0x80, U+2014 at index 23
  // becomes 0x97.
  for (std::size_t i = 0; i < kHighCodes.size(); ++i) {
    if (kHighCodes[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
  }
  return kReplacement;
}

std::string utf8_to_winansi(std::string_view utf8) {
  std::string out;
  for (char32_t cp : decode_utf8(utf8)) out.push_back(static_cast<char>(winansi_byte(cp)));
  return out;
}

unsigned glyph_width(StandardFont font, std::uint8_t code) {
  // Codes below 0x20 have no table entry, and subtracting 0x20 from them would index far outside
  // the array. They count as a space, the same as winansi_byte treats control characters.
  if (code < 0x20) return glyph_width(font, kSpace);
  const auto& table = font == StandardFont::HelveticaBold ? kHelveticaBoldWidths : kHelveticaWidths;
  return table[code - 0x20];
}

// Adds up advance widths only, without kerning, and treats line breaks as spaces, so the result is
// the width of the text set on a single line.
double text_width_mm(std::string_view utf8, StandardFont font, double size_pt) {
  unsigned long total = 0;
  for (char32_t cp : decode_utf8(utf8)) total += glyph_width(font, winansi_byte(cp));
  // Thousandths of the font size become points, then millimetres at 72 points to 25.4 mm. "A" in
  // regular Helvetica at 12 pt is 667 / 1000 * 12 = 8.004 pt, about 2.82 mm.
  return static_cast<double>(total) / 1000.0 * size_pt * 25.4 / 72.0;
}

std::u32string decode_utf8(std::string_view utf8) {
  // After the lossy pass the text is well-formed, so decoding needs no checks.
  const std::string text = util::utf8_lossy(utf8);
  std::u32string out;
  // The byte count is an upper bound, as every code point takes at least one byte.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length. This holds only for well-formed text: a stray
    // continuation byte would pass for a two-byte lead, and a cut-off sequence would make the
    // inner loop read past the end.
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and 3 * 64 + 0x29 gives
    // U+00E9.
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Replaced before the length is chosen, so U+FFFD goes out as ordinary three-byte text and the
  // output stays valid UTF-8.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC, for example, splits into 2, 0x02 and 0x2C and is written as E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace quillory::pdf
