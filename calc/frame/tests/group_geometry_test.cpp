// Geometry of the anchor group: projected areas against hand-counted areas,
// edge distances, near edges, shear towards an edge, centroids.
#include "calc/frame/group_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "calc/frame/calc_error.h"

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
  std::vector<double> values = {0.0,           -0.0,         0.5,
                                1.5,           2.5,          -0.5,
                                -1.5,          -2.5,         0.49999999999999994,
                                1e-300,        -1e-300,      123456.5,
                                -123456.5,     2147483647.4, 2147483646.5,
                                -2147483648.4, -2147483647.5};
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

TEST(ShearTowardsEdge, EccentricityFactor) {
  // Equal shares on two anchors: the resultant runs through the centroid.
  GroupData even = Group({{0, 50, 0, 1000, 1000}, {0, -50, 0, 1000, 1000}});
  EXPECT_DOUBLE_EQ(PsiecV(even, 0, kEdgeRight, 100), 1.0);
  // 1500 and 500 N: the line of action at y = (1500*50 - 500*50)/2000 = 25,
  // the centroid at 0: e_V = 25, psi = 1/(1 + 2*25/(3*100)) = 0.857142857.
  GroupData uneven = Group({{0, 50, 0, 1500, 1500}, {0, -50, 0, 500, 500}});
  EXPECT_NEAR(PsiecV(uneven, 0, kEdgeRight, 100), 1.0 / (1.0 + 50.0 / 300.0), 1e-12);
  EXPECT_DOUBLE_EQ(PsiecV(uneven, 0, kEdgeNone, 100), 1.0);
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
}

TEST(Torsion, AnyTorsionShare) {
  EXPECT_FALSE(HatTorsion(Group({{0, 0, 0, 1, 1}}), 0));
  EXPECT_TRUE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 0, 1e-6}}), 0));
  EXPECT_FALSE(HatTorsion(Group({{0, 0, 0, 1, 1, 0, 1e-9}}), 0));
}

}  // namespace
}  // namespace group_geometry_test
}  // namespace velta::calc
