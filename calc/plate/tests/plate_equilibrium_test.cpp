// Equilibrium of the plate model: the check of a state against the loads, the
// iteration that goes on from a state out of equilibrium, and the anchor
// forces of the library against equilibrium worked out by hand and against a
// solver of the tests' own (cm, kN, kNm inside the model; mm, N, Nmm in the
// library's values).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calc/plate/ap2achsig.h"
#include "calc/plate/plate_calc.h"
#include "calc/plate/tests/equilibrium_oracle.h"
#include "calc/plate/tests/square_plate.h"

namespace velta::calc {
namespace plate_equilibrium_test {
namespace {

using namespace square_plate;
namespace eo = equilibrium_oracle;

// ---- helpers ----------------------------------------------------------------

ShearSharing AllTakeShear(size_t n) {
  ShearSharing s;
  s.valid_y.assign(n, true);
  s.valid_z.assign(n, true);
  s.count_y = s.count_z = static_cast<int32_t>(n);
  return s;
}

// The section and loads of a model as the oracle takes them: N acts at the
// load point, the contour's centre that the model was given moved by the
// eccentricity (mm); both are inputs of the model, not values it derives.
eo::Section SectionOf(const TAP& ap) {
  eo::Section s;
  for (int32_t i = 0; i < ap.PointCount(); ++i) {
    geo::TPoint3D p;
    ap.Point(i, p);
    s.contour.push_back({p.x, p.y});
  }
  for (const TDuebelrec& d : ap.Duebelreclist) s.anchors.push_back({d.Position.x, d.Position.y, d.Durchmesser});
  s.n = ap.EsdurchEb();
  return s;
}
eo::Loads LoadsOf(const TAP& ap) {
  const geo::TPoint3D& c = ap.Konturmitte();
  return {ap.N(), {c.x + ap.Ausmitte().y / 10, c.y + ap.Ausmitte().z / 10}, ap.My(), ap.Mz()};
}

// The same for a combination of the library (contour of the plate form, mm
// turned into cm). N acts at the load point of the input, (ey, ez) mm from
// the plate's centre, wherever the contour is clipped.
struct LibraryCase {
  eo::Section section;
  eo::Loads loads;
};
LibraryCase OracleCase(const PlateRunInput& in, const CombinationLoads& l) {
  LibraryCase c;
  double ey = in.ey, ez = in.ez;
  for (const geo::TPoint3D& p : AnkerplattenKontur(in, ey, ez)) c.section.contour.push_back({p.x, p.y});
  for (const geo::TPoint2D& a : in.Anker) c.section.anchors.push_back({a.x / 10, a.y / 10, in.Durchmesser / 10});
  c.section.n = in.EsdurchEb;
  c.loads = {l.N / 1000, {in.ey / 10.0, in.ez / 10.0}, l.My / 1e6, l.Mz / 1e6};
  return c;
}

// The library's forces (N) and compression resultant against the oracle's
// equilibrium, within tol N.
void ExpectLibraryInEquilibrium(const PlateRunInput& in, const CombinationLoads& l, const CombinationResult& r,
                                double tol) {
  const LibraryCase c = OracleCase(in, l);
  const eo::Solution o = eo::Solve(c.section, c.loads);
  ASSERT_TRUE(o.converged);
  for (size_t k = 0; k < in.Anker.size(); ++k) EXPECT_NEAR(r.anker[k].Kraft, 1000 * o.force[k], tol) << k;
  EXPECT_NEAR(r.DRes, -1000 * o.compression, tol);
}

std::vector<double> Forces(const CombinationResult& r) {
  std::vector<double> f;
  for (const AnchorForces& a : r.anker) f.push_back(a.Kraft);
  return f;
}

// ---- the plate of the faulty combinations -----------------------------------

// A 300 x 300 plate with four anchors M16 at x, y = +-75 mm (spacing 150),
// C25/30 (Eb = 31000, n = 210000 / 31000 = 6.774194), the profile and the
// load point at the centre: a = pi/4 1.6² n = 13.620324 cm², own term
// n 1.6⁴ / 64 = 0.693677 cm⁴. Anchors 1 .. 4: (-75, 75), (75, 75), (-75, -75),
// (75, -75).
PlateRunInput Plate150() {
  PlateRunInput in;
  in.Typ = 6;
  in.b = in.d = 300;
  in.Durchmesser = 16;
  in.EsdurchEb = 210000.0 / 31000.0;
  in.Anker = {{-75, 75}, {75, 75}, {-75, -75}, {75, -75}};
  return in;
}
const double kA150 = kPi / 4 * 1.6 * 1.6 * 210000.0 / 31000.0;
const double kOwn150 = 210000.0 / 31000.0 * 1.6 * 1.6 * 1.6 * 1.6 / 64;
const double kX150[4] = {-7.5, 7.5, -7.5, 7.5};
const double kY150[4] = {7.5, 7.5, -7.5, -7.5};

// The equilibrium by hand for N = -22.0239 kN and Mz < 0 (tension on the
// right): the stress sigma = k (x - xn - m y), the compression zone the part
// of the plate left of the zero line x = xn + m y (a trapezoid while that line
// crosses the top and the bottom edge). A strip at y, from x = -15 to
// xz = xn + m y, carries
//   the force   -k (xz + 15)² / 2,
//   its moment  k (-xz³ / 6 + 1125 + 112.5 xz)   (of sigma x),
// and the strips are summed over y = -15 .. 15 by Simpson's rule, which is
// exact here (the integrands are cubics in y). The anchors add a sigma_i,
// a sigma_i x_i, a sigma_i y_i, and their own terms 4 * 0.693677 (k, -k m).
// Returned: the force and the moments (sigma x, sigma y) of the section.
struct Resultants {
  double n, x, y;
};
Resultants HandResultants(double k, double xn, double m) {
  auto strip_force = [&](double y) {
    const double xz = xn + m * y;
    return -k * (xz + 15) * (xz + 15) / 2;
  };
  auto strip_moment = [&](double y) {
    const double xz = xn + m * y;
    return k * (-xz * xz * xz / 6 + 1125 + 112.5 * xz);
  };
  auto simpson = [](const std::function<double(double)>& f) { return 30.0 / 6 * (f(-15) + 4 * f(0) + f(15)); };
  Resultants r{simpson(strip_force), simpson(strip_moment), simpson([&](double y) { return y * strip_force(y); })};
  for (int i = 0; i < 4; ++i) {
    const double s = k * (kX150[i] - xn - m * kY150[i]);
    r.n += kA150 * s;
    r.x += kA150 * s * kX150[i];
    r.y += kA150 * s * kY150[i];
  }
  r.x += 4 * kOwn150 * k;
  r.y += 4 * kOwn150 * -k * m;
  return r;
}

struct IssueRow {
  double my, mz;    // kNm
  double k, xn, m;  // the equilibrium by hand
  double f2, f4;    // N, anchors 2 and 4 (1 and 3 are pressed)
  double d;         // compression resultant, N
};

// With My = 0 the zero line is vertical (m = 0) and the two equations of the
// force and of the moment about z give xn from
//   (-100 Mz) / N = (30 (-xn³/6 + 1125 + 112.5 xn) + 225 a + 4 own) / (-15 (xn + 15)² - 4 a xn):
// Mz = -3.6:    xn = -4.822544 cm, denominator -1290.970559, numerator 21102.048288,
//               ratio -16.345879 = 360 / -22.0239; k = N / denominator = 0.017059955 kN/cm³;
//               zone 30 (xn + 15) = 305.3237 cm²; F = a k (7.5 - xn) = 2863.293 N on the right,
//               a k (-7.5 - xn) = -622.139 N on the left (pressed, shown as 0).
// Mz = -3.7725: xn = -5.151170, denominator -1174.349257, k = 0.018754131, F = 3231.581 N.
// A second moment My tilts the zero line (m); a small one changes the
// forces by a Δc2 y_i with Δc2 = 100 My / (zone's ∫y² + 4 a 7.5² + 4 own)
// = 100 My / (10.1775 * 2250 + 3064.573 + 2.775) = 100 My / 25966.6:
// My = -0.00432 gives -+1.70 N (2861.59 and 2864.99 N); the three equations
// solved together give the rows below.
const IssueRow kIssueRows[] = {
    {0, -3.6, 0.0170599553, -4.82254441, 0, 2863.293, 2863.293, 27750.485},
    {-0.00432, -3.6, 0.0170599617, -4.82254873, 0.0009751926, 2861.595, 2864.994, 27750.489},
    {0.00432, -3.6, 0.0170599617, -4.82254873, -0.0009751926, 2864.994, 2861.595, 27750.489},
    {-0.05, -3.6, 0.0170608116, -4.82312283, 0.0112869504, 2843.900, 2883.242, 27751.041},
    {-0.5, -3.6, 0.0171449382, -4.88030459, 0.1128749758, 2693.355, 3088.733, 27805.988},
    {0, -3.7725, 0.0187541311, -5.15117030, 0, 3231.581, 3231.581, 28487.063},
    {-0.00432, -3.7725, 0.0187541370, -5.15117402, 0.0009130982, 3229.834, 3233.333, 28487.067},
    {0.00432, -3.7725, 0.0187541370, -5.15117402, -0.0009130982, 3233.333, 3229.834, 28487.067},
    {-0.05, -3.7725, 0.0187549121, -5.15166909, 0.0105682966, 3211.596, 3252.091, 28487.587},
    {-0.5, -3.7725, 0.0188316697, -5.20102322, 0.1057175790, 3054.360, 3461.098, 28539.358},
};
constexpr double kIssueN = -22.0239;  // kN

// A second moment of 0.1 % of the first left the passes at zero forces
// (their axis swung from one side of the plate to the other until no anchor
// was pulled) although the compression then acted 163 mm from the centre,
// outside the plate's half-width of 150 mm.
TEST(PlateEquilibrium, NegligibleSecondMomentKeepsTheTension) {
  EXPECT_NEAR(kA150, 13.620324, 1e-6);
  EXPECT_NEAR(kOwn150, 0.693677, 1e-6);
  for (const IssueRow& row : kIssueRows) {
    SCOPED_TRACE(testing::Message() << "My " << row.my << " Mz " << row.mz);
    // The hand state balances N, Mz (sigma x: -100 Mz) and My (sigma y: 100 My).
    const Resultants h = HandResultants(row.k, row.xn, row.m);
    EXPECT_NEAR(h.n, kIssueN, 1e-6);
    EXPECT_NEAR(h.x, -100 * row.mz, 1e-5);
    EXPECT_NEAR(h.y, 100 * row.my, 1e-5);
    // Its anchor forces and the compression D = sum F - N.
    double f[4];
    for (int i = 0; i < 4; ++i) f[i] = std::max(0.0, 1000 * kA150 * row.k * (kX150[i] - row.xn - row.m * kY150[i]));
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[2], 0);
    EXPECT_NEAR(f[1], row.f2, 0.01);
    EXPECT_NEAR(f[3], row.f4, 0.01);
    EXPECT_NEAR(f[1] + f[3] - 1000 * kIssueN, row.d, 0.01);

    const PlateRunInput in = Plate150();
    CombinationLoads l;
    l.N = 1000 * kIssueN;
    l.My = row.my * 1e6;
    l.Mz = row.mz * 1e6;
    CombinationResult r;
    BerechneDuebelkraefte(in, l, AllTakeShear(4), r);
    EXPECT_EQ(r.anker[0].Kraft, 0);
    EXPECT_EQ(r.anker[2].Kraft, 0);
    EXPECT_NEAR(r.anker[1].Kraft, row.f2, 2);
    EXPECT_NEAR(r.anker[3].Kraft, row.f4, 2);
    EXPECT_NEAR(r.DRes, -row.d, 2);
  }
}

// The model goes on from the passes' state of zero forces to the equilibrium:
// the zero line x = xn + m y of the hand state (xn = -4.82254873, m =
// 0.0009751926) runs in the direction atan2(1, m) = 89.944126 degrees with
// its point next to the origin at xn (1, -m) / (1 + m²) = (-4.822544,
// 0.004703); the zone is the trapezoid of area 30 (xn + 15) = 305.323538 cm²
// with its centroid at (-9.911271, 0.007186).
TEST(PlateEquilibrium, StateOutOfEquilibriumIsContinuedToTheEquilibrium) {
  TAP ap;
  AddRectangle(ap, 30, 30);
  for (int i = 0; i < 4; ++i) ap.AddDuebel(kX150[i], kY150[i], 1.6);
  ap.SetEsdurchEb(210000.0 / 31000.0);
  ap.SetN(kIssueN);
  ap.SetMy(-0.00432);
  ap.SetMz(-3.6);
  EXPECT_EQ(ap.iterate(TZustand::Zustand2), 0);
  for (const TDuebelrec& d : ap.Duebelreclist) EXPECT_EQ(d.Kraft, 0);
  // The compression of 22.0239 kN would have to act at x = -360 / 22.0239 =
  // -16.35 cm, 1.35 cm beyond the edge: 29.6 kNcm over the moment tolerance
  // of 0.001 kN at 15 sqrt 2 = 21.21 cm.
  const TAP::TGleichgewicht before = ap.Gleichgewicht();
  EXPECT_FALSE(before.ok);
  EXPECT_NEAR(before.D, 22.0239, 1e-9);
  EXPECT_LT(before.DPunkt.x, -16.3);
  EXPECT_GT(before.DMomentAussen, 29);

  EXPECT_TRUE(ap.SucheGleichgewicht());
  const IssueRow& row = kIssueRows[1];
  EXPECT_NEAR(ap.Duebelreclist[1].Kraft, row.f2 / 1000, 1e-6);
  EXPECT_NEAR(ap.Duebelreclist[3].Kraft, row.f4 / 1000, 1e-6);
  EXPECT_EQ(ap.Duebelreclist[0].Kraft, 0);
  EXPECT_EQ(ap.Duebelreclist[2].Kraft, 0);
  EXPECT_NEAR(ap.GetresD(), row.d / 1000, 1e-6);
  const TAP::TSpannungsebene e = ap.Spannungsebene();
  EXPECT_NEAR(e.c1, row.k, 1e-9);
  EXPECT_NEAR(e.c2, -row.k * row.m, 1e-9);
  EXPECT_NEAR(e.c0, -row.k * row.xn, 1e-8);
  EXPECT_NEAR(ap.Winkel(), 89.944126, 1e-5);
  EXPECT_NEAR(ap.P2d().x, -4.822544, 1e-5);
  EXPECT_NEAR(ap.P2d().y, 0.004703, 1e-5);
  EXPECT_NEAR(ap.InFlaeche(), 305.323538, 1e-4);
  EXPECT_NEAR(ap.InSchwerpunkt().x, -9.911271, 1e-5);
  EXPECT_NEAR(ap.InSchwerpunkt().y, 0.007186, 1e-5);
  const TAP::TGleichgewicht after = ap.Gleichgewicht();
  EXPECT_TRUE(after.ok);
  EXPECT_LT(std::fabs(after.dN), 1e-9);
  EXPECT_LT(std::fabs(after.dMy), 1e-9);
  EXPECT_LT(std::fabs(after.dMz), 1e-9);
  EXPECT_EQ(after.DMomentAussen, 0);
}

// Each anchor force moves steadily with the moments: 0.1 % more of either
// moment changes no force by more than 2 % of the largest force (plus 0.5 N),
// and neither does a step of 2.5 Nm of My (plus 2 N; about 1 N comes from the
// slope 0.39 N per Nm of the frozen section). My runs from -0.5 to 0.5 kNm
// through zero and through moments of 0.01 to 4.32 Nm; every force is also
// that of the equilibrium.
TEST(PlateEquilibrium, ForcesAreContinuousInTheMoments) {
  struct Row {
    double n, mz;  // kN, kNm
  };
  const Row rows[] = {{kIssueN, -3.6}, {kIssueN, -3.7725}, {-40, 1.5}, {0, -3.6}, {10, 2.0}, {-5, 0}};
  std::vector<double> mys;
  for (int j = -200; j <= 200; ++j) mys.push_back(j * 0.0025);
  for (double v : {1e-5, 1e-3, 0.00432}) {
    mys.push_back(v);
    mys.push_back(-v);
  }
  std::sort(mys.begin(), mys.end());
  const PlateRunInput in = Plate150();
  auto run = [&](double n, double my, double mz) {
    CombinationLoads l;
    l.N = n * 1000;
    l.My = my * 1e6;
    l.Mz = mz * 1e6;
    CombinationResult r;
    BerechneDuebelkraefte(in, l, AllTakeShear(4), r);
    // (Without moments the library shares N without the plate model and
    // writes no compression: only the forces are compared.)
    const LibraryCase c = OracleCase(in, l);
    const eo::Solution o = eo::Solve(c.section, c.loads);
    EXPECT_TRUE(o.converged);
    for (size_t k = 0; k < 4 && o.converged; ++k) EXPECT_NEAR(r.anker[k].Kraft, 1000 * o.force[k], 1.0) << k;
    return Forces(r);
  };
  for (const Row& row : rows) {
    std::vector<double> previous;
    for (double my : mys) {
      SCOPED_TRACE(testing::Message() << "N " << row.n << " Mz " << row.mz << " My " << my);
      const std::vector<double> f = run(row.n, my, row.mz);
      const double fmax = *std::max_element(f.begin(), f.end());
      const std::vector<double> more_my = run(row.n, my * 1.001, row.mz);
      const std::vector<double> more_mz = run(row.n, my, row.mz * 1.001);
      for (size_t k = 0; k < 4; ++k) {
        EXPECT_LE(std::fabs(more_my[k] - f[k]), 0.02 * fmax + 0.5) << k;
        EXPECT_LE(std::fabs(more_mz[k] - f[k]), 0.02 * fmax + 0.5) << k;
        if (!previous.empty()) {
          EXPECT_LE(std::fabs(previous[k] - f[k]), 0.02 * fmax + 2) << k;
        }
      }
      previous = f;
    }
  }
}

// ---- N at the load point ----------------------------------------------------

// The plate of Plate150 with other anchors.
PlateRunInput Plate150With(std::vector<geo::TPoint2D> anker) {
  PlateRunInput in = Plate150();
  in.Anker = std::move(anker);
  return in;
}

// A rectangle that bends about one axis only: the anchors, N and the moment
// stand symmetric about the other axis. Along the axis u (x or y, or either
// turned round) the state is sigma = k (u - un), pressed where it is
// negative: the strip from u0 to un for k > 0, from un to u1 for k < 0.
struct Strip {
  double u0, u1, w;                          // the rectangle along u, its width across, cm
  std::vector<std::pair<double, int>> rows;  // anchor rows: u (cm), number of anchors M16
};

// Force and moment about u = 0 of the state (kN, kNcm): the strip's
//   k w [u²/2 - un u]  and  k w [u³/3 - un u²/2]  between its ends,
// each anchor's a k (u_i - un) and that times u_i, and its own bending, own k.
std::pair<double, double> StripResultants(const Strip& s, double k, double un) {
  const double lo = k > 0 ? s.u0 : std::clamp(un, s.u0, s.u1);
  const double hi = k > 0 ? std::clamp(un, s.u0, s.u1) : s.u1;
  double force = k * s.w * ((hi * hi - lo * lo) / 2 - un * (hi - lo));
  double moment = k * s.w * ((hi * hi * hi - lo * lo * lo) / 3 - un * (hi * hi - lo * lo) / 2);
  for (auto [u, count] : s.rows) {
    force += count * kA150 * k * (u - un);
    moment += count * (kA150 * k * (u - un) * u + kOwn150 * k);
  }
  return {force, moment};
}

// The centroid S of the uncracked section along u: (A C + a Σ u_i) / (A + a Σ 1).
double StripCentroid(const Strip& s) {
  const double area = (s.u1 - s.u0) * s.w;
  double a = area, au = area * (s.u0 + s.u1) / 2;
  for (auto [u, count] : s.rows) {
    a += count * kA150;
    au += count * kA150 * u;
  }
  return au / a;
}

// The axis u of a case: sign * x or sign * y.
struct Along {
  char axis;
  double sign;
};

// The hand values of a case along u.
struct Hand {
  double s;        // S, cm
  double moment;   // the loads' moment about S, kNcm
  double k, un;    // the state in equilibrium
  double fmax, d;  // its largest anchor force and its compression, N
};

struct LoadPointCase {
  const char* name;
  PlateRunInput in;
  CombinationLoads loads;
  Along u;
  Strip strip;
  Hand hand;
};

// The case's forces by the hand state against the library's, within 2 N.
void ExpectHandState(const LoadPointCase& c) {
  const Strip& st = c.strip;
  const Hand& h = c.hand;
  const double sign = c.u.sign;
  const bool x = c.u.axis == 'x';
  // N acts at the load point of the input; along u it has the lever P - S
  // about S, and the loads the moment Fu (about u = 0) and Fu - N S about S:
  //   x: Fu = sign (N P.x - 100 Mz), y: Fu = sign (N P.y + 100 My).
  const double n = c.loads.N / 1000;
  const double p = sign * (x ? c.in.ey : c.in.ez) / 10;
  const double m = x ? -100 * c.loads.Mz / 1e6 : 100 * c.loads.My / 1e6;
  const double fu = n * p + sign * m;
  EXPECT_NEAR(StripCentroid(st), h.s, 1e-6);
  EXPECT_NEAR(fu - n * h.s, h.moment, 1e-4);
  const auto [force, moment] = StripResultants(st, h.k, h.un);
  EXPECT_NEAR(force, n, 1e-6);
  EXPECT_NEAR(moment, fu, 1e-5);

  CombinationResult r;
  BerechneDuebelkraefte(c.in, c.loads, AllTakeShear(c.in.Anker.size()), r);
  double fmax = 0, sum = 0;
  for (size_t i = 0; i < c.in.Anker.size(); ++i) {
    const double u = sign * (x ? c.in.Anker[i].x : c.in.Anker[i].y) / 10;
    const double f = std::max(0.0, 1000 * kA150 * h.k * (u - h.un));
    fmax = std::max(fmax, f);
    sum += f;
    EXPECT_NEAR(r.anker[i].Kraft, f, 2) << i;
  }
  EXPECT_NEAR(fmax, h.fmax, 0.01);
  EXPECT_NEAR(sum - c.loads.N, h.d, 0.01);
  EXPECT_NEAR(r.DRes, -h.d, 2);
}

// N acts at the load point, not at the uncracked section's centroid S moved
// by the load point's offset from the plate's centre: the two differ where S
// is not the centre. The centroid, N's lever about it and the loads' moment
// about it (C25/30, n = 210000 / 31000, M16: a = 13.620324 cm², own 0.693677
// cm⁴), and the state in equilibrium by hand (k from the force, un from the
// ratio of moment and force, both equations checked below):
//   - 300 x 200 plate, two M16 at x = 100, y = +-50 mm, N = 20 kN at the
//     centre: S.x = 2 a 10 / (600 + 2 a) = 0.434293 cm, lever -0.434293 cm,
//     MzI = 0.01 N 0.434293 = 0.086859 kNm (about S: -8.685869 kNcm along x).
//     The plate presses at its right edge beyond the anchors, from
//     un = 12.720767 cm; k = -0.902265 kN/cm³; each anchor a k (10 - un) =
//     33435.879 N, compression 46871.757 N. (N at S plus the offset, the
//     moment about S 0: 32397.372 N, 3.1 % less.)
//   - the same with N = 50 kN: the same un, k = -2.255661, 83589.697 N
//     (80993.430 N at S).
//   - 300 x 300 plate, four M16 at +-75 mm moved 50 mm to the right (x = -25
//     and 125 mm), N = 30 kN at the centre, Mz = 3 kNm: S.x = 2 a (-2.5 +
//     12.5) / (900 + 4 a) = 0.285397 cm, MzI = 3 + 0.3 * 0.285397 = 3.085619
//     kNm; un = 12.204863, k = -0.108957: the left anchors 21822.415 N,
//     compression 13644.830 N (at S: 21556.066 N, 1.2 % less).
//   - eight M16 (the corners and the middles of the sides of a 200 mm
//     square) on a 300 x 300 plate with the bottom edge 28 mm below the
//     bottom anchors: the plate clipped at y = -12.8 cm, its centre
//     C.y = 1.1 cm; S.y = 834 * 1.1 / (834 + 8 a) = 0.972891 cm (1.27 mm
//     below C); N = -65.2 kN at the plate's centre, My = -6.5 kNm: MyI = -6.5 - 0.652 * (0 - 0.972891) = -5.865675 kNm
//     (with the offset from C, -11 mm, as the lever: -5.782800). Along
//     u = -y the plate presses from un = 3.064145 cm (y = -3.064145) up to
//     its top edge, k = 0.012470: the bottom anchors 1178.017 N, compression
//     68734.050 N (at S plus the offset: 1114.048 N, 5.4 % less).
TEST(PlateEquilibrium, NormalForceActsAtTheLoadPoint) {
  PlateRunInput pair = Plate150With({{100, 50}, {100, -50}});
  pair.Typ = 3;
  pair.d = 200;
  pair.SchwerpunktGerundet = {100, 0};
  PlateRunInput moved = Plate150With({{-25, 75}, {125, 75}, {-25, -75}, {125, -75}});
  moved.SchwerpunktGerundet = {50, 0};
  PlateRunInput eight =
      Plate150With({{-100, 100}, {0, 100}, {100, 100}, {-100, 0}, {100, 0}, {-100, -100}, {0, -100}, {100, -100}});
  eight.Typ = 110;
  eight.c3 = 28;
  const Strip two{-15, 15, 20, {{10, 2}}};
  const LoadPointCase cases[] = {
      {"pair, N = 20 kN",
       pair,
       {.N = 20000},
       {'x', 1},
       two,
       {0.434293, -8.685869, -0.902264554, 12.7207672841, 33435.879, 46871.757}},
      {"pair, N = 50 kN",
       pair,
       {.N = 50000},
       {'x', 1},
       two,
       {0.434293, -21.714671, -2.25566138386, 12.7207672841, 83589.697, 117179.393}},
      {"group moved 50 mm",
       moved,
       {.N = 30000, .Mz = 3e6},
       {'x', 1},
       {-15, 15, 30, {{-2.5, 2}, {12.5, 2}}},
       {0.285397, -308.561922, -0.108956807402, 12.2048633255, 21822.415, 13644.830}},
      {"eight anchors, bottom edge near",
       eight,
       {.N = -65200, .My = -6.5e6},
       {'y', -1},
       {-15, 12.8, 30, {{-10, 3}, {0, 2}, {10, 3}}},
       {-0.972891, 586.567454, 0.0124699310756, 3.06414532095, 1178.017, 68734.050}},
  };
  for (const LoadPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectHandState(c);
    CombinationResult r;
    BerechneDuebelkraefte(c.in, c.loads, AllTakeShear(c.in.Anker.size()), r);
    ExpectLibraryInEquilibrium(c.in, c.loads, r, 2);
  }
}

// A rectangle clipped at a concrete edge on each side in turn: 300 x 300 with
// four M16 at +-75 mm, the edge 50 mm beyond the anchors (the plate ends
// 125 mm from the centre on that side), N = 30 kN at the plate's centre and
// 3 kNm that pulls at the side away from the edge. Along u, from the edge
// towards the other side: the plate from -12.5 to 15 cm (825 cm², centre
// 1.25 cm), S = 825 * 1.25 / (825 + 4 a) = 1.172566 cm; the loads' moment
// about S 300 - 30 * 1.172566 = 264.823 kNcm. The plate presses at the edge
// up to un = -9.840133 cm, k = 0.069771: the anchors away from the edge
// 16478.324 N, those next to it 2223.828 N, compression 7404.303 N. (N at S
// plus the offset from the clipped plate's centre, -12.5 mm: 16415.799 N.)
TEST(PlateEquilibrium, RectangleClippedOnEachSide) {
  const Strip strip{-12.5, 15, 30, {{7.5, 2}, {-7.5, 2}}};
  PlateRunInput left = Plate150(), right = Plate150(), bottom = Plate150(), top = Plate150();
  left.c1 = right.c2 = bottom.c3 = top.c4 = 50;
  const Hand hand{1.172566, 264.823015, 0.069770711714, -9.84013318609, 16478.324, 7404.303};
  const LoadPointCase cases[] = {
      {"left", left, {.N = 30000, .Mz = -3e6}, {'x', 1}, strip, hand},
      {"right", right, {.N = 30000, .Mz = 3e6}, {'x', -1}, strip, hand},
      {"bottom", bottom, {.N = 30000, .My = 3e6}, {'y', 1}, strip, hand},
      {"top", top, {.N = 30000, .My = -3e6}, {'y', -1}, strip, hand},
  };
  for (const LoadPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectHandState(c);
  }
}

// Where S is the plate's centre (anchors symmetric about it, the plate whole
// or clipped alike on opposite sides, every plate form centred on it), N at
// the load point is N at S plus the offset: the forces are those the library
// gave before it took N at the load point, within 0.01 N, and in equilibrium.
TEST(PlateEquilibrium, SymmetricDesignsKeepTheirForces) {
  struct Case {
    const char* name;
    PlateRunInput in;
    CombinationLoads loads;
    std::vector<double> forces;  // N
    double d;                    // N
  };
  PlateRunInput off = Plate150();
  off.ey = 30;
  off.ez = -20;
  PlateRunInput six = Plate150With({{-100, 150}, {100, 150}, {-100, 0}, {100, 0}, {-100, -150}, {100, -150}});
  six.Typ = 7;
  six.d = 400;
  six.Durchmesser = 12;
  six.ez = 40;
  PlateRunInput both = Plate150();
  both.c1 = both.c2 = 50;
  both.ey = 10;
  PlateRunInput octagon = Plate150();
  octagon.Typ = 53;
  octagon.ey = -15;
  octagon.ez = 25;
  const Case cases[] = {
      {"load point off the centre",
       off,
       {.N = 20000, .My = 2e6, .Mz = -1.5e6},
       {5764.253026, 12868.389739, 1237.774995, 8341.911708},
       8212.329469},
      {"six anchors, compression",
       six,
       {.N = -30000, .My = 4e6, .Mz = 3e6},
       {957.662783, 0, 560.686324, 0, 163.709865, 0},
       31682.058972},
      {"clipped alike left and right",
       both,
       {.N = 25000, .Mz = 2e6},
       {11716.797772, 2024.142932, 11716.797772, 2024.142932},
       2481.881409},
      {"octagon",
       octagon,
       {.N = 15000, .My = -2.5e6, .Mz = 1e6},
       {4229.876169, 0, 11929.051673, 7542.157798},
       8701.085640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CombinationResult r;
    BerechneDuebelkraefte(c.in, c.loads, AllTakeShear(c.in.Anker.size()), r);
    for (size_t k = 0; k < c.forces.size(); ++k) EXPECT_NEAR(r.anker[k].Kraft, c.forces[k], 0.01) << k;
    EXPECT_NEAR(r.DRes, -c.d, 0.01);
    ExpectLibraryInEquilibrium(c.in, c.loads, r, 1);
  }
}

// ---- the check of a state ---------------------------------------------------

// The state of the square plate under My = 20 kNm (N = 0) in equilibrium: the
// zero line y = yn = -10.330063 cm (worked out beside the plate model's other
// tests), IyII = 7565.286059 cm⁴, slope k = 100 My / IyII = 0.264365417,
// sigma = k (y - yn): c0 = -k yn = 2.730911. Anchors: top a k (10 - yn) =
// 42.549433 kN, bottom 0.690799 kN; the compression D = 86.480462 kN. With
// the anchors' moments and their own bending 4 * 0.2268 k, D must act at
// y = (2 * 42.549433 * 10 - 2 * 0.690799 * 10 + 0.9072 k - 2000) / D =
// -13.443354 cm, which is the centroid of the compression stress (inside the
// plate).
TAP::TSpannungsebene BendingPlane() {
  const double k = 0.2643654165102309;
  return {k * 10.330062682344492, 0, k};
}

TEST(PlateEquilibrium, StateOfBendingIsInEquilibrium) {
  TAP ap;
  SquarePlateFourAnchors(ap);
  ap.SetMy(20);
  ap.SetSpannungsebene(BendingPlane());
  EXPECT_NEAR(ap.Duebelreclist[0].Kraft, 42.549433, 1e-6);
  EXPECT_NEAR(ap.Duebelreclist[3].Kraft, 0.690799, 1e-6);
  const TAP::TGleichgewicht g = ap.Gleichgewicht();
  EXPECT_TRUE(g.ok);
  EXPECT_NEAR(g.dN, 0, 1e-9);
  EXPECT_NEAR(g.dMy, 0, 1e-9);
  EXPECT_NEAR(g.dMz, 0, 1e-12);
  EXPECT_EQ(g.dKraft, 0);
  EXPECT_NEAR(g.D, 86.480462, 1e-6);
  EXPECT_NEAR(g.DPunkt.x, 0, 1e-9);
  EXPECT_NEAR(g.DPunkt.y, -13.443354, 1e-6);
  EXPECT_EQ(g.DMomentAussen, 0);
}

// The check's tolerance is a force of 0.001 kN, and for the moments 0.001 kN
// at the largest distance of a contour point or an anchor from the centroid
// S (15 sqrt 2 = 21.213203 cm: 0.0212132 kNcm), here for the square plate on
// the origin and the same plate moved to (20, 10) (its S; the distance of
// each corner from the origin would be larger). From the state in
// equilibrium (worked out above, and from the tests' own solver for the
// moved plate), a plane moved by K⁻¹ (t e_j) (K: the section's stiffness,
// taken from the tests' own solver) leaves the resultant j off by t and the
// others in place (the zone moves with the plane, which changes them by less
// than 1e-6, against a margin of 5e-5 of the force tolerance): 0.95 of the
// tolerance passes, 1.05 of it does not. A force of an anchor that differs
// from its plane's by more than 0.001 kN fails too.
void PlateAt(TAP& ap, double cx, double cy) {
  AddContour(ap, {{cx - 15, cy + 15}, {cx - 15, cy - 15}, {cx + 15, cy - 15}, {cx + 15, cy + 15}});
  ap.SetKonturmitte({cx, cy, 0});
  for (auto [x, y] : {std::pair{-10.0, 10.0}, {10.0, 10.0}, {-10.0, -10.0}, {10.0, -10.0}}) {
    ap.AddDuebel(cx + x, cy + y, kD);
  }
  ap.SetMy(20);
}

TEST(PlateEquilibrium, ToleranceOfTheCheck) {
  const double l = 15 * std::sqrt(2.0);
  const double tol[3] = {0.001, 0.001 * l, 0.001 * l};
  for (auto [cx, cy] : {std::pair{0.0, 0.0}, {20.0, 10.0}}) {
    TAP base;
    PlateAt(base, cx, cy);
    EXPECT_NEAR(base.Schwerpunkt().x, cx, 1e-12);
    EXPECT_NEAR(base.Schwerpunkt().y, cy, 1e-12);
    const eo::Section sec = SectionOf(base);
    const eo::Solver solver(sec, LoadsOf(base));
    eo::Vec3 s0{};
    if (cx == 0) {
      const TAP::TSpannungsebene e = BendingPlane();
      s0 = {e.c0, e.c1, e.c2};
    } else {
      const eo::Solution o = solver.Run();
      ASSERT_TRUE(o.converged);
      s0 = o.stress;
    }
    const eo::Mat3 k = solver.Stiffness(s0);
    for (int j = 0; j < 3; ++j) {
      for (double f : {-1.05, -0.95, 0.95, 1.05}) {
        SCOPED_TRACE(testing::Message() << "plate at " << cx << ", " << cy << ", resultant " << j << " x " << f);
        eo::Vec3 rhs{}, d{};
        rhs[j] = f * tol[j];
        ASSERT_TRUE(eo::Solve3(k, rhs, d));
        TAP ap;
        PlateAt(ap, cx, cy);
        ap.SetSpannungsebene({s0[0] + d[0], s0[1] + d[1], s0[2] + d[2]});
        const TAP::TGleichgewicht g = ap.Gleichgewicht();
        const double got[3] = {g.dN, -100 * g.dMz + g.dN * cx, 100 * g.dMy + g.dN * cy};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], rhs[i], 1e-6) << i;
        EXPECT_EQ(g.ok, std::fabs(f) < 1);
      }
    }
  }
  for (double extra : {0.00095, 0.00105, -0.00105}) {
    SCOPED_TRACE(extra);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetMy(20);
    ap.SetSpannungsebene(BendingPlane());
    ap.Duebelreclist[1].Kraft += extra;
    const TAP::TGleichgewicht g = ap.Gleichgewicht();
    EXPECT_NEAR(g.dKraft, std::fabs(extra), 1e-12);
    EXPECT_EQ(g.ok, std::fabs(extra) < 0.001);
  }
}

// A state that the check passes but that leaves one resultant off by half
// its tolerance is taken on by the continuation until every resultant is
// balanced to 1e-6 of its tolerance: the force, and each moment over the
// size S. The plate above under N = -100 kN alone is pressed evenly
// (sigma = -100 / (900 + 4 a)); a plane moved from there by K⁻¹ (t e_j)
// still presses the whole plate, so the section stays the same and only
// the resultant j is off, by t exactly.
void PressedPlate(TAP& ap) {
  PlateAt(ap, 0, 0);
  ap.SetMy(0);
  ap.SetN(-100);
}

TEST(PlateEquilibrium, ContinuationBalancesEveryResultant) {
  const double l = 15 * std::sqrt(2.0);
  const double tol[3] = {0.001, 0.001 * l, 0.001 * l};
  TAP base;
  PressedPlate(base);
  const eo::Section sec = SectionOf(base);
  const eo::Solver solver(sec, LoadsOf(base));
  const eo::Vec3 s0 = {-100 / (900 + 4 * kA), 0, 0};
  const eo::Mat3 k = solver.Stiffness(s0);
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(testing::Message() << "resultant " << j);
    eo::Vec3 rhs{}, d{};
    rhs[j] = 0.5 * tol[j];
    ASSERT_TRUE(eo::Solve3(k, rhs, d));
    TAP ap;
    PressedPlate(ap);
    ap.SetSpannungsebene({s0[0] + d[0], s0[1] + d[1], s0[2] + d[2]});
    EXPECT_NEAR(ap.InFlaeche(), 900, 1e-9);
    const TAP::TGleichgewicht before = ap.Gleichgewicht();
    ASSERT_TRUE(before.ok);
    const double off[3] = {before.dN, -100 * before.dMz, 100 * before.dMy};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(off[i], rhs[i], 1e-12) << i;
    EXPECT_TRUE(ap.SucheGleichgewicht());
    const TAP::TGleichgewicht g = ap.Gleichgewicht();
    EXPECT_LE(std::fabs(g.dN), 1e-9);
    EXPECT_LE(100 * std::fabs(g.dMz), 1e-9 * l);
    EXPECT_LE(100 * std::fabs(g.dMy), 1e-9 * l);
  }
}

