#include "platform/thread_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace velta::platform {
namespace thread_state_test {

struct Counted {
  static inline int alive = 0;
  int value = 7;
  Counted() { ++alive; }
  Counted(const Counted& o) : value(o.value) { ++alive; }
  Counted(Counted&& o) noexcept : value(o.value) { ++alive; }
  ~Counted() { --alive; }
};

// Each thread starts from the defaults, keeps its own value, and the value of
// a thread that ended is freed; what is left goes with the holder.
TEST(ThreadState, OneValuePerThreadFreedWhenTheThreadEnds) {
  {
    ThreadState<Counted> state;
    state.Get().value = 1;
    EXPECT_EQ(Counted::alive, 1);
    int seen = 0;
    std::thread other([&] {
      seen = state.Get().value;
      state.Get().value = 2;
      EXPECT_EQ(Counted::alive, 2);
    });
    other.join();
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(state.Get().value, 1);
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace thread_state_test
}  // namespace velta::platform
