// Document: a small PDF 1.3 writer for pages of positioned text.
//
// Written by hand because the export needs exact control over the file (PDF
// 1.3, standard fonts only, one named drawing layer per page) and no
// maintained C++ library offers that. It supports exactly what the profile
// export draws: pages of a given size, the two standard Helvetica fonts with
// the WinAnsi encoding, and single lines of text at positions in millimetres
// from the bottom-left corner of the page.
//
// Layers: PDF 1.3 has no optional content, so a page's drawing layer is kept
// as its own content stream wrapped in a marked-content sequence tagged
// /Layer whose properties carry the layer's name. Viewers draw it as plain
// content.
//
// Text is given as UTF-8 and converted to WinAnsi (see winansi.h for the
// characters that become "?" or a space). Fonts are registered once per
// document: asking for the same font again answers the same handle.
//
// A Document is a plain value owned by one thread; nothing is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/winansi.h"

namespace quillory::pdf {

// A4 portrait in millimetres.
inline constexpr float kA4WidthMm = 210.0f;
inline constexpr float kA4HeightMm = 297.0f;

// Handle of a registered font.
struct FontRef {
  std::size_t index;
  friend bool operator==(FontRef, FontRef) = default;
};

// Handle of a page's drawing layer.
struct LayerRef {
  std::size_t page;
  friend bool operator==(LayerRef, LayerRef) = default;
};

class Document {
 public:
  // A document with its title (kept in the Info dictionary) and a first page
  // whose one layer is named `layer_name`.
  Document(std::string title, float width_mm, float height_mm, std::string layer_name);

  LayerRef first_layer() const { return LayerRef{0}; }

  // Adds a page at the end and answers its layer.
  LayerRef add_page(float width_mm, float height_mm, std::string layer_name);

  // Registers a standard font with the WinAnsi encoding; a font already
  // registered answers its existing handle.
  FontRef add_standard_font(StandardFont font);

  // Draws one line of text with its baseline start at (x_mm, y_mm). Handles
  // must come from this document (std::out_of_range otherwise).
  void use_text(LayerRef layer, std::string_view utf8_text, float size_pt, FontRef font, float x_mm, float y_mm);

  // The creation date written into the Info dictionary, as a PDF date
  // ("D:20261217093000+13'00'"); none is written when unset.
  void set_creation_date(std::string pdf_date) { creation_date_ = std::move(pdf_date); }

  std::size_t page_count() const { return pages_.size(); }

  // The complete file.
  std::vector<std::uint8_t> save() const;

 private:
  struct Page {
    float width_mm;
    float height_mm;
    std::string layer_name;
    std::string content;  // content stream operators of the layer
  };

  std::string title_;
  std::optional<std::string> creation_date_;
  std::vector<Page> pages_;
  std::vector<StandardFont> fonts_;
};

// A PDF date for a broken-down local time whose offset from UTC is
// `utc_offset_seconds` ("D:YYYYMMDDHHmmSS+HH'mm'").
std::string pdf_date(int year, int month, int day, int hour, int minute, int second, long utc_offset_seconds);

}  // namespace quillory::pdf
