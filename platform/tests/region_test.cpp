/*
 * Tests integer regions built from rectangles, and the even-odd point-in-polygon rule. Random
 * regions are built twice, once as a RectRegion and once as a plain grid of cells, and each set
 * operation is compared with the same rule applied cell by cell. Fixed cases then cover empty and
 * reversed rectangles, shared edges, holes, and areas that need 64 bits.
 */
#include "platform/region.h"

#include <gtest/gtest.h>

#include <random>

using velta::platform::IntRect;
using velta::platform::PointD;
using velta::platform::PointInPolygonEvenOdd;
using velta::platform::RectRegion;

namespace region_test {
namespace {

constexpr int kGrid = 12;

// A region and the same set as a plain cell grid, for brute-force checks.
struct Cells {
  bool in[kGrid][kGrid] = {};
  int64_t Count() const {
    int64_t n = 0;
    for (auto& row : in)
      for (bool b : row) n += b;
    return n;
  }
};

// Reads the region through Contains alone, which makes the result independent of Area and Rects,
// and the tests can hold them against each other.
Cells ToCells(const RectRegion& r) {
  Cells c;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) c.in[y][x] = r.Contains(x, y);
  return c;
}

// The corners are drawn independently, so a rectangle may be reversed or empty. The region gets
// them as drawn, while the cells are filled from sorted corners; the two agree only if RectRegion
// puts corners in order itself. A count of 0 gives the empty region.
RectRegion RandomRegion(std::mt19937& rng, Cells& cells) {
  std::uniform_int_distribution<int> coord(0, kGrid);
  std::uniform_int_distribution<int> count(0, 4);
  RectRegion r;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    const IntRect rect{coord(rng), coord(rng), coord(rng), coord(rng)};
    r |= RectRegion(rect);
    const int l = std::min(rect.left, rect.right), rt = std::max(rect.left, rect.right);
    const int t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
    for (int y = t; y < b; ++y)
      for (int x = l; x < rt; ++x) cells.in[y][x] = true;
  }
  return r;
}

TEST(RectRegion, MatchesBruteForceCellCounting) {
  // The fixed seed makes a failing iteration come up again on the next run.
  std::mt19937 rng(12345);
  for (int iter = 0; iter < 3000; ++iter) {
    Cells ca, cb;
    const RectRegion a = RandomRegion(rng, ca);
    const RectRegion b = RandomRegion(rng, cb);
    struct Op {
      RectRegion result;
      bool (*rule)(bool, bool);
    };
    const Op ops[] = {
        {a.Union(b), [](bool x, bool y) { return x || y; }},
        {a.Intersect(b), [](bool x, bool y) { return x && y; }},
        {a.Subtract(b), [](bool x, bool y) { return x && !y; }},
        {a.Xor(b), [](bool x, bool y) { return x != y; }},
    };
    ASSERT_EQ(ToCells(a).Count(), ca.Count());
    ASSERT_EQ(a.Area(), ca.Count());
    for (const Op& op : ops) {
      Cells expected;
      for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) expected.in[y][x] = op.rule(ca.in[y][x], cb.in[y][x]);
      const Cells got = ToCells(op.result);
      // ToCells sees only the grid, but Area counts the whole region, so a stray piece outside the
      // grid already fails here.
      ASSERT_EQ(op.result.Area(), expected.Count()) << "iteration " << iter;
      for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) ASSERT_EQ(got.in[y][x], expected.in[y][x]);
      // Nothing outside the grid.
      for (const IntRect& rc : op.result.Rects()) {
        ASSERT_GE(rc.left, 0);
        ASSERT_LE(rc.right, kGrid);
        ASSERT_LT(rc.left, rc.right);
        ASSERT_LT(rc.top, rc.bottom);
      }
    }
    // Canonical form: the same set built another way compares equal.
    EXPECT_EQ(a.Union(b), b.Union(a));
    // What b leaves of a, joined with what they share, is a again. The pieces are cut along b's
    // edges, so equality holds only if those cuts disappear in the union.
    EXPECT_EQ(a.Subtract(b).Union(a.Intersect(b)), a);
  }
}

