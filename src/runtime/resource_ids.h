// Resource ids: numbers under which the program keeps something for the
// page (an HTTP request, an update, a held answer) until the page closes it
// ("plugin:resources|close") or it expires. One counter for the whole
// process, so that an id names one resource whichever facility keeps it.
// Safe from any thread.
#pragma once

#include <cstdint>

namespace quillory::runtime {

// A fresh id, never 0.
std::uint64_t next_resource_id();

}  // namespace quillory::runtime
