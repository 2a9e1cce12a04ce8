// The guards shared by both design libraries: partial factors, resistances
// near zero and the resultant shear of a combination.
#include "calc/frame/shared_checks.h"

#include <gtest/gtest.h>

#include "calc/frame/calc_error.h"

namespace velta::calc {
namespace shared_checks_test {
namespace {

TEST(SharedChecks, PartialFactorsFromOne) {
  // A partial factor of exactly 1.0 (the smallest the methods allow) is a
  // factor; 0 and negative ones are catalogue errors.
  EXPECT_EQ(CheckedFactor(1.0, "gamma"), 1.0);
  EXPECT_EQ(CheckedFactor(0.5, "gamma"), 0.5);
  EXPECT_THROW(CheckedFactor(0.0, "gamma"), ECatalogueDataError);
  EXPECT_THROW(CheckedFactor(-1.5, "gamma"), ECatalogueDataError);
}

// A resistance up to 1e-6 kN is none: 0 % while the load is at most 1e-6 N,
// an error above. Above 1e-6 kN it is a resistance:
// 1e-6 N * 0.1 / (1.05e-6 kN / 1.5) = 0.142857 %.
TEST(SharedChecks, ResistanceNearZero) {
  EXPECT_EQ(GuardedUtilisation(1e-6, 1e-6, 1.5, "cone"), 0.0);
  EXPECT_EQ(GuardedUtilisation(1e-6, 0.0, 1.5, "cone"), 0.0);
  EXPECT_THROW(GuardedUtilisation(1.05e-6, 0.0, 1.5, "cone"), ECalculationError);
  EXPECT_THROW(GuardedUtilisation(1.05e-6, 1e-6, 1.5, "cone"), ECalculationError);
  EXPECT_NEAR(GuardedUtilisation(1e-6, 1.05e-6, 1.5, "cone"), 0.1 * 1.5 / 1.05, 1e-12);
}

TEST(SharedChecks, PositiveValues) {
  EXPECT_EQ(RequirePositive(0.5, "h_ef"), 0.5);
  EXPECT_THROW(RequirePositive(0.0, "h_ef"), ECalculationError);
  EXPECT_THROW(RequirePositive(-1.0, "h_ef"), ECalculationError);
}

// The resultant of Qy = 3, Qz = 4 kN is 5 kN; outside the combinations 0.
TEST(SharedChecks, ResultantShearOfACombination) {
  const std::array<double, kMaxCombinations> qy{3, 0, 6}, qz{4, 0, -8};
  EXPECT_EQ(ResultierendeQuerkraft(qy, qz, 0), 5.0);
  EXPECT_EQ(ResultierendeQuerkraft(qy, qz, 2), 10.0);
  EXPECT_EQ(ResultierendeQuerkraft(qy, qz, -1), 0.0);
  EXPECT_EQ(ResultierendeQuerkraft(qy, qz, kMaxCombinations), 0.0);
}

}  // namespace
}  // namespace shared_checks_test
}  // namespace velta::calc
