#include "calc/plate/ap2achsig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// The integrals over a contour that may repeat its first point or not: the
// edge back to the first point closes it (of length 0 when it is repeated).
PolygonIntegrals Integrate(const std::vector<geo::TPoint3D>& pts) {
  PolygonIntegrals r;
  double a = 0, fx = 0, fy = 0, ixx = 0, iyy = 0, ixy = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const geo::TPoint3D& q = pts[(i + 1) % pts.size()];
    const double x0 = pts[i].x, y0 = pts[i].y;
    const double x1 = q.x, y1 = q.y;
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

double Sigma(const TAP::TSpannungsebene& e, const geo::TPoint3D& p) { return e.c0 + e.c1 * p.x + e.c2 * p.y; }

// The number of distinct corners of a contour that may repeat its first point.
size_t RingSize(const std::vector<geo::TPoint3D>& contour) {
  const size_t m = contour.size();
  return !contour.empty() && contour.front() == contour.back() ? m - 1 : m;
}

// The point of the contour's border nearest to p; `none` without a border.
geo::TPoint3D NearestOnBorder(const std::vector<geo::TPoint3D>& contour, const geo::TPoint3D& p, geo::TPoint3D none) {
  const size_t m = RingSize(contour);
  double dist = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < m; ++i) {
    const geo::TPoint3D& a = contour[i];
    const geo::TPoint3D& b = contour[(i + 1) % m];
    const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
    const double px = p.x - a.x, py = p.y - a.y;
    const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
    const double di = std::hypot(px - t * ex, py - t * ey);
    if (di < dist) {
      dist = di;
      none = geo::TPoint3D{a.x + t * ex, a.y + t * ey};
    }
  }
  return none;
}

