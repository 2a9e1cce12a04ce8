// The two-axis plate model against values computed by hand from its rules
// (cm, kN, kNm inside the model).
#include "calc/plate/ap2achsig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "calc/plate/tests/square_plate.h"
#include "geometry/utilities.h"

namespace velta::calc {
namespace ap2achsig_test {
namespace {

using namespace square_plate;

TEST(TAP, FreshModelDefaults) {
  TAP ap;
  EXPECT_EQ(ap.EsdurchEb(), 7.0);
  EXPECT_EQ(ap.N(), 0.0);
  EXPECT_EQ(ap.My(), 0.0);
  EXPECT_EQ(ap.Mz(), 0.0);
  EXPECT_EQ(ap.Winkel(), 0.0);  // the axis a first split takes
  EXPECT_EQ(ap.LetzteAenderung(), 0.0);
  EXPECT_EQ(ap.PointCount(), 0);
  EXPECT_EQ(ap.DuebelCount(), 0);
  geo::TPoint3D p{1, 2, 3};
  ap.Point(0, p);  // out of range: unchanged
  EXPECT_EQ(p, (geo::TPoint3D{1, 2, 3}));
  EXPECT_EQ(ap.InPoints(5), (geo::TPoint3D{}));
}

TEST(TAP, UncrackedSectionOfAnOffsetRectangle) {
  // Rectangle 20 x 10 cm from (0, 0) to (20, 10), no anchors:
  // A = 200, S = (10, 5), Iy = 20 * 10³ / 12 = 1666.67, Iz = 10 * 20³ / 12 = 6666.67, Iyz = 0.
  TAP ap;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {20.0, 10.0}, {0.0, 10.0}, {0.0, 0.0}}) {
    ap.AddPoint(x, y);
  }
  EXPECT_NEAR(ap.A(), 200, 1e-9);
  EXPECT_NEAR(ap.Schwerpunkt().x, 10, 1e-9);
  EXPECT_NEAR(ap.Schwerpunkt().y, 5, 1e-9);
  EXPECT_NEAR(ap.Iy(), 20.0 * 1000 / 12, 1e-7);
  EXPECT_NEAR(ap.Iz(), 10.0 * 8000 / 12, 1e-7);
  EXPECT_NEAR(ap.Iyz(), 0, 1e-7);

