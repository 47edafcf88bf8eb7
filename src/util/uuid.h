// Random (version 4) UUIDs, lower-case with hyphens.
#pragma once

#include <string>

namespace quillory::util {

std::string uuid_v4();

}  // namespace quillory::util
