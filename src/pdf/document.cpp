/*
 * Collects positioned text as finished content operators per page and turns the whole into PDF
 * bytes in one pass. use_text() appends to the page its handle names; save() then wraps those
 * operators, numbers the objects and writes them through Writer, which notes their byte offsets
 * for the cross-reference table. Handles are plain indices into vectors that only grow, so they
 * stay valid as pages and fonts are added. save() changes nothing in the document, so drawing may
 * go on after it.
 */
#include "pdf/document.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace quillory::pdf {
namespace {

// PDF user space has 72 points to the inch and an inch is 25.4 mm, so the 210 mm width of A4
// becomes 595.2756.
constexpr double kPointsPerMm = 72.0 / 25.4;

// A PDF real: fixed notation (PDF 1.3 has no exponents), at most four
// decimals, no trailing zeros, never "-0". Locale-independent.
std::string real(double v) {
  // NaN and infinity have no PDF notation, so they become 0.
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  if (ec != std::errc{}) return "0";
  std::string out(buf, end);
  // Four decimals are always printed and then trimmed: 12.5000 becomes 12.5 and 10.0000 becomes
  // 10. A tiny negative such as -0.00001 prints as -0.0000, shrinks to -0 and is turned into 0
  // below.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

// A literal string of raw bytes: "(", ")" and "\" are escaped, and bytes
// outside printable ASCII are written as octal escapes so the file's
// operators stay plain ASCII.
std::string literal(std::string_view bytes) {
  std::string out = "(";
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as a wrong octal
    // number; as unsigned it gives \351.
    const auto b = static_cast<unsigned char>(ch);
    if (b == '(' || b == ')' || b == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (b < 0x20 || b > 0x7E) {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", b);
      out += esc;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  out.push_back(')');
  return out;
}

// A text string for the Info dictionary: a literal when the text is plain
// ASCII, otherwise UTF-16BE with a byte-order mark, as hex.
std::string text_string(std::string_view utf8) {
  const std::u32string cps = decode_utf8(utf8);
  bool ascii = true;
  for (char32_t cp : cps) ascii = ascii && cp >= 0x20 && cp < 0x7F;
  if (ascii) return literal(utf8);
  std::string out = "<FEFF";
  const auto unit = [&out](unsigned u) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", u & 0xFFFF);
    out += hex;
  };
  for (char32_t cp : cps) {
    // Characters above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
    // DE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(cp);
    }
  }
  out += ">";
  return out;
}

// The resource name of a font in the page resources.
std::string font_resource_name(std::size_t index) { return "F" + std::to_string(index + 1); }

// Builds the file in one string, so the length of that string is the offset of whatever comes
// next. Text written through out() must be appended only, since an insertion would shift offsets
// already noted.
class Writer {
 public:
  // Starts object `number`; object numbers must be written in order.
  void begin_object(std::size_t number) {
    // Slot number - 1 belongs to object `number`. Every number up to the highest must be begun
    // before finish(), because a slot left at 0 would be listed as an object at offset 0.
    if (offsets_.size() < number) offsets_.resize(number, 0);
    offsets_[number - 1] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n";
  }
  void end_object() { out_ += "\nendobj\n"; }
  std::string& out() { return out_; }

  std::vector<std::uint8_t> finish(std::size_t root, std::size_t info) {
    // Taken before the table is appended, because startxref must point at the word xref itself.
    const std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n";
    out_ += "0000000000 65535 f \n";
    for (std::size_t off : offsets_) {
      char line[21];
      // A cross-reference entry is exactly 20 bytes, since readers find entries by multiplying;
      // the space before the newline is part of that. The buffer has one byte more for the
      // terminator.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      out_ += line;
    }
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) +
            " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return {out_.begin(), out_.end()};
  }

 private:
  std::string out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

Document::Document(std::string title, float width_mm, float height_mm, std::string layer_name)
    : title_(std::move(title)) {
  add_page(width_mm, height_mm, std::move(layer_name));
}

LayerRef Document::add_page(float width_mm, float height_mm, std::string layer_name) {
  pages_.push_back(Page{width_mm, height_mm, std::move(layer_name), {}});
  return LayerRef{pages_.size() - 1};
}

FontRef Document::add_standard_font(StandardFont font) {
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i] == font) return FontRef{i};
  }
  fonts_.push_back(font);
  return FontRef{fonts_.size() - 1};
}

