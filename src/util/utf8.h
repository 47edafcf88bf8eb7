// UTF-8 helpers.
#pragma once

#include <string>
#include <string_view>

namespace quillory::util {

// Returns text with every maximal invalid subsequence replaced by one U+FFFD
// (the "maximal subpart" rule of Unicode, as WHATWG decoders do).
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

}  // namespace quillory::util
