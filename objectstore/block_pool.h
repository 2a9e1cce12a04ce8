// A cache of freed small blocks for the store's many property objects: a
// freed block of a size class is kept (up to a bound) and handed out again,
// so that loading and freeing lists does not go through the general
// allocator for every property. Blocks are allocated one by one and cached
// per thread, so a block freed on another thread joins that thread's cache.
// Builds with AddressSanitizer bypass the cache.
#pragma once

#include <cstddef>
#include <new>

namespace velta::store::detail {

void* PoolAllocate(std::size_t n);
void PoolFree(void* p, std::size_t n) noexcept;

}  // namespace velta::store::detail
