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

}  // namespace velta::platform
