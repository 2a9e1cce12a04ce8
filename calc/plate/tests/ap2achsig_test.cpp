// The two-axis plate model against values computed by hand from its rules
// (cm, kN, kNm inside the model).
#include "calc/plate/ap2achsig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

TEST(TAP, EccentricityMovesTheMoments) {
  // MyI = My + 0.001 * ez * N, MzI = Mz - 0.001 * ey * N (ey, ez in mm).
  TAP ap;
  ap.SetN(40);
  ap.SetMy(1);
  ap.SetMz(2);
  ap.SetAusmitte({0, 100, 50});
  EXPECT_NEAR(ap.MyI(), 1 + 0.001 * 50 * 40, 1e-12);
  EXPECT_NEAR(ap.MzI(), 2 - 0.001 * 100 * 40, 1e-12);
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
  // y = -N * IyII / (100 * AII * MyI) = -20 cm, outside the plate.
  TAP ap;
  SquarePlateFourAnchors(ap);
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

TEST(TAP, AxisDirectionNearZeroCountsAsSettled) {
  // A moment Mz of 1e-9 kNm leaves the axis direction flipping between just
  // below 360 and 0 degrees: the same direction, so the iteration settles.
  for (double mz : {1e-9, -1e-9, 1e-6, -1e-6}) {
    SCOPED_TRACE(mz);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetN(5);
    ap.SetMy(-20);
    ap.SetMz(mz);
    EXPECT_EQ(ap.iterate(TZustand::Zustand2), 0);
    EXPECT_NEAR(ap.Duebelreclist[2].Kraft, 43.880898, 0.005);
  }
}

// Plates of 20 to 80 cm with 4 to 12 anchors near the edges under random
// normal forces, moments and load points. Every case must settle; no anchor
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

}  // namespace
}  // namespace ap2achsig_test
}  // namespace velta::calc