  // Adding an anchor of 2 cm at (20, 10): a = pi * 7 = 21.99; A = 221.99;
  // S = (200 * 10 + a * 20) / A, (200 * 5 + a * 10) / A.
  ap.AddDuebel(20, 10, 2.0);
  const double a = kPi * 7;
  EXPECT_NEAR(ap.A(), 200 + a, 1e-9);
  EXPECT_NEAR(ap.Schwerpunkt().x, (2000 + 20 * a) / (200 + a), 1e-9);
  EXPECT_NEAR(ap.Schwerpunkt().y, (1000 + 10 * a) / (200 + a), 1e-9);
}

// N acts at the load point P = the contour's centre C + (ey, ez) / 10; the
// moments about the uncracked centroid S are
//   MyI = My + 0.01 N (P.y - S.y), MzI = Mz - 0.01 N (P.x - S.x).
// N = 40 kN, My = 1, Mz = 2 kNm, (ey, ez) = (100, 50) mm:
//   - without a section S = (0, 0) and C = (0, 0): P = (10, 5),
//     MyI = 1 + 0.4 * 5 = 3, MzI = 2 - 0.4 * 10 = -2;
//   - the rectangle 20 x 10 from (0, 0) with anchors of 2 cm at (18, 8) and
//     (4, 2) (a = 7 pi): S = ((2000 + 22 a) / (200 + 2 a), 5) = (10.180268, 5);
//     with its centre C = (10, 5) given, P = (20, 10): MyI = 1 + 0.4 * 5 = 3,
//     MzI = 2 - 0.4 * (20 - 10.180268) = -1.927893 (the offset alone, as a
//     lever about S, would give -2);
//   - the same without its centre (C left at the origin): P = (10, 5),
//     MyI = 1 + 0.4 * (5 - 5) = 1, MzI = 2 - 0.4 * (10 - 10.180268) = 2.072107.
TEST(TAP, EccentricityMovesTheMoments) {
  struct Case {
    const char* name;
    bool section;
    geo::TPoint3D mitte;
    double px, py, my, mz;
  };
  const Case cases[] = {
      {"no section", false, {}, 10, 5, 3, -2},
      {"rectangle with its centre", true, {10, 5, 0}, 20, 10, 3, -1.927893},
      {"rectangle on the origin", true, {}, 10, 5, 1, 2.072107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    if (c.section) {
      AddContour(ap, {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
      ap.AddDuebel(18, 8, 2.0);
      ap.AddDuebel(4, 2, 2.0);
      ap.SetKonturmitte(c.mitte);
    }
    ap.SetN(40);
    ap.SetMy(1);
    ap.SetMz(2);
    ap.SetAusmitte({0, 100, 50});
    EXPECT_EQ(ap.Lastpunkt(), (geo::TPoint3D{c.px, c.py, 0}));
    EXPECT_NEAR(ap.MyI(), c.my, 1e-6);
    EXPECT_NEAR(ap.MzI(), c.mz, 1e-6);
    EXPECT_NEAR(ap.MyI(), 1 + 0.4 * (c.py - ap.Schwerpunkt().y), 1e-12);
    EXPECT_NEAR(ap.MzI(), 2 - 0.4 * (c.px - ap.Schwerpunkt().x), 1e-12);
  }
}

struct SplitCase {
  const char* name;
  double winkel;
  geo::TPoint3D p2d;
  double in_area;     // area of the compression zone
  double in_x, in_y;  // its centroid
};

// The compression zone lies to the left of the axis direction.
TEST(TAP, CalcPointsSplitsTheContourAtTheAxis) {
  const SplitCase cases[] = {
      {"direction +x: upper half", 0, {0, 0, 0}, 450, 0, 7.5},
      {"direction -x: lower part below y = 5", 180, {0, 5, 0}, 600, 0, -5},
      {"direction +y: left half", 90, {0, 0, 0}, 450, -7.5, 0},
      {"direction -y: right strip right of x = 10", 270, {10, 0, 0}, 150, 12.5, 0},
      {"axis outside, compression side away from the plate", 0, {0, 20, 0}, 0, 0, 0},
      {"axis outside, whole plate pressed", 180, {0, 20, 0}, 900, 0, 0},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetWinkel(c.winkel);
    ap.SetP2d(c.p2d);
    ap.CalcPoints();
    EXPECT_NEAR(ap.InFlaeche(), c.in_area, 1e-6);
    if (c.in_area > 0) {
      EXPECT_NEAR(ap.InSchwerpunkt().x, c.in_x, 1e-6);
      EXPECT_NEAR(ap.InSchwerpunkt().y, c.in_y, 1e-6);
      // Closed polygon.
      EXPECT_EQ(ap.InPoints(0), ap.InPoints(ap.InPointsCount() - 1));
    } else {
      EXPECT_EQ(ap.InPointsCount(), 0);
    }
  }
}

TEST(TAP, ContourPointNearTheAxisGoesIntoBothZones) {
  TAP ap;
  ap.AddPoint(0, 0);
  ap.AddPoint(10, 0.05);  // 0.05 cm above the axis y = 0
  ap.AddPoint(10, 10);
  ap.AddPoint(0, 0);
  ap.SetWinkel(0);
  ap.SetP2d({-5, 0, 0});
  ap.CalcPoints();
  bool in_in = false, in_out = false;
  for (int32_t i = 0; i < ap.InPointsCount(); ++i) {
    if (std::fabs(ap.InPoints(i).x - 10) < 1e-9 && std::fabs(ap.InPoints(i).y - 0.05) < 1e-9) {
      in_in = true;
    }
  }
  for (const geo::TPoint3D& p : ap.OutPointList()) {
    if (std::fabs(p.x - 10) < 1e-9 && std::fabs(p.y - 0.05) < 1e-9) in_out = true;
  }
  EXPECT_TRUE(in_in);
  EXPECT_TRUE(in_out);
}

TEST(TAP, NoLoadGivesNoForces) {
  TAP ap;
  SquarePlateFourAnchors(ap);
  EXPECT_EQ(ap.iterate(TZustand::Zustand2), 0);
  EXPECT_EQ(ap.Winkel(), 0);
  for (const TDuebelrec& d : ap.Duebelreclist) EXPECT_EQ(d.Kraft, 0);
  EXPECT_EQ(ap.GetresD(), 0);
}

TEST(TAP, EccentricTensionKeepsThePlateFullyInTension) {
  // N = 40 kN at ez = 50 mm: MyI = 0.001 * 50 * 40 = 2.0 kNm. With the anchors
  // alone (no compression zone): AII = 4a = 31.6673, SII = (0, 0),
  // IyII = 4a * 10² + 4 * 0.2268 = 3167.6326 cm⁴.
  // Top anchors: F = a * (N / 4a + 100 * 2.0 * 10 / IyII) = 10 + 4.998568 = 14.998568 kN;
  // bottom anchors: 10 - 4.998568 = 5.001432 kN. The zero line lies at
  // y = -N * IyII / (100 * AII * MyI) = -20 cm, outside the plate. Anchors
  // without any contour carry the load the same way.
  for (bool contour : {true, false}) {
    SCOPED_TRACE(contour);
    TAP ap;
    if (contour) {
      SquarePlateFourAnchors(ap);
    } else {
      for (auto [x, y] : {std::pair{-10.0, 10.0}, {10.0, 10.0}, {-10.0, -10.0}, {10.0, -10.0}}) {
        ap.AddDuebel(x, y, kD);
      }
    }
    ap.SetN(40);
    ap.SetAusmitte({0, 0, 50});
    ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
    const double iy = 4 * kA * 100 + 4 * kOwn;
    EXPECT_NEAR(ap.IyII(), iy, 1e-9);
    const double dm = kA * 100 * 2.0 * 10 / iy;
    EXPECT_NEAR(dm, 4.998568, 1e-6);
    EXPECT_NEAR(ap.Duebelreclist[0].Kraft, 10 + dm, 1e-9);
    EXPECT_NEAR(ap.Duebelreclist[1].Kraft, 10 + dm, 1e-9);
    EXPECT_NEAR(ap.Duebelreclist[2].Kraft, 10 - dm, 1e-9);
    EXPECT_NEAR(ap.Duebelreclist[3].Kraft, 10 - dm, 1e-9);
    EXPECT_EQ(ap.InPointsCount(), 0);
    EXPECT_NEAR(ap.GetresD(), 0, 1e-9);
    EXPECT_EQ(ap.Winkel(), 180);
  }
}

TEST(TAP, BendingOpensACompressionZone) {
  // N = 0, My = 20 kNm: tension at the top, compression at the bottom below
  // the horizontal axis y = yn. With N = 0 the axis runs through SII:
  //   yn * (4a + 30 (yn + 15)) = 30 (yn + 15) * (yn - 15) / 2
  //   => 15 yn² + (450 + 4a) yn + 3375 = 0 => yn = -10.330063 cm.
  // Compression zone 30 x 4.669937: Ac = 140.098120 cm², centroid yc = -12.665031.
  // IyII = 30 * 4.669937³ / 12 + Ac (yc - yn)² + 2a (10 - yn)² + 2a (-10 - yn)² + 4 * 0.2268
  //      = 7565.286059 cm⁴.
  // F = a * 100 * My * (y - yn) / IyII: top 42.549433 kN, bottom 0.690799 kN;
  // compression resultant 2 * (42.549433 + 0.690799) = 86.480462 kN.
  TAP ap;
  SquarePlateFourAnchors(ap);
  ap.SetMy(20);
  ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
  EXPECT_NEAR(ap.SII().y, -10.330063, 1e-3);
  EXPECT_NEAR(ap.InFlaeche(), 140.098120, 0.05);
  EXPECT_NEAR(ap.InSchwerpunkt().y, -12.665031, 1e-3);
  EXPECT_NEAR(ap.IyII(), 7565.286059, 1.0);
  EXPECT_NEAR(ap.Duebelreclist[0].Kraft, 42.549433, 0.005);
  EXPECT_NEAR(ap.Duebelreclist[1].Kraft, 42.549433, 0.005);
  EXPECT_NEAR(ap.Duebelreclist[2].Kraft, 0.690799, 0.005);
  EXPECT_NEAR(ap.Duebelreclist[3].Kraft, 0.690799, 0.005);
  EXPECT_NEAR(ap.GetresD(), 86.480462, 0.02);
  EXPECT_EQ(ap.Winkel(), 180);
}

TEST(TAP, BiaxialBendingAboutTheDiagonal) {
  // N = 0, My = Mz = 10 kNm: tension at the corner (-15, 15), compression at
  // (15, -15). Everything is symmetric about the line y = -x, so the axis is
  // normal to u = (x - y) / sqrt 2 and the zone is a right triangle at the
  // corner u0 = 15 sqrt 2 = 21.213203 with height h = u0 - un and area h².
  // The stress is sigma = -100 * sqrt(2) * 10 * (u - un) / Iuu.
  //   un (4a + h²) = h² (u0 - 2h/3) => un = 11.049988, h = 10.163216,
  //   Ac = 103.290957, Iuu = h⁴/6 + sum a (u - un)² + 0.2268 = 8811.764661 cm⁴.
  // Anchors at u = -14.142136 (top left), 0 (top right, bottom left), 14.142136:
  //   F = a * 100 * 14.142136 * (un - u) / Iuu = 32.008645, 14.039910, 14.039910, 0.
  TAP ap;
  SquarePlateFourAnchors(ap);
  ap.SetMy(10);
  ap.SetMz(10);
  ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
  EXPECT_NEAR(ap.Winkel(), 225, 1e-6);
  EXPECT_NEAR(ap.InFlaeche(), 103.290957, 0.05);
  EXPECT_NEAR(ap.Duebelreclist[0].Kraft, 32.008645, 0.005);
  EXPECT_NEAR(ap.Duebelreclist[1].Kraft, 14.039910, 0.005);
  EXPECT_NEAR(ap.Duebelreclist[2].Kraft, 14.039910, 0.005);
  EXPECT_EQ(ap.Duebelreclist[3].Kraft, 0);
  // The compression zone centroid lies on the diagonal at u = u0 - 2h/3.
  const geo::TPoint3D c = ap.InSchwerpunkt();
  EXPECT_NEAR(c.x, -c.y, 1e-6);
  EXPECT_NEAR((c.x - c.y) / std::sqrt(2.0), 21.213203 - 2 * 10.163216 / 3, 1e-3);
}

TEST(TAP, TensionWithBendingUpwardsAndATinyEccentricity) {
  // N = 5 kN, My = -20 kNm: compression at the top above the horizontal axis
  // y = yn. With MyII = My - 0.01 N SII.y and the zero line
  // yn = SII.y - N IyII / (AII * 100 * MyII), the fixed point is
  //   yn = 10.438427: zone 30 x 4.561573, Ac = 136.847191, AII = 168.514445,
  //   SII.y = 10.329017, IyII = 7565.273150, MyII = -20.516451;
  //   F = a (N / AII + 100 MyII (y - SII.y) / IyII): top 0.941294, bottom 43.880898 kN.
  // A load point 1 mm off the centre adds MzI = -0.005 kNm and must change
  // these only slightly. (The axis point used to lie far out on the axis in
  // that case; the split then missed the plate and the passes flipped between
  // two states until the widened tolerance accepted the bottom anchors at 21.45 kN.)
  for (double ey : {0.0, 1.0, -1.0}) {
    SCOPED_TRACE(ey);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetN(5);
    ap.SetMy(-20);
    ap.SetAusmitte({0, ey, 0});
    ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
    const double tol = ey == 0 ? 0.005 : 0.02;
    EXPECT_NEAR(ap.Duebelreclist[0].Kraft, 0.941294, tol);
    EXPECT_NEAR(ap.Duebelreclist[1].Kraft, 0.941294, tol);
    EXPECT_NEAR(ap.Duebelreclist[2].Kraft, 43.880898, tol);
    EXPECT_NEAR(ap.Duebelreclist[3].Kraft, 43.880898, tol);
    EXPECT_LT(ap.LetzteAenderung(), 0.001);
  }
}

// Plates of 20 to 80 cm with 4 to 12 anchors near the edges under random
// normal forces, moments and load points. Every case must settle in a state
// in equilibrium; no anchor
// with a tension force may lie inside the compression zone; the compression
// resultant is never negative; and moving the load point by 0.5 mm changes
// the forces only a little.
TEST(TAP, RandomPlatesSettleConsistently) {
  uint64_t state = 12345;
  auto uniform = [&state]() {  // -1 .. 1
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 52) - 1.0;
  };
  for (int it = 0; it < 600; ++it) {
    SCOPED_TRACE(it);
    const double b = 50 + 30 * uniform(), d = 50 + 30 * uniform();
    const int nx = 2 + it % 3, ny = 2 + (it / 3) % 3;
    const double n = 60 * uniform() + 20, my = 30 * uniform();
    const double mz = ((it % 4) == 0 ? 1e-3 : 30) * uniform();
    const double ey = 50 * uniform(), ez = 50 * uniform();
    auto run = [&](TAP& ap, double shift) {
      ap.AddPoint(-b / 2, d / 2);
      ap.AddPoint(-b / 2, -d / 2);
      ap.AddPoint(b / 2, -d / 2);
      ap.AddPoint(b / 2, d / 2);
      ap.AddPoint(-b / 2, d / 2);
      const double ax = b / 2 - 4, ay = d / 2 - 4;
      for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
          if (i == 0 || j == 0 || i == nx - 1 || j == ny - 1) {
            ap.AddDuebel(-ax + 2 * ax * i / (nx - 1), -ay + 2 * ay * j / (ny - 1), 1.2);
          }
        }
      }
      ap.SetN(n);
      ap.SetMy(my);
      ap.SetMz(mz);
      ap.SetAusmitte({0, ey + shift, ez});
      return ap.iterate(TZustand::Zustand2);
    };
    TAP ap, moved;
    ASSERT_EQ(run(ap, 0), 0);
    ASSERT_EQ(run(moved, 0.5), 0);
    EXPECT_LT(ap.LetzteAenderung(), 0.001);
    // The state the passes settle in balances the loads.
    EXPECT_TRUE(ap.Gleichgewicht().ok);
    EXPECT_GT(ap.GetresD(), -1e-6);
    std::vector<geo::TPoint3D> zone;
    for (int32_t k = 0; k < ap.InPointsCount(); ++k) zone.push_back(ap.InPoints(k));
    double fmax = 0;
    for (const TDuebelrec& a : ap.Duebelreclist) {
      if (a.Kraft > 1e-6) {
        EXPECT_FALSE(geo::PointInPolygon(a.Position, zone)) << a.Position.x << " " << a.Position.y;
      }
      fmax = std::max(fmax, a.Kraft);
    }
    for (size_t k = 0; k < ap.Duebelreclist.size(); ++k) {
      EXPECT_NEAR(ap.Duebelreclist[k].Kraft, moved.Duebelreclist[k].Kraft, 0.05 + 0.02 * fmax);
    }
  }
}

TEST(TAP, CentricCompressionLeavesEveryAnchorUnloaded) {
  TAP ap;
  SquarePlateFourAnchors(ap);
  ap.SetN(-50);
  EXPECT_EQ(ap.iterate(TZustand::Zustand2), 0);
  for (const TDuebelrec& d : ap.Duebelreclist) EXPECT_EQ(d.Kraft, 0);
  EXPECT_EQ(ap.GetresD(), 50);
}

TEST(TAP, UncrackedStateIsTheElasticShare) {
  // Uncracked: A = 900 + 4a, S = (0, 0), Iy = 30⁴/12 + 400a; N = 40, My = 2:
  // F = a * (40 / A + 100 * 2 * y / Iy).
  TAP ap;
  SquarePlateFourAnchors(ap);
  ap.SetN(40);
  ap.SetMy(2);
  EXPECT_EQ(ap.iterate(TZustand::Zustand1), 0);
  const double area = 900 + 4 * kA;
  const double iy = 67500 + 400 * kA;
  EXPECT_NEAR(ap.Duebelreclist[0].Kraft, kA * (40 / area + 2000 / iy), 1e-9);
  EXPECT_NEAR(ap.Duebelreclist[2].Kraft, kA * (40 / area - 2000 / iy), 1e-9);
}

// Four anchors of 1.2 cm at (cx +- 10, cy +- 10) and no contour: before any
// split the cracked section consists of the anchors alone, with
// AII = 4a = 31.667254 cm², SII = (cx, cy), IyzII = 0, etaII = xiII = 0 and
// BxII = ByII = IyII = IzII = 400a + 4 * 0.2268 = 3167.632595 cm⁴, so
// K = ByII / AII = 100 + 0.2268 / a = 100.028648 cm² and, with S = (0, 0)
// (no contour), y0II = 0.01 N K / MzII, z0II = 0.01 N K / -MyII.
void FourAnchorsAround(TAP& ap, double cx, double cy) {
  ap.AddDuebel(cx - 10, cy + 10, kD);
  ap.AddDuebel(cx + 10, cy + 10, kD);
  ap.AddDuebel(cx - 10, cy - 10, kD);
  ap.AddDuebel(cx + 10, cy - 10, kD);
}
const double kK = 100 + kOwn / kA;

TEST(TAP, ContourPointsAndNewAnchorsReadBack) {
  TAP ap;
  ap.AddPoint(3, 4);
  ap.AddPoint(7, 4);
  ap.AddPoint(3, 9);
  ap.AddPoint(3, 4);
  geo::TPoint3D p{};
  ap.Point(0, p);
  EXPECT_EQ(p, (geo::TPoint3D{3, 4, 0}));
  ap.Point(2, p);
  EXPECT_EQ(p, (geo::TPoint3D{3, 9, 0}));
  // A new anchor carries no force until one is computed, and lies in the
  // plate's plane.
  ap.AddDuebel(5, 6, kD);
  ASSERT_EQ(ap.DuebelCount(), 1);
  EXPECT_EQ(ap.Duebelreclist[0].Kraft, 0);
  EXPECT_EQ(ap.Duebelreclist[0].Position, (geo::TPoint3D{5, 6, 0}));
  ap.SetN(12);
  EXPECT_EQ(ap.GetresD(), -12);
  // The zone's index runs to InPointsCount() - 1; one past it is out of range.
  ap.SetWinkel(180);
  ap.SetP2d({0, 20, 0});
  ap.CalcPoints();
  ASSERT_EQ(ap.InPointsCount(), 5);
  EXPECT_EQ(ap.InPoints(4), (geo::TPoint3D{3, 4, 0}));
  EXPECT_EQ(ap.InPoints(5), (geo::TPoint3D{}));
}

TEST(TAP, SectionValuesOfARectangleWithTwoAnchors) {
  // Rectangle 20 x 10 cm from (0, 0) to (20, 10): area 200, first moments
  // 2000 and 1000, integral of x² = 10 * 20³ / 3 = 26666.667, of y² = 20 * 10³ / 3
  // = 6666.667, of xy = (20² / 2) (10² / 2) = 10000. Anchors of 2 cm at (18, 8)
  // and (4, 2): a = pi/4 * 2² * 7 = 7 pi = 21.991149 cm², own term 7 * 2⁴ / 64 = 1.75;
  // sums: 2a = 43.982297, a x = 22a, a y = 10a, a x² = 340a, a y² = 68a, a xy = 152a.
  // Uncracked: A = 243.982297, S = ((2000 + 22a) / A, (1000 + 10a) / A) = (10.180268, 5),
  //   Iy = 6666.667 + 68a - A * 5² = 2062.507341,
  //   Iz = 26666.667 + 340a - A Sx² = 8857.852906,
  //   Iyz = 10000 + 152a - A Sx * 5 = 923.628240,
  //   eta = Iyz / Iy = 0.447818, xi = Iyz / Iz = 0.104272,
  //   Bx = Iy - Iyz xi = 1966.198548, By = Iz - Iyz eta = 8444.235408.
  TAP ap;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {20.0, 10.0}, {0.0, 10.0}, {0.0, 0.0}}) {
    ap.AddPoint(x, y);
  }
  ap.AddDuebel(18, 8, 2.0);
  ap.AddDuebel(4, 2, 2.0);
  const double a = 7 * kPi;
  const double area = 200 + 2 * a;
  const double sx = (2000 + 22 * a) / area;
  EXPECT_NEAR(sx, 10.180268, 1e-6);
  EXPECT_NEAR(ap.A(), area, 1e-9);
  EXPECT_NEAR(ap.Schwerpunkt().x, sx, 1e-12);
  EXPECT_NEAR(ap.Schwerpunkt().y, 5, 1e-12);
  EXPECT_EQ(ap.Schwerpunkt().z, 0);
  const double iy = 20000.0 / 3 + 68 * a - area * 25;
  const double iz = 80000.0 / 3 + 340 * a - area * sx * sx;
  const double iyz = 10000 + 152 * a - area * sx * 5;
  EXPECT_NEAR(iy, 2062.507341, 1e-6);
  EXPECT_NEAR(iz, 8857.852906, 1e-6);
  EXPECT_NEAR(iyz, 923.628240, 1e-6);
  EXPECT_NEAR(ap.Iy(), iy, 1e-9);
  EXPECT_NEAR(ap.Iz(), iz, 1e-9);
  EXPECT_NEAR(ap.Iyz(), iyz, 1e-9);
  EXPECT_NEAR(ap.eta(), iyz / iy, 1e-12);
  EXPECT_NEAR(ap.xi(), iyz / iz, 1e-12);
  EXPECT_NEAR(ap.Bx(), 1966.198548, 1e-6);
  EXPECT_NEAR(ap.By(), 8444.235408, 1e-6);

  // Cracked, with the axis y = 4 running in -x: the zone is the strip 20 x 4
  // below it, area 80, centroid (10, 2), integral of y² = 20 * 4³ / 3 = 426.667,
  // of x² = 4 * 20³ / 3 = 10666.667, of xy = 200 * 8 = 1600.
  //   InIy = 426.667 + 68a + 3.5 = 1925.564770, InIz = 10666.667 + 340a + 3.5 = 18147.157182,
  //   InIyz = 1600 + 152a = 4942.654583;
  //   AII = 80 + 2a = 123.982297, SII = ((22a + 800) / AII, (10a + 160) / AII) = (10.354747, 3.064240),
  //   IyII = InIy - AII SIIy² = 761.424886, IzII = InIz - AII SIIx² = 4853.678954,
  //   IyzII = InIyz - AII SIIx SIIy = 1008.767422, etaII = 1.324842, xiII = 0.207836,
  //   BxII = 551.767074, ByII = 3517.221833.
  // Loads N = 60, My = 3, Mz = -2, N at S (the load point 1.802680 mm right of
  // the rectangle's centre (10, 5)): MyI = 3, MzI = -2;
  //   MyII = 3 - 0.6 (3.064240 - 5) = 4.161456, MzII = -2 + 0.6 (10.354747 - 10.180268) = -1.895313;
  //   y0II = (0.6 / AII) ByII / (MzII + etaII MyII) = 4.704656,
  //   z0II = (0.6 / AII) BxII / (-MyII - xiII MzII) = -0.708744;
  //   u0II = y0 + SIIx + SIIy y0 / z0 = -5.281089, v0II = z0 + SIIy + z0 SIIx / y0 = 0.795582;
  //   w0II: r = z0 / y0 = -0.150647, arctan = -8.567033 degrees, MyII > 0 > MzII: 180 + 8.567033.
  ap.SetN(60);
  ap.SetMy(3);
  ap.SetMz(-2);
  ap.SetKonturmitte({10, 5, 0});
  ap.SetAusmitte({0, 10 * (sx - 10), 0});
  EXPECT_NEAR(ap.MyI(), 3, 1e-12);
  EXPECT_NEAR(ap.MzI(), -2, 1e-12);
  ap.SetWinkel(180);
  ap.SetP2d({0, 4, 0});
  ap.CalcPoints();
  EXPECT_NEAR(ap.InFlaeche(), 80, 1e-9);
  EXPECT_NEAR(ap.InSchwerpunkt().x, 10, 1e-12);
  EXPECT_NEAR(ap.InSchwerpunkt().y, 2, 1e-12);
  EXPECT_EQ(ap.InSchwerpunkt().z, 0);
  EXPECT_NEAR(ap.InIy(), 1280.0 / 3 + 68 * a + 3.5, 1e-9);
  EXPECT_NEAR(ap.InIz(), 32000.0 / 3 + 340 * a + 3.5, 1e-9);
  EXPECT_NEAR(ap.InIyz(), 1600 + 152 * a, 1e-9);
  const double aii = 80 + 2 * a;
  const double s2x = (22 * a + 800) / aii, s2y = (10 * a + 160) / aii;
  EXPECT_NEAR(ap.AII(), aii, 1e-9);
  EXPECT_NEAR(ap.SII().x, s2x, 1e-12);
  EXPECT_NEAR(ap.SII().y, s2y, 1e-12);
  EXPECT_NEAR(ap.IyII(), 761.424886, 1e-6);
  EXPECT_NEAR(ap.IzII(), 4853.678954, 1e-6);
  EXPECT_NEAR(ap.IyzII(), 1008.767422, 1e-6);
  EXPECT_NEAR(ap.etaII(), 1.324842, 1e-6);
  EXPECT_NEAR(ap.xiII(), 0.207836, 1e-6);
  EXPECT_NEAR(ap.BxII(), 551.767074, 1e-6);
  EXPECT_NEAR(ap.ByII(), 3517.221833, 1e-6);
  EXPECT_NEAR(ap.MyII(), 3 - 0.6 * (s2y - 5), 1e-12);
  EXPECT_NEAR(ap.MzII(), -2 + 0.6 * (s2x - sx), 1e-12);
  EXPECT_NEAR(ap.MyII(), 4.161456, 1e-6);
  EXPECT_NEAR(ap.MzII(), -1.895313, 1e-6);
  EXPECT_NEAR(ap.y0II(), 4.704656, 1e-6);
  EXPECT_NEAR(ap.z0II(), -0.708744, 1e-6);
  EXPECT_NEAR(ap.u0II(), -5.281089, 1e-6);
  EXPECT_NEAR(ap.v0II(), 0.795582, 1e-6);
  EXPECT_NEAR(ap.w0II(), 188.567033, 1e-6);
  // The pass starts from the zero-line point next to SII: |z0| < |y0|, so
  // SII + (0, z0) = (10.354747, 2.355496), on the same axis as the crossings
  // (u0II, 0) and (0, v0II): x / u0II + y / v0II = 1.
  const geo::TPoint3D start = ap.StartPoint(TZustand::Zustand2);
  EXPECT_NEAR(start.x, s2x, 1e-12);
  EXPECT_NEAR(start.y, 2.355496, 1e-6);
  EXPECT_NEAR(start.x / ap.u0II() + start.y / ap.v0II(), 1, 1e-9);
  EXPECT_EQ(ap.StartPoint(TZustand::Zustand1), ap.Schwerpunkt());
}

