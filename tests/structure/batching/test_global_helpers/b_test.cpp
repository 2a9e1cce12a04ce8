/*
 * Checks that Helper(1) converts 1 to double and gives 2; a visible Helper(int) would win with 1.
 */
#include <gtest/gtest.h>

int Helper(double) { return 2; }

namespace probe::b_test {
TEST(B, UsesItsHelper) { EXPECT_EQ(Helper(1), 2); }
}  // namespace probe::b_test
