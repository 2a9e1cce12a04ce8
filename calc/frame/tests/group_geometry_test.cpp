// Geometry of the anchor group: projected areas against hand-counted areas,
// edge distances, near edges, shear towards an edge, centroids.
#include "calc/frame/group_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "calc/frame/calc_error.h"
#include "calc/frame/design_results.h"

namespace velta::calc {
namespace group_geometry_test {
namespace {

constexpr int32_t kNone = 10000;  // no edge on that side

struct A {
  double x, y, n = 0, v = 0, vy = 0, vz = 0, ty = 0, tz = 0;
};

GroupData Group(std::initializer_list<A> anchors, std::array<int32_t, 4> c = {kNone, kNone, kNone, kNone},
                int32_t dicke = 400, int32_t typ = 1) {
  GroupData g;
  for (const A& a : anchors) {
    AnchorData d;
    d.pos = {a.x, a.y};
    d.f[0] = {a.n, a.v, a.vy, a.vz, a.ty, a.tz};
    g.anchors.push_back(d);
  }
  g.c = c;
  g.dicke = dicke;
  g.typ = typ;
  g.singleAnchor = g.anchors.size() == 1;
  return g;
}

TEST(ProjectedArea, ConeAreasAgainstHandCountedAreas) {
  struct Case {
    const char* what;
    GroupData g;
    double s;
    double area;  // cm²
  };
  const Case cases[] = {
      // Two anchors 100 apart, no edges: (300 + 100) x 300 mm = 1200 cm².
      {"two anchors, no edges", Group({{0, 0, 1}, {100, 0, 1}}), 300, 1200},
      // Two anchors at one position count once: 300 x 300 = 900 cm².
      {"same position", Group({{0, 0, 1}, {0, 0, 1}}), 300, 900},
      // Left edge at 50 mm cuts 100 mm of the square: 200 x 300 = 600 cm².
      {"cut at the left edge", Group({{0, 0, 1}}, {50, kNone, kNone, kNone}), 300, 600},
      // Corner: left 50, bottom 100: 200 x 250 = 500 cm².
      {"corner", Group({{0, 0, 1}}, {50, kNone, 100, kNone}), 300, 500},
      // Right and top edges: (150 + 80) x (150 + 20) = 230 x 170 = 391 cm².
      {"right and top", Group({{0, 0, 1}}, {kNone, 80, kNone, 20}), 300, 391},
      // 2x2 group 100 apart, all in tension: 400 x 400 = 1600 cm².
      {"four in tension", Group({{0, 100, 1}, {100, 100, 1}, {0, 0, 1}, {100, 0, 1}}), 300, 1600},
      // Only the top row in tension: 400 x 300 = 1200 cm².
      {"top row in tension", Group({{0, 100, 1}, {100, 100, 1}, {0, 0, 0}, {100, 0, -5}}), 300, 1200},
      // No anchor in tension.
      {"no tension", Group({{0, 0, 0}}), 300, 0},
      // Each corner rounded half to even on its own: anchors at x = 0.005 and
      // 0.015 mm with s = 1 mm give [-50, 50) and [-48, 52) on the 0.01 mm
      // grid, so the union is 102 x 100 cells = 0.0102 cm² (half-up rounding
      // would give 101 cells).
      {"half to even per corner", Group({{0.005, 0, 1}, {0.015, 0, 1}}), 1, 0.0102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(CalcAcN(c.g, 0, c.s), c.area, 1e-9);
  }
}

// Grid coordinates are rounded as std::nearbyint rounds (half to even), on
// ties, near the limits of the grid and of the exact integers.
TEST(ProjectedArea, GridCoordinatesRoundHalfToEven) {
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 1e-300, -1e-300,
                                123456.5, -123456.5, 2147483647.4, 2147483646.5, -2147483648.4, -2147483647.5,
                                // Fractions between 0 and 1 take the positive branch: from 2^52
                                // down the doubles are half units apart, so the negative one
                                // would round 0.6 to 0.5 and the cast to 0.
                                0.3, 0.6, 0.75, 0.9};
  uint32_t seed = 99;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const double v = (static_cast<double>(seed) - 2147483648.0) * (n % 3 == 0 ? 0.5 : 0.013);
    values.push_back(v);
  }
  for (double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(GridCoord(v), static_cast<int32_t>(std::nearbyint(v)));
  }
  EXPECT_THROW(GridCoord(2147483647.5), ECalculationError);
  EXPECT_THROW(GridCoord(-2147483648.5 - 0.5), ECalculationError);
  EXPECT_THROW(GridCoord(1e300), ECalculationError);
  EXPECT_THROW(GridCoord(-std::numeric_limits<double>::infinity()), ECalculationError);
}

TEST(ProjectedArea, CoordinatesBeyondTheGridAreACalculationError) {
  // 3e7 mm is 3e9 grid units: no 32-bit grid coordinate.
  EXPECT_THROW(CalcAcN(Group({{3e7, 0, 1}}), 0, 300), ECalculationError);
  EXPECT_THROW(CalcAcN(Group({{std::nan(""), 0, 1}}), 0, 300), ECalculationError);
  // Absent edges far away are clamped, not an error.
  EXPECT_NEAR(CalcAcN(Group({{0, 0, 1}}, {2000000000, 2000000000, 2000000000, 2000000000}), 0, 300), 900, 1e-9);
}

TEST(ProjectedArea, PryoutAreaSelectsShearLoadedAnchors) {
  // Shear only on the left anchor: 300 x 300 = 900 cm².
  GroupData g = Group({{0, 0, 1, 500}, {100, 0, 1, 0}});
  EXPECT_NEAR(CalcAcNPryout(g, 0, 300), 900, 1e-9);
  EXPECT_NEAR(CalcAcN(g, 0, 300), 1200, 1e-9);
}

TEST(ProjectedArea, SingleAnchorPryoutArea) {
  // Two anchors in a row 100 apart, s = 300: each loses the strip from
  // halfway to its neighbour: 200 x 300 = 600 cm².
  GroupData row = Group({{0, 0, 0, 1}, {100, 0, 0, 1}});
  EXPECT_NEAR(CalcAcNSingleAnchor(row, 0, 300), 600, 1e-9);
  EXPECT_NEAR(CalcAcNSingleAnchor(row, 1, 300), 600, 1e-9);
  // 2x2 group 100 apart: the top-left anchor loses the strip towards its row
  // neighbour and towards its column neighbour: 200 x 200 = 400 cm²; the
  // diagonal anchor takes nothing.
  GroupData four = Group({{0, 100}, {100, 100}, {0, 0}, {100, 0}});
  EXPECT_NEAR(CalcAcNSingleAnchor(four, 0, 300), 400, 1e-9);
  // The edge cuts as well: left edge 100 mm from the anchors: 150 x 200 = 300 cm².
  four.c = {100, kNone, kNone, kNone};
  EXPECT_NEAR(CalcAcNSingleAnchor(four, 0, 300), 300, 1e-9);
  // The strips stand where the neighbours stand, also far from the origin:
  // a row at y = -8000 (x = 5100, 5200) and a column at x = -7000 (y = 6100,
  // 6200): 600 cm² each.
  GroupData farRow = Group({{5100, -8000}, {5200, -8000}});
  EXPECT_NEAR(CalcAcNSingleAnchor(farRow, 0, 300), 600, 1e-9);
  EXPECT_NEAR(CalcAcNSingleAnchor(farRow, 1, 300), 600, 1e-9);
  GroupData farColumn = Group({{-7000, 6200}, {-7000, 6100}});
  EXPECT_NEAR(CalcAcNSingleAnchor(farColumn, 0, 300), 600, 1e-9);
  EXPECT_NEAR(CalcAcNSingleAnchor(farColumn, 1, 300), 600, 1e-9);
  // The same on the positive side: a row at y = 8000, a column at x = 7000.
  GroupData farRowUp = Group({{5100, 8000}, {5200, 8000}});
  EXPECT_NEAR(CalcAcNSingleAnchor(farRowUp, 0, 300), 600, 1e-9);
  GroupData farColumnRight = Group({{7000, 6200}, {7000, 6100}});
  EXPECT_NEAR(CalcAcNSingleAnchor(farColumnRight, 0, 300), 600, 1e-9);
  // A neighbour closer than s/3: its strip x_b ± F/2 lies wholly inside the
  // square, so both of its sides count. Row (1000, 2000), (1060, 2000),
  // s = 300: F = 60, the strip 1030..1090 (for the second anchor 970..1030)
  // takes 60 of the 300: 240 x 300 = 720 cm². The same for a column at
  // x = 3000, y = 4000 and 4060.
  GroupData closeRow = Group({{1000, 2000}, {1060, 2000}});
  EXPECT_NEAR(CalcAcNSingleAnchor(closeRow, 0, 300), 720, 1e-9);
  EXPECT_NEAR(CalcAcNSingleAnchor(closeRow, 1, 300), 720, 1e-9);
  GroupData closeColumn = Group({{3000, 4060}, {3000, 4000}});
  EXPECT_NEAR(CalcAcNSingleAnchor(closeColumn, 0, 300), 720, 1e-9);
  EXPECT_NEAR(CalcAcNSingleAnchor(closeColumn, 1, 300), 720, 1e-9);
}

// The cache of one design run keys an area by the selected anchors, a bit per
// anchor for any number of anchors. A row of 70 anchors 100 mm apart, s = 300
// mm: combination 0 loads all 70 in tension, (6900 + 300) x 300 mm = 21600
// cm²; combination 1 the first 64 only (the same first word of the
// selection), (6300 + 300) x 300 = 19800 cm²; combination 2 the last anchor
// only (first word empty), 300 x 300 = 900 cm². Shear on anchors 64..69 in
// combination 0: (500 + 300) x 300 = 2400 cm².
TEST(AreaCache, SelectionsOfMoreThanSixtyFourAnchorsAreKeptApart) {
  GroupData g;
  for (int k = 0; k < 70; ++k) {
    AnchorData d;
    d.pos = {100.0 * k, 0.0};
    d.f[0] = {1, k >= 64 ? 1.0 : 0.0, 0, 0, 0, 0};
    d.f[1] = {k < 64 ? 1.0 : 0.0, 0, 0, 0, 0, 0};
    d.f[2] = {k == 69 ? 1.0 : 0.0, 0, 0, 0, 0, 0};
    g.anchors.push_back(d);
  }
  g.c = {kNone, kNone, kNone, kNone};
  g.dicke = 400;
  g.typ = 1;
  AreaCache cache;
  for (int round = 0; round < 2; ++round) {  // the second round from the cache
    SCOPED_TRACE(round);
    EXPECT_NEAR(cache.CalcAcN(g, 0, 300), 21600, 1e-9);
    EXPECT_NEAR(cache.CalcAcN(g, 1, 300), 19800, 1e-9);
    EXPECT_NEAR(cache.CalcAcN(g, 2, 300), 900, 1e-9);
    EXPECT_NEAR(cache.CalcAcNPryout(g, 0, 300), 2400, 1e-9);
    EXPECT_NEAR(cache.CalcAcN(g, 2, 400), 1600, 1e-9);
  }
  // Selections that differ in the first anchor alone: two anchors 100 mm
  // apart, both in tension (400 x 300 = 1200 cm²), then the second only
  // (300 x 300 = 900 cm²).
  GroupData two = Group({{0, 0, 1}, {100, 0, 1}});
  two.anchors[0].f[1] = {0, 0, 0, 0, 0, 0};
  two.anchors[1].f[1] = {1, 0, 0, 0, 0, 0};
  AreaCache pair;
  EXPECT_NEAR(pair.CalcAcN(two, 0, 300), 1200, 1e-9);
  EXPECT_NEAR(pair.CalcAcN(two, 1, 300), 900, 1e-9);
  // The pry-out key holds the anchors with shear above 0, also a shear of
  // 1 N: shear (1, 2) N on both, then (0, 2) N: 1200 and 900 cm².
  two.anchors[0].f[0].v = 1;
  two.anchors[1].f[0].v = 2;
  two.anchors[1].f[1].v = 2;
  EXPECT_NEAR(pair.CalcAcNPryout(two, 0, 300), 1200, 1e-9);
  EXPECT_NEAR(pair.CalcAcNPryout(two, 1, 300), 900, 1e-9);
  // An anchor past the last one has no area, cached or not.
  EXPECT_EQ(pair.CalcAcNSingleAnchor(two, 2, 300), 0.0);
}

// Anchors 63, 64 and 65 of a row 100 mm apart sit at the ends of the first
// and the start of the second word of the key: {1, 64} far apart and {0, 1}
// next to each other, {63, 64} next to each other, {63, 65} 200 mm apart and
// {64} alone: (100 + 300) x 300 = 1200, 2 x 900 = 1800, 1200,
// (200 + 300) x 300 = 1500 and 900 cm².
TEST(AreaCache, KeysAcrossTheWordBoundary) {
  auto row = [](std::initializer_list<int> first, std::initializer_list<int> second, std::initializer_list<int> third) {
    GroupData g;
    for (int k = 0; k < 70; ++k) {
      AnchorData d;
      d.pos = {100.0 * k, 0.0};
      g.anchors.push_back(d);
    }
    for (int k : first) g.anchors[k].f[0].n = 1;
    for (int k : second) g.anchors[k].f[1].n = 1;
    for (int k : third) g.anchors[k].f[2].n = 1;
    g.c = {kNone, kNone, kNone, kNone};
    g.dicke = 400;
    g.typ = 1;
    return g;
  };
  const GroupData a = row({0, 1}, {1, 64}, {63, 64});
  AreaCache first;
  EXPECT_NEAR(first.CalcAcN(a, 0, 300), 1200, 1e-9);
  EXPECT_NEAR(first.CalcAcN(a, 1, 300), 1800, 1e-9);
  EXPECT_NEAR(first.CalcAcN(a, 2, 300), 1200, 1e-9);
  const GroupData b = row({63, 64}, {63, 65}, {64});
  AreaCache second;
  EXPECT_NEAR(second.CalcAcN(b, 0, 300), 1200, 1e-9);
  EXPECT_NEAR(second.CalcAcN(b, 1, 300), 1500, 1e-9);
  EXPECT_NEAR(second.CalcAcN(b, 2, 300), 900, 1e-9);
}

// Single-anchor areas for two square sides asked in turn (the sides differ
// between combinations): the end anchor of a row 100 mm apart loses all from
// halfway to its neighbour, s = 300: 200 x 300 = 600 cm²; s = 400:
// 250 x 400 = 1000 cm².
TEST(AreaCache, SingleAnchorAreasForTwoSidesInTurn) {
  GroupData row = Group({{0, 0, 0, 1}, {100, 0, 0, 1}, {200, 0, 0, 1}});
  AreaCache cache;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_NEAR(cache.CalcAcNSingleAnchor(row, 0, 300), 600, 1e-9);
    EXPECT_NEAR(cache.CalcAcNSingleAnchor(row, 0, 400), 1000, 1e-9);
  }
}

// The areas are summed by a sweep over the rectangles instead of building a
// region: on irregular groups (overlapping squares, anchors on a line and off
// it, edges cutting through the group, odd grid positions) they must equal
// the area of the region built from the same squares, cut and strips.
TEST(ProjectedArea, SweptAreasEqualTheRegionAreas) {
  auto grid = [](double v) { return GridCoord(v); };
  auto square = [&](Point2 p, double s) {
    return platform::RectRegion(grid(100.0 * p.x - 50.0 * s), grid(100.0 * p.y + 50.0 * s),
                                grid(100.0 * p.x + 50.0 * s), grid(100.0 * p.y - 50.0 * s));
  };
  uint32_t seed = 12345;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<A> anchors;
    // Up to 20 anchors: more than a group keeps on the stack.
    const int count = 1 + next(round % 5 == 0 ? 20 : 9);
    for (int n = 0; n < count; ++n) {
      // Positions on a coarse grid (shared rows and columns) with odd offsets now and then.
      const double x = 40.0 * next(6) + (next(4) == 0 ? 0.37 * next(50) : 0.0);
      const double y = 40.0 * next(6) + (next(4) == 0 ? 0.61 * next(50) : 0.0);
      anchors.push_back({x, y, next(3) == 0 ? 0.0 : 1.0, next(3) == 0 ? 0.0 : 1.0});
    }
    GroupData g;
    for (const A& a : anchors) {
      AnchorData d;
      d.pos = {a.x, a.y};
      d.f[0] = {a.n, a.v, 0, 0, 0, 0};
      g.anchors.push_back(d);
    }
    for (int k = 0; k < 4; ++k) g.c[static_cast<size_t>(k)] = next(3) == 0 ? kNone : 20 + next(150);
    const double s = 50.0 + next(300) + 0.5 * next(2);
    SCOPED_TRACE("round " + std::to_string(round));

    // Edge rectangle as the computation takes it: from the first and the last anchor.
    const Point2 first = g.anchors.front().pos, last = g.anchors.back().pos;
    const platform::RectRegion edges(grid(100.0 * first.x - 100.0 * g.c[0]), grid(100.0 * first.y + 100.0 * g.c[3]),
                                     grid(100.0 * last.x + 100.0 * g.c[1]), grid(100.0 * last.y - 100.0 * g.c[2]));
    platform::RectRegion cone, pryout;
    for (const AnchorData& a : g.anchors) {
      if (a.f[0].n > 0) cone |= square(a.pos, s).Intersect(edges);
      if (a.f[0].v > 0) pryout |= square(a.pos, s).Intersect(edges);
    }
    EXPECT_EQ(CalcAcN(g, 0, s), RegionAreaCm2(cone));
    EXPECT_EQ(CalcAcNPryout(g, 0, s), RegionAreaCm2(pryout));

    for (size_t a = 0; a < g.anchors.size(); ++a) {
      const Point2 pa = g.anchors[a].pos;
      platform::RectRegion r = square(pa, s).Intersect(edges);
      for (size_t b = 0; b < g.anchors.size(); ++b) {
        if (b == a) continue;
        const Point2 pb = g.anchors[b].pos;
        if (pb.x != pa.x && pb.y == pa.y) {
          const double f = std::fabs(pa.x - pb.x);
          r -= platform::RectRegion(grid(100.0 * pb.x - 50.0 * f), grid(100.0 * pb.y + 50.0 * s),
                                    grid(100.0 * pb.x + 50.0 * f), grid(100.0 * pb.y - 50.0 * s));
        } else if (pb.x == pa.x) {
          const double f = std::fabs(pa.y - pb.y);
          r -= platform::RectRegion(grid(100.0 * pb.x - 50.0 * s), grid(100.0 * pb.y + 50.0 * f),
                                    grid(100.0 * pb.x + 50.0 * s), grid(100.0 * pb.y - 50.0 * f));
        }
      }
      EXPECT_EQ(CalcAcNSingleAnchor(g, a, s), RegionAreaCm2(r)) << "anchor " << a;
    }
  }
}

