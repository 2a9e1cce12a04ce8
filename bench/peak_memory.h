// The peak memory of one benchmark case: the kernel's high-water mark of the
// process's resident memory is set back to the present before the case
// (/proc/self/clear_refs) and read after it. "peak_MB" is the resident
// memory at the case's peak, "added_MB" what the case added to what the
// process held before it. Memory a case before left to the allocator can be
// used again without showing; run one case per process
// (--benchmark_filter) for a figure of that case alone.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "platform/testing/process_status.h"

namespace velta::bench {

using velta::testing::StatusMegabytes;

class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    before_ = StatusMegabytes("VmRSS");
  }
  // Puts the figures into the case's counters.
  void Report(benchmark::State& state) const {
    const double peak = StatusMegabytes("VmHWM");
    state.counters["peak_MB"] = peak;
    state.counters["added_MB"] = peak - before_;
  }

 private:
  double before_ = 0;
};

}  // namespace velta::bench
