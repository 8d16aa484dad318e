// How much memory the machine can still give: the engine sizes the work
// blocks of long operations (the sort of index building) from it.
#pragma once

#include <cstdint>

namespace tess::platform {

// Bytes that can be had without pushing other programs out: the kernel's
// estimate of available memory, else the free pages.  0 when unknown.
uint64_t available_memory();

}  // namespace tess::platform
