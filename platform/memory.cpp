#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace velta::platform {

bool ReturnFreeMemory() { return malloc_trim(0) != 0; }

std::size_t ResidentBytes() {
  std::size_t pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  if (!(statm >> pages >> resident)) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? resident * static_cast<std::size_t>(page) : 0;
}

namespace {

// Below the C library's least threshold for mapping an allocation on its
// own (128 KiB), so that every block comes from the heap and freeing one
// moves no threshold; as large as that allows, since the library writes a
// header into a page of each when it takes it.
constexpr std::size_t kReserveBlock = std::size_t{120} << 10;
// The blocks lie one after the other when their starts are this close (a
// block and the library's header).
constexpr std::size_t kNextBlock = kReserveBlock + 64;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

constexpr std::uintptr_t Down(std::uintptr_t a) { return a & ~(kHugePage - 1); }

// Makes the huge pages from `from` to `to` (multiples of its size) resident
// as huge pages, copying what little is resident in them already (the
// blocks' headers). False where the system cannot, or where a part of the
// range is not mapped.
bool Collapse(std::uintptr_t from, std::uintptr_t to) {
  return from < to && madvise(reinterpret_cast<void*>(from), to - from, MADV_COLLAPSE) == 0;
}

}  // namespace

HeapReserve::HeapReserve(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  bytes = 0;
#endif
  if (bytes == 0) return;
  const std::size_t count = (bytes + kReserveBlock - 1) / kReserveBlock;
  std::vector<std::uintptr_t> blocks;
  blocks.reserve(count + 1);
  for (std::size_t i = 0; i <= count; ++i) {
    void* p = std::malloc(kReserveBlock);
    if (p == nullptr) break;
    blocks.push_back(reinterpret_cast<std::uintptr_t>(p));
  }
  std::sort(blocks.begin(), blocks.end());
  // The blocks that lie one after the other are made resident together,
  // from the huge page in which the first of them begins (what of it lies
  // below belongs to the heap, where the heap reaches that far) to the last
  // whole one.
  bool ready = false;
  std::size_t run = 0;
  for (std::size_t i = 1; i <= blocks.size(); ++i) {
    if (i < blocks.size() && blocks[i] - blocks[i - 1] <= kNextBlock) continue;
    const std::uintptr_t lo = blocks[run], hi = blocks[i - 1] + kReserveBlock;
    if (Collapse(Down(lo), Down(hi)) || Collapse(Down(lo + kHugePage - 1), Down(hi))) ready = true;
    run = i;
  }
  if (!ready) {
    for (std::uintptr_t p : blocks) std::free(reinterpret_cast<void*>(p));
    return;
  }
  // The block at the highest address stays taken: the heap's free memory
  // below it cannot join the free space at the heap's top, which the
  // library would give back to the system.
  top_ = reinterpret_cast<void*>(blocks.back());
  blocks.pop_back();
  for (std::uintptr_t p : blocks) std::free(reinterpret_cast<void*>(p));
  bytes_ = blocks.size() * kReserveBlock;
}

HeapReserve::~HeapReserve() { Release(); }

void HeapReserve::Release() {
  std::free(top_);
  top_ = nullptr;
}

}  // namespace velta::platform
