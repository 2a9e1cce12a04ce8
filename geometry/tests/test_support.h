// Comparisons shared by the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include "geometry/types.h"

namespace velta::geo {

inline void ExpectNear(const TPoint3D& a, const TPoint3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace velta::geo
