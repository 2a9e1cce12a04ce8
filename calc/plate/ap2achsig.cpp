#include "calc/plate/ap2achsig.h"

#include <algorithm>
#include <cmath>

#include "calc/plate/geometry_use.h"

namespace velta::calc {

namespace {

constexpr double kPi = geo::Pi;

bool IsZero(double v, double eps) { return std::fabs(v) <= eps; }

// Integrals over a closed polygon P0..Pk (Pk = P0), summed edge by edge with
// ci = xi*yi+1 - xi+1*yi.
struct PolygonIntegrals {
  double area = 0;
  double fx = 0;   // integral of x (first moment about the y axis)
  double fy = 0;   // integral of y
  double ixx = 0;  // integral of x²
  double iyy = 0;  // integral of y²
  double ixy = 0;  // integral of x*y
};

PolygonIntegrals Integrate(const std::vector<geo::TPoint3D>& pts) {
  PolygonIntegrals r;
  double a = 0, fx = 0, fy = 0, ixx = 0, iyy = 0, ixy = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const double x0 = pts[i].x, y0 = pts[i].y;
    const double x1 = pts[i + 1].x, y1 = pts[i + 1].y;
    const double c = x0 * y1 - x1 * y0;
    a += c;
    fx += c * (x0 + x1);
    fy += c * (y0 + y1);
    iyy += c * (y0 * y0 + y0 * y1 + y1 * y1);
    ixx += c * (x0 * x0 + x0 * x1 + x1 * x1);
    ixy += x1 * x1 * y0 * y0 / 2 - x0 * x0 * y1 * y1 / 2 - c * (x0 * y0 + x1 * y1);
  }
  r.area = a / 2;
  r.fx = fx / 6;
  r.fy = fy / 6;
  r.iyy = iyy / 12;
  r.ixx = ixx / 12;
  r.ixy = -ixy / 12;
  return r;
}

// The neutral-axis direction from the moments (and, without a normal force,
// from the section values), brought into 0 <= angle < 360.
double AxisDirection(double my, double mz, double n, double y0, double z0, double bx, double by, double xi,
                     double eta) {
  const bool my0 = IsZero(my, 1e-12);
  const bool mz0 = IsZero(mz, 1e-12);
  if (my0 && mz0) return 0;
  if (mz0) return my > 0 ? 180 : 0;
  if (my0) return mz < 0 ? 90 : 270;
  double r;
  if (!IsZero(n, 1e-12)) {
    r = z0 / y0;
  } else {
    r = (bx / by) * (mz + eta * my) / (-my - xi * mz);
  }
  const double a = IsZero(r, 1e-8) ? 0.0 : std::atan(r) * 180.0 / kPi;
  double w;
  if (my >= 0 && mz >= 0) {
    w = 180 - a;
  } else if (my <= 0 && mz >= 0) {
    w = 360 - a;
  } else if (my >= 0 && mz <= 0) {
    w = 180 - a;
  } else {
    w = -a;
  }
  while (w >= 360) w -= 360;
  while (w < 0) w += 360;
  return w;
}

}  // namespace

TAP::TAP() = default;

void TAP::Invalidate() { FCrackedValid = false; }

void TAP::InvalidateSection() {
  FUncrackedValid = false;
  FCrackedValid = false;
}

void TAP::ClearPoints() {
  FPoints.clear();
  InvalidateSection();
}

void TAP::AddPoint(double x, double y) {
  FPoints.push_back({x, y, 0});
  InvalidateSection();
}

int32_t TAP::PointCount() const { return static_cast<int32_t>(FPoints.size()); }

void TAP::Point(int32_t index, geo::TPoint3D& p) const {
  if (index >= 0 && index < PointCount()) p = FPoints[static_cast<size_t>(index)];
}

void TAP::ClearDuebel() {
  Duebelreclist.clear();
  InvalidateSection();
}

void TAP::AddDuebel(double posx, double posy, double durchmesser) {
  Duebelreclist.push_back({{posx, posy, 0}, 0.0, durchmesser});
  InvalidateSection();
}

int32_t TAP::DuebelCount() const { return static_cast<int32_t>(Duebelreclist.size()); }

void TAP::SetN(double v) {
  fn = v;
  Invalidate();
}
void TAP::SetMy(double v) {
  fMy = v;
  Invalidate();
}
void TAP::SetMz(double v) {
  fMz = v;
  Invalidate();
}
void TAP::SetEsdurchEb(double v) {
  FEsEb = v;
  InvalidateSection();
}
void TAP::SetAusmitte(const geo::TPoint3D& v) {
  FAusmitte = v;
  Invalidate();
}
// The section values do not depend on the axis itself (the axis crossings
// that do are derived on demand), so moving the axis keeps them; the next
// CalcPoints drops them.
void TAP::SetWinkel(double v) { FWinkel = v; }
void TAP::SetP2d(const geo::TPoint3D& v) { FPoint = v; }

