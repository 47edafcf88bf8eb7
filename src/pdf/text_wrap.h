// Breaking a text into lines that fit a width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/winansi.h"

namespace quillory::pdf {

// The lines of `utf8` drawn in `font` at `size_pt`, each at most
// `max_width_mm` wide. Line breaks in the text (LF, CR, CRLF) always start a
// new line; elsewhere a line ends at the last space that fits, and a word
// wider than the whole width is cut between characters. The spaces at a
// break are dropped; every other character appears in exactly one line, in
// order. An empty text gives one empty line.
std::vector<std::string> wrap_text(std::string_view utf8, StandardFont font, float size_pt, float max_width_mm);

}  // namespace quillory::pdf