TEST(RectRegion, RectanglesAndEdgeCases) {
  EXPECT_TRUE(RectRegion(0, 0, 0, 10).IsEmpty());
  EXPECT_TRUE(RectRegion(5, 5, 5, 5).IsEmpty());
  // Corners in any order describe the same rectangle.
  EXPECT_EQ(RectRegion(10, 20, 0, 0), RectRegion(0, 0, 10, 20));
  EXPECT_EQ(RectRegion(0, 0, 10, 20).Area(), 200);
  // Half-open: touching rectangles do not overlap, and merge into one.
  const RectRegion left(0, 0, 5, 5), right(5, 0, 10, 5);
  EXPECT_TRUE(left.Intersect(right).IsEmpty());
  EXPECT_EQ(left.Union(right), RectRegion(0, 0, 10, 5));
  EXPECT_EQ(left.Union(right).Rects().size(), 1u);
  EXPECT_TRUE(RectRegion(0, 0, 10, 10).Contains(0, 0));
  EXPECT_FALSE(RectRegion(0, 0, 10, 10).Contains(10, 5));
  EXPECT_EQ(RectRegion().Bounds(), (IntRect{0, 0, 0, 0}));
  const RectRegion l = RectRegion(0, 0, 10, 2).Union(RectRegion(-3, 2, 1, 9));
  EXPECT_EQ(l.Bounds(), (IntRect{-3, 0, 10, 9}));
  // A hole.
  const RectRegion ring = RectRegion(0, 0, 10, 10).Subtract(RectRegion(3, 3, 7, 7));
  // 10 x 10 less the 4 x 4 hole: 100 - 16 = 84.
  EXPECT_EQ(ring.Area(), 84);
  EXPECT_FALSE(ring.Contains(5, 5));
  EXPECT_TRUE(ring.Contains(2, 5));
}

TEST(RectRegion, AreasBeyondThirtyTwoBits) {
  // A 2 m x 3 m member on a 0.01 mm grid: 200000 x 300000 cells.
  const RectRegion big(-100000, -150000, 100000, 150000);
  EXPECT_EQ(big.Area(), int64_t{200000} * 300000);
  // The width, 4294967295, does not fit in 32 bits, so the sides must be widened before
  // subtracting. The area is 2^63 - 2^31, just within int64_t.
  const RectRegion huge(INT32_MIN, INT32_MIN, INT32_MAX, 0);
  EXPECT_EQ(huge.Area(), int64_t{4294967295} * 2147483648LL);
  const RectRegion two_bands = big.Union(RectRegion(-100000, 150000, 0, 250000));
  EXPECT_EQ(two_bands.Area(), int64_t{200000} * 300000 + int64_t{100000} * 100000);
}

TEST(PointInPolygon, EvenOddRule) {
  const PointD square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygonEvenOdd(5, 5, square));
  EXPECT_FALSE(PointInPolygonEvenOdd(15, 5, square));
  EXPECT_FALSE(PointInPolygonEvenOdd(-0.1, 5, square));
  // A self-overlapping star: the centre is covered twice, so it is outside.
  const PointD star[] = {{0, 3}, {10, 3}, {2, -3}, {5, 7}, {8, -3}};
  EXPECT_FALSE(PointInPolygonEvenOdd(5, 1.5, star));
  // The upper tip is covered once: at y = 5 its sides lie at x = 4.4 and 5.6.
  EXPECT_TRUE(PointInPolygonEvenOdd(5, 5, star));
  const PointD line[] = {{0, 0}, {1, 1}};
  // Two points enclose no area, so even a point on the segment counts as outside.
  EXPECT_FALSE(PointInPolygonEvenOdd(0.5, 0.5, line));
}

}  // namespace
}  // namespace region_test