// A residual equal to its tolerance passes. A plate of 1 x 1 cm about one
// anchor at the origin (every point within 1 cm of S: size 1 cm, moment
// tolerance 0.001 kNcm) under the plane 0 (the whole plate pressed without
// stress, no force): N = -0.001 kN leaves the section's force 0.001 kN short
// (the compression 0.001 kN acts at S); a moment of 1e-5 kNm (0.001 kNcm)
// is neither balanced by the section nor by a compression; an anchor force
// of 0.001 kN differs from its plane's by 0.001 kN (and, with N = 0, is the
// compression's force, at the anchor).
TEST(PlateEquilibrium, ResidualAtItsToleranceIsEquilibrium) {
  struct Case {
    const char* name;
    double n, my, mz, kraft;
  };
  const Case cases[] = {
      {"force", -0.001, 0, 0, 0},
      {"moment about y", 0, 1e-5, 0, 0},
      {"moment about z", 0, 0, -1e-5, 0},
      {"anchor force", 0, 0, 0, 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    AddRectangle(ap, 1, 1);
    ap.AddDuebel(0, 0, kD);
    ap.SetN(c.n);
    ap.SetMy(c.my);
    ap.SetMz(c.mz);
    ap.SetSpannungsebene({});
    ap.Duebelreclist[0].Kraft = c.kraft;
    const TAP::TGleichgewicht g = ap.Gleichgewicht();
    EXPECT_EQ(std::max({std::fabs(g.dN), 100 * std::fabs(g.dMy), 100 * std::fabs(g.dMz), g.dKraft}), 0.001);
    EXPECT_EQ(g.DMomentAussen, c.n == 0 && c.kraft == 0 ? 0.001 : 0.0);
    // The compression acts at S (the anchor); without one (D = 0) its point
    // is S as well.
    EXPECT_EQ(g.D, c.kraft - c.n);
    EXPECT_EQ(g.DPunkt.x, 0);
    EXPECT_EQ(g.DPunkt.y, 0);
    EXPECT_TRUE(g.ok);
  }
}

// A section smaller than 1 cm around its centroid takes 1 cm as its size:
// one anchor of 1.2 cm at (3, 4) in the middle of a plate of 0.2 x 0.2 cm
// (S = (3, 4), 5 cm from the origin; the corners 0.14 cm from S), N = 1 kN
// at the plate's centre (3, 4), the plane sigma = N / a + c1 (x - 3) (positive on the whole plate, which
// then presses nothing): its moment about z is the own term 0.2268 c1, and
// the moment tolerance 0.001 kNcm passes c1 = 0.95 * 0.001 / 0.2268, not 1.05.
TEST(PlateEquilibrium, SmallSectionTakesOneCentimetreAsItsSize) {
  for (double f : {0.95, 1.05}) {
    SCOPED_TRACE(f);
    TAP ap;
    AddContour(ap, {{2.9, 4.1}, {2.9, 3.9}, {3.1, 3.9}, {3.1, 4.1}});
    ap.SetKonturmitte({3, 4, 0});
    ap.AddDuebel(3, 4, kD);
    ASSERT_NEAR(ap.Schwerpunkt().x, 3, 1e-12);
    ASSERT_NEAR(ap.Schwerpunkt().y, 4, 1e-12);
    ap.SetN(1);
    const double c1 = f * 0.001 / kOwn;
    ap.SetSpannungsebene({1 / kA - 3 * c1, c1, 0});
    const TAP::TGleichgewicht g = ap.Gleichgewicht();
    EXPECT_NEAR(g.dN, 0, 1e-12);
    EXPECT_NEAR(-100 * g.dMz, f * 0.001, 1e-12);
    EXPECT_EQ(g.ok, f < 1);
  }
}

// The compression must act inside the contact area. A 2 x 2 cm plate with
// one anchor of 1.2 cm at (10, 0) outside it, N = -10 kN at a load point on
// the uncracked centroid S.x = 10 a / (4 + a) = 6.643182 cm: the even
// pressure sigma = N / (4 + a) balances the section, but the compression
// resultant (plate and pressed anchor) would act at S, 5.643182 cm beyond
// the plate's edge x = 1: D * 5.643182 = 56.43 kNcm. No state of this section
// can hold the load: the iteration gives up.
TEST(PlateEquilibrium, CompressionOutsideTheContactAreaIsNoEquilibrium) {
  TAP ap;
  AddRectangle(ap, 2, 2);
  ap.AddDuebel(10, 0, kD);
  ap.SetN(-10);
  const double sx = 10 * kA / (4 + kA);
  ap.SetAusmitte({0, 10 * sx, 0});
  EXPECT_NEAR(ap.Schwerpunkt().x, sx, 1e-12);
  ap.SetSpannungsebene({-10 / (4 + kA), 0, 0});
  const TAP::TGleichgewicht g = ap.Gleichgewicht();
  EXPECT_NEAR(g.dN, 0, 1e-12);
  EXPECT_NEAR(g.dMz, 0, 1e-12);
  EXPECT_NEAR(g.D, 10, 1e-12);
  EXPECT_NEAR(g.DPunkt.x, sx, 1e-9);
  EXPECT_NEAR(g.DMomentAussen, 10 * (sx - 1), 1e-9);
  EXPECT_FALSE(g.ok);
  EXPECT_FALSE(ap.SucheGleichgewicht());
}

// The same plate with N = -10 kN at its centre, where the load acts on the
// plate: the even pressure leaves N's moment about the origin unbalanced
// (its resultant acts at S, N at the centre), and the state in equilibrium
// presses the whole plate and the anchor, with the plane c0 + c1 x:
//   N:  c0 (4 + a) + c1 10 a = -10
//   Mz: c0 10 a + c1 (4/3 + 100 a + own) = 0   (N has no lever about the origin)
//   det = (4 + a) (4/3 + 100 a + own) - 100 a² = 3185.317213,
//   c0 = -10 (4/3 + 100 a + own) / det = -2.490306, c1 = 100 a / det = 0.248541;
//   sigma(-1) = -2.738847, sigma(1) = -2.241765, sigma(10) = -0.004898 (the
//   anchor pressed: no tension), D = 10 kN at own c1 / D = 0.005637 cm.
TEST(PlateEquilibrium, CompressionAtThePlatesCentreIsCarriedByThePlate) {
  TAP ap;
  AddRectangle(ap, 2, 2);
  ap.AddDuebel(10, 0, kD);
  ap.SetN(-10);
  ap.SetSpannungsebene({-10 / (4 + kA), 0, 0});
  const TAP::TGleichgewicht even = ap.Gleichgewicht();
  EXPECT_NEAR(even.dN, 0, 1e-12);
  // The section's moment about S is 0, the loads' MzI = Mz - 0.01 N (P.x - S.x)
  // = -0.1 S.x: dMz = 0.1 S.x = 0.664340 kNm.
  EXPECT_NEAR(even.dMz, 0.1 * 10 * kA / (4 + kA), 1e-12);
  EXPECT_NEAR(even.dMz, 0.664340, 1e-6);
  EXPECT_FALSE(even.ok);

  EXPECT_TRUE(ap.SucheGleichgewicht());
  const double det = (4 + kA) * (4.0 / 3 + 100 * kA + kOwn) - 100 * kA * kA;
  EXPECT_NEAR(det, 3185.317213, 1e-6);
  const TAP::TSpannungsebene e = ap.Spannungsebene();
  EXPECT_NEAR(e.c0, -10 * (4.0 / 3 + 100 * kA + kOwn) / det, 1e-9);
  EXPECT_NEAR(e.c0, -2.490306, 1e-6);
  EXPECT_NEAR(e.c1, 0.248541, 1e-6);
  EXPECT_NEAR(e.c2, 0, 1e-12);
  EXPECT_NEAR(ap.InFlaeche(), 4, 1e-9);
  EXPECT_EQ(ap.Duebelreclist[0].Kraft, 0);
  EXPECT_NEAR(ap.GetresD(), 10, 1e-9);
  const TAP::TGleichgewicht g = ap.Gleichgewicht();
  EXPECT_TRUE(g.ok);
  EXPECT_NEAR(g.DPunkt.x, 0.005637, 1e-6);
  EXPECT_EQ(g.DMomentAussen, 0);
}

// How far the compression lies outside: its force times the distance from
// the nearest point of the contact area's border. A rhombus of half-diagonal
// h (area 2 h²) with one anchor of 1.2 cm, N = -10 kN at a load point on
// S = a P / (2 h² + a) for the anchor at P, pressed evenly (sigma = N / (2 h² + a), in
// equilibrium): the compression acts at S.
//   S = (u, u) beyond the edge x + y = h: the foot (h/2, h/2), distance
//       (2u - h) / sqrt 2;
//   S = (u, 0) beyond the corner (h, 0): distance u - h.
// The rhombus is given closed from (h, 0) or open from (0, -h), where the
// edge from (-h, 0) back to (0, -h) closes it.
TEST(PlateEquilibrium, CompressionOutsideIsMeasuredFromTheNearestPointOfTheBorder) {
  struct Case {
    const char* name;
    double h;
    bool closed;
    double px, py;  // the anchor
  };
  const Case cases[] = {
      {"beyond the first edge", 1, true, 4, 4},
      {"beyond a corner", 1, true, 10, 0},
      {"beyond the closing edge", 1, false, -4, -4},
      {"beyond a corner, open", 1, false, 10, 0},
      {"short edges", 0.3, true, 1, 1},
      {"short edges, corner", 0.3, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    const double h = c.h;
    if (c.closed) {
      AddContour(ap, {{h, 0}, {0, h}, {-h, 0}, {0, -h}});
    } else {
      for (auto [x, y] : {std::pair{0.0, -h}, {h, 0.0}, {0.0, h}, {-h, 0.0}}) ap.AddPoint(x, y);
    }
    ap.AddDuebel(c.px, c.py, kD);
    ap.SetN(-10);
    const double area = 2 * h * h;
    const double sx = kA * c.px / (area + kA), sy = kA * c.py / (area + kA);
    ap.SetAusmitte({0, 10 * sx, 10 * sy});
    ASSERT_NEAR(ap.Schwerpunkt().x, sx, 1e-12);
    ASSERT_NEAR(ap.Schwerpunkt().y, sy, 1e-12);
    ap.SetSpannungsebene({-10 / (area + kA), 0, 0});
    const TAP::TGleichgewicht g = ap.Gleichgewicht();
    EXPECT_NEAR(g.dN, 0, 1e-12);
    EXPECT_NEAR(g.D, 10, 1e-12);
    EXPECT_NEAR(g.DPunkt.x, sx, 1e-9);
    EXPECT_NEAR(g.DPunkt.y, sy, 1e-9);
    const double dist = c.py == 0 ? sx - h : (std::fabs(sx) + std::fabs(sy) - h) / std::sqrt(2.0);
    EXPECT_NEAR(g.DMomentAussen, 10 * dist, 1e-9);
    EXPECT_FALSE(g.ok);
  }
}

// The nearest point of the border on contours of other shapes, each closed,
// pressed evenly by N = -10 kN with one anchor of 1.2 cm placed so that the
// centroid S (where the compression then acts, and the load point) is the
// point P below:
//   Q = (P (A + a) - A C) / a   (A, C: the contour's area and centroid).
//   - a 10 x 1 cm strip (A = 10, C = (5, 0.5)), P = (5, 1.5) over the middle
//     of its long top edge: distance 0.5 (a corner would be 5.02 away);
//   - the triangle (0, 0), (6, 0), (0, 6) (A = 18, C = (2, 2)), P = (-3, 2)
//     beside its closing edge x = 0: distance 3 (the corner (0, 0): 3.606);
//   - a contour of one point, (0, 0) given twice (A = 0, so S = Q), and
//     P = (10, 0): distance 10 from the point, the only border there is.
// The compression outside carries 10 kN times the distance.
TEST(PlateEquilibrium, CompressionOutsideOfOtherShapesIsMeasuredFromTheirBorder) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> contour;  // the first point again at its end
    double area, cx, cy;
    double px, py;
    double dist;
  };
  const Case cases[] = {
      {"long edge", {{0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}}, 10, 5, 0.5, 5, 1.5, 0.5},
      {"closing edge of a triangle", {{0, 0}, {6, 0}, {0, 6}, {0, 0}}, 18, 2, 2, -3, 2, 3},
      {"a single point", {{0, 0}, {0, 0}}, 0, 0, 0, 10, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    for (auto [x, y] : c.contour) ap.AddPoint(x, y);
    const double qx = (c.px * (c.area + kA) - c.area * c.cx) / kA;
    const double qy = (c.py * (c.area + kA) - c.area * c.cy) / kA;
    ap.AddDuebel(qx, qy, kD);
    ap.SetN(-10);
    ap.SetAusmitte({0, 10 * c.px, 10 * c.py});
    ASSERT_NEAR(ap.Schwerpunkt().x, c.px, 1e-12);
    ASSERT_NEAR(ap.Schwerpunkt().y, c.py, 1e-12);
    ap.SetSpannungsebene({-10 / (c.area + kA), 0, 0});
    const TAP::TGleichgewicht g = ap.Gleichgewicht();
    EXPECT_NEAR(g.dN, 0, 1e-12);
    EXPECT_NEAR(g.D, 10, 1e-12);
    EXPECT_NEAR(g.DPunkt.x, c.px, 1e-9);
    EXPECT_NEAR(g.DPunkt.y, c.py, 1e-9);
    EXPECT_NEAR(g.DMomentAussen, 10 * c.dist, 1e-9);
    EXPECT_FALSE(g.ok);
  }
}

// Without an anchor nothing can pull: a moment on a plate alone, or a
// tension, has no state in equilibrium (the pressed zone shrinks towards an
// edge without end).
TEST(PlateEquilibrium, PlateWithoutAnchorsHoldsNoMoment) {
  for (double n : {0.0, 20.0}) {
    SCOPED_TRACE(n);
    TAP ap;
    AddRectangle(ap, 30, 30);
    ap.SetN(n);
    ap.SetMy(10);
    ap.iterate(TZustand::Zustand2);
    EXPECT_FALSE(ap.Gleichgewicht().ok);
    EXPECT_FALSE(ap.SucheGleichgewicht());
  }
}

// A plane made the state: sigma = 0.01 (y - 5) on the square plate presses the
// part below y = 5 (30 x 20 = 600 cm², centroid (0, -5)); the top anchors
// carry a * 0.05 = 0.395841 kN; the zero line runs at 180 degrees (the
// pressed side on its left) through (0, 5). Other planes: sigma = 0.01 (x - y)
// presses the triangle above the diagonal (450 cm², centroid (-5, 5)), its
// line runs at 45 degrees through the origin; a flat plane presses all
// (-1: the axis stays) or nothing (+1: every anchor a * 1); a plane whose
// zero line runs along the top edge (y - 15) presses the whole plate, the
// corners on the line included; the opposite plane (15 - y) keeps only those
// corners, with no area; 0.05 - 0.01 x presses the strip right of x = 5
// (300 cm², centroid (10, 0)) with its line at 270 degrees through (5, 0);
// a plane of -0 presses all and gives forces of +0.
TEST(PlateEquilibrium, PlaneMadeTheState) {
  struct Case {
    const char* name;
    TAP::TSpannungsebene e;
    double area, cx, cy;
    int32_t points;
    double winkel, px, py;
    double forces[4];
  };
  const double f5 = kA * 0.05;
  const Case cases[] = {
      {"below y = 5", {-0.05, 0, 0.01}, 600, 0, -5, 5, 180, 0, 5, {f5, f5, 0, 0}},
      {"above the diagonal", {0, 0.01, -0.01}, 450, -5, 5, 4, 45, 0, 0, {0, 0, 0, kA * 0.2}},
      {"all pressed", {-1, 0, 0}, 900, 0, 0, 5, 123, 7, 8, {0, 0, 0, 0}},
      {"nothing pressed", {1, 0, 0}, 0, 0, 0, 0, 123, 7, 8, {kA, kA, kA, kA}},
      {"zero line along the top edge", {-15, 0, 1}, 900, 0, 0, 5, 180, 0, 15, {0, 0, 0, 0}},
      {"only the top corners", {15, 0, -1}, 0, 0, 0, 3, 0, 0, 15, {kA * 5, kA * 5, kA * 25, kA * 25}},
      {"right of x = 5", {0.05, -0.01, 0}, 300, 10, 0, 5, 270, 5, 0, {kA * 0.15, 0, kA * 0.15, 0}},
      {"a plane of -0", {-0.0, -0.0, -0.0}, 900, 0, 0, 5, 123, 7, 8, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetWinkel(123);
    ap.SetP2d({7, 8, 0});
    ap.SetSpannungsebene(c.e);
    EXPECT_NEAR(ap.InFlaeche(), c.area, 1e-9);
    if (c.area > 0) {
      EXPECT_NEAR(ap.InSchwerpunkt().x, c.cx, 1e-9);
      EXPECT_NEAR(ap.InSchwerpunkt().y, c.cy, 1e-9);
    }
    EXPECT_EQ(ap.InPointsCount(), c.points);
    EXPECT_NEAR(ap.Winkel(), c.winkel, 1e-9);
    EXPECT_NEAR(ap.P2d().x, c.px, 1e-9);
    EXPECT_NEAR(ap.P2d().y, c.py, 1e-9);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(ap.Duebelreclist[i].Kraft, c.forces[i], 1e-12) << i;
      EXPECT_FALSE(std::signbit(ap.Duebelreclist[i].Kraft)) << i;
    }
    // The tension zone is the rest of the contour; under a plane of 0 the
    // whole plate is without stress and belongs to both zones.
    double rest = 0;
    const std::vector<geo::TPoint3D>& out = ap.OutPointList();
    for (size_t i = 0; i + 1 < out.size(); ++i) rest += (out[i].x * out[i + 1].y - out[i + 1].x * out[i].y) / 2;
    const bool zero_plane = c.e.c0 == 0 && c.e.c1 == 0 && c.e.c2 == 0;
    EXPECT_NEAR(rest, zero_plane ? 900 : 900 - c.area, 1e-9);
    // Its first moments: the plate's (0, its centroid being the origin) less
    // the compression zone's.
    double sx = 0, sy = 0;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
      const double cr = out[i].x * out[i + 1].y - out[i + 1].x * out[i].y;
      sx += cr * (out[i].x + out[i + 1].x) / 6;
      sy += cr * (out[i].y + out[i + 1].y) / 6;
    }
    EXPECT_NEAR(sx, zero_plane ? 0 : -c.area * c.cx, 1e-9);
    EXPECT_NEAR(sy, zero_plane ? 0 : -c.area * c.cy, 1e-9);
  }
}