struct DirectionCase {
  const char* name;
  double my, mz;
  double winkel;
};

TEST(TAP, AxisDirectionFromTheMoments) {
  // N = 0, anchors alone (etaII = xiII = 0, BxII = ByII): the direction follows
  // the signs of the moments, and with both of them r = MzII / -MyII,
  // a = arctan r.
  const DirectionCase cases[] = {
      {"no moment", 0, 0, 0},
      {"My at the zero bound counts as zero", 1e-12, 0, 0},
      {"My just above the zero bound", 1.05e-12, 0, 180},
      {"Mz just above the zero bound", 0, 1.05e-12, 270},
      {"My > 0 alone", 0.5, 0, 180},
      {"My < 0 alone", -0.5, 0, 0},
      {"Mz > 0 alone", 0, 0.5, 270},
      {"Mz < 0 alone", 0, -0.5, 90},
      {"My > 0, Mz > 0: r = -1, 180 + 45", 0.5, 0.5, 225},
      {"My < 0, Mz > 0: r = 1, 360 - 45", -0.5, 0.5, 315},
      {"My > 0, Mz < 0: r = 1, 180 - 45", 0.5, -0.5, 135},
      {"My < 0, Mz < 0: r = -1, 0 + 45", -0.5, -0.5, 45},
      // r = 1.05e-8 is not zero: a = 1.05e-8 rad = 6.016e-7 degrees.
      {"r just above its zero bound", -1, 1.05e-8, 360 - 1.05e-8 * 180 / kPi},
      // r = 1e-9 counts as zero: 360 - 0 is brought to 0.
      {"r within its zero bound", -1, 1e-9, 0},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    FourAnchorsAround(ap, 0, 0);
    ap.SetMy(c.my);
    ap.SetMz(c.mz);
    EXPECT_NEAR(ap.w0II(), c.winkel, 1e-9);
  }

  // A normal force of 1.05e-12 kN is not zero, so r = z0II / y0II. With
  // MyII = -5e-9 the denominator of z0II lies within 1e-8: z0II = 1e30, and
  // y0II = 0.01 N K / 2e-8 = 5.25e-5, so r is huge, a = 90 and w = 360 - 90
  // (taking N as zero would give r = 2e-8 / 5e-9 = 4 and 284.04 degrees).
  {
    TAP ap;
    FourAnchorsAround(ap, 0, 0);
    ap.SetN(1.05e-12);
    ap.SetMy(-5e-9);
    ap.SetMz(2e-8);
    EXPECT_EQ(ap.z0II(), 1e30);
    EXPECT_NEAR(ap.y0II(), 0.01 * 1.05e-12 * kK / 2e-8, 1e-15);
    EXPECT_NEAR(ap.w0II(), 270, 1e-9);
  }

  // Anchors on the falling diagonal, (10, -10) and (-10, 10): IyII = IzII =
  // 200a + 2 * 0.2268 = 1583.816264, IyzII = -200a = -1583.362697,
  // etaII = xiII = -0.999714. My = -1, Mz = -0.5:
  //   r = (Mz + eta My) / (-My - xi Mz) = 0.499714 / 0.500143 = 0.999141,
  //   a = 44.975 degrees, w = -a, brought to 360 - a = 315.025.
  {
    TAP ap;
    ap.AddDuebel(10, -10, kD);
    ap.AddDuebel(-10, 10, kD);
    ap.SetMy(-1);
    ap.SetMz(-0.5);
    const double eta = -200 * kA / (200 * kA + 2 * kOwn);
    EXPECT_NEAR(eta, -0.999714, 1e-6);
    EXPECT_NEAR(ap.etaII(), eta, 1e-12);
    const double r = (-0.5 - eta) / (1 + 0.5 * eta);
    EXPECT_NEAR(r, 0.999141, 1e-6);
    EXPECT_NEAR(ap.w0II(), 360 - std::atan(r) * 180 / kPi, 1e-9);
  }
}