int32_t TAP::InPointsCount() const { return static_cast<int32_t>(FInPoints.size()); }

geo::TPoint3D TAP::InPoints(int32_t index) const {
  if (index < 0 || index >= InPointsCount()) return {};
  return FInPoints[static_cast<size_t>(index)];
}

double TAP::AnchorArea(const TDuebelrec& d) const { return kPi / 4 * d.Durchmesser * d.Durchmesser * FEsEb; }

const TAP::Section& TAP::Uncracked() const {
  if (FUncrackedValid) return FUncracked;
  Section s;
  const PolygonIntegrals p = Integrate(FPoints);
  // Sums over the transformed anchor areas; every anchor counts in both
  // sections, whichever side of the axis it lies on.
  AnchorSums& as = FAnchorSums;
  as = AnchorSums{};
  for (const TDuebelrec& d : Duebelreclist) {
    const double a = AnchorArea(d);
    const double x = d.Position.x, y = d.Position.y;
    const double d2 = d.Durchmesser * d.Durchmesser;
    as.a += a;
    as.ax += a * x;
    as.ay += a * y;
    as.axx += a * x * x;
    as.ayy += a * y * y;
    as.axy += a * x * y;
    as.own += FEsEb * d2 * d2 / 64;  // own term n*d⁴/64 (without pi)
  }
  const double sa = as.a, sax = as.ax, say = as.ay, saxx = as.axx, sayy = as.ayy, saxy = as.axy;
  s.A = p.area + sa;
  if (!FPoints.empty() && s.A > 0) {
    s.S = {(p.fx + sax) / s.A, (p.fy + say) / s.A, 0};
  }
  s.Iy = p.iyy + sayy - s.A * s.S.y * s.S.y;
  s.Iz = p.ixx + saxx - s.A * s.S.x * s.S.x;
  s.Iyz = p.ixy + saxy - s.A * s.S.x * s.S.y;
  s.eta = IsZero(s.Iy, 1e-12) ? 0.0 : s.Iyz / s.Iy;
  s.xi = IsZero(s.Iz, 1e-12) ? 0.0 : s.Iyz / s.Iz;
  s.Bx = s.Iy - s.Iyz * s.xi;
  s.By = s.Iz - s.Iyz * s.eta;
  FUncracked = s;
  FUncrackedValid = true;
  return FUncracked;
}

const TAP::Cracked& TAP::CrackedValues() const {
  if (FCrackedValid) return FCracked;
  const Section& un = Uncracked();
  const AnchorSums& as = FAnchorSums;
  Cracked c;
  const PolygonIntegrals p = Integrate(FInPoints);
  c.InFlaeche = FInPoints.size() < 2 ? 0.0 : p.area;
  if (c.InFlaeche > 0) c.InSchwerpunkt = {p.fx / c.InFlaeche, p.fy / c.InFlaeche, 0};
  const double sa = as.a, sax = as.ax, say = as.ay;
  c.InIy = p.iyy + as.ayy + as.own;
  c.InIz = p.ixx + as.axx + as.own;
  c.InIyz = p.ixy + as.axy;

  Section& s = c.II;
  s.A = c.InFlaeche + sa;
  if (IsZero(s.A, 1e-12)) {
    s.S = un.S;
  } else {
    s.S = {(sax + c.InFlaeche * c.InSchwerpunkt.x) / s.A, (say + c.InFlaeche * c.InSchwerpunkt.y) / s.A, 0};
  }
  s.Iy = c.InIy - s.A * s.S.y * s.S.y;
  s.Iz = c.InIz - s.A * s.S.x * s.S.x;
  s.Iyz = c.InIyz - s.A * s.S.x * s.S.y;
  s.eta = IsZero(s.Iy, 1e-12) ? 0.0 : s.Iyz / s.Iy;
  s.xi = IsZero(s.Iz, 1e-12) ? 0.0 : s.Iyz / s.Iz;
  s.Bx = s.Iy - s.Iyz * s.xi;
  s.By = s.Iz - s.Iyz * s.eta;

  c.MyII = MyI() - 0.01 * fn * (s.S.y - un.S.y);
  c.MzII = MzI() + 0.01 * fn * (s.S.x - un.S.x);

  const bool no_area = IsZero(s.A, 1e-12);
  const double den_y = c.MzII + s.eta * c.MyII;
  const double den_z = -c.MyII - s.xi * c.MzII;
  c.y0 = (no_area || IsZero(den_y, 1e-8)) ? 1e30 : (0.01 * fn / s.A) * s.By / den_y;
  c.z0 = (no_area || IsZero(den_z, 1e-8)) ? 1e30 : (0.01 * fn / s.A) * s.Bx / den_z;

  FCracked = c;
  FCrackedValid = true;
  return FCracked;
}