// ---- the plate-model cases of the tests ---------------------------------------

// Every state that the model's tests take from the passes is in equilibrium,
// by the model's check and by the tests' own solver; the states the passes
// leave unsettled are continued to the equilibrium.
struct ModelCase {
  const char* name;
  std::function<void(TAP&)> build;
  bool passes_settle;
};

void SquareWith(TAP& ap, double n, double my, double mz, double ey = 0, double ez = 0) {
  SquarePlateFourAnchors(ap);
  ap.SetN(n);
  ap.SetMy(my);
  ap.SetMz(mz);
  ap.SetAusmitte({0, ey, ez});
}

TEST(PlateEquilibrium, PlateModelCasesOfTheTestsAreInEquilibrium) {
  std::vector<ModelCase> cases = {
      {"eccentric tension", [](TAP& ap) { SquareWith(ap, 40, 0, 0, 0, 50); }, true},
      {"bending My = 20", [](TAP& ap) { SquareWith(ap, 0, 20, 0); }, true},
      {"bending about the diagonal", [](TAP& ap) { SquareWith(ap, 0, 10, 10); }, true},
      {"tension with bending upwards", [](TAP& ap) { SquareWith(ap, 5, -20, 0); }, true},
      {"the same 1 mm off the centre", [](TAP& ap) { SquareWith(ap, 5, -20, 0, 1); }, true},
      {"the same -1 mm off the centre", [](TAP& ap) { SquareWith(ap, 5, -20, 0, -1); }, true},
      {"tiny second moment", [](TAP& ap) { SquareWith(ap, 5, -20, 1e-6); }, true},
      {"negligible normal force", [](TAP& ap) { SquareWith(ap, 1e-10, 10, 10); }, true},
      // Without a moment the passes keep their start axis through the
      // centroid: their zone is the upper half of the plate, while the even
      // pressure of their last forces belongs to the whole plate. (The
      // library shares such a load without the plate model.)
      {"centric compression", [](TAP& ap) { SquareWith(ap, -50, 0, 0); }, false},
      {"no load", [](TAP& ap) { SquareWith(ap, 0, 0, 0); }, true},
      {"moment just above the zero bound", [](TAP& ap) { SquareWith(ap, 0, 20, 1.05e-12); }, true},
      {"direction still turning",
       [](TAP& ap) {
         AddRectangle(ap, 20.329, 13.313);
         ap.AddDuebel(10.1, 2.4, kD);
         ap.SetMy(-1);
         ap.SetMz(0.9);
       },
       false},
      {"never settling A",
       [](TAP& ap) {
         AddRectangle(ap, 11.8868, 17.2885);
         ap.AddDuebel(-1.008, 1.805, kD);
         ap.SetAusmitte({0, -0.373914, 0.669559});  // at S, as in the iteration's tests
         ap.SetN(-35.6417 * 0.37);
         ap.SetMz(3.0528 * 0.37);
       },
       false},
      {"never settling B",
       [](TAP& ap) {
         AddRectangle(ap, 11.6771, 14.8492);
         ap.AddDuebel(-1.116, -4.218, kD);
         ap.AddDuebel(3.180, -6.554, kD);
         ap.AddDuebel(-0.453, 6.708, kD);
         ap.SetMy(-0.7019 * 1.07);
         ap.SetMz(-3.1781 * 1.07);
       },
       false},
  };
  // The hand iteration's eight directions, with and without a tension of 5 kN.
  for (double n : {0.0, 5.0}) {
    for (auto [my, mz] : {std::pair{20.0, 0.0},
                          {-20.0, 0.0},
                          {0.0, 20.0},
                          {0.0, -20.0},
                          {10.0, 10.0},
                          {10.0, -10.0},
                          {-10.0, 10.0},
                          {-10.0, -10.0},
                          {0.5, 0.5}}) {
      cases.push_back({"one of the eight directions", [=](TAP& ap) { SquareWith(ap, n, my, mz); }, true});
    }
  }
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAP ap;
    c.build(ap);
    const eo::Section sec = SectionOf(ap);
    const eo::Solution o = eo::Solve(sec, LoadsOf(ap));
    ASSERT_TRUE(o.converged);
    const int32_t passes = ap.iterate(TZustand::Zustand2);
    const bool settled = passes == 0 && ap.Gleichgewicht().ok;
    EXPECT_EQ(settled, c.passes_settle);
    double tol = 0.001;
    if (!settled) {
      EXPECT_TRUE(ap.SucheGleichgewicht());
      tol = 1e-6;
    }
    EXPECT_TRUE(ap.Gleichgewicht().ok);
    for (size_t k = 0; k < ap.Duebelreclist.size(); ++k) EXPECT_NEAR(ap.Duebelreclist[k].Kraft, o.force[k], tol) << k;
    EXPECT_NEAR(ap.GetresD(), o.compression, ap.Duebelreclist.size() * tol);
  }
}

