#include "calc/plate/plate_calc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/plate/ap2achsig.h"
#include "calc/plate/aputils.h"
#include "calc/plate/finite_value.h"
#include "calc/plate/geometry_use.h"
#include "platform/numeric.h"

namespace velta::calc {

namespace {

bool InCodes(int32_t code, int32_t lo, int32_t hi, int32_t eight, int32_t twelve) {
  return (code >= lo && code <= hi) || code == eight || code == twelve;
}

void RequireFinite(double v, const char* what) { FiniteValue<EPlateCalcError>(v, what); }

double CheckedSqrt(double v, const char* what) {
  if (v < 0) {
    throw EPlateCalcError(std::string("square root of a negative value in ") + what);
  }
  return std::sqrt(v);
}

}  // namespace

geo::TPoint2D Duebelschwerpunkt(const std::vector<geo::TPoint2D>& anker) {
  if (anker.empty()) return {};
  double sx = 0, sy = 0;
  for (const geo::TPoint2D& p : anker) {
    sx += p.x;
    sy += p.y;
  }
  const double n = static_cast<double>(anker.size());
  return {sx / n, sy / n};
}

double PolaresMoment(const std::vector<geo::TPoint2D>& anker) {
  const geo::TPoint2D c = Duebelschwerpunkt(anker);
  double ip = 0;
  for (const geo::TPoint2D& p : anker) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    ip += dx * dx + dy * dy;
  }
  return ip;
}

double Hebelarm(const PlateRunInput& in) {
  if (in.e1 <= 0) return 0;
  if (in.Klemmung) return in.e1;
  return in.e1 + in.Einspannstelle * in.Durchmesser;
}