TEST(ProjectedArea, EdgeAreas) {
  struct Case {
    const char* what;
    GroupData g;
    int k;
    double c1;
    std::array<int32_t, 4> cs;  // cL, cR, cB, cT
    double area;
  };
  const int32_t M = kMaxInt;
  GroupData column = Group({{0, 100, 0, 1}, {0, 0, 0, 1}}, {100, kNone, kNone, kNone}, 400, 3);
  GroupData row = Group({{0, 0, 0, 1}, {100, 0, 0, 1}}, {kNone, kNone, 100, kNone}, 400, 2);
  GroupData single100 = Group({{0, 0, 0, 1}}, {100, kNone, kNone, kNone}, 400, 100);
  single100.b1 = 200;
  single100.d1 = 160;
  const Case cases[] = {
      // Single anchor, deep member: (150 + 150) x 150 = 450 cm².
      {"single", Group({{0, 0, 0, 1}}), 0, 100, {100, M, M, M}, 450},
      // Thin member 100 mm: (150 + 150) x 100 = 300 cm².
      {"thin", Group({{0, 0, 0, 1}}, {100, kNone, kNone, kNone}, 100), 0, 100, {100, M, M, M}, 300},
      // Top edge 50 mm away limits one side: (50 + 150) x 150 = 300 cm².
      {"side limited", Group({{0, 0, 0, 1}}), 0, 100, {100, M, M, 50}, 300},
      // Column of two, code 3: spacing term min(100, 300): (150 + 100 + 150) x 150 = 600 cm².
      {"column code 3", column, 0, 100, {100, M, M, M}, 600},
      // Row of two, code 2, bottom edge: min(100, 300): 400 x 150 = 600 cm².
      {"row code 2", row, 2, 100, {M, M, 100, M}, 600},
      // Code 2 has no spacing term for the left edge: 300 x 150 = 450 cm².
      {"row code 2 left edge", row, 0, 100, {100, M, M, M}, 450},
      // Code 100: side2 limited to b1/2 = 100 for the left edge: 250 x 150 = 375 cm².
      {"code 100 left", single100, 0, 100, {100, M, M, M}, 375},
      // Code 100: side1 limited to d1/2 = 80 for the bottom edge: 230 x 150 = 345 cm².
      {"code 100 bottom", single100, 2, 100, {M, M, 100, M}, 345},
      {"no edge", Group({{0, 0, 0, 1}}), 4, 100, {M, M, M, M}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(CalcAcV(c.g, 0, c.k, c.c1, c.cs[0], c.cs[1], c.cs[2], c.cs[3]), c.area, 1e-9);
  }
}

// The spacing term of A_c,V for every geometry code and edge, against the
// tables of the method: the shear-loaded anchors span 10 m in x and y, so the
// term is its limit k c1 (c1 = 100): A_c,V = (150 + k * 100 + 150) * 150 * 0.01
// with both sides open and a deep member. Code 100 instead shortens a side to
// b1/2 = 60 (left and right edges) or d1/2 = 40 (bottom and top edges).
TEST(ProjectedArea, EdgeAreaSpacingTermOfEveryCode) {
  auto in = [](int32_t code, std::initializer_list<int32_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  auto sideEdgeFactor = [&](int32_t t) {  // left and right edges: the y extent
    if (in(t, {5, 7, 16, 27, 28, 37, 38, 47, 48, 57, 58, 67, 68, 77, 78, 110, 120, 130, 140, 150, 160, 170})) return 6;
    if (in(t, {6, 13, 23, 33, 43, 53, 63, 73})) return 3;
    if (in(t, {3, 8, 12, 17, 22, 29, 32, 39, 42, 49, 52, 59, 62, 69, 72, 79})) return 3;
    if (in(t, {111, 121, 131, 141, 151, 161, 171})) return 9;
    return 0;
  };
  auto bottomTopFactor = [&](int32_t t) {  // bottom and top edges: the x extent
    if (in(t, {2, 6, 7, 11, 13, 16, 21, 23, 28, 31, 33, 38, 41, 43, 48, 51, 53, 58, 61, 63, 68, 71, 73, 78})) return 3;
    if (in(t, {4, 8, 17, 26, 29, 36, 39, 46, 49, 56, 59, 66, 69, 76, 79, 110, 120, 130, 140, 150, 160, 170})) return 6;
    if (in(t, {111, 121, 131, 141, 151, 161, 171})) return 9;
    if (in(t, {14, 24, 15, 25})) return 1;  // min(b1, 3 c1) = b1 = 120 without slotted holes, see below
    return 0;
  };
  const int32_t M = kMaxInt;
  for (int32_t code = 0; code <= 200; ++code) {
    SCOPED_TRACE(code);
    GroupData g = Group({{0, 10000, 0, 1}, {10000, 0, 0, 1}}, {100, 100, 100, 100}, 400, code);
    g.b1 = 120;
    g.d1 = 80;
    const double open = 150 + 150;
    for (int k : {kEdgeLeft, kEdgeRight}) {
      const double width = code == 100 ? 150 + 60 : open + 100.0 * sideEdgeFactor(code);
      EXPECT_NEAR(CalcAcV(g, 0, k, 100, M, M, M, M), width * 150 * 0.01, 1e-9) << "edge " << k;
    }
    for (int k : {kEdgeBottom, kEdgeTop}) {
      const int f = bottomTopFactor(code);
      // Codes 14 and 24 take b1 at the top edge only with a slot of anchor 1,
      // codes 15 and 25 at the bottom edge only with a slot of anchor 3.
      const bool slotNeeded =
          (k == kEdgeTop && (code == 14 || code == 24)) || (k == kEdgeBottom && (code == 15 || code == 25));
      const double term = f == 1 ? (slotNeeded ? 0.0 : 120.0) : 100.0 * f;
      const double width = code == 100 ? 40 + 150 : open + term;
      EXPECT_NEAR(CalcAcV(g, 0, k, 100, M, M, M, M), width * 150 * 0.01, 1e-9) << "edge " << k;
    }
  }
}

// The spacing term of the four-anchor codes (6, 13, 23, ...) at the left and
// right edges falls away only when each of anchors 1 to 4 has a slotted hole,
// of either direction.
TEST(ProjectedArea, EdgeAreaOfFourAnchorsWithSlottedHoles) {
  GroupData g =
      Group({{0, 100, 0, 1}, {100, 100, 0, 1}, {0, 0, 0, 1}, {100, 0, 0, 1}}, {100, kNone, kNone, kNone}, 400, 6);
  const int32_t M = kMaxInt;
  const double withTerm = (300 + 100) * 150 * 0.01, without = 300 * 150 * 0.01;
  for (int anchor = 1; anchor <= 4; ++anchor) {
    SCOPED_TRACE(anchor);
    g.langloch = 0;
    for (int n = 1; n <= 4; ++n) {
      if (n != anchor) g.langloch |= 1u << (2 * n - 2 + (n % 2));  // x-slot or y-slot
    }
    EXPECT_NEAR(CalcAcV(g, 0, kEdgeLeft, 100, 100, M, M, M), withTerm, 1e-9);  // one anchor without
    g.langloch |= 1u << (2 * anchor - 2);
    EXPECT_NEAR(CalcAcV(g, 0, kEdgeLeft, 100, 100, M, M, M), without, 1e-9);
  }
}

// The spacing term takes the extent of the shear-loaded anchors, from the
// smallest to the largest coordinate: anchors at x = 100 and 250, bottom
// edge of code 2: min(150, 3 * 100) = 150, (150 + 150 + 150) * 150 = 675 cm².
TEST(ProjectedArea, EdgeAreaSpacingFromTheExtent) {
  GroupData g = Group({{100, 40, 0, 1}, {250, 40, 0, 1}}, {kNone, kNone, 100, kNone}, 400, 2);
  const int32_t M = kMaxInt;
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeBottom, 100, M, M, 100, M), 675, 1e-9);
  EXPECT_EQ(AusdehnungQuerkraftDuebel(g, 0), (Point2{150, 0}));
  g = Group({{40, 250, 0, 1}, {40, 100, 0, 1}}, {100, kNone, kNone, kNone}, 400, 3);
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeLeft, 100, 100, M, M, M), 675, 1e-9);
  EXPECT_EQ(AusdehnungQuerkraftDuebel(g, 0), (Point2{0, 150}));
}

