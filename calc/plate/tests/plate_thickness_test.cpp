// Required plate thickness: which point of the profile outline each lever
// reaches, how wide the fan of lines from the lever spreads over the plate, and
// which check governs, checked against values worked out by hand (mm, N).
//
// The checks on a lever m over a width w (fyk in N/mm², F in N):
//   check 1: h = sqrt(6 F m / (fyk w / 1.1))
//   check 2: I = F2 * 0.0318 * (m / 1000)², h = 10 * (12 I / (w / 10))^0.333333
// with F2 = F / 1.35 (compression D: F = |D|, F2 = |D| / 1.35). The result is
// the next whole millimetre. Most cases here use large forces: a required
// thickness of some thousand millimetres shows the lever and the width to
// better than 1e-3 in whole millimetres, so a point of the outline or a line
// of the fan that is missed shows in the result.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/plate/plate_calc.h"

namespace velta::calc {
namespace plate_thickness_test {
namespace {

struct Case {
  const char* name = "";
  double b = 400, d = 300, fyk = 355;
  // Profile outline: Left, Top, Right, Bottom.
  double left = 96, top = 16, right = 128, bottom = -16;
  std::vector<geo::TPoint2D> anker;
  std::vector<double> kraft;
  geo::TPoint2D druck_cm;  // centroid of the compression, cm
  double dres = 0, n = 0;
  int32_t max_h = 0;
  uint8_t massgebend = 0;
};

// Runs the checks of one case from max_h = 0 and compares both results.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  ThicknessInput in;
  in.b = c.b;
  in.d = c.d;
  in.fyk = c.fyk;
  in.Durchmesser = 12;
  in.Left = c.left;
  in.Top = c.top;
  in.Right = c.right;
  in.Bottom = c.bottom;
  in.Anker = c.anker;
  ThicknessCombination comb;
  comb.Kraft = c.kraft;
  comb.Druckschwerpunkt = {c.druck_cm.x, c.druck_cm.y, 0};
  comb.DRes = c.dres;
  comb.N = c.n;
  int32_t max_h = 0;
  uint8_t massgebend = 0;
  BerechneAnkerplattendicke(in, comb, 0, max_h, massgebend);
  EXPECT_EQ(max_h, c.max_h);
  EXPECT_EQ(massgebend, c.massgebend);
}

Case Compression(const char* name, double x_cm, double y_cm, double dres, int32_t max_h, uint8_t massgebend) {
  Case c;
  c.name = name;
  c.druck_cm = {x_cm, y_cm};
  c.dres = dres;
  c.max_h = max_h;
  c.massgebend = massgebend;
  return c;
}

const double kTan30 = std::tan(30 * geo::Pi / 180);
const double kTan60 = std::tan(60 * geo::Pi / 180);

// The profile 96 .. 128 x -16 .. 16 stands off the centre of a 400 x 300 plate
// (x -200 .. 200, y -150 .. 150); no anchor is in tension, so the tension
// centroid is (0, 0), farther from the compression than the outline.
TEST(PlateThickness, CompressionLeverToTheNearestPointOfTheOutline) {
  // D = -1e9 N, fyk = 355; levers along an axis take w = b = 400 (90, 270
  // degrees) or w = d = 300 (0, 180 degrees).
  //   check 1: h = sqrt(6.6e9 m / (355 w)); check 2 stays far below.
  const Case cases[] = {
      // T (112, 0), the centre of the square profile: the four midpoints and
      // the feet on the edges are all 16 away; the first one, the top
      // midpoint, is kept: lever at 90 degrees, w = 400.
      //   h = sqrt(6.6e9 * 16 / (355 * 400)) = 862.358 -> 863
      Compression("centre of the profile", 11.2, 0, -1e9, 863, 1),
      // T (104, 40) above the top edge: foot (104, 16), m = 24 (the corner
      // and the midpoint are 25.30 away), 270 degrees, w = 400:
      //   h = sqrt(6.6e9 * 24 / (355 * 400)) = 1056.169 -> 1057
      Compression("above the top edge", 10.4, 4, -1e9, 1057, 1),
      // T (150, 8): foot (128, 8) on the right edge, m = 22, 180 degrees,
      // w = 300: h = sqrt(6.6e9 * 22 / (355 * 300)) = 1167.639 -> 1168
      Compression("right of the right edge", 15, 0.8, -1e9, 1168, 1),
      // T (120, -40): foot (120, -16), m = 24, 90 degrees, w = 400: 1056.169
      Compression("below the bottom edge", 12, -4, -1e9, 1057, 1),
      // T (80, -8): foot (96, -8), m = 16, 0 degrees, w = 300:
      //   h = sqrt(6.6e9 * 16 / (355 * 300)) = 995.766 -> 996
      Compression("left of the left edge", 8, -0.8, -1e9, 996, 1),
      // T (60, 60), nearest is the corner (96, 16): m = 56.850682 at
      // 309.289407 degrees. The fan meets the line through the corner inside
      // the plate at n = 77 (-94.585, -139.933) and n = 67 (199.658, 100.811):
      // w = 380.179169, h = sqrt(6.6e9 * 56.850682 / (355 * 380.179169))
      // = 1667.368 -> 1668
      Compression("off the corner", 6, 6, -1e9, 1668, 1),
      // T (-190, -140), nearest is the corner (96, -16), 311.717 away, but the
      // tension centroid (0, 0) is nearer: m = |T| = 236.008474; the lever
      // still points to the corner, at
      // 23.439936 degrees. The fan meets the line through the corner inside
      // the plate at n = 25 (153.822, -149.364, near the bottom edge) and
      // n = 30 (24.409, 149.122, near the top edge): w = 325.333471,
      //   h = sqrt(6.6e9 * 236.008474 / (355 * 325.333471)) = 3672.461 -> 3673
      Compression("far off the corner", -19, -14, -1e9, 3673, 1),
  };
  for (const Case& c : cases) Check(c);

  // A steel of fyk = 1e12 leaves the second check alone, D = -1e13 N:
  // T (104, 40), m = 24, w = 400:
  //   I = 0.024² * (1e13 / 1.35) * 0.0318 = 1.356800e8,
  //   h = 10 * (12 * 1.356800e8 / 40)^0.333333 = 3439.879 -> 3440 (check 2)
  Case second = Compression("second check", 10.4, 4, -1e13, 3440, 2);
  second.fyk = 1e12;
  Check(second);
}

TEST(PlateThickness, FeetOnTheEdgesAreWidenedByATenthOfAMillimetre) {
  // A foot of the perpendicular counts up to 0.1 mm beyond the end of its edge
  // (96 - 0.1 = 95.9, 128 + 0.1 = 128.1, -16 - 0.1 = -16.1, 16 + 0.1 = 16.1;
  // the centroids below give these ends exactly). Axis levers: w = 400 for
  // 90 / 270 degrees, w = 300 for 0 / 180 degrees.
  const Case cases[] = {
      // T (95.9, 16.05): the foot (95.9, 16) on the top edge is the last one
      // that counts, m = 0.05 (the foot on the left edge is 0.1 away),
      // 270 degrees; D = -1e11:
      //   h = sqrt(6.6e11 * 0.05 / (355 * 400)) = 482.073 -> 483
      Compression("top edge, left end", 9.59, 1.605, -1e11, 483, 1),
      // T (128.1, 16.5): foot (128.1, 16), m = 0.5, D = -1e10:
      //   h = sqrt(6.6e10 * 0.5 / (355 * 400)) = 482.073 -> 483
      Compression("top edge, right end", 12.809999999999999, 1.65, -1e10, 483, 1),
      // T (95.5, -16.1): foot (96, -16.1) on the left edge, m = 0.5,
      // 0 degrees: h = sqrt(6.6e10 * 0.5 / (355 * 300)) = 556.650 -> 557
      Compression("left edge, lower end", 9.55, -1.6100000000000003, -1e10, 557, 1),
      // T (128.5, 16.1): foot (128, 16.1) on the right edge, 180 degrees: 557
      Compression("right edge, upper end", 12.85, 1.61, -1e10, 557, 1),
      // 0.105 beyond the end the foot no longer counts: the corner is nearest,
      // m = sqrt(0.105² + 0.5²) = 0.510906, 11.859779 degrees off the axis.
      // The fan from T meets the line through the corner inside the plate at
      // n = 89 on both sides: w = 2 * 0.510906 * tan 89 = 58.539577,
      // D = -1e10:
      //   h = sqrt(6.6e10 * 0.510906 / (355 * 58.539577)) = 1273.807 -> 1274
      Compression("beyond the top edge's left end", 9.5895, 1.65, -1e10, 1274, 1),
      Compression("beyond the top edge's right end", 12.8105, 1.65, -1e10, 1274, 1),
      Compression("beyond the left edge's lower end", 9.55, -1.6105, -1e10, 1274, 1),
      Compression("beyond the right edge's upper end", 12.85, 1.6105, -1e10, 1274, 1),
  };
  for (const Case& c : cases) Check(c);
}

TEST(PlateThickness, AxisLeversWithinTheAngleTolerance) {
  // T 1e6 left of the corner (96, 16) and a little above it: the lever to the
  // corner is within 1e-5 degrees of 360 only while the rise is below
  // 1e6 * tan 1e-5 = 0.1745. The tension centroid (0, 0) is nearer:
  // m = |T| = 999904.0001. D = -1e9.
  //   rise 0.15: 359.99999141 degrees, an axis lever, w = d = 300:
  //     h = sqrt(6.6e9 * 999904.0001 / (355 * 300)) = 248929.471 -> 248930
  Check(Compression("0.15 above", -99990.4, 1.6149999999999998, -1e9, 248930, 1));
  //   rise 0.18: 359.99998969 degrees, the fan: every crossing lies outside
  //   the plate (1e6 tan 1 = 17455 off the corner), so the last, n = 1, is
  //   kept on both sides: (96, -17439.065) and (96, 17471.065),
  //   w = 34910.129856;
  //     check 1: h = sqrt(6.6e9 * 999904.0001 / (355 * 34910.129856)) = 23076.036
  //     check 2: I = 999.904² * (1e9 / 1.35) * 0.0318 = 2.355095e10,
  //              h = 10 * (12 * 2.355095e10 / 3491.0130)^0.333333 = 43258.980 -> 43259
  Check(Compression("0.18 above", -99990.4, 1.6179999999999999, -1e9, 43259, 2));
}

Case Anchors(const char* name, std::vector<geo::TPoint2D> anker, std::vector<double> kraft, int32_t max_h,
             uint8_t massgebend) {
  Case c;
  c.name = name;
  c.anker = std::move(anker);
  c.kraft = std::move(kraft);
  c.max_h = max_h;
  c.massgebend = massgebend;
  return c;
}

TEST(PlateThickness, AnchorLeverAndItsFan) {
  // The fan of +-30 degrees from an anchor meets the line through its nearest
  // outline point at m tan n; while both crossings at n = 30 lie in the plate,
  // w = 2 m tan 30 = 1.154701 m, and check 1 no longer depends on m:
  //   F = 1e9: h = sqrt(6.6e9 / (355 * 1.154701)) = 4012.574 -> 4013
  std::vector<Case> cases;
  // Anchor (104, 16.5), 0.5 above the top edge: m = 0.5, w = 0.577350.
  cases.push_back(Anchors("half a millimetre off the outline", {{104, 16.5}}, {1e9}, 4013, 1));
  // The profile's right edge on the plate's right edge (200): anchor
  // (190, 0), nearest the midpoint (200, 0), m = 10, 0 degrees; the line
  // through it runs along the plate's edge and still counts as in the plate:
  // crossings (200, -+5.773503), w = 11.547005 -> 4013.
  Case right = Anchors("outline on the plate's right edge", {{190, 0}}, {1e9}, 4013, 1);
  right.left = 150;
  right.right = 200;
  cases.push_back(right);
  // The same on the left edge (-200): anchor (-190, 0), 180 degrees.
  Case left = Anchors("outline on the plate's left edge", {{-190, 0}}, {1e9}, 4013, 1);
  left.left = -200;
  left.right = -150;
  cases.push_back(left);
  // The plate ends 1e-9 beyond the crossing at n = 30: anchor (190, 26) over
  // the top edge of a profile 100 .. 195, m = 10, crossing (195.773503, 16),
  // plate b / 2 = 190 + 10 tan 30 + 1e-9: still w = 11.547005 -> 4013.
  Case exit30 = Anchors("plate edge just beyond the crossing", {{190, 26}}, {1e9}, 4013, 1);
  exit30.left = 100;
  exit30.right = 195;
  exit30.b = 2 * (190 + 10 * kTan30 + 1e-9);
  cases.push_back(exit30);
  // A profile reaching past the plate (150 .. 260, plate b / 2 = 230 - 60 tan
  // 30 + 1e-9 = 195.358984): anchor (230, 76), foot (230, 16), m = 60. Toward
  // -x the line enters the plate 34.641016 from the foot; the crossing at
  // n = 30 lies 1e-9 inside: (195.358984, 16). Toward +x nothing lies in the
  // plate and n = 1 is kept: (231.047304, 16). w = 60 (tan 30 + tan 1)
  // = 35.688320:
  //   h = sqrt(6.6e9 * 60 / (355 * 35.688320)) = 5590.754 -> 5591
  Case entry30 = Anchors("plate edge just before the crossing", {{230, 76}}, {1e9}, 5591, 1);
  entry30.left = 150;
  entry30.right = 260;
  entry30.b = 2 * (230 - 60 * kTan30 + 1e-9);
  cases.push_back(entry30);
  // Anchor (40, 0) left of the profile, nearest the midpoint (96, 0) of the
  // left edge (the point (0, 0) is no point of the outline): m = 56,
  // w = 2 * 56 tan 30 = 64.663230. fyk = 1e12 leaves check 2, F = 1e13:
  //   I = (1e13 / 1.35) * 0.0318 * 0.056² = 7.387307e8,
  //   h = 10 * (12 * 7.387307e8 / 6.4663230)^0.333333 = 11108.652 -> 11109
  Case origin = Anchors("second check of an anchor", {{40, 0}}, {1e13}, 11109, 2);
  origin.fyk = 1e12;
  cases.push_back(origin);
  for (const Case& c : cases) Check(c);
}

TEST(PlateThickness, GroupLeverFromTheCornersAndMidpoints) {
  // The group's lever runs from the nearest corner or midpoint of the outline
  // to the nearest anchor; the fan of +-89 degrees from that outline point
  // meets the line through the anchor. N = 1e10: f = N / 1.35 = 7.407407e9.
  // The anchors' own forces (1 N) need 1 mm.
  //   check 1: h = sqrt(6.6 * 7.407407e9 * m / (355 * w))
  std::vector<Case> cases;
  // Anchor (112, 60): the top midpoint (112, 16) is nearest, m = 44 (the
  // corners 46.8). The line y = 60 is met at n = 63 (198.355, 60) and n = 81
  // (-165.805, 60): w = 364.159929, h = 4079.164 -> 4080.
  Case mid = Anchors("midpoint of the top edge", {{112, 60}}, {1}, 4080, 1);
  mid.n = 1e10;
  cases.push_back(mid);
  // The same with the plate ending 1e-9 beyond the crossing at n = 60:
  // b / 2 = 112 + 44 tan 60 + 1e-9 = 188.210236: crossings (188.210236, 60)
  // and (-165.805, 60), w = 354.015302, h = 4137.197 -> 4138.
  Case exit60 = Anchors("plate edge just beyond the crossing", {{112, 60}}, {1}, 4138, 1);
  exit60.n = 1e10;
  exit60.b = 2 * (112 + 44 * kTan60 + 1e-9);
  cases.push_back(exit60);
  // Anchors (96, 46) and (66, 16) are both 30 from the corner (96, 16); the
  // first one is kept: 90 degrees, the line y = 46 is met at n = 73
  // (194.126, 46) and n = 84 (-189.431, 46): w = 383.556512,
  // h = sqrt(6.6 * 7.407407e9 * 30 / (355 * 383.556512)) = 3281.987 -> 3282.
  // (The second anchor would give 180 degrees and w = 284.3.)
  Case tie = Anchors("two anchors equally near", {{96, 46}, {66, 16}}, {1, 1}, 3282, 1);
  tie.n = 1e10;
  cases.push_back(tie);
  // The centroid of the tensioned anchors on the outline counts as inside:
  // no group check, and the anchors (forces of 1 N) need 1 mm.
  Case top_left = Anchors("centroid on the corner (Left, Top)", {{76, 46}, {116, -14}}, {1, 1}, 1, 1);
  top_left.n = 1e10;
  cases.push_back(top_left);
  Case bottom_right = Anchors("centroid on the corner (Right, Bottom)", {{108, 14}, {148, -46}}, {1, 1}, 1, 1);
  bottom_right.n = 1e10;
  cases.push_back(bottom_right);
  for (const Case& c : cases) Check(c);
}

TEST(PlateThickness, SmallAndZeroForcesFromZero) {
  // From max_h = 0 on a 300 x 300 plate with the profile 42 x 80 on its
  // centre (no group check), no compression and no shear:
  //   an anchor on the outline without a force raises nothing (with a force
  //   its lever width would be undefined: 4 mm);
  //   an anchor (100, 100) with 1 N: m = 99.201814 to the corner (21, 40),
  //   w = 2 m tan 30 = 114.548389, h = sqrt(6 * 1 * m / (355 * w / 1.1))
  //   = 0.127 -> 1 (check 1).
  Case on_outline = Anchors("no force on the outline", {{21, 40}}, {0}, 0, 0);
  Case one_newton = Anchors("1 N", {{100, 100}}, {1}, 1, 1);
  for (Case* c : {&on_outline, &one_newton}) {
    c->b = c->d = 300;
    c->left = -21;
    c->top = 40;
    c->right = 21;
    c->bottom = -40;
    Check(*c);
  }
}

}  // namespace
}  // namespace plate_thickness_test
}  // namespace velta::calc