geo::TPointList AnkerplattenKontur(const PlateRunInput& in, double& ey, double& ez, geo::TPoint3D* mitte) {
  const int32_t code = in.Typ;
  if (mitte != nullptr) *mitte = {};
  const double B = in.b / 10;
  const double D = in.d / 10;
  geo::TPointList pts;
  if (InCodes(code, 1, 19, 110, 111)) {
    // Rectangle, clipped at the concrete edges around the anchors.
    double xmin = 2147483647, ymin = 2147483647, xmax = -2147483647, ymax = -2147483647;
    for (const geo::TPoint2D& p : in.Anker) {
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
    const double left = in.c1 == 10000 ? -B / 2 : std::max((xmin - in.c1) / 10, -B / 2);
    const double right = in.c2 == 10000 ? B / 2 : std::min((xmax + in.c2) / 10, B / 2);
    const double bottom = in.c3 == 10000 ? -D / 2 : std::max((ymin - in.c3) / 10, -D / 2);
    const double top = in.c4 == 10000 ? D / 2 : std::min((ymax + in.c4) / 10, D / 2);
    pts = {{left, top, 0}, {left, bottom, 0}, {right, bottom, 0}, {right, top, 0}};
    ey -= 5 * (left + right);
    ez -= 5 * (bottom + top);
    if (mitte != nullptr) *mitte = {(left + right) / 2, (bottom + top) / 2};
    return pts;
  }
  auto turned = [&pts](double deg) {
    for (geo::TPoint3D& p : pts) {
      geo::TPoint3D r;
      geo::RotatePointXY(geo::Origin3D, p, r, deg);
      p = r;
    }
  };
  if (InCodes(code, 30, 39, 130, 131)) {
    geo::EllipseArcPoints({0, D / 2, 0}, pts, B / D, 0, 2 * geo::Pi);
  } else if (InCodes(code, 40, 49, 140, 141)) {
    geo::CirclePointsDiameter(4, pts, B);
  } else if (InCodes(code, 50, 59, 150, 151)) {
    geo::CirclePointsDiameter(8, pts, B / std::cos(22.5 * geo::Pi / 180));
    turned(22.5);
  } else if (InCodes(code, 60, 69, 160, 161)) {
    geo::CirclePointsDiameter(6, pts, 2 * B / std::sqrt(3.0));
    turned(30);
  } else if (InCodes(code, 70, 79, 170, 171)) {
    geo::CirclePointsDiameter(6, pts, B);
  } else {
    throw EPlateCalcError("the geometry code " + std::to_string(code) + " has no plate contour");
  }
  return pts;
}

void BerechneDuebelkraefte(const PlateRunInput& in, const CombinationLoads& loads, const ShearSharing& sharing,
                           CombinationResult& out) {
  // A value that is not a number would compare false everywhere below and
  // could leave an anchor silently unloaded.
  for (double v : {loads.N, loads.Qy, loads.Qz, loads.Mx, loads.My, loads.Mz}) {
    RequireFinite(v, "a load of the combination");
  }
  for (double v : {in.Durchmesser, in.Einspannstelle, in.alphaM, in.EsdurchEb, in.b, in.d}) {
    RequireFinite(v, "a value of the plate, the anchor product or the materials");
  }
  for (const geo::TPoint2D& p : in.Anker) {
    RequireFinite(p.x, "an anchor position");
    RequireFinite(p.y, "an anchor position");
  }
  const size_t count = in.Anker.size();
  out.anker.assign(count, AnchorForces{});
  out.DRes = 0;
  out.Druckschwerpunkt = {};

  // Direct shear.
  for (size_t k = 0; k < count; ++k) {
    AnchorForces& a = out.anker[k];
    if (in.LastAufGruppe) {
      a.QuerKraft_y = loads.Qy == 0 ? 0.0 : (sharing.valid_y[k] ? loads.Qy / sharing.count_y : 0.0);
      a.QuerKraft_z = loads.Qz == 0 ? 0.0 : (sharing.valid_z[k] ? loads.Qz / sharing.count_z : 0.0);
    } else {
      a.QuerKraft_y = loads.Qy;
      a.QuerKraft_z = loads.Qz;
    }
  }

  // Torsion about the anchor centroid.
  if (in.LastAufGruppe && !TAPUtils::IsEinzelDuebel(in.Typ)) {
    const geo::TPoint2D c = Duebelschwerpunkt(in.Anker);
    const double ip = PolaresMoment(in.Anker);
    const double t = loads.Mx + loads.Qy * (c.y - in.ez) + loads.Qz * (in.ey - c.x);
    for (size_t k = 0; k < count; ++k) {
      out.anker[k].Torsion_y = -(in.Anker[k].y - c.y) * t / ip;
      out.anker[k].Torsion_z = (in.Anker[k].x - c.x) * t / ip;
    }
  }

  // Bending of the anchors from the shear with a lever arm, and the resultants.
  const double l = Hebelarm(in);
  for (AnchorForces& a : out.anker) {
    const double vy = a.QuerKraft_y + a.Torsion_y;
    const double vz = a.QuerKraft_z + a.Torsion_z;
    a.Moment_Vy = vy * l / in.alphaM;
    a.Moment_Vz = vz * l / in.alphaM;
    a.Moment = std::sqrt(a.Moment_Vy * a.Moment_Vy + a.Moment_Vz * a.Moment_Vz);
    a.QuerKraft = std::sqrt(vy * vy + vz * vz);
  }

  // Tension.
  const bool im_schwerpunkt =
      static_cast<double>(in.ey) == in.SchwerpunktGerundet.x && static_cast<double>(in.ez) == in.SchwerpunktGerundet.y;
  const bool moments = std::fabs(loads.My) > 1e-12 || std::fabs(loads.Mz) > 1e-12;
  if (moments || (loads.N != 0 && !im_schwerpunkt)) {
    double ey = in.ey, ez = in.ez;
    geo::TPoint3D mitte;
    const geo::TPointList kontur = AnkerplattenKontur(in, ey, ez, &mitte);
    TAP ap;
    for (const geo::TPoint3D& p : kontur) ap.AddPoint(p.x, p.y);
    if (!kontur.empty()) ap.AddPoint(kontur.front().x, kontur.front().y);
    for (const geo::TPoint2D& p : in.Anker) ap.AddDuebel(p.x / 10, p.y / 10, in.Durchmesser / 10);
    ap.SetN(loads.N / 1000);
    ap.SetMy(loads.My / 1e6);
    ap.SetMz(loads.Mz / 1e6);
    // N acts at the load point: the centre of the contour moved by ey, ez.
    ap.SetKonturmitte(mitte);
    ap.SetAusmitte({0, ey, ez});
    ap.SetEsdurchEb(in.EsdurchEb);
    // The passes may end on a state that does not balance the loads: they
    // widen their tolerance until they stop, and their axis can swing from
    // one side of the plate to the other. Such a state is not a result: the
    // iteration goes on from it to the one state in equilibrium.
    const bool passes_settled = ap.iterate(TZustand::Zustand2) == 0 && !ap.HadNonFiniteStress();
    if (!passes_settled || !ap.Gleichgewicht().ok) {
      if (!ap.SucheGleichgewicht()) {
        const TAP::TGleichgewicht g = ap.Gleichgewicht();
        throw EPlateCalcError("the plate model found no state in equilibrium with the loads (N off by " +
                              std::to_string(g.dN * 1000) + " N, My by " + std::to_string(g.dMy * 1000) +
                              " Nm, Mz by " + std::to_string(g.dMz * 1000) + " Nm; " +
                              std::to_string(g.DMomentAussen * 10) +
                              " Nm that only a compression outside the plate "
                              "could carry)");
      }
    }
    for (size_t k = 0; k < count; ++k) out.anker[k].Kraft = ap.Duebelreclist[k].Kraft * 1000;
    out.Druckschwerpunkt = ap.InSchwerpunkt();
    const double dres = -1000 * ap.GetresD();
    out.DRes = dres < 0 ? dres : 0.0;
  } else {
    for (AnchorForces& a : out.anker) a.Kraft = loads.N > 0 ? loads.N / static_cast<double>(count) : 0.0;
  }

  for (const AnchorForces& a : out.anker) {
    for (double v : {a.Kraft, a.QuerKraft, a.Moment, a.QuerKraft_y, a.QuerKraft_z, a.Torsion_y, a.Torsion_z,
                     a.Moment_Vy, a.Moment_Vz}) {
      RequireFinite(v, "an anchor force or moment");
    }
  }
  RequireFinite(out.DRes, "the compression resultant");
  RequireFinite(out.Druckschwerpunkt.x, "the centroid of the compression zone");
  RequireFinite(out.Druckschwerpunkt.y, "the centroid of the compression zone");
}

geo::TPoint2D SchwerpunktZugkraft(const std::vector<geo::TPoint2D>& anker, const std::vector<double>& kraft) {
  double sx = 0, sy = 0, sf = 0;
  for (size_t k = 0; k < anker.size(); ++k) {
    sx += anker[k].x * kraft[k];
    sy += anker[k].y * kraft[k];
    sf += kraft[k];
  }
  if (std::fabs(sf) <= 1e-8) return {};
  return {sx / sf, sy / sf};
}

geo::TPoint2D SchwerpunktZugduebel(const std::vector<geo::TPoint2D>& anker, const std::vector<double>& kraft) {
  double sx = 0, sy = 0;
  int n = 0;
  for (size_t k = 0; k < anker.size(); ++k) {
    if (kraft[k] > 0) {
      sx += anker[k].x;
      sy += anker[k].y;
      ++n;
    }
  }
  if (n == 0) return {};
  return {sx / n, sy / n};
}

namespace {

constexpr double kGamma1 = 1.1;

// tan(n degrees) for n = 0 .. 89.
struct TanTable {
  double v[90];
  TanTable() {
    for (int n = 0; n < 90; ++n) v[n] = std::tan(n * geo::Pi / 180);
  }
  double operator[](int n) const { return v[n]; }
};
const TanTable kTanDeg;

constexpr double kGamma2 = 1.35;

struct Outline {
  geo::TPoint2D pts[8];
  // Edges C0C1, C1C2, C2C3, C3C0 as indices into pts.
  static constexpr int edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};

  explicit Outline(const ThicknessInput& in) {
    pts[0] = {in.Left, in.Top};
    pts[1] = {in.Right, in.Top};
    pts[2] = {in.Right, in.Bottom};
    pts[3] = {in.Left, in.Bottom};
    for (int k = 0; k < 4; ++k) pts[4 + k] = MidPoint2D(pts[edges[k][0]], pts[edges[k][1]]);
  }

  // The nearest point of the outline to t: corners and midpoints first, then
  // the feet of the perpendiculars that fall on an edge (widened by 0.1 mm).
  double Nearest(const geo::TPoint2D& t, geo::TPoint2D& q) const {
    double m = 2147483647;
    for (const geo::TPoint2D& p : pts) {
      const double dist = Distance2D(t, p);
      if (dist < m) {
        m = dist;
        q = p;
      }
    }
    for (const auto& e : edges) {
      const geo::TPoint2D& a = pts[e[0]];
      const geo::TPoint2D& b = pts[e[1]];
      const geo::TPoint2D f = ProjectPointOnLine2D(t, a, b);
      const bool on_edge = f.x >= std::min(a.x, b.x) - 0.1 && f.x <= std::max(a.x, b.x) + 0.1 &&
                           f.y >= std::min(a.y, b.y) - 0.1 && f.y <= std::max(a.y, b.y) + 0.1;
      const double dist = Distance2D(t, f);
      if (on_edge && dist < m) {
        m = dist;
        q = f;
      }
    }
    return m;
  }
};

// Effective width of the lever from t to q: the fan of lines from t at
// theta -+ n degrees (n = fan .. 1) meets the line through q normal to t->q;
// the first crossing inside the plate on each side bounds the width.
// Returns false when both crossings are the same point (width undefined).
//
// The ray at theta + sign * n meets that line at the distance |t - q| tan n
// from q, on the side of theta + sign * 90. The exact crossing is computed for
// every n whose distance could lie inside the plate; the others lie clearly
// outside it and would be passed over by the fan anyway.
bool EffectiveWidth(const ThicknessInput& in, const geo::TPoint2D& t, const geo::TPoint2D& q, int fan, double& w) {
  const double theta = VectorAngle2D(VectorSub2D(q, t));
  const geo::TPoint2D q2 = PolarPoint2D(q, theta + 90, 100);
  const TRect2D plate = MakeRect2D(-in.b / 2, in.d / 2, in.b / 2, -in.d / 2);
  const double m = Distance2D(t, q);
  auto side = [&](double sign) {
    // The part [t0, t1] of the ray q + s * u (s >= 0) inside the plate.
    const double a = (theta + sign * 90) * geo::Pi / 180;
    const double u[2] = {std::cos(a), std::sin(a)};
    const double p[2] = {q.x, q.y};
    const double lo[2] = {plate.Left, plate.Bottom};
    const double hi[2] = {plate.Right, plate.Top};
    double t0 = 0, t1 = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 2; ++k) {
      if (std::fabs(u[k]) < 1e-12) {
        if (p[k] < lo[k] || p[k] > hi[k]) t1 = -1;
      } else {
        const double s1 = (lo[k] - p[k]) / u[k];
        const double s2 = (hi[k] - p[k]) / u[k];
        t0 = std::max(t0, std::min(s1, s2));
        t1 = std::min(t1, std::max(s1, s2));
      }
    }
    const double slack = 1e-6 * (1 + m + std::fabs(t1 < 1e300 ? t1 : 0));
    geo::TPoint2D x = q;
    for (int n = fan; n >= 1; --n) {
      if (n > 1) {
        const double dist = m * kTanDeg[n];
        if (!(dist >= t0 - slack && dist <= t1 + slack)) continue;
      }
      geo::TPoint2D s;
      if (LineIntersection2D(q, q2, t, PolarPoint2D(t, theta + sign * n, 100), s)) {
        x = s;
        if (IsPointInRect2D(x, plate)) break;
      }
    }
    return x;
  };
  const geo::TPoint2D x1 = side(-1);
  const geo::TPoint2D x2 = side(+1);
  if (PointsEqual2D(x1, x2)) return false;
  w = Distance2D(x1, x2);
  return true;
}