TEST(ProjectedArea, EdgeAreaSlottedHoles) {
  // Code 14, bottom edge: min(b1, 3 c1) unless anchors 2 and 3 both have a
  // vertical slot.
  GroupData g = Group({{0, 100, 0, 1}, {100, 0, 0, 1}, {0, 0, 0, 1}}, {kNone, kNone, 100, kNone}, 400, 14);
  g.b1 = 120;
  const int32_t M = kMaxInt;
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeBottom, 100, M, M, 100, M), (300 + 120) * 150 * 0.01, 1e-9);
  g.langloch = (1u << 3) | (1u << 5);  // ll2v, ll3v
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeBottom, 100, M, M, 100, M), 300 * 150 * 0.01, 1e-9);
  // Top edge: the spacing only counts when anchor 1 has a vertical slot.
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeTop, 100, M, M, M, 100), 300 * 150 * 0.01, 1e-9);
  g.langloch |= 1u << 1;  // ll1v
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeTop, 100, M, M, M, 100), (300 + 120) * 150 * 0.01, 1e-9);
  // b1 = 400 above 3 c1 = 300: the term is 300, (300 + 300) * 150 = 900 cm².
  g.b1 = 400;
  EXPECT_NEAR(CalcAcV(g, 0, kEdgeTop, 100, M, M, M, 100), 900, 1e-9);

  // Each slot on its own, codes 14 and 15 (b1 = 120): the term 120 gives
  // (300 + 120) * 150 = 630 cm², none 300 * 150 = 450 cm².
  constexpr uint32_t ll1v = 1u << 1, ll2v = 1u << 3, ll3v = 1u << 5;
  struct Case {
    int32_t typ;
    int edge;
    uint32_t slots;
    double area;
  };
  const Case cases[] = {
      {14, kEdgeBottom, ll2v, 630},     {14, kEdgeBottom, ll3v, 630},        {15, kEdgeBottom, 0, 450},
      {15, kEdgeBottom, ll3v, 630},     {15, kEdgeBottom, ll1v | ll2v, 450}, {15, kEdgeTop, 0, 630},
      {15, kEdgeTop, ll1v, 630},        {15, kEdgeTop, ll2v, 630},           {15, kEdgeTop, ll1v | ll3v, 630},
      {15, kEdgeTop, ll2v | ll3v, 630}, {15, kEdgeTop, ll1v | ll2v, 450},
  };
  g.b1 = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typ << " edge " << c.edge << " slots " << c.slots);
    g.typ = c.typ;
    g.langloch = c.slots;
    EXPECT_NEAR(CalcAcV(g, 0, c.edge, 100, M, M, M, M), c.area, 1e-9);
  }
}

