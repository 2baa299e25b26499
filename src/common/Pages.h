#pragma once
// Zeroed memory straight from the system (VirtualAlloc, mmap), each block
// given back whole when freed: a large table once freed does not linger in
// the heap of the thread that used it.
#include <cstddef>

namespace tivaro {

// Null when the system has no more to give.
void* AllocatePages(size_t bytes);
// `bytes` as given to AllocatePages; null is ignored.
void FreePages(void* pages, size_t bytes);

} // namespace tivaro
