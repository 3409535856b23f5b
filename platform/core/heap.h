// The process's local heap: a zero-filled allocation and its free.
//
// A library that hands a block to its caller (the remote-message library's
// reply) allocates it here, and the caller frees it here, so both sides use
// the process's one heap whatever copy of this layer each was linked with:
// the pair sits directly on the C library's allocator, which every module of
// a process shares.
//
// Safe from any thread.
#pragma once

#include <cstddef>

namespace platform {

// A block of `size` zero bytes (at least one byte when size is 0), or null
// when the heap has no room. Free it with LocalFree.
void* LocalAllocZeroed(std::size_t size);
// Frees a block of LocalAllocZeroed; null is ignored.
void LocalFree(void* block);

}  // namespace platform
