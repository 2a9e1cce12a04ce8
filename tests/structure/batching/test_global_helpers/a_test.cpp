// A test file with its helper at global scope (it opens a namespace named
// after itself too).
#include <gtest/gtest.h>

int Helper(int) { return 1; }

namespace probe::a_test {
TEST(A, UsesItsHelper) { EXPECT_EQ(Helper(1), 1); }
}  // namespace probe::a_test
