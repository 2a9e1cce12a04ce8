/*
 * Registers B.Runs, which compares constants alone and shares no state with other tests.
 */
#include <gtest/gtest.h>

namespace probe::b_test {
TEST(B, Runs) { EXPECT_EQ(2, 2); }
}  // namespace probe::b_test