struct SlenderCase {
  const char* name;
  double d;              // anchor diameter, cm
  geo::TPoint3D p1, p2;  // the two anchors
  double eta, xi;        // uncracked
  double eta_ii, xi_ii;  // cracked (anchors alone)
};

// Sections whose second moment about one axis lies at zero or just above the
// bound 1e-12 below which it counts as zero (and the ratio eta or xi with it).
TEST(TAP, SlenderSectionsAtTheZeroBound) {
  // d = 1.2: a = 7.916813; two anchors at (10, t) and (-10, -t) give
  // Iy = 2 a t², Iyz = 20 a t, so eta = 10 / t; with 2 a t² = 1.05e-12,
  // t = 2.5752e-7 and eta = 3.8832e7. (Cracked: IyII = Iy + 2 * 0.2268.)
  const double t1 = std::sqrt(1.05e-12 / (2 * kA));
  // d = 0.001: a = 7 pi / 4 * 1e-6 = 5.497787e-6, own term 7e-12 / 64 = 1.09375e-13;
  // IyII = 2 a t² + 2 own = 1.05e-12 for t = 2.7495e-4, etaII = 20 a t / 1.05e-12 = 28792.9
  // (uncracked Iy = 8.3125e-13 counts as zero: eta = 0).
  const double as = kPi / 4 * 1e-6 * 7, owns = 7e-12 / 64;
  const double t2 = std::sqrt((1.05e-12 - 2 * owns) / (2 * as));
  const double iy1 = 2 * kA * t1 * t1 + 2 * kOwn, iz1 = 200 * kA + 2 * kOwn;
  const SlenderCase cases[] = {
      // A single hair-thin anchor: no second moment uncracked, only the own
      // term 1.09375e-13 cracked; every ratio is 0.
      {"one thin anchor at the origin", 0.001, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0},
      {"Iy just above the bound",
       kD,
       {10, t1, 0},
       {-10, -t1, 0},
       10 / t1,
       t1 / 10,
       20 * kA * t1 / iy1,
       20 * kA * t1 / iz1},
      {"Iz just above the bound",
       kD,
       {t1, 10, 0},
       {-t1, -10, 0},
       t1 / 10,
       10 / t1,
       20 * kA * t1 / iz1,
       20 * kA * t1 / iy1},
      {"IyII just above the bound",
       0.001,
       {10, t2, 0},
       {-10, -t2, 0},
       0,
       t2 / 10,
       20 * as * t2 / 1.05e-12,
       20 * as * t2 / (200 * as + 2 * owns)},
      {"IzII just above the bound",
       0.001,
       {t2, 10, 0},
       {-t2, -10, 0},
       t2 / 10,
       0,
       20 * as * t2 / (200 * as + 2 * owns),
       20 * as * t2 / 1.05e-12},
  };
  EXPECT_NEAR(10 / t1, 3.8832e7, 1e3);
  EXPECT_NEAR(20 * as * t2 / 1.05e-12, 28792.9, 0.1);
  for (const SlenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    ap.AddDuebel(c.p1.x, c.p1.y, c.d);
    if (c.p2 != c.p1) ap.AddDuebel(c.p2.x, c.p2.y, c.d);
    auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-7 * std::fabs(want)) << want; };
    near(ap.eta(), c.eta);
    near(ap.xi(), c.xi);
    near(ap.etaII(), c.eta_ii);
    near(ap.xiII(), c.xi_ii);
  }
}