void Document::use_text(LayerRef layer, std::string_view utf8_text, float size_pt, FontRef font, float x_mm,
                        float y_mm) {
  // Both handles are checked before anything is appended, so a bad one leaves the page as it was.
  if (font.index >= fonts_.size()) throw std::out_of_range("pdf: unknown font handle");
  Page& page = pages_.at(layer.page);
  // BT resets the text position, so Td is measured from the page corner and not from the previous
  // line.
  page.content += "BT /" + font_resource_name(font.index) + " " + real(size_pt) + " Tf " + real(x_mm * kPointsPerMm) +
                  " " + real(y_mm * kPointsPerMm) + " Td " + literal(utf8_to_winansi(utf8_text)) + " Tj ET\n";
}

std::vector<std::uint8_t> Document::save() const {
  // Object layout: 1 catalog, 2 page tree, 3 info, 4 shared resources, then
  // one object per font, then per page its page object and content stream.
  constexpr std::size_t kCatalog = 1, kPages = 2, kInfo = 3, kResources = 4;
  const std::size_t first_font = 5;
  const std::size_t first_page = first_font + fonts_.size();
  // Two objects per page: with two fonts the first page is object 7 with its content in 8, the
  // second 9 and 10.
  const auto page_obj = [&](std::size_t i) { return first_page + 2 * i; };

  Writer w;
  // The binary comment marks the file as binary for transfer programs.
  w.out() += "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n";

  w.begin_object(kCatalog);
  w.out() += "<< /Type /Catalog /Pages " + std::to_string(kPages) + " 0 R >>";
  w.end_object();

  w.begin_object(kPages);
  w.out() += "<< /Type /Pages /Kids [";
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    w.out() += (i ? " " : "") + std::to_string(page_obj(i)) + " 0 R";
  }
  w.out() += "] /Count " + std::to_string(pages_.size()) + " >>";
  w.end_object();

  w.begin_object(kInfo);
  w.out() += "<< /Title " + text_string(title_) + " /Producer (Quillory)";
  if (creation_date_) w.out() += " /CreationDate " + literal(*creation_date_);
  w.out() += " >>";
  w.end_object();

  w.begin_object(kResources);
  w.out() += "<< /Font <<";
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    w.out() += " /" + font_resource_name(i) + " " + std::to_string(first_font + i) + " 0 R";
  }
  w.out() += " >> /ProcSet [/PDF /Text] >>";
  w.end_object();

  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    w.begin_object(first_font + i);
    w.out() += "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(base_font_name(fonts_[i])) +
               " /Encoding /WinAnsiEncoding >>";
    w.end_object();
  }

  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const Page& page = pages_[i];
    w.begin_object(page_obj(i));
    w.out() += "<< /Type /Page /Parent " + std::to_string(kPages) + " 0 R /MediaBox [0 0 " +
               real(page.width_mm * kPointsPerMm) + " " + real(page.height_mm * kPointsPerMm) + "] /Resources " +
               std::to_string(kResources) + " 0 R /Contents " + std::to_string(page_obj(i) + 1) + " 0 R >>";
    w.end_object();

    // The layer wrapper is added only here, so the page content holds bare text operators and can
    // still grow.
    const std::string stream =
        "/Layer << /Name " + text_string(page.layer_name) + " >> BDC\n" + page.content + "EMC\n";
    w.begin_object(page_obj(i) + 1);
    w.out() += "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream";
    w.end_object();
  }

  return w.finish(kCatalog, kInfo);
}

std::string pdf_date(int year, int month, int day, int hour, int minute, int second, long utc_offset_seconds) {
  // The sign is taken apart first, since dividing a small negative offset would lose it. For
  // example, -12600 seconds become 210 minutes and are written as -03'30'. Leftover seconds are
  // dropped.
  const char sign = utc_offset_seconds < 0 ? '-' : '+';
  const long off = std::labs(utc_offset_seconds) / 60;
  char buf[48];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", year, month, day, hour, minute, second,
                sign, off / 60, off % 60);
  return buf;
}

}  // namespace quillory::pdf