TEST(EdgeDistances, AbsentEdgesAreMaxInt) {
  GroupData g = Group({{0, 0, 1, 1, 1, 1}, {100, 0, 1, 1, 1, 1}});
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(RandabstandN(g, 0, k), kMaxInt);
    EXPECT_EQ(RandabstandV(g, 0, k), kMaxInt);
  }
  EXPECT_EQ(AnzahlNaheRaender(g, 0, 150).count, 0);
}

TEST(EdgeDistances, SmallestDistanceOfTheSelectedAnchors) {
  // Left edge 100 mm from the first anchor column.
  GroupData g = Group({{0, 0, 1}, {100, 0, 1}}, {100, 50, kNone, kNone});
  EXPECT_EQ(RandabstandN(g, 0, kEdgeLeft), 100);
  EXPECT_EQ(RandabstandN(g, 0, kEdgeRight), 50);
  g.anchors[0].f[0].n = 0;  // only the right anchor in tension
  EXPECT_EQ(RandabstandN(g, 0, kEdgeLeft), 200);
  // Fractions round up: an anchor 0.4 mm off the row.
  g.anchors[1].pos.x = 100.4;
  EXPECT_EQ(RandabstandN(g, 0, kEdgeLeft), 201);
}

// Three anchors, only the middle one loaded: each edge distance is the edge's
// c plus the middle anchor's offset from the first anchor (left, top) or the
// last anchor (right, bottom), along x for the left and right edges and along
// y for the bottom and top edges. First (0, 300), middle (150, 200), last
// (200, 0); c = 10, 20, 30, 40:
//   left 10 + 150 = 160, right 20 + 50 = 70, bottom 30 + 200 = 230, top 40 + 100 = 140.
// An edge counts as near up to its distance (tension) or below it (shear).
TEST(EdgeDistances, OffsetsFromTheOuterAnchors) {
  GroupData g = Group({{0, 300}, {150, 200, 1, 1}, {200, 0}}, {10, 20, 30, 40});
  const int32_t expected[] = {160, 70, 230, 140};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(RandabstandN(g, 0, k), expected[k]) << k;
  struct Case {
    double limit;
    int tension, shear;
    int32_t cmaxTension;
  };
  const Case cases[] = {{69, 0, 0, 0},    {70, 1, 0, 70},   {139, 1, 1, 70},  {140, 2, 1, 140},
                        {159, 2, 2, 140}, {160, 3, 2, 160}, {229, 3, 3, 160}, {230, 4, 3, 230}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const NearEdges t = AnzahlNaheRaender(g, 0, c.limit);
    EXPECT_EQ(t.count, c.tension);
    EXPECT_EQ(t.cmax, c.cmaxTension);
    EXPECT_EQ(AnzahlNaheRaenderQuer(g, 0, c.limit).count, c.shear);
  }
  // Every anchor loaded: the smallest distance per edge, here 10, 20, 30 and 5.
  for (AnchorData& a : g.anchors) a.f[0].n = 1;
  g.c = {10, 20, 30, 5};
  EXPECT_EQ(AnzahlNaheRaender(g, 0, 29).count, 3);
  EXPECT_EQ(AnzahlNaheRaender(g, 0, 29).cmax, 20);
  EXPECT_EQ(AnzahlNaheRaender(g, 0, 30).count, 4);
  EXPECT_EQ(AnzahlNaheRaender(g, 0, 30).cmax, 30);
  // An edge distance of 9999 is an edge; above it there is none.
  for (AnchorData& a : g.anchors) a.f[0].n = 0;
  g.anchors[1].f[0].n = 1;
  g.c = {9999, 10000, 9999, 10000};
  EXPECT_EQ(RandabstandN(g, 0, kEdgeLeft), 9999 + 150);
  EXPECT_EQ(RandabstandN(g, 0, kEdgeRight), kMaxInt);
  EXPECT_EQ(RandabstandN(g, 0, kEdgeBottom), 9999 + 200);
  EXPECT_EQ(RandabstandN(g, 0, kEdgeTop), kMaxInt);
}

