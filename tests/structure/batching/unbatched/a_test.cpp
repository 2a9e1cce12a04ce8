/*
 * Registers A.Runs, which compares two equal constants and so depends on no other code.
 */
#include <gtest/gtest.h>

namespace probe::a_test {
TEST(A, Runs) { EXPECT_EQ(1, 1); }
}  // namespace probe::a_test