TEST(TAP, SectionsOfAlmostNoArea) {
  // A plate of 0.5 x 0.5 cm from (10, 10): A = 0.25, S = (10.25, 10.25); split
  // by an axis above it, the whole plate is the compression zone.
  {
    TAP ap;
    for (auto [x, y] : {std::pair{10.0, 10.0}, {10.5, 10.0}, {10.5, 10.5}, {10.0, 10.5}, {10.0, 10.0}}) {
      ap.AddPoint(x, y);
    }
    EXPECT_NEAR(ap.A(), 0.25, 1e-12);
    EXPECT_EQ(ap.Schwerpunkt(), (geo::TPoint3D{10.25, 10.25, 0}));
    ap.SetWinkel(180);
    ap.SetP2d({0, 20, 0});
    ap.CalcPoints();
    EXPECT_NEAR(ap.InFlaeche(), 0.25, 1e-12);
    EXPECT_EQ(ap.InSchwerpunkt(), (geo::TPoint3D{10.25, 10.25, 0}));
    EXPECT_NEAR(ap.SII().x, 10.25, 1e-12);
    EXPECT_NEAR(ap.SII().y, 10.25, 1e-12);
  }
  // A contour without area (there and back along a line): the centroid stays
  // at the origin instead of 0 / 0.
  {
    TAP ap;
    ap.AddPoint(1, 1);
    ap.AddPoint(5, 1);
    ap.AddPoint(1, 1);
    EXPECT_EQ(ap.A(), 0);
    EXPECT_EQ(ap.Schwerpunkt(), (geo::TPoint3D{}));
  }
  // One anchor at (10, 5) whose transformed area is a = 1.05e-12 cm², just
  // above the bound 1e-12: the cracked section has its centroid at the anchor
  // and finite intercepts (about 1e-16 cm: ByII is the own term
  // a² / (4 pi² 7) = 4e-27 cm⁴). With a = 0.9e-12 the section counts as
  // having no area: SII falls back to S (the origin, as there is no contour)
  // and the intercepts to 1e30.
  for (double area : {1.05e-12, 0.9e-12}) {
    SCOPED_TRACE(area);
    TAP ap;
    ap.AddDuebel(10, 5, std::sqrt(area * 4 / (7 * kPi)));
    ap.SetN(1);
    ap.SetMy(-1);
    ap.SetMz(1);
    EXPECT_NEAR(ap.AII(), area, 1e-24);
    if (area > 1e-12) {
      EXPECT_NEAR(ap.SII().x, 10, 1e-9);
      EXPECT_NEAR(ap.SII().y, 5, 1e-9);
      EXPECT_LT(std::fabs(ap.y0II()), 1e-10);
      EXPECT_LT(std::fabs(ap.z0II()), 1e-10);
    } else {
      EXPECT_EQ(ap.SII(), (geo::TPoint3D{}));
      EXPECT_EQ(ap.y0II(), 1e30);
      EXPECT_EQ(ap.z0II(), 1e30);
    }
  }
}