// The library keeps the passes' state where it is in equilibrium (its forces
// are those of the passes to the last digit) and otherwise gives the
// equilibrium. Cases of the library's tests: eccentric tension, bending about
// either axis, tiny moments on two anchors, and two pairs of anchors off any
// pattern whose passes do not settle.
TEST(PlateEquilibrium, LibraryCasesOfTheTestsAreInEquilibrium) {
  auto four = []() {
    PlateRunInput in;
    in.Typ = 6;
    in.b = in.d = 300;
    in.Durchmesser = 12;
    in.Anker = {{-100, 100}, {100, 100}, {-100, -100}, {100, -100}};
    return in;
  };
  struct Case {
    const char* name;
    PlateRunInput in;
    CombinationLoads loads;
    bool passes_kept;
  };
  PlateRunInput eccentric = four();
  eccentric.ez = 50;
  PlateRunInput two = four();
  two.Typ = 2;
  two.b = 300;
  two.d = 200;
  two.Anker = {{-50, 0}, {51, 0}};
  PlateRunInput unsettled = four();
  unsettled.Typ = 2;
  unsettled.Anker = {{3, -10}, {74, -44}};
  PlateRunInput wandering = four();
  wandering.Typ = 2;
  wandering.Anker = {{-26, 18}, {61, -40}};
  wandering.SchwerpunktGerundet = {18, -11};
  const Case cases[] = {
      {"eccentric tension", eccentric, {.N = 40000}, true},
      {"bending My", four(), {.My = 2e7}, true},
      {"bending Mz", four(), {.Mz = 2e7}, true},
      {"tiny My on two anchors", two, {.N = 30000, .My = 1.05e-12}, true},
      {"tiny Mz on two anchors", two, {.N = 30000, .Mz = 1.05e-12}, true},
      {"passes that do not settle", unsettled, {.N = 27000, .Mz = 1e6}, false},
      {"passes that end on their widened tolerance", wandering, {.N = 2400}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CombinationResult r;
    BerechneDuebelkraefte(c.in, c.loads, AllTakeShear(c.in.Anker.size()), r);
    ExpectLibraryInEquilibrium(c.in, c.loads, r, c.passes_kept ? 1.0 : 1e-3);
    // The passes alone.
    double ey = c.in.ey, ez = c.in.ez;
    const geo::TPointList kontur = AnkerplattenKontur(c.in, ey, ez);
    TAP ap;
    for (const geo::TPoint3D& p : kontur) ap.AddPoint(p.x, p.y);
    ap.AddPoint(kontur.front().x, kontur.front().y);
    for (const geo::TPoint2D& p : c.in.Anker) ap.AddDuebel(p.x / 10, p.y / 10, c.in.Durchmesser / 10);
    ap.SetN(c.loads.N / 1000);
    ap.SetMy(c.loads.My / 1e6);
    ap.SetMz(c.loads.Mz / 1e6);
    ap.SetAusmitte({0, ey, ez});
    const bool kept = ap.iterate(TZustand::Zustand2) == 0 && ap.Gleichgewicht().ok;
    EXPECT_EQ(kept, c.passes_kept);
    if (kept) {
      for (size_t k = 0; k < c.in.Anker.size(); ++k) EXPECT_EQ(r.anker[k].Kraft, ap.Duebelreclist[k].Kraft * 1000);
    }
  }
}

}  // namespace
}  // namespace plate_equilibrium_test
}  // namespace velta::calc
