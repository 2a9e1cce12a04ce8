#include "platform/memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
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

// Pages faulted in by this thread so far.
long Faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// What a first drawing takes, in the same order: its working memory in
// blocks of 64 KiB and a buffer of its frame (larger than the C library's
// threshold for mapping a block on its own), every page written. Returns
// the pages faulted in meanwhile.
constexpr std::size_t kDrawingBlocks = 256;  // 16 MiB
constexpr std::size_t kFrame = std::size_t{9} << 19;
constexpr long kDrawingPages = static_cast<long>((kDrawingBlocks * kBlock + kFrame) / 4096);
long FaultsOfADrawing() {
  const long before = Faults();
  std::vector<char*> blocks;
  for (std::size_t i = 0; i < kDrawingBlocks; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    std::memset(blocks.back(), 1, kBlock);
  }
  auto* frame = static_cast<char*>(std::malloc(kFrame));
  std::memset(frame, 1, kFrame);
  const long faults = Faults() - before;
  std::free(frame);
  for (char* p : blocks) std::free(p);
  return faults;
}

// Whether the C library mapped the block on its own, outside the main
// heap (the calling thread being the main one). Reads the process's map
// without taking memory from the heap, whose layout it would change.
bool MappedOnItsOwn(void* p) {
  static char maps[1 << 20];
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  std::size_t size = 0;
  for (ssize_t n = 1; fd >= 0 && n > 0 && size < sizeof maps - 1; size += static_cast<std::size_t>(n))
    n = read(fd, maps + size, sizeof maps - 1 - size);
  if (fd >= 0) close(fd);
  maps[size] = '\0';
  const char* heap = std::strstr(maps, "[heap]");
  if (heap == nullptr) return true;
  while (heap > maps && heap[-1] != '\n') --heap;
  char* end = nullptr;
  const std::uintptr_t from = std::strtoull(heap, &end, 16);
  const std::uintptr_t to = std::strtoull(end + 1, nullptr, 16);
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  return at < from || at >= to;
}

std::string Pages(long n) { return std::to_string(n) + " pages"; }
std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The C library's heaps and thresholds depend on what ran before in the
// process (the other tests of a shard): `checks` runs in a process of its
// own, the test program started again for this test alone, and returns
// what did not hold.
void InAFreshProcess(std::string (*checks)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string wrong = checks();
        std::fputs(wrong.empty() ? "all held\n" : wrong.c_str(), stderr);
        std::_Exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "all held");
}

// A reserve made ready in huge pages serves a drawing's allocations, its
// large frame too, with their pages resident already; also one made while
// another is held. Released, its memory goes back to the system.
std::string AReserveServesADrawing() {
  std::string wrong;
  const auto check = [&wrong](bool held, const std::string& what) {
    if (!held) wrong += what + "\n";
  };
  constexpr std::size_t kReserved = std::size_t{32} << 20;
  const long without = FaultsOfADrawing();
  check(without >= kDrawingPages * 3 / 4,
        "without a reserve the drawing faulted " + Pages(without) + " in, not about " + Pages(kDrawingPages));
  ReturnFreeMemory();
  for (const bool inside_another : {false, true}) {
    const std::string which = inside_another ? "a reserve made inside another: " : "a reserve: ";
    const std::size_t resident = ResidentBytes();
    {
      std::optional<HeapReserve> outer;
      if (inside_another) outer.emplace(kReserved / 2);
      const HeapReserve reserve(kReserved);
      if (reserve.Bytes() < kReserved) return which + "the system made no huge pages resident";
      check(ResidentBytes() > resident + kReserved * 3 / 4,
            which + "only " + MiB(ResidentBytes() - resident) + " made resident");
      // At most the few pages at the reserve's upper end that no whole
      // huge page covers.
      const long with = FaultsOfADrawing();
      check(with < kDrawingPages / 8, which + "the drawing faulted " + Pages(with) + " in");
    }
    check(ResidentBytes() < resident + kReserved / 4,
          which + MiB(ResidentBytes() - resident) + " stayed resident once released");
  }
  return wrong;
}

TEST(Memory, AReserveServesADrawingWithItsPagesResidentAndGoesBackWhenReleased) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
  InAFreshProcess(AReserveServesADrawing);
}

// The C library maps a large block on its own (from 128 KiB at the
// start) and, when such a block is freed, raises its threshold for doing
// so to the block's size: a large block freed keeps later blocks up to its
// size in the heap for the rest of the run. A reserve serves large blocks
// from the heap and moves no threshold: after a reserve has served a large
// block, which was freed, and was released, a block of 192 KiB is still
// mapped on its own.
std::string AReserveLeavesTheThresholds() {
  // Freeing a mapped block raises the threshold to its size: each look
  // takes a larger block than the one before.
  const auto mapped = [](std::size_t bytes) {
    void* block = std::malloc(bytes);
    const bool own = MappedOnItsOwn(block);
    std::free(block);
    return own;
  };
  std::string wrong;
  {
    const HeapReserve reserve(std::size_t{16} << 20);
    if (reserve.Bytes() == 0) return "the system made no huge pages resident";
    if (mapped(kFrame)) wrong += "the reserve did not serve a large block\n";
  }
  if (!mapped(std::size_t{192} << 10)) wrong += "after the reserve, a block of 192 KiB was not mapped on its own\n";
  // The library's own way, for contrast: the large block, mapped and
  // freed, raised the threshold.
  if (!mapped(kFrame)) wrong += "without a reserve, the large block was not mapped on its own\n";
  if (mapped(std::size_t{3} << 20)) wrong += "a block of 3 MiB was mapped on its own after a larger one was freed\n";
  return wrong;
}

TEST(Memory, AReserveLeavesTheLibrarysThresholdsAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
  InAFreshProcess(AReserveLeavesTheThresholds);
}

}  // namespace
}  // namespace memory_test
}  // namespace velta::platform
