#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace velta::platform {
namespace memory_test {
namespace {

// 64 MiB in blocks of 64 KiB: below the C library's least mmap threshold
// (128 KiB), so they come from a heap and are not mapped one by one.
constexpr std::size_t kBlock = std::size_t{64} << 10;
constexpr std::size_t kBlocks = 1024;
constexpr std::size_t kAll = kBlock * kBlocks;

std::vector<char*> Take() {
  std::vector<char*> blocks;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    auto* p = static_cast<char*>(std::malloc(kBlock));
    if (p == nullptr) break;
    std::memset(p, 1, kBlock);
    blocks.push_back(p);
  }
  return blocks;
}

// Memory freed in the middle of a heap (a block taken after it keeps the
// heap's top in use) stays resident; asked to, the heaps give it back, also
// the heap of a thread that made it and has ended.
TEST(Memory, FreedHeapMemoryStaysResidentUntilItIsGivenBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
  for (const bool own_thread : {false, true}) {
    SCOPED_TRACE(own_thread ? "taken on a thread of its own" : "taken on this thread");
    std::vector<char*> blocks;
    char* after = nullptr;
    const auto take = [&] {
      blocks = Take();
      after = static_cast<char*>(std::malloc(kBlock));
      if (after != nullptr) std::memset(after, 1, kBlock);
    };
    if (own_thread) {
      std::thread(take).join();
    } else {
      take();
    }
    ASSERT_EQ(blocks.size(), kBlocks);
    ASSERT_NE(after, nullptr);
    const std::size_t taken = ResidentBytes();
    ASSERT_GT(taken, kAll);
    for (char* p : blocks) std::free(p);
    EXPECT_GT(ResidentBytes(), taken - kAll / 4) << "freed memory went back by itself";
    EXPECT_TRUE(ReturnFreeMemory());
    EXPECT_LT(ResidentBytes(), taken - kAll * 3 / 4) << "the freed memory stayed resident";
    std::free(after);
  }
}

}  // namespace
}  // namespace memory_test
}  // namespace velta::platform
