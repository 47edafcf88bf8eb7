/*
 * The tests build documents in memory, save them to bytes and check the result from several sides:
 * raw byte searches, the external tools qpdf, pdfinfo and pdftotext, and the content-stream parser
 * drawn_texts. The external tools need a file on disk, so the bytes go through a temporary PDF
 * first. Further tests cover the steps that text passes through on its own: conversion from UTF-8
 * to WinAnsi, glyph widths and line wrapping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/document.h"
#include "pdf/text_wrap.h"
#include "pdf/winansi.h"
#include "pdf_test_support.h"

namespace quillory::pdf {
namespace {

using testing::drawn_texts;

std::size_t count_of(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  // Moving on by one character rather than by the needle's length also counts overlapping matches.
  for (auto pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
  return n;
}

TEST(PdfWriterTest, TwoPageDocumentPassesQpdfAndCarriesVersionTitleFontsAndLayers) {
  Document doc("Information Profile", kA4WidthMm, kA4HeightMm, "Layer 1");
  const FontRef bold = doc.add_standard_font(StandardFont::HelveticaBold);
  const FontRef regular = doc.add_standard_font(StandardFont::Helvetica);
  // Registering again answers the same handle and adds no font object.
  EXPECT_EQ(doc.add_standard_font(StandardFont::HelveticaBold), bold);
  EXPECT_EQ(doc.add_standard_font(StandardFont::Helvetica), regular);

  // Parentheses and backslashes are the characters with special meaning in a PDF literal string,
  // so this heading reads back intact only if they are written correctly.
  doc.use_text(doc.first_layer(), "Heading (one) \\ done", 16, bold, 15, 267);
  const LayerRef second = doc.add_page(kA4WidthMm, kA4HeightMm, "Content");
  // The literal is split before the 5 because a hex escape takes in every hex digit that follows
  // it.
  doc.use_text(second, "Caf\xC3\xA9 costs \xE2\x82\xAC" "5 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D", 10, regular,
               75, 20.5f);
  // The offset is in seconds: 13 * 3600 must come out as +13'00' in the file.
  doc.set_creation_date(pdf_date(2026, 12, 17, 9, 5, 0, 13 * 3600));
  const std::vector<std::uint8_t> bytes = doc.save();
  const std::string file(bytes.begin(), bytes.end());

  EXPECT_EQ(file.substr(0, 9), "%PDF-1.3\n");
  EXPECT_EQ(count_of(file, "/BaseFont /Helvetica-Bold"), 1u);
  // The trailing space keeps this search from matching Helvetica-Bold as well.
  EXPECT_EQ(count_of(file, "/BaseFont /Helvetica "), 1u);
  EXPECT_EQ(count_of(file, "/Encoding /WinAnsiEncoding"), 2u);
  EXPECT_NE(file.find("/CreationDate (D:20261217090500+13'00')"), std::string::npos);

  const auto path = testing::write_temp_pdf(bytes, "writer-two-pages");
  const auto check = testing::qpdf_check(path);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
  EXPECT_EQ(testing::pdfinfo_field(path, "Pages"), "2");
  EXPECT_EQ(testing::pdfinfo_field(path, "Title"), "Information Profile");
  EXPECT_EQ(testing::pdfinfo_field(path, "PDF version"), "1.3");
  // A4 in points: 210 * 72 / 25.4 = 595.276 and 297 * 72 / 25.4 = 841.89. The search allows for
  // the unit that pdfinfo prints after the numbers.
  EXPECT_NE(testing::pdfinfo_field(path, "Page size").find("595.276 x 841.89"), std::string::npos);

  const std::string text = testing::pdftotext(path);
  EXPECT_NE(text.find("Heading (one) \\ done"), std::string::npos) << text;
  EXPECT_NE(text.find("Caf\xC3\xA9 costs \xE2\x82\xAC" "5 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D"),
            std::string::npos)
      << text;

  const auto drawn = drawn_texts(bytes);
  // Must stop the test on failure, since the lines below index both entries.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].page, 0u);
  EXPECT_EQ(drawn[0].layer, "Layer 1");
  EXPECT_EQ(drawn[0].font, "Helvetica-Bold");
  EXPECT_DOUBLE_EQ(drawn[0].size, 16);
  // Positions are stored as decimal text in points, so converting back to millimetres leaves a
  // small rounding error.
  EXPECT_NEAR(drawn[0].x_mm, 15, 1e-3);
  EXPECT_NEAR(drawn[0].y_mm, 267, 1e-3);
  EXPECT_EQ(drawn[1].page, 1u);
  EXPECT_EQ(drawn[1].layer, "Content");
  EXPECT_EQ(drawn[1].font, "Helvetica");
  EXPECT_NEAR(drawn[1].y_mm, 20.5, 1e-3);
  std::filesystem::remove(path);
}

TEST(PdfWriterTest, NonAsciiTitleIsWrittenAsUnicodeText) {
  // The last character has no WinAnsi code and would turn into a question mark if the title were
  // converted like page text.
  Document doc("Profil \xC3\xA9t\xC3\xA9 \xE6\x9D\x8E", kA4WidthMm, kA4HeightMm, "Layer 1");
  const auto path = testing::write_temp_pdf(doc.save(), "writer-title");
  EXPECT_EQ(testing::qpdf_check(path).exit_code, 0);
  EXPECT_EQ(testing::pdfinfo_field(path, "Title"), "Profil \xC3\xA9t\xC3\xA9 \xE6\x9D\x8E");
  std::filesystem::remove(path);
}

TEST(PdfWriterTest, Utf8BecomesWinAnsiWithSpacesForControlsAndQuestionMarksForTheRest) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string winansi;
  };
  // The NUL in the controls row is appended as a char, because a string literal converted to
  // std::string would end there. A character outside WinAnsi gives one question mark however many
  // bytes it has, and so does a stray byte or a sequence cut short at the end.
  const Case cases[] = {
      {"ascii", "Plain (text) \\", "Plain (text) \\"},
      {"latin-1", "Zo\xC3\xAB \xC3\xA9\xC3\xBF\xC2\xA3", "Zo\xEB \xE9\xFF\xA3"},
      {"typographic 0x80-0x9F", "\xE2\x82\xAC\xE2\x80\x94\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\xA6\xC5\x92\xE2\x84\xA2",
       "\x80\x97\x96\x91\x92\x85\x8C\x99"},
      {"controls become spaces", std::string("a\tb\nc\rd\x7F" "e") + '\0' + "f", "a b c d e f"},
      {"C1 control becomes a space", "x\xC2\x85y", "x y"},
      {"outside WinAnsi", "\xE6\x9D\x8E \xF0\x9F\x98\x80 \xE2\x88\x92", "? ? ?"},
      {"invalid UTF-8", "a\xFF" "b\xC3", "a?b?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_to_winansi(c.utf8), c.winansi);
  }
}

TEST(PdfWriterTest, GlyphWidthsFollowTheHelveticaMetrics) {
  // Widths are thousandths of the font size: 667 at 10 pt is 6.67 pt. The character is given as
  // its WinAnsi byte.
  EXPECT_EQ(glyph_width(StandardFont::Helvetica, 'A'), 667u);
  EXPECT_EQ(glyph_width(StandardFont::HelveticaBold, 'A'), 722u);
  EXPECT_EQ(glyph_width(StandardFont::Helvetica, 'i'), 222u);
  EXPECT_EQ(glyph_width(StandardFont::Helvetica, 0x80), 556u);  // Euro
  EXPECT_EQ(glyph_width(StandardFont::HelveticaBold, 0xE9), 556u);
  // 10 "m" at 10 pt: 8.33 em-tenths = 83.3 pt.
  EXPECT_NEAR(text_width_mm("mmmmmmmmmm", StandardFont::Helvetica, 10), 83.3 * 25.4 / 72.0, 1e-9);
}

TEST(PdfWriterTest, WrapKeepsEveryCharacterAndRespectsTheWidth) {
  const std::string words =
      "The quick brown fox jumps over the lazy dog while the executor keeps the will in the safe at the bank";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // empty: check widths and that rejoining restores the text
    // What wrapping removes at a break: the space between two words, but nothing where a long word
    // is cut.
    const char* rejoin;
  };
  // CR LF counts as a single break, and empty text still gives one empty line. At 10 pt a W is
  // about 3.3 mm wide, so 150 of them need about 500 mm and must be cut several times.
  const Case cases[] = {
      {"fits", "short value", {"short value"}, ""},
      {"empty", "", {""}, ""},
      {"line breaks", "first\nsecond\r\nthird\rfourth", {"first", "second", "third", "fourth"}, ""},
      {"blank line kept", "a\n\nb", {"a", "", "b"}, ""},
      {"breaks between words", words, {}, " "},
      {"cuts a word wider than the line", std::string(150, 'W'), {}, ""},
  };
  const float width = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = wrap_text(c.text, StandardFont::Helvetica, 10, width);
    if (!c.expected.empty()) {
      EXPECT_EQ(lines, c.expected);
      continue;
    }
    // Without this, a wrapper that returned the text as one line would fail on width alone.
    EXPECT_GT(lines.size(), 1u);
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(text_width_mm(line, StandardFont::Helvetica, 10), width) << line;
      EXPECT_FALSE(line.empty());
      joined += (joined.empty() ? "" : c.rejoin) + line;
    }
    // Shows that no character was lost, doubled or moved at the breaks.
    EXPECT_EQ(joined, c.text);
  }
}

}  // namespace
}  // namespace quillory::pdf