// Outside the group's combinations (0 to 2), edges (0 to 3) and anchors every
// helper gives its value for nothing.
TEST(EdgeDistances, NothingOutsideTheCombinationsEdgesAndAnchors) {
  GroupData g =
      Group({{0, 0, 1000, 1000, 500, 500, 10, 10}, {100, 0, 1000, 1000, 500, 500, 10, 10}}, {100, 100, 100, 100});
  for (int i : {-1, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CalcAcN(g, i, 300), 0.0);
    EXPECT_EQ(CalcAcNPryout(g, i, 300), 0.0);
    EXPECT_EQ(AnzahlNaheRaender(g, i, 1000).count, 0);
    EXPECT_EQ(RandabstandN(g, i, kEdgeLeft), kMaxInt);
    EXPECT_EQ(RandabstandV(g, i, kEdgeLeft), kMaxInt);
    EXPECT_EQ(QuerlastZumRand(g, i, kEdgeLeft).v, 0.0);
    EXPECT_EQ(SummeZugkraft(g, i), 0.0);
    EXPECT_EQ(SchwerpunktZugduebel(g, i), (Point2{0, 0}));
    EXPECT_EQ(AusdehnungQuerkraftDuebel(g, i), (Point2{0, 0}));
    EXPECT_FALSE(HatTorsion(g, i));
    EXPECT_FALSE(BelastetRand(g, kEdgeLeft, 0, i));
  }
  for (int k : {-1, 4}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(RandabstandN(g, 0, k), kMaxInt);
    EXPECT_EQ(RandabstandV(g, 0, k), kMaxInt);
    const ShearAction a = QuerlastAngriffspunkt(g, 0, k);
    EXPECT_EQ(a.fy, 0.0);
    EXPECT_EQ(a.fz, 0.0);
    EXPECT_EQ(a.px, 0.0);
    EXPECT_EQ(a.py, 0.0);
    const EdgeShear e = QuerlastZumRand(g, 0, k);
    EXPECT_EQ(e.v, 0.0);
    EXPECT_EQ(e.alpha, 0.0);
    EXPECT_FALSE(BelastetRand(g, k, 0, 0));
  }
  EXPECT_FALSE(BelastetRand(g, kEdgeLeft, 2, 0));
  EXPECT_EQ(CalcAcNSingleAnchor(g, 2, 300), 0.0);
}