void Raise(double h, uint8_t k, int32_t& max_h, uint8_t& massgebend) {
  if (!std::isfinite(h)) {
    throw EPlateCalcError("a required plate thickness is not a finite number");
  }
  const int32_t c = platform::TruncToInt32(std::ceil(h), "plate thickness");
  if (max_h < c) {
    max_h = c;
    massgebend = k;
  }
}

// The two thickness checks on a lever m (mm) over a width w: the bending check
// with the force f1 and the second check with the force f2 (N). Without a
// defined width both fall back to 4 mm.
void CheckLever(const ThicknessInput& in, double f1, double f2, double m, bool defined, double w, const char* what,
                int32_t& max_h, uint8_t& massgebend) {
  const double h1 = defined ? CheckedSqrt(6 * f1 * m / (in.fyk * w / kGamma1), what) : 4.0;
  Raise(h1, 1, max_h, massgebend);
  const double i = f2 * 0.0318 * (m / 1000) * (m / 1000);
  const double h2 = defined ? 10 * std::pow(12 * i / (w / 10), 0.333333) : 4.0;
  Raise(h2, 2, max_h, massgebend);
}

}  // namespace

void BerechneAnkerplattendicke(const ThicknessInput& in, const ThicknessCombination& comb, double max_querkraft,
                               int32_t& max_h, uint8_t& massgebend) {
  const Outline outline(in);

  // Compression under the plate.
  {
    const geo::TPoint2D t{comb.Druckschwerpunkt.x * 10, comb.Druckschwerpunkt.y * 10};
    geo::TPoint2D q;
    double m = outline.Nearest(t, q);
    m = std::min(m, Distance2D(t, SchwerpunktZugkraft(in.Anker, comb.Kraft)));
    const double theta = VectorAngle2D(VectorSub2D(q, t));
    auto near = [theta](double a) { return std::fabs(theta - a) <= 1e-5; };
    double w;
    if (near(90) || near(270)) {
      w = in.b;
    } else if (near(0) || near(180) || near(360)) {
      w = in.d;
    } else if (!EffectiveWidth(in, t, q, 89, w)) {
      w = 1000;
    }
    const double d = comb.DRes;
    const double h1 = CheckedSqrt(-6 * d * m / (in.fyk * w / kGamma1), "the compression check");
    Raise(h1, 1, max_h, massgebend);
    const double i = (m / 1000) * (m / 1000) * (d / kGamma2) * (-0.0318);
    Raise(10 * std::pow(12 * i / (w / 10), 0.333333), 2, max_h, massgebend);
  }

  // Each anchor in tension on its lever to the profile.
  for (size_t k = 0; k < in.Anker.size(); ++k) {
    const double f = comb.Kraft[k];
    if (!(f > 0)) continue;
    geo::TPoint2D q;
    const double m = outline.Nearest(in.Anker[k], q);
    double w = 0;
    const bool defined = EffectiveWidth(in, in.Anker[k], q, 30, w);
    CheckLever(in, f, f / kGamma2, m, defined, w, "the anchor check", max_h, massgebend);
  }

  // The group of tensioned anchors when its centroid lies outside the profile.
  const geo::TPoint2D z = SchwerpunktZugduebel(in.Anker, comb.Kraft);
  const bool inside = in.Left <= z.x && z.x <= in.Right && in.Bottom <= z.y && z.y <= in.Top;
  if (!inside && !in.Anker.empty()) {
    double m = std::numeric_limits<double>::infinity();
    geo::TPoint2D l, kk;
    for (const geo::TPoint2D& p : outline.pts) {
      for (const geo::TPoint2D& a : in.Anker) {
        const double dist = Distance2D(p, a);
        if (dist < m) {
          m = dist;
          l = p;
          kk = a;
        }
      }
    }
    double w = 0;
    const bool defined = EffectiveWidth(in, l, kk, 89, w);
    CheckLever(in, comb.N / kGamma2, comb.N / kGamma2, m, defined, w, "the tension-group check", max_h, massgebend);
  }

  // Bearing of the largest shear force.
  Raise(std::max(0.0, max_querkraft) * kGamma1 / (in.fyk * in.Durchmesser), 3, max_h, massgebend);
}

}  // namespace velta::calc