struct InterceptCase {
  const char* name;
  double my, mz;
  double y0, z0;  // 1e30: the denominator counts as zero
};

TEST(TAP, InterceptsAtTheZeroBoundOfTheirDenominators) {
  // N = 1, anchors alone around the origin: y0II = 0.01 K / Mz, z0II = 0.01 K / -My
  // (0.01 K = 1.000286), or 1e30 where the moment lies within 1e-8 of zero.
  const InterceptCase cases[] = {
      {"both moments", -1, 2, 0.01 * kK / 2, 0.01 * kK},
      {"Mz just above the bound", -1, 1.05e-8, 0.01 * kK / 1.05e-8, 0.01 * kK},
      {"My just above the bound", -1.05e-8, 1, 0.01 * kK, 0.01 * kK / 1.05e-8},
      {"Mz at the bound", -1, 1e-8, 1e30, 0.01 * kK},
      {"no Mz", -1, 0, 1e30, 0.01 * kK},
      {"no My", 0, 1, 0.01 * kK, 1e30},
  };
  for (const InterceptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    FourAnchorsAround(ap, 0, 0);
    ap.SetN(1);
    ap.SetMy(c.my);
    ap.SetMz(c.mz);
    EXPECT_NEAR(ap.y0II(), c.y0, 1e-12 * c.y0);
    EXPECT_NEAR(ap.z0II(), c.z0, 1e-12 * c.z0);
  }
}