TEST(EdgeDistances, NearEdgesTensionInclusiveShearStrict) {
  // An edge at exactly c_cr,N counts as near for tension, not for shear.
  GroupData g = Group({{0, 0, 1, 1}}, {150, 400, 120, kNone});
  NearEdges t = AnzahlNaheRaender(g, 0, 150);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.cmax, 150);
  NearEdges v = AnzahlNaheRaenderQuer(g, 0, 150);
  EXPECT_EQ(v.count, 1);
  EXPECT_EQ(v.cmax, 120);
}

TEST(ShearTowardsEdge, DirectionsAndLoadedEdges) {
  // Shear pointing away from the left edge with no parallel share.
  GroupData away = Group({{0, 0, 0, 1000, 1000, 0}}, {100, 100, 100, 100});
  EXPECT_FALSE(BelastetRand(away, kEdgeLeft, 0, 0));
  EXPECT_TRUE(BelastetRand(away, kEdgeRight, 0, 0));
  EXPECT_TRUE(BelastetRand(away, kEdgeBottom, 0, 0));  // parallel
  EXPECT_EQ(QuerlastZumRand(away, 0, kEdgeLeft).v, 0.0);
  EXPECT_EQ(RandabstandV(away, 0, kEdgeLeft), kMaxInt);
  // Straight at the right edge: alpha 0; parallel to the bottom edge: 90.
  EdgeShear right = QuerlastZumRand(away, 0, kEdgeRight);
  EXPECT_DOUBLE_EQ(right.v, 1000);
  EXPECT_DOUBLE_EQ(right.alpha, 0);
  EdgeShear bottom = QuerlastZumRand(away, 0, kEdgeBottom);
  EXPECT_DOUBLE_EQ(bottom.v, 1000);
  EXPECT_DOUBLE_EQ(bottom.alpha, 90);
  // 30 degrees below the x axis towards the right edge: alpha 30.
  GroupData oblique = Group({{0, 0, 0, 1000, 866.0254037844386, -500}});
  EXPECT_NEAR(QuerlastZumRand(oblique, 0, kEdgeRight).alpha, 30.0, 1e-9);
  // Towards the left and top edges: alpha 0 each.
  GroupData left = Group({{0, 0, 0, 1000, -1000, 0}});
  EXPECT_NEAR(QuerlastZumRand(left, 0, kEdgeLeft).alpha, 0.0, 1e-12);
  GroupData top = Group({{0, 0, 0, 1000, 0, 1000}});
  EXPECT_NEAR(QuerlastZumRand(top, 0, kEdgeTop).alpha, 0.0, 1e-12);
  // Torsion shares add to the direct shares.
  GroupData tors = Group({{0, 0, 0, 1000, -600, 0, -400, 0}});
  EXPECT_DOUBLE_EQ(QuerlastZumRand(tors, 0, kEdgeLeft).v, 1000);
}

