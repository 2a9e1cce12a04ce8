#include "calc/plate/aputils.h"

#include <gtest/gtest.h>

#include <set>

namespace velta::calc {
namespace aputils_test {
namespace {

std::set<int32_t> CodesWhere(bool (*test)(int32_t)) {
  std::set<int32_t> r;
  for (int32_t code = -5; code <= 200; ++code) {
    if (test(code)) r.insert(code);
  }
  return r;
}

TEST(TAPUtils, PatternFamiliesByCode) {
  EXPECT_EQ(CodesWhere(&TAPUtils::IsEinzelDuebel), (std::set<int32_t>{1, 20, 30, 40, 50, 60, 70, 100}));  // not 10
  EXPECT_EQ(CodesWhere(&TAPUtils::IsDreierGruppe),
            (std::set<int32_t>{4, 5, 14, 15, 24, 25, 26, 27, 36, 37, 46, 47, 56, 57, 66, 67, 76, 77}));
  EXPECT_EQ(CodesWhere(&TAPUtils::IsSechserGruppe),
            (std::set<int32_t>{7, 8, 16, 17, 28, 29, 38, 39, 48, 49, 58, 59, 68, 69, 78, 79}));
  EXPECT_EQ(CodesWhere(&TAPUtils::IsAchterGruppe), (std::set<int32_t>{110, 120, 130, 140, 150, 160, 170}));
}

TEST(TAPUtils, SpacingValuesOfEachPattern) {
  const std::set<int32_t> eight_twelve{110, 120, 130, 140, 150, 160, 170, 111, 121, 131, 141, 151, 161, 171};
  auto with_rings = [&](std::set<int32_t> s) {
    s.insert(eight_twelve.begin(), eight_twelve.end());
    return s;
  };
  struct Case {
    TEingabeTyp value;
    std::set<int32_t> codes;
  };
  const Case cases[] = {
      {TEingabeTyp::tb1,
       with_rings({2,  4,  6,  7,  8,  11, 13, 14, 15, 16, 17, 21, 23, 24, 25, 26, 28, 29, 31, 33, 36, 38,
                   39, 41, 43, 46, 48, 49, 51, 53, 56, 58, 59, 61, 63, 66, 68, 69, 71, 73, 76, 78, 79})},
      {TEingabeTyp::tb4, with_rings({4, 8, 17, 26, 29, 36, 39, 46, 49, 56, 59, 66, 69, 76, 79})},
      {TEingabeTyp::td1,
       with_rings({3,  5,  6,  7,  8,  12, 13, 14, 15, 16, 17, 22, 23, 24, 25, 27, 28, 29, 32, 33, 37, 38,
                   39, 42, 43, 47, 48, 49, 52, 53, 57, 58, 59, 62, 63, 67, 68, 69, 72, 73, 77, 78, 79})},
      {TEingabeTyp::td4, with_rings({5, 7, 16, 27, 28, 37, 38, 47, 48, 57, 58, 67, 68, 77, 78})},
      {TEingabeTyp::tb5, {111, 121, 131, 141, 151, 161, 171}},
      {TEingabeTyp::td5, {111, 121, 131, 141, 151, 161, 171}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    std::set<int32_t> got;
    for (int32_t code = -5; code <= 200; ++code) {
      if (TAPUtils::IsEditValueValid(c.value, code)) got.insert(code);
    }
    EXPECT_EQ(got, c.codes);
  }
  EXPECT_FALSE(TAPUtils::IsEditValueValid(static_cast<TEingabeTyp>(17), 111));
}

TEST(PlaneVectors, AnglesAndPolarPoints) {
  struct Case {
    geo::TPoint2D v;
    double angle;
  };
  const Case cases[] = {
      {{1, 0}, 0},
      {{0, 1}, 90},
      {{-1, 0}, 180},
      {{0, -1}, 270},
      {{1, 1}, 45},
      {{1, -1}, 315},
      {{1e-9, 1e-9}, 0},
      {{-3, -3}, 225},
      // A short vector is measured against a unit reference length.
      {{1e-6, -1e-7}, 360 - 5.710593137499643},
      {{1e-6, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y);
    EXPECT_NEAR(VectorAngle2D(c.v), c.angle, 1e-7);
  }
  const geo::TPoint2D p = PolarPoint2D({1, 2}, 90, 10);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 12, 1e-12);
  EXPECT_NEAR(AngleBetween2D({1, 0}, {0, 1}, {0, 0}), 90, 1e-12);
  EXPECT_EQ(AngleBetween2D({0, 0}, {0, 1}, {0, 0}), 0);
  EXPECT_NEAR(AngleBetween2D({1, 0}, {-1, 0}, {0, 0}), 180, 1e-12);
}

TEST(PlaneVectors, SmallHelpers) {
  EXPECT_EQ(VectorSub2D({3, 4}, {1, 1}), (geo::TPoint2D{2, 3}));
  EXPECT_EQ(MidPoint2D({0, 0}, {2, 4}), (geo::TPoint2D{1, 2}));
  EXPECT_EQ(Distance2D({0, 0}, {3, 4}), 5);
  EXPECT_EQ(Point3DTo2D({1, 2, 3}), (geo::TPoint2D{1, 2}));
  EXPECT_TRUE(PointsEqual2D({1, 2}, {1, 2}));
  EXPECT_FALSE(PointsEqual2D({1, 2}, {1, 2 + 1e-15}));
  const TRect2D r = MakeRect2D(-1, 2, 3, -4);
  EXPECT_TRUE(IsPointInRect2D({-1, 2}, r));
  EXPECT_TRUE(IsPointInRect2D({3, -4}, r));
  EXPECT_FALSE(IsPointInRect2D({3.01, 0}, r));
  EXPECT_FALSE(IsPointInRect2D({0, 2.01}, r));
}

TEST(PlaneVectors, ProjectionAndIntersection) {
  const geo::TPoint2D f = ProjectPointOnLine2D({3, 5}, {0, 0}, {10, 0});
  EXPECT_NEAR(f.x, 3, 1e-12);
  EXPECT_NEAR(f.y, 0, 1e-12);
  // Degenerate line: the point itself.
  EXPECT_EQ(ProjectPointOnLine2D({3, 5}, {1, 1}, {1, 1}), (geo::TPoint2D{3, 5}));

  geo::TPoint2D s{-7, -7};
  ASSERT_TRUE(LineIntersection2D({0, 0}, {1, 1}, {0, 4}, {1, 3}, s));
  EXPECT_NEAR(s.x, 2, 1e-12);
  EXPECT_NEAR(s.y, 2, 1e-12);
  // The lines are infinite: the crossing may lie outside both segments.
  ASSERT_TRUE(LineIntersection2D({0, 0}, {1, 0}, {5, 1}, {5, 2}, s));
  EXPECT_NEAR(s.x, 5, 1e-12);
  EXPECT_NEAR(s.y, 0, 1e-12);
  // Parallel and degenerate lines: false, s untouched.
  s = {-7, -7};
  EXPECT_FALSE(LineIntersection2D({0, 0}, {1, 0}, {0, 1}, {1, 1}, s));
  EXPECT_FALSE(LineIntersection2D({0, 0}, {0, 0}, {0, 1}, {1, 1}, s));
  EXPECT_EQ(s, (geo::TPoint2D{-7, -7}));
}

TEST(PlaneVectors, IntersectionBounds) {
  struct Case {
    const char* name;
    geo::TPoint2D p1, p2, q1, q2;
    bool meet;
    geo::TPoint2D s;
  };
  // den = |u|² |v|² - (u.v)²: u = (1.05e-10, 0) against v = (0, 1e8) gives
  // 1.1025e-20 * 1e16 = 1.1e-4, above the parallel bound 1e-5, so only the
  // bound on a degenerate line decides.
  const double a = 0.0031622776601683794;  // a² = 1e-5 exactly
  const Case cases[] = {
      // Ends mirrored about the origin are no degenerate line.
      {"mirrored ends", {-1, 0}, {1, 0}, {0, -1}, {0, 1}, true, {0, 0}},
      // Lines that do not cross at right angles: y = 0 and the line through
      // (2, -1) along (1, 2), which reaches y = 0 at x = 2.5.
      {"oblique", {0, 0}, {1, 0}, {2, -1}, {3, 1}, true, {2.5, 0}},
      // Ends 1e-10 apart are one point, 1.05e-10 apart a line.
      {"x 1e-10 apart", {0, 0}, {1e-10, 0}, {0, -5e7}, {0, 5e7}, false, {}},
      {"x 1.05e-10 apart", {0, 0}, {1.05e-10, 0}, {0, -5e7}, {0, 5e7}, true, {0, 0}},
      {"y 1e-10 apart", {0, 0}, {0, 1e-10}, {-5e7, 0}, {5e7, 0}, false, {}},
      {"y 1.05e-10 apart", {0, 0}, {0, 1.05e-10}, {-5e7, 0}, {5e7, 0}, true, {0, 0}},
      // den = a² * 1 = 1e-5 exactly: not yet parallel; the lines meet at (5, 0).
      {"den on the parallel bound", {0, 0}, {a, 0}, {5, -1}, {5, 0}, true, {5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    geo::TPoint2D s{-7, -7};
    EXPECT_EQ(LineIntersection2D(c.p1, c.p2, c.q1, c.q2, s), c.meet);
    if (c.meet) {
      EXPECT_NEAR(s.x, c.s.x, 1e-9);
      EXPECT_NEAR(s.y, c.s.y, 1e-9);
    }
  }
}

}  // namespace
}  // namespace aputils_test
}  // namespace velta::calc