double TAP::A() const { return Uncracked().A; }
geo::TPoint3D TAP::Schwerpunkt() const { return Uncracked().S; }
double TAP::MyI() const { return fMy + 0.001 * FAusmitte.z * fn; }
double TAP::MzI() const { return fMz - 0.001 * FAusmitte.y * fn; }
double TAP::Iy() const { return Uncracked().Iy; }
double TAP::Iz() const { return Uncracked().Iz; }
double TAP::Iyz() const { return Uncracked().Iyz; }
double TAP::xi() const { return Uncracked().xi; }
double TAP::eta() const { return Uncracked().eta; }
double TAP::Bx() const { return Uncracked().Bx; }
double TAP::By() const { return Uncracked().By; }

double TAP::InFlaeche() const { return CrackedValues().InFlaeche; }
geo::TPoint3D TAP::InSchwerpunkt() const { return CrackedValues().InSchwerpunkt; }
double TAP::InIy() const { return CrackedValues().InIy; }
double TAP::InIz() const { return CrackedValues().InIz; }
double TAP::InIyz() const { return CrackedValues().InIyz; }

double TAP::AII() const { return CrackedValues().II.A; }
geo::TPoint3D TAP::SII() const { return CrackedValues().II.S; }
double TAP::IyII() const { return CrackedValues().II.Iy; }
double TAP::IzII() const { return CrackedValues().II.Iz; }
double TAP::IyzII() const { return CrackedValues().II.Iyz; }
double TAP::xiII() const { return CrackedValues().II.xi; }
double TAP::etaII() const { return CrackedValues().II.eta; }
double TAP::BxII() const { return CrackedValues().II.Bx; }
double TAP::ByII() const { return CrackedValues().II.By; }
double TAP::MyII() const { return CrackedValues().MyII; }
double TAP::MzII() const { return CrackedValues().MzII; }
double TAP::y0II() const { return CrackedValues().y0; }
double TAP::z0II() const { return CrackedValues().z0; }

// Degenerate intercepts: where the axis through (SII.x + y0, SII.y + z0) with
// the current direction crosses the reference segment from the origin to
// `end`. The axis is taken 3000 cm long on either side; when it misses the
// segment, the axis point itself stands in.
static double AxisCrossing(const geo::TPoint3D& through, double winkel, const geo::TPoint3D& end, bool want_x) {
  const geo::TPoint3D a1 = geo::PolarPointDeg(through, 3000, winkel + 180);
  const geo::TPoint3D a2 = geo::PolarPointDeg(through, 3000, winkel);
  geo::TPoint3D x{};
  if (geo::LineLineIntersection(a1, a2, geo::Origin3D, end, 1e-10, true, x)) {
    return want_x ? x.x : x.y;
  }
  return want_x ? through.x : through.y;
}

double TAP::u0II() const {
  const Cracked& c = CrackedValues();
  const geo::TPoint3D& s = c.II.S;
  if (IsZero(c.z0, 1e-12)) {
    return AxisCrossing({s.x + c.y0, s.y + c.z0, 0}, FWinkel, {100, 0, 0}, true);
  }
  return c.y0 + s.x + s.y * c.y0 / c.z0;
}

double TAP::v0II() const {
  const Cracked& c = CrackedValues();
  const geo::TPoint3D& s = c.II.S;
  if (IsZero(c.y0, 1e-12)) {
    return AxisCrossing({s.x + c.y0, s.y + c.z0, 0}, FWinkel, {0, 100, 0}, false);
  }
  return c.z0 + s.y + c.z0 * s.x / c.y0;
}

double TAP::w0II() const {
  const Cracked& c = CrackedValues();
  return AxisDirection(c.MyII, c.MzII, fn, c.y0, c.z0, c.II.Bx, c.II.By, c.II.xi, c.II.eta);
}