// Which edges an anchor loads: the one its shear points at, and every edge
// its shear runs parallel to; a share of 0.5 N counts, one of 0 does not.
TEST(ShearTowardsEdge, LoadedEdgesBySign) {
  struct Case {
    double vy, vz;
    std::array<bool, 4> loads;  // left, right, bottom, top
  };
  const Case cases[] = {
      {0.5, 0, {false, true, true, true}},  {-0.5, 0, {true, false, true, true}}, {0, 0.5, {true, true, false, true}},
      {0, -0.5, {true, true, true, false}}, {0, 0, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vy << ", " << c.vz);
    GroupData g = Group({{0, 0, 0, 1, c.vy, c.vz}});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(BelastetRand(g, k, 0, 0), c.loads[k]) << k;
    // The same shares as torsion.
    g = Group({{0, 0, 0, 1, 0, 0, c.vy, c.vz}});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(BelastetRand(g, k, 0, 0), c.loads[k]) << k;
  }
}

// The shear towards each edge: the shares towards it over all anchors, the
// parallel shares over the anchors the pattern admits for that edge, and the
// point of action. Anchors (x, y; vy, vz; admitted left, right, bottom, top):
//   1 (0, 100; -300, 200; all), 2 (100, 100; 400 + torsion 50, -100; right,
//   bottom), 3 (200, 0; -100, -500; left, top).
//   left:   Fy = -300 - 100 = -400, Fz = 200 - 500 = -300; sum(Fy y) = -30000,
//           sum(Fz x) = -100000: px = 333.333, py = 75; V = 500, alpha 36.870
//   right:  Fy = 450, Fz = 200 - 100 = 100; px = -10000/100 = -100, py = 45000/450 = 100;
//           V = 460.977, alpha 12.529
//   bottom: Fz = -100 - 500 = -600, Fy = -300 + 450 = 150; px = -110000/-600 = 183.333,
//           py = 15000/150 = 100; V = 618.466, alpha 14.036
//   top:    Fz = 200, Fy = -300 - 100 = -400; px = 0, py = 75; V = 447.214, alpha 63.435
TEST(ShearTowardsEdge, SharesPointOfActionAndAngle) {
  GroupData g = Group({{0, 100, 0, 1, -300, 200}, {100, 100, 0, 1, 400, -100, 50}, {200, 0, 0, 1, -100, -500}});
  g.anchors[1].admitted = {false, true, true, false};
  g.anchors[2].admitted = {true, false, false, true};
  struct Case {
    double fy, fz, px, py, v, alpha;
  };
  const Case cases[] = {
      {-400, -300, 100000.0 / 300, 75, 500, 36.86989764584405},
      {450, 100, -100, 100, 460.9772228646444, 12.528807709151511},
      {150, -600, 110000.0 / 600, 100, 618.4658438426491, 14.036243467926454},
      {-400, 200, 0, 75, 447.21359549995793, 63.434948822922024},
  };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    const ShearAction a = QuerlastAngriffspunkt(g, 0, k);
    EXPECT_NEAR(a.fy, c.fy, 1e-9);
    EXPECT_NEAR(a.fz, c.fz, 1e-9);
    EXPECT_NEAR(a.px, c.px, 1e-9);
    EXPECT_NEAR(a.py, c.py, 1e-9);
    const EdgeShear e = QuerlastZumRand(g, 0, k);
    EXPECT_NEAR(e.v, c.v, 1e-9);
    EXPECT_NEAR(e.alpha, c.alpha, 1e-9);
  }
}

// The centroid of the shear-loaded anchors admitted for an edge: A (20, 10)
// admitted for every edge, B (100, 60) for the right and bottom edges only,
// C (40, 30) without shear. Left and top: A alone, (20, 10); right, bottom
// and no particular edge: A and B, (60, 35).
TEST(ShearTowardsEdge, CentroidOfTheAdmittedShearAnchors) {
  GroupData g = Group({{20, 10, 0, 1}, {100, 60, 0, 1}, {40, 30, 0, 0}});
  g.anchors[1].admitted = {false, true, true, false};
  const Point2 expected[] = {{20, 10}, {60, 35}, {60, 35}, {20, 10}, {60, 35}};
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(SchwerpunktQuerkraftDuebel(g, 0, k), expected[k]) << k;
}

TEST(ShearTowardsEdge, EccentricityFactor) {
  // Equal shares on two anchors: the resultant runs through the centroid.
  GroupData even = Group({{0, 50, 0, 1000, 1000}, {0, -50, 0, 1000, 1000}});
  EXPECT_DOUBLE_EQ(PsiecV(even, 0, kEdgeRight, 100), 1.0);
  // 1500 and 500 N: the line of action at y = (1500*50 - 500*50)/2000 = 25,
  // the centroid at 0: e_V = 25, psi = 1/(1 + 2*25/(3*100)) = 0.857142857.
  GroupData uneven = Group({{0, 50, 0, 1500, 1500}, {0, -50, 0, 500, 500}});
  EXPECT_NEAR(PsiecV(uneven, 0, kEdgeRight, 100), 1.0 / (1.0 + 50.0 / 300.0), 1e-12);
  EXPECT_DOUBLE_EQ(PsiecV(uneven, 0, kEdgeNone, 100), 1.0);
  // The same towards the left edge, shares -1500 and -500 N: the line of
  // action at y = (-1500*50 + 500*50)/-2000 = 25, e_V = 25 again.
  GroupData left = Group({{0, 50, 0, 1500, -1500}, {0, -50, 0, 500, -500}});
  EXPECT_NEAR(PsiecV(left, 0, kEdgeLeft, 100), 1.0 / (1.0 + 50.0 / 300.0), 1e-12);
  // No shear towards the edge: e_V = 0, psi = 1.
  EXPECT_DOUBLE_EQ(PsiecV(left, 0, kEdgeRight, 100), 1.0);
  // Both components and a centroid off the line, top edge, c1 = 100:
  // A (100, 200) with Vy = 300, Vz = 400; B (300, 100) with Vz = 200.
  //   Fz = 400 + 200 = 600, Fy = 300; px = (400*100 + 200*300)/600 = 166.667,
  //   py = 300*200/300 = 200; centroid (200, 150);
  //   e_V = |600*(200 - 166.667) - 300*(150 - 200)| / sqrt(300² + 600²)
  //       = (20000 + 15000) / 670.820 = 52.175;
  //   psi = 1/(1 + 2*52.175/300) = 0.741932.
  GroupData top = Group({{100, 200, 0, 500, 300, 400}, {300, 100, 0, 200, 0, 200}});
  const double ev = 35000.0 / std::sqrt(450000.0);
  EXPECT_NEAR(ev, 52.17491947, 1e-8);
  EXPECT_NEAR(PsiecV(top, 0, kEdgeTop, 100), 1.0 / (1.0 + 2.0 * ev / 300.0), 1e-12);
  EXPECT_NEAR(PsiecV(top, 0, kEdgeTop, 100), 0.741932, 1e-6);
}