struct CrossingCase {
  const char* name;
  double cx, cy;  // centre of the four anchors = SII
  double n, my, mz, winkel;
  double u0, v0;  // kNotChecked where that intercept does not vanish
};
constexpr double kNotChecked = std::numeric_limits<double>::quiet_NaN();

// u0II (v0II) where z0II (y0II) vanishes: the crossing of the line through
// (SII.x + y0II, SII.y + z0II) in the direction Winkel with the segment from
// the origin to (100, 0) (to (0, 100)); the line is taken 3000 cm to either
// side of that point; where it misses the segment, the point itself stands in.
TEST(TAP, AxisCrossingsWhereAnInterceptVanishes) {
  // Far out: 3000.5 cm from the axis point to the crossing at (50, 0).
  const double fy = 3000.5 / std::sqrt(2.0), fx = 50 - fy;
  // N = 1e-9, My = -2000, Mz = 5e-8: z0II = 1.000286e-9 / 2000 = 5.0e-13 (vanishes),
  // y0II = 1.000286e-11 / 5e-8 = 0.0200057.
  const double y0 = 1e-11 * kK / 5e-8;
  const CrossingCase cases[] = {
      // N = 0: y0II = z0II = 0, the line runs through SII = (30, 20); at 135
      // degrees it meets y = 0 at x = 30 + 20 and x = 0 at y = 20 + 30.
      {"through SII", 30, 20, 0, 1, 1, 135, 50, 50},
      // At 100.5 the crossings lie beyond the segments: SII stands in.
      {"beyond the end of the segments", 95.5, 5, 0, 1, 1, 135, 95.5, 5},
      // 1.05e-8 cm beyond the end is outside the segments' tolerance of 1e-10 * 100 cm.
      {"just beyond the tolerance", 95.5, 4.5 + 1.05e-8, 0, 1, 1, 135, 95.5, 4.5 + 1.05e-8},
      {"0.95e-8 beyond the end is within the tolerance", 95.5, 4.5 + 0.95e-8, 0, 1, 1, 135, 100 + 0.95e-8,
       100 + 0.95e-8},
      // The crossing at (50, 0) lies 3000.5 cm ahead of (fx, fy) at 315
      // degrees and 3000.5 cm behind it at 135 degrees: the line misses it;
      // the crossing at (0, 50) lies 2929.8 cm away and is found.
      {"crossing 3000.5 cm ahead", fx, fy, 0, 1, 1, 315, fx, 50},
      {"crossing 3000.5 cm behind", fx, fy, 0, 1, 1, 135, fx, 50},
      // y0II shifts the line: it meets y = 0 at x = y0II + 5e-13.
      {"z0II vanishes, y0II does not", 0, 0, 1e-9, -2000, 5e-8, 135, y0, kNotChecked},
      {"y0II vanishes, z0II does not", 0, 0, 1e-9, -5e-8, 2000, 135, kNotChecked, y0},
  };
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    FourAnchorsAround(ap, c.cx, c.cy);
    ap.SetN(c.n);
    ap.SetMy(c.my);
    ap.SetMz(c.mz);
    ap.SetWinkel(c.winkel);
    const double tol = 1e-9 * std::max(1.0, std::fabs(c.cx));
    if (!std::isnan(c.u0)) {
      EXPECT_LE(std::fabs(ap.z0II()), 1e-12);
      EXPECT_NEAR(ap.u0II(), c.u0, tol);
    }
    if (!std::isnan(c.v0)) {
      EXPECT_LE(std::fabs(ap.y0II()), 1e-12);
      EXPECT_NEAR(ap.v0II(), c.v0, tol);
    }
  }
}