geo::TPoint3D TAP::StartPoint(TZustand z) const {
  if (z == TZustand::Zustand1) return Schwerpunkt();
  const Cracked& c = CrackedValues();
  if (IsZero(fn, 1e-12)) return c.II.S;
  if (IsZero(c.MyII, 1e-12)) return {u0II(), 0, 0};
  if (IsZero(c.MzII, 1e-12)) return {0, v0II(), 0};
  // The axis runs through SII + (y0, 0) and SII + (0, z0) (an offset of 1e30
  // stands for an axis parallel to it). The point nearer to SII is taken: it
  // lies next to the plate, where a rounding of the direction (a direction
  // within 1e-8 of an axis is taken as that axis) moves the axis least. The
  // crossings with the global axes (u0II, v0II) may lie far out, be 1e30, or
  // be a fall-back point off the axis when an offset vanishes.
  const double ay = std::fabs(c.y0), az = std::fabs(c.z0);
  if (az < 1e30 && az <= ay) return {c.II.S.x, c.II.S.y + c.z0, 0};
  if (ay < 1e30) return {c.II.S.x + c.y0, c.II.S.y, 0};
  const double u = u0II();
  const double v = v0II();
  return {u / 2, v / 2, 0};
}

void TAP::CalcPoints() {
  Invalidate();
  FInPoints.clear();
  FOutPoints.clear();
  FWork.assign(FPoints.begin(), FPoints.end());

  // The axis is cut to 3000 cm on either side of the point of the axis next to
  // the plate origin. (Around P2d itself the cut could miss the plate: P2d may
  // lie far out on the axis when one of the intercepts is large, and the
  // contour would then be split without its crossings.)
  const double rad = FWinkel * kPi / 180.0;
  const double cw = std::cos(rad), sw = std::sin(rad);
  geo::TPoint3D base;
  geo::ProjectPointOnLine(geo::Origin3D, FPoint, {FPoint.x + cw, FPoint.y + sw, FPoint.z}, base);
  const geo::TPoint3D a1 = geo::PolarPointDeg(base, 3000, FWinkel + 180);
  const geo::TPoint3D a2 = geo::PolarPointDeg(base, 3000, FWinkel);
  // A segment whose ends lie clearly on one side of the axis cannot cross it;
  // the crossing test is made only for the others.
  auto side = [&](const geo::TPoint3D& p) { return -(p.x - base.x) * sw + (p.y - base.y) * cw; };
  auto may_cross = [&](const geo::TPoint3D& p, const geo::TPoint3D& q) {
    const double sp = side(p), sq = side(q);
    return !((sp > 1e-6 && sq > 1e-6) || (sp < -1e-6 && sq < -1e-6));
  };
  geo::TPoint3D x{};
  if (FWork.size() > 2 && may_cross(FWork.back(), FWork.front()) &&
      geo::LineLineIntersection(a1, a2, FWork.back(), FWork.front(), 1e-10, true, x)) {
    FWork.push_back(x);
  }
  // Downwards, so that an insertion does not move the points still to come.
  for (size_t n = FWork.empty() ? 0 : FWork.size() - 1; n-- > 0;) {
    if (may_cross(FWork[n], FWork[n + 1]) &&
        geo::LineLineIntersection(a1, a2, FWork[n], FWork[n + 1], 1e-10, true, x)) {
      FWork.insert(FWork.begin() + static_cast<std::ptrdiff_t>(n) + 1, x);
    }
  }

  // Into the frame of the axis: the axis direction becomes +x, so the
  // compression side lies at y > 0. RotationMatrixZ(sin a, cos a) turns row
  // vectors by -a.
  const geo::Matrix to_axis =
      geo::MatrixMultiply(geo::TranslationMatrix({-base.x, -base.y, -base.z}), geo::RotationMatrixZ(sw, cw));
  // The points are classified in the axis frame and kept as they were in the
  // plate frame (the way back through the inverse transform would only add
  // rounding).
  for (const geo::TPoint3D& p : FWork) {
    const geo::TPoint3D q = geo::TransformPoint(p, to_axis);
    if (q.y > -0.1) FInPoints.push_back(p);
    if (q.y < 0.1) FOutPoints.push_back(p);
  }
  for (auto* list : {&FInPoints, &FOutPoints}) {
    if (!list->empty()) list->push_back(list->front());
  }
}

