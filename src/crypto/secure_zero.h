// Wiping memory that held secrets, in a way the compiler may not remove as a
// dead store.
#pragma once

#include <cstddef>

namespace quillory::crypto {

void secure_zero(void* data, std::size_t size);

}  // namespace quillory::crypto