TEST(Centroids, TensionCentroids) {
  // 2x2 group 200 apart, 8 kN top, 2 kN bottom: weighted (100, 160), the
  // tensioned anchors (100, 100).
  GroupData g = Group({{0, 200, 8000}, {200, 200, 8000}, {0, 0, 2000}, {200, 0, 2000}});
  EXPECT_EQ(SchwerpunktZugkraft(g, 0), (Point2{100, 160}));
  EXPECT_EQ(SchwerpunktZugduebel(g, 0), (Point2{100, 100}));
  EXPECT_DOUBLE_EQ(SummeZugkraft(g, 0), 20000);
  // No anchor in tension in combination 1: both (0, 0).
  EXPECT_EQ(SchwerpunktZugduebel(g, 1), (Point2{0, 0}));
  EXPECT_EQ(SchwerpunktZugkraft(g, 1), (Point2{0, 0}));
  // Small tensions count: 1 N and 0.5 N at (0, 0) and (100, 50): the
  // tensioned anchors' centroid (50, 25), the weighted one (33.33, 16.67).
  GroupData small = Group({{0, 0, 1}, {100, 50, 0.5}});
  EXPECT_EQ(SchwerpunktZugduebel(small, 0), (Point2{50, 25}));
  EXPECT_NEAR(SchwerpunktZugkraft(small, 0).x, 100.0 / 3, 1e-12);
  EXPECT_NEAR(SchwerpunktZugkraft(small, 0).y, 50.0 / 3, 1e-12);
  // A tension sum up to 1e-8 N has no weighted centroid; 1.05e-8 N has.
  GroupData tiny = Group({{100, 50, 1e-8}});
  EXPECT_EQ(SchwerpunktZugkraft(tiny, 0), (Point2{0, 0}));
  tiny.anchors[0].f[0].n = 1.05e-8;
  EXPECT_NEAR(SchwerpunktZugkraft(tiny, 0).x, 100, 1e-9);
  EXPECT_NEAR(SchwerpunktZugkraft(tiny, 0).y, 50, 1e-9);
}

TEST(Centroids, StoredForTheSevenCombinationSlots) {
  DesignResults r;
  for (int j = 0; j < 7; ++j) {
    SetSchwerpunktZugkraft(r, j, {1.0 + j, 2});
    SetSchwerpunktZugduebel(r, j, {3, 4.0 + j});
  }
  for (int j = 0; j < 7; ++j) {
    Point2 k, d;
    GetSchwerpunktZugkraft(r, j, k);
    GetSchwerpunktZugduebel(r, j, d);
    EXPECT_EQ(k, (Point2{1.0 + j, 2})) << j;
    EXPECT_EQ(d, (Point2{3, 4.0 + j})) << j;
  }
  // Slots outside 0..6 are neither stored nor read: the point stays as it was.
  SetSchwerpunktZugkraft(r, 7, {9, 9});
  SetSchwerpunktZugkraft(r, -1, {9, 9});
  for (int j : {7, -1}) {
    Point2 k{-5, -5}, d{-6, -6};
    GetSchwerpunktZugkraft(r, j, k);
    GetSchwerpunktZugduebel(r, j, d);
    EXPECT_EQ(k, (Point2{-5, -5})) << j;
    EXPECT_EQ(d, (Point2{-6, -6})) << j;
  }
}

TEST(Spacings, LargestSpacingBelowTheLimit) {
  GroupData g = Group({{0, 0}, {200, 0}});
  g.spacings = {200, 0, 0, 300, 0, 0};
  g.spacingValid = {true, false, false, true, false, false};
  EXPECT_EQ(MaxAchsAbstand(g, 250), 200);
  EXPECT_EQ(MaxAchsAbstand(g, 350), 300);
  EXPECT_EQ(MaxAchsAbstand(g, 150), 150);  // none below the limit
  g.spacingValid[0] = false;               // b1 not part of the pattern
  EXPECT_EQ(MaxAchsAbstand(g, 250), 250);
  GroupData one = Group({{0, 0}});
  one.spacings = {100, 0, 0, 0, 0, 0};
  one.spacingValid = {true, false, false, false, false, false};
  EXPECT_EQ(MaxAchsAbstand(one, 250), 250);  // a single anchor has none
  // A spacing equal to the limit is not below it: b1 = 250, d1 = 200 give 200.
  g.spacings = {250, 0, 0, 200, 0, 0};
  g.spacingValid = {true, false, false, true, false, false};
  EXPECT_EQ(MaxAchsAbstand(g, 250), 200);
}

TEST(Torsion, AnyTorsionShare) {
  EXPECT_FALSE(HatTorsion(Group({{0, 0, 0, 1, 1}}), 0));
  EXPECT_TRUE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 0, 1e-6}}), 0));
  EXPECT_FALSE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 1e-9}}), 0));
  // A share counts above 1e-8 N, in either direction.
  EXPECT_FALSE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 1e-8, 1e-8}}), 0));
  EXPECT_TRUE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 1.05e-8, 0}}), 0));
  EXPECT_TRUE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 0, 1.05e-8}}), 0));
}

}  // namespace
}  // namespace group_geometry_test
}  // namespace velta::calc