TEST(TAP, InterceptsJustAboveTheirZeroBound) {
  // Anchors around SII = (20, 10), N = 2e-12: y0II = 2e-14 K / MzII and
  // z0II = 2e-14 K / -MyII (MyII = My - 2e-13, MzII = Mz + 4e-13).
  // My = -1.9, Mz = 1: z0II = 1.05293e-12, just above the bound, so
  //   u0II = y0 + SIIx + SIIy y0 / z0 = 20 + 10 * 1.9 = 39.
  // My = -1, Mz = 1.9: y0II = 1.05293e-12, v0II = z0 + SIIy + z0 SIIx / y0 = 10 + 20 * 1.9 = 48.
  // (Winkel 0 runs parallel to the x axis: its crossing with the y axis is (0, 10).)
  for (bool z0_small : {true, false}) {
    SCOPED_TRACE(z0_small ? "z0II just above the bound" : "y0II just above the bound");
    TAP ap;
    FourAnchorsAround(ap, 20, 10);
    ap.SetN(2e-12);
    ap.SetMy(z0_small ? -1.9 : -1);
    ap.SetMz(z0_small ? 1 : 1.9);
    const double small = 2e-14 * kK / 1.9;
    if (z0_small) {
      EXPECT_NEAR(ap.z0II(), small, 1e-20);
      EXPECT_NEAR(ap.u0II(), 39, 1e-9);
    } else {
      EXPECT_NEAR(ap.y0II(), small, 1e-20);
      EXPECT_NEAR(ap.v0II(), 48, 1e-9);
    }
  }
}

}  // namespace
}  // namespace ap2achsig_test
}  // namespace velta::calc
