// Text for the standard Type 1 fonts: WinAnsi encoding and glyph widths.
//
// The standard fonts are used with the WinAnsi encoding (one byte per
// character, Latin-1 plus the typographic characters of 0x80..0x9F). Text
// arrives as UTF-8 and is converted here:
//   - every character WinAnsi has becomes its byte;
//   - tab, line feed, carriage return and the other control characters
//     (U+0000..U+001F, U+007F..U+009F) become a space;
//   - every other character, and every byte sequence that is not valid UTF-8,
//     becomes "?" (one per character, one per invalid sequence).
// The widths are those of the standard Helvetica metrics, the same for every
// conforming viewer since the fonts are not embedded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::pdf {

enum class StandardFont { Helvetica, HelveticaBold };

// The PostScript name written into the document ("Helvetica", ...).
std::string_view base_font_name(StandardFont font);

// The WinAnsi byte for one code point, following the rules above.
std::uint8_t winansi_byte(char32_t code_point);

// UTF-8 text as WinAnsi bytes, one byte per character.
std::string utf8_to_winansi(std::string_view utf8);

// Advance width of a WinAnsi byte in thousandths of the font size.
unsigned glyph_width(StandardFont font, std::uint8_t code);

// Width of UTF-8 text in millimetres at `size_pt`.
double text_width_mm(std::string_view utf8, StandardFont font, double size_pt);

// Code points of UTF-8 text; each invalid sequence gives one U+FFFD.
std::u32string decode_utf8(std::string_view utf8);

// One code point as UTF-8 (code points above U+10FFFF or surrogates give U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quillory::pdf