void TAP::CalcDuebelkraefte(TZustand z) {
  FNonFinite = false;
  Section s;
  double my, mz;
  if (z == TZustand::Zustand1) {
    s = Uncracked();
    my = MyI();
    mz = MzI();
  } else {
    const Cracked& c = CrackedValues();
    s = c.II;
    my = c.MyII;
    mz = c.MzII;
  }
  for (TDuebelrec& d : Duebelreclist) {
    const double dx = d.Position.x - s.S.x;
    const double dy = d.Position.y - s.S.y;
    const double div_c = s.xi * dx - dy;
    const double div_e = s.eta * dy - dx;
    const double c = div_c == 0 ? 1.7e308 : s.Bx / div_c;
    const double e = div_e == 0 ? 1.7e308 : s.By / div_e;
    const double sigma = fn / s.A - 100 * my / c + 100 * mz / e;
    if (!std::isfinite(sigma)) FNonFinite = true;
    const double k = sigma * FEsEb * kPi / 4 * d.Durchmesser * d.Durchmesser;
    d.Kraft = k > 0 ? k : 0.0;
  }
}

int32_t TAP::iterate(TZustand z) {
  if (z == TZustand::Zustand1) {
    CalcDuebelkraefte(TZustand::Zustand1);
    return 0;
  }
  FInPoints.clear();
  FOutPoints.clear();
  Invalidate();
  {
    const double my = MyII();
    const double mz = MzII();
    const geo::TPoint3D s = SII();
    const int sy = IsZero(my, 1e-12) ? 0 : (my > 0 ? 1 : -1);
    const int sz = IsZero(mz, 1e-12) ? 0 : (mz > 0 ? 1 : -1);
    double w = 0, dx = 0, dy = 0;
    if (sy == 0 && sz == 0) {
      w = 0;
    } else if (sy > 0 && sz == 0) {
      w = 180, dy = -1;
    } else if (sy < 0 && sz == 0) {
      w = 0, dy = 1;
    } else if (sy == 0 && sz < 0) {
      w = 90, dx = -1;
    } else if (sy == 0 && sz > 0) {
      w = 270, dx = 1;
    } else if (sy > 0 && sz > 0) {
      w = 225, dx = 1, dy = -1;
    } else if (sy > 0 && sz < 0) {
      w = 135, dx = -1, dy = -1;
    } else if (sy < 0 && sz > 0) {
      w = 315, dx = 1, dy = 1;
    } else {
      w = 45, dx = -1, dy = 1;
    }
    FWinkel = w;
    FPoint = {s.x + dx, s.y + dy, 0};
  }
  CalcPoints();

  const bool n_zero = IsZero(fn, 1e-12);
  double tol = 0.001;
  double delta = 1.0;
  int32_t result = 0;
  std::vector<double> kept(Duebelreclist.size());
  for (int pass = 1;; ++pass) {
    for (size_t k = 0; k < kept.size(); ++k) kept[k] = Duebelreclist[k].Kraft;
    SetWinkel(w0II());
    SetP2d(n_zero ? SII() : StartPoint(TZustand::Zustand2));
    CalcPoints();
    CalcDuebelkraefte(TZustand::Zustand2);
    if (!Duebelreclist.empty()) {
      delta = 0;
      for (size_t k = 0; k < kept.size(); ++k) {
        delta = std::max(delta, std::fabs(Duebelreclist[k].Kraft - kept[k]));
      }
    }
    if (pass > 50) {
      result = -1;
      break;
    }
    if (!n_zero) {
      if (pass > 35)
        tol = 1000;
      else if (pass > 30)
        tol = 100;
      else if (pass > 25)
        tol = 10;
      else if (pass > 20)
        tol = 1.0;
      else if (pass > 15)
        tol = 0.1;
      else if (pass > 10)
        tol = 0.01;
      if (pass > 2 && delta < tol) break;
    } else {
      if (pass > 25)
        tol = 100;
      else if (pass > 20)
        tol = 10;
      else if (pass > 15)
        tol = 1.0;
      else if (pass > 10)
        tol = 0.1;
      if (delta < tol) break;
    }
  }

  FDelta = delta;

  // The direction of the axis must have settled as well.
  for (int k = 0; k < 4; ++k) {
    const double kept_winkel = FWinkel;
    SetWinkel(w0II());
    SetP2d(StartPoint(TZustand::Zustand2));
    // The split is a function of the axis alone: splitting twice gives the
    // same zone as splitting once.
    CalcPoints();
    // Directions are compared as angles: 359.9 and 0.1 degrees differ by 0.2.
    double diff = std::fmod(std::fabs(FWinkel - kept_winkel), 360.0);
    diff = std::min(diff, 360.0 - diff);
    if (diff > 2 && !IsZero(delta, 1e-12)) {
      result = -1;
      break;
    }
  }
  return result;
}

double TAP::GetresD() const {
  double sum = 0;
  for (const TDuebelrec& d : Duebelreclist) sum += d.Kraft;
  return sum - fn;
}

}  // namespace velta::calc
