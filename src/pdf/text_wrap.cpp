#include "pdf/text_wrap.h"

namespace quillory::pdf {
namespace {

std::string encode(const std::u32string& cps, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) append_utf8(out, cps[i]);
  return out;
}

void wrap_paragraph(const std::u32string& cps, StandardFont font, double units_per_line,
                    std::vector<std::string>& lines) {
  if (cps.empty()) {
    lines.emplace_back();
    return;
  }
  std::size_t start = 0;
  while (start < cps.size()) {
    // The longest run from `start` that fits; always at least one character.
    double width = 0;
    std::size_t end = start;
    while (end < cps.size()) {
      const double w = glyph_width(font, winansi_byte(cps[end]));
      if (end > start && width + w > units_per_line) break;
      width += w;
      ++end;
    }
    if (end == cps.size()) {
      lines.push_back(encode(cps, start, end));
      break;
    }
    std::size_t line_end = end;
    std::size_t next = end;
    if (cps[end] != U' ') {
      // Go back to the last space of the run, if there is one after the start.
      std::size_t k = end;
      while (k > start + 1 && cps[k - 1] != U' ') --k;
      if (k > start + 1) {
        line_end = k - 1;
        next = k;
      }
    }
    while (line_end > start && cps[line_end - 1] == U' ') --line_end;
    if (line_end == start) line_end = next;  // a run of spaces only: keep it rather than loop
    lines.push_back(encode(cps, start, line_end));
    while (next < cps.size() && cps[next] == U' ') ++next;
    start = next;
  }
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view utf8, StandardFont font, float size_pt, float max_width_mm) {
  // Widths are in thousandths of the font size.
  const double units_per_line = max_width_mm / 25.4 * 72.0 / size_pt * 1000.0;
  const std::u32string cps = decode_utf8(utf8);
  std::vector<std::string> lines;
  std::u32string paragraph;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == U'\r' || cps[i] == U'\n') {
      wrap_paragraph(paragraph, font, units_per_line, lines);
      paragraph.clear();
      if (cps[i] == U'\r' && i + 1 < cps.size() && cps[i + 1] == U'\n') ++i;
    } else {
      paragraph.push_back(cps[i]);
    }
  }
  wrap_paragraph(paragraph, font, units_per_line, lines);
  return lines;
}

}  // namespace quillory::pdf
