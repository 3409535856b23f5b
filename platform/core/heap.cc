/*
 * Forwards to calloc and free and keeps no state here.
 */
#include "platform/core/heap.h"

#include <cstdlib>

namespace platform {

void* LocalAllocZeroed(std::size_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void LocalFree(void* block) { std::free(block); }

}  // namespace platform
