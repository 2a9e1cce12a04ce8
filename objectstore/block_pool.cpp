#include "objectstore/block_pool.h"

#include <array>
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
constexpr std::size_t kMaxCached = 8192;

struct FreeBlock {
  FreeBlock* next;
};

class Cache {
 public:
  ~Cache() {
    for (auto& head : heads_) {
      while (head) {
        FreeBlock* b = head;
        head = b->next;
        ::operator delete(b);
      }
    }
  }
  void* Take(std::size_t cls) {
    FreeBlock* b = heads_[cls];
    if (!b) return nullptr;
    heads_[cls] = b->next;
    --counts_[cls];
    return b;
  }
  bool Give(std::size_t cls, void* p) {
    if (counts_[cls] >= kMaxCached) return false;
    auto* b = static_cast<FreeBlock*>(p);
    b->next = heads_[cls];
    heads_[cls] = b;
    ++counts_[cls];
    return true;
  }

 private:
  std::array<FreeBlock*, kClasses> heads_{};
  std::array<std::size_t, kClasses> counts_{};
};

thread_local Cache t_cache;

std::size_t ClassOf(std::size_t n) { return (n + kGranule - 1) / kGranule - 1; }

}  // namespace

void* PoolAllocate(std::size_t n) {
  if (!kPoolOn || n == 0 || n > kGranule * kClasses) return ::operator new(n);
  const std::size_t cls = ClassOf(n);
  if (void* p = t_cache.Take(cls)) return p;
  return ::operator new((cls + 1) * kGranule);
}

void PoolFree(void* p, std::size_t n) noexcept {
  if (!p) return;
  if (!kPoolOn || n == 0 || n > kGranule * kClasses) {
    ::operator delete(p);
    return;
  }
  if (!t_cache.Give(ClassOf(n), p)) ::operator delete(p);
}

}  // namespace velta::store::detail
