// The process's memory as the system sees it.
//
// The C library keeps memory that the program has freed in its heaps, for
// the next allocations, and gives back to the system only what lies free at
// a heap's top beyond a threshold; that threshold grows with the largest
// block freed so far. Memory that served a passing task (a report, its
// pictures and buffers) would thus stay resident for the rest of the run.
#pragma once

#include <cstddef>

namespace velta::platform {

// Gives every whole free page of all of the C library's heaps (those of
// every thread) back to the system. The memory stays the heaps' own: a
// later allocation takes it again, faulting its pages in anew. The
// library's thresholds are left as they are. Returns whether any was given
// back.
bool ReturnFreeMemory();

// The process's resident memory now, in bytes (0 where it cannot be read).
std::size_t ResidentBytes();

// Memory made ready in the calling thread's heap for a task that is about
// to take a lot of it in many pieces (a first drawing: its buffers, the
// renderer's working memory). Every page of fresh memory costs a fault
// when it is first written, and where the system runs in a virtual machine
// each fault is dear; a task that takes tens of megabytes spends most of
// its time there. The reserve takes the memory at once, has the system
// make it resident in huge pages (a few faults for all of it), and frees it
// again inside the heap, where the task's allocations, large ones too, then
// find it ready. A block kept at its top stops the heap from giving the
// freed memory back meanwhile; nothing of the C library's settings is
// changed. Release (or the destructor) frees that block: what lies free at
// the heap's top goes back to the system then, the rest with the next
// ReturnFreeMemory. Where the system cannot make huge pages resident,
// nothing is reserved: faulting small pages in ahead would cost what it
// saves. Reserves may be made while another is held, and released in any
// order.
class HeapReserve {
 public:
  // `bytes` made ready (nothing under the address sanitizer, whose
  // allocator keeps its own heap, or for 0).
  explicit HeapReserve(std::size_t bytes);
  ~HeapReserve();
  HeapReserve(const HeapReserve&) = delete;
  HeapReserve& operator=(const HeapReserve&) = delete;
  void Release();
  // The bytes made ready and still held behind the top block (0 once
  // released).
  std::size_t Bytes() const { return top_ != nullptr ? bytes_ : 0; }

 private:
  void* top_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace velta::platform
