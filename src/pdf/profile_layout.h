// The printable layout of the profile: title page header, then one block per
// section, in millimetres from the bottom-left corner of A4 pages.
//
// Everything here is pure: it reads the parsed profile and draws into a
// Document in memory. Positions follow a running y that every drawing step
// lowers by whole millimetres (or 10.5). Two rules start new pages:
//   - before a section, when y is below 40 mm (the section then starts at
//     270 mm, its heading at 267 mm);
//   - inside a section, when a line would be drawn below 20 mm, it is drawn
//     at 267 mm on a new page instead, and the layout continues from there.
// A value too wide for its line (or holding line breaks) continues on
// further lines 6 mm apart in the value column, so no text is cut off.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/document.h"

namespace quillory::pdf {

inline constexpr float kFirstSectionY = 230.0f;
inline constexpr float kSectionBreakBelowY = 40.0f;
inline constexpr float kNewSectionPageY = 270.0f;
inline constexpr float kBottomMarginY = 20.0f;
inline constexpr float kContinuedPageY = 267.0f;
// Rows: label at 20 mm, value from 75 mm up to 15 mm before the right edge.
inline constexpr float kLabelX = 20.0f;
inline constexpr float kValueX = 75.0f;
inline constexpr float kValueMaxWidth = kA4WidthMm - 15.0f - kValueX;
// Counted lists draw at most this many items, whatever count is stored.
inline constexpr std::uint64_t kMaxCountedItems = 1000;

inline constexpr const char* kDocumentTitle = "Information Profile";
inline constexpr const char* kFirstLayerName = "Layer 1";
inline constexpr const char* kAddedLayerName = "Content";

// The 11 section ids in the default order.
const std::vector<std::string>& default_sections();

// The document being drawn, the layer of its last page and the two fonts.
class Canvas {
 public:
  Canvas(Document& doc, FontRef bold, FontRef regular);

  FontRef bold() const { return bold_; }
  FontRef regular() const { return regular_; }
  LayerRef layer() const { return layer_; }

  // Adds an A4 page with the layer "Content"; later drawing goes there.
  void new_page();

  // The y at which a line meant for `y` is drawn: `y` itself, or, when `y`
  // is below the bottom margin, 267 on a freshly added page.
  float line_y(float y);

  // Draws on the current layer (no page check).
  void text(std::string_view utf8, FontRef font, float size_pt, float x_mm, float y_mm);

 private:
  Document& doc_;
  FontRef bold_;
  FontRef regular_;
  LayerRef layer_;
};

// Draws one section (heading and body) at y and answers the new y. An id
// that is not one of the 11 draws nothing and answers y unchanged.
float add_section(Canvas& canvas, const nlohmann::json& profile, std::string_view section_id, float y);

// The bodies of five sections (add_section draws the heading first).
float add_insurance(Canvas& canvas, const nlohmann::json& profile, float y);
float add_estate_planning(Canvas& canvas, const nlohmann::json& profile, float y);
float add_digital_accounts(Canvas& canvas, const nlohmann::json& profile, float y);
float add_healthcare(Canvas& canvas, const nlohmann::json& profile, float y);
float add_final_wishes(Canvas& canvas, const nlohmann::json& profile, float y);

// "Generated on " and the local time as "December 17, 2026 at 09:05 AM"
// (English month names whatever the process locale).
std::string generated_on_text(const std::tm& local_time);

// The whole document for `sections` (drawn in the given order; repeats are
// drawn again, unknown ids draw nothing), generated at `local_time`.
std::vector<std::uint8_t> render_profile_pdf(const nlohmann::json& profile, std::span<const std::string> sections,
                                             const std::tm& local_time);

}  // namespace quillory::pdf
