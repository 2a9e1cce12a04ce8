// The one Shell sort of the store, used by every list sort: in place, not
// stable. The first gap is 1 for two entries and (n - 1) / 2 otherwise, each
// further gap half the previous; for each start position the walk steps back
// by the gap while must_follow(j, j + gap) asks for an exchange.
#pragma once

#include <cstdint>

namespace velta::store {

template <typename MustFollow, typename Exchange>
void ShellSort(int64_t n, MustFollow must_follow, Exchange exchange) {
  if (n < 2) return;
  int64_t gap = n == 2 ? 1 : (n - 1) / 2;
  while (gap > 0) {
    for (int64_t i = 0; i <= n - 1 - gap; ++i) {
      int64_t j = i;
      while (j >= 0 && must_follow(j, j + gap)) {
        exchange(j, j + gap);
        j -= gap;
      }
    }
    gap /= 2;
  }
}

}  // namespace velta::store
