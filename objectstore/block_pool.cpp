#include "objectstore/block_pool.h"

#include <atomic>
#include <cstdint>

namespace velta::store::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolOn = false;
#else
constexpr bool kPoolOn = true;
#endif
#else
constexpr bool kPoolOn = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 16;  // blocks up to 256 bytes
constexpr std::size_t kMaxCached = 4096;

struct FreeBlock {
  FreeBlock* next;
};

// One cache per thread and copy of the store (each run-time library has its
// own). It is constant-initialised and trivially destructible, so that no
// thread-exit hook keeps a library mapped. A static cleaner empties the cache
// of the thread that unloads the library or ends the program (the thread that
// uses the store); from then on blocks go straight back to the allocator.
struct Cache {
  FreeBlock* heads[kClasses];
  std::size_t counts[kClasses];
};
constinit thread_local Cache t_cache{};
std::atomic<bool> g_dead{false};

struct Cleaner {
  ~Cleaner() {
    g_dead.store(true, std::memory_order_relaxed);
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* b = t_cache.heads[c]) {
        t_cache.heads[c] = b->next;
        ::operator delete(b);
      }
      t_cache.counts[c] = 0;
    }
  }
};
Cleaner g_cleaner;

std::size_t ClassOf(std::size_t n) { return (n + kGranule - 1) / kGranule - 1; }

}  // namespace

void* PoolAllocate(std::size_t n) {
  if (!kPoolOn || n == 0 || n > kGranule * kClasses) return ::operator new(n);
  const std::size_t cls = ClassOf(n);
  if (FreeBlock* b = t_cache.heads[cls]) {
    t_cache.heads[cls] = b->next;
    --t_cache.counts[cls];
    return b;
  }
  return ::operator new((cls + 1) * kGranule);
}

void PoolFree(void* p, std::size_t n) noexcept {
  if (!p) return;
  if (!kPoolOn || n == 0 || n > kGranule * kClasses) {
    ::operator delete(p);
    return;
  }
  const std::size_t cls = ClassOf(n);
  if (t_cache.counts[cls] < kMaxCached && !g_dead.load(std::memory_order_relaxed)) {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t_cache.heads[cls];
    t_cache.heads[cls] = b;
    ++t_cache.counts[cls];
    return;
  }
  ::operator delete(p);
}

}  // namespace velta::store::detail