// The part of the contour where sigma <= 0, cut off at the zero line of the
// plane, closed. The contour may repeat its first point or not.
std::vector<geo::TPoint3D> PlaneZone(const std::vector<geo::TPoint3D>& contour, const TAP::TSpannungsebene& e) {
  std::vector<geo::TPoint3D> zone;
  const size_t m = RingSize(contour);
  for (size_t i = 0; i < m; ++i) {
    const geo::TPoint3D& p = contour[i];
    const geo::TPoint3D& q = contour[(i + 1) % m];
    const double sp = Sigma(e, p), sq = Sigma(e, q);
    if (sp <= 0) zone.push_back(p);
    // A point on the zero line is a corner of both parts: only an edge whose
    // ends lie strictly on either side is cut.
    if (std::min(sp, sq) < 0 && std::max(sp, sq) > 0) {
      const double t = sp / (sp - sq);
      zone.push_back(geo::TPoint3D{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
    }
  }
  if (!zone.empty()) zone.push_back(zone.front());
  return zone;
}

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 Times(const Mat3& k, const Vec3& x) {
  Vec3 r{};
  for (size_t i = 0; i < r.size(); ++i) r[i] = k[i][0] * x[0] + k[i][1] * x[1] + k[i][2] * x[2];
  return r;
}

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Solves k x = b through the geometry core's inversion (k in the upper left
// of a 4 x 4 matrix); false when k is singular or x is not finite.
bool Solve3(const Mat3& k, const Vec3& b, Vec3& x) {
  geo::Matrix m = geo::UnitMatrix;
  for (size_t r = 0; r < k.size(); ++r) std::copy(k[r].begin(), k[r].end(), m.val[r]);
  if (!geo::InvertMatrix(m)) return false;
  Mat3 inv{};
  for (size_t r = 0; r < inv.size(); ++r) std::copy_n(m.val[r], inv[r].size(), inv[r].begin());
  x = Times(inv, b);
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

TAP::TSpannungsebene Ebene(const Vec3& x) { return {x[0], x[1], x[2]}; }
// Force and moments about the origin (N, Mx, My as the plane's resultants)
// taken about the point c: the force's moments about the origin drop out.
Vec3 AboutCentroid(const Vec3& r, const geo::TPoint3D& c) { return {r[0], r[1] - r[0] * c.x, r[2] - r[0] * c.y}; }

TAP::TSpannungsebene Negated(const TAP::TSpannungsebene& e) { return {-e.c0, -e.c1, -e.c2}; }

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
void TAP::SetKonturmitte(const geo::TPoint3D& v) {
  FKonturmitte = v;
  Invalidate();
}
geo::TPoint3D TAP::Lastpunkt() const { return {FKonturmitte.x + FAusmitte.y / 10, FKonturmitte.y + FAusmitte.z / 10}; }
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
// N's lever about S runs from S to the load point. (The eccentricity alone is
// that lever only when S is the contour's centre.)
double TAP::MyI() const { return fMy + 0.01 * fn * (Lastpunkt().y - Uncracked().S.y); }
double TAP::MzI() const { return fMz - 0.01 * fn * (Lastpunkt().x - Uncracked().S.x); }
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
  // The same stress as a plane in the plate's frame: the terms of dx and dy
  // of sigma below.
  const double kx = -100 * my * s.xi / s.Bx - 100 * mz / s.By;
  const double ky = 100 * my / s.Bx + 100 * mz * s.eta / s.By;
  FEbene = {fn / s.A - kx * s.S.x - ky * s.S.y, kx, ky};
  FEbeneGueltig = std::isfinite(FEbene.c0) && std::isfinite(FEbene.c1) && std::isfinite(FEbene.c2);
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

TAP::Ebenenschnitt TAP::SchnittDerEbene(const TSpannungsebene& e) const {
  Uncracked();  // the anchor sums
  const AnchorSums& as = FAnchorSums;
  Ebenenschnitt r;
  r.zone = PlaneZone(FPoints, e);
  const PolygonIntegrals z = Integrate(r.zone);
  r.k = {{{z.area + as.a, z.fx + as.ax, z.fy + as.ay},
          {z.fx + as.ax, z.ixx + as.axx + as.own, z.ixy + as.axy},
          {z.fy + as.ay, z.ixy + as.axy, z.iyy + as.ayy + as.own}}};
  return r;
}

std::array<double, 3> TAP::Lastvektor() const {
  const geo::TPoint3D p = Lastpunkt();
  return {fn, fn * p.x - 100 * fMz, fn * p.y + 100 * fMy};
}

double TAP::Schnittgroesse() const {
  const geo::TPoint3D s = Uncracked().S;
  double l = 1;
  for (const geo::TPoint3D& p : FPoints) l = std::max(l, std::hypot(p.x - s.x, p.y - s.y));
  for (const TDuebelrec& d : Duebelreclist) l = std::max(l, std::hypot(d.Position.x - s.x, d.Position.y - s.y));
  return l;
}

void TAP::SetSpannungsebene(const TSpannungsebene& e) {
  FEbene = e;
  FEbeneGueltig = std::isfinite(e.c0) && std::isfinite(e.c1) && std::isfinite(e.c2);
  FNonFinite = !FEbeneGueltig;
  for (TDuebelrec& d : Duebelreclist) {
    const double k = AnchorArea(d) * Sigma(e, d.Position);
    d.Kraft = k > 0 ? k : 0.0;  // never -0
  }
  FInPoints = PlaneZone(FPoints, e);
  FOutPoints = PlaneZone(FPoints, Negated(e));
  // The zero line c0 + c1 x + c2 y = 0 runs along (-c2, c1): the stress grows
  // to its right, so the compression lies on its left. Its point next to the
  // origin is -c0 (c1, c2) / (c1² + c2²).
  const double g2 = e.c1 * e.c1 + e.c2 * e.c2;
  if (g2 > 0) {
    FWinkel = std::atan2(e.c1, -e.c2) * 180 / kPi;
    if (FWinkel < 0) FWinkel += 360;
    FPoint = geo::TPoint3D{-e.c0 * e.c1 / g2, -e.c0 * e.c2 / g2};
  }
  Invalidate();
}

TAP::TGleichgewicht TAP::Gleichgewicht() const {
  TGleichgewicht g;
  const double tol = kGleichgewichtKraft;
  const double l = Schnittgroesse();
  const Vec3 f = Lastvektor();
  const TSpannungsebene& e = FEbene;
  Vec3 r = Times(SchnittDerEbene(e).k, {e.c0, e.c1, e.c2});
  for (size_t i = 0; i < r.size(); ++i) r[i] -= f[i];
  // The moments left over about S, not about the origin of the coordinates.
  r = AboutCentroid(r, Uncracked().S);
  g.dN = r[0];
  g.dMz = -r[1] / 100;
  g.dMy = r[2] / 100;

  // What the anchors carry: their tension forces and their own bending.
  const double own = FAnchorSums.own;
  double sum = 0, mx = own * e.c1, my = own * e.c2;
  for (const TDuebelrec& d : Duebelreclist) {
    const double k = AnchorArea(d) * Sigma(e, d.Position);
    g.dKraft = std::max(g.dKraft, std::fabs(d.Kraft - std::max(k, 0.0)));
    sum += d.Kraft;
    mx += d.Kraft * d.Position.x;
    my += d.Kraft * d.Position.y;
  }
  // The rest of the loads is the compression's: the force D (pressing) with
  // its moments; D P = (mx - f1, my - f2).
  g.D = sum - fn;
  const double cx = mx - f[1], cy = my - f[2];
  // The compression acts at P = (cx, cy) / D. Outside the contact area (or
  // without a compression) the moment of (cx, cy) about the nearest point of
  // the area's border (about S) is what no compression inside it can carry.
  geo::TPoint3D q = Uncracked().S;
  g.DPunkt = q;
  bool inside = false;
  if (g.D > 0) {
    g.DPunkt = geo::TPoint3D{cx / g.D, cy / g.D};
    inside = geo::PointInPolygon(g.DPunkt, FPoints);
    if (!inside) q = NearestOnBorder(FPoints, g.DPunkt, q);
  }
  if (!inside) g.DMomentAussen = std::hypot(cx - g.D * q.x, cy - g.D * q.y);
  const double moment_tol = tol * l;
  g.ok = std::fabs(r[0]) <= tol && std::fabs(r[1]) <= moment_tol && std::fabs(r[2]) <= moment_tol && g.dKraft <= tol &&
         g.DMomentAussen <= moment_tol;
  return g;
}

bool TAP::SucheGleichgewicht() {
  const Vec3 f = Lastvektor();
  const double l = Schnittgroesse();
  const geo::TPoint3D c = Uncracked().S;
  Vec3 s = {FEbene.c0, FEbene.c1, FEbene.c2};
  // Without a plane of its own the iteration starts from the uncracked
  // section (the plane 0 presses the whole contact area).
  if (!FEbeneGueltig && !Solve3(SchnittDerEbene({}).k, f, s)) return false;
  // At a plane x: its section, the gradient of the energy (the section's
  // resultants minus the loads), the energy and the size of the gradient
  // (the force and the moments over the size of the section).
  struct Stand {
    Ebenenschnitt z;
    Vec3 grad;
    double energy, rest;
  };
  auto stand = [&](const Vec3& x) {
    Stand st{};
    st.z = SchnittDerEbene(Ebene(x));
    const Vec3 kx = Times(st.z.k, x);
    for (size_t i = 0; i < x.size(); ++i) st.grad[i] = kx[i] - f[i];
    st.energy = Dot(x, kx) / 2 - Dot(x, f);
    const Vec3 r = AboutCentroid(st.grad, c);
    st.rest = std::max({std::fabs(r[0]), std::fabs(r[1]) / l, std::fabs(r[2]) / l});
    return st;
  };
  Stand st = stand(s);
  for (int schritt = 0; schritt < 100 && st.rest > 1e-6 * kGleichgewichtKraft; ++schritt) {
    // The pass: the stress that balances the loads on this section, s + d
    // with K d = -grad.
    Vec3 d{};
    if (!Solve3(st.z.k, {-st.grad[0], -st.grad[1], -st.grad[2]}, d)) break;
    const double slope = Dot(st.grad, d);
    bool taken = false;
    for (double t = 1; !taken && t >= 1e-10; t /= 2) {
      const Vec3 next = {s[0] + t * d[0], s[1] + t * d[1], s[2] + t * d[2]};
      Stand nx = stand(next);
      // Next to the equilibrium the energy changes below its rounding: a
      // whole pass that halves the gradient is taken there.
      taken = nx.energy <= st.energy + 1e-4 * t * slope || (t == 1 && nx.rest < st.rest / 2);
      if (taken) {
        s = next;
        st = std::move(nx);
      }
    }
    if (!taken) break;
  }
  SetSpannungsebene(Ebene(s));
  return Gleichgewicht().ok;
}

}  // namespace velta::calc
