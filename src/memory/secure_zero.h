// Wiping memory that held secrets, in a way the compiler may not remove as a
// dead store. The one place the program wipes memory: SecretBytes and
// util::wipe() come here.
#pragma once

#include <cstddef>

namespace quillory::memory {

void secure_zero(void* data, std::size_t size);

}  // namespace quillory::memory
