/*
 * Classifies geometry type codes by looking them up in fixed lists and supplies the plane geometry
 * that the plate calculation builds on. The angle, polar-point and projection helpers lift their
 * points to z = 0, call the geometry core and drop z again, while the line crossing is worked out
 * here. Nothing keeps state between calls, so the order of calls is free.
 */
#include "calc/plate/aputils.h"

#include <cmath>

#include "calc/plate/geometry_use.h"

namespace velta::calc {

namespace {

bool IsOneOf(int32_t code, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

// Eight anchors on the ring of a 3 x 3 grid, twelve on the ring of a 4 x 4 grid.
bool IsEight(int32_t code) { return IsOneOf(code, {110, 120, 130, 140, 150, 160, 170}); }
bool IsTwelve(int32_t code) { return IsOneOf(code, {111, 121, 131, 141, 151, 161, 171}); }

geo::TPoint3D To3D(const geo::TPoint2D& p) { return {p.x, p.y, 0}; }

}  // namespace

// BerechneDuebelkraefte skips the torsion shares for these codes: the polar moment of a single
// anchor about itself is 0, and the shares divide by it.
bool TAPUtils::IsEinzelDuebel(int32_t code) { return IsOneOf(code, {1, 20, 30, 40, 50, 60, 70, 100}); }

bool TAPUtils::IsDreierGruppe(int32_t code) {
  return IsOneOf(code, {4, 26, 36, 46, 56, 66, 76, 5, 27, 37, 47, 57, 67, 77, 14, 15, 24, 25});
}

bool TAPUtils::IsSechserGruppe(int32_t code) {
  return IsOneOf(code, {7, 16, 28, 38, 48, 58, 68, 78, 8, 17, 29, 39, 49, 59, 69, 79});
}

bool TAPUtils::IsAchterGruppe(int32_t code) { return IsEight(code); }

// The lists differ by direction: code 4 has b1 and b4 but no d1 or d4, code 5 the reverse. A new
// code must be entered under each spacing it uses.
bool TAPUtils::IsEditValueValid(TEingabeTyp value, int32_t code) {
  switch (value) {
    case TEingabeTyp::tb1:
      return IsEight(code) || IsTwelve(code) ||
             IsOneOf(code, {2,  4,  6,  7,  8,  11, 13, 14, 15, 16, 17, 21, 23, 24, 25, 26, 28, 29, 31, 33, 36, 38,
                            39, 41, 43, 46, 48, 49, 51, 53, 56, 58, 59, 61, 63, 66, 68, 69, 71, 73, 76, 78, 79});
    case TEingabeTyp::tb4:
      return IsEight(code) || IsTwelve(code) ||
             IsOneOf(code, {4, 8, 17, 26, 29, 36, 39, 46, 49, 56, 59, 66, 69, 76, 79});
    case TEingabeTyp::td1:
      return IsEight(code) || IsTwelve(code) ||
             IsOneOf(code, {3,  5,  6,  7,  8,  12, 13, 14, 15, 16, 17, 22, 23, 24, 25, 27, 28, 29, 32, 33, 37, 38,
                            39, 42, 43, 47, 48, 49, 52, 53, 57, 58, 59, 62, 63, 67, 68, 69, 72, 73, 77, 78, 79});
    case TEingabeTyp::td4:
      return IsEight(code) || IsTwelve(code) ||
             IsOneOf(code, {5, 7, 16, 27, 28, 37, 38, 47, 48, 57, 58, 67, 68, 77, 78});
    case TEingabeTyp::tb5:
    case TEingabeTyp::td5: return IsTwelve(code);
  }
  return false;
}

TRect2D MakeRect2D(double left, double top, double right, double bottom) { return {left, top, right, bottom}; }

geo::TPoint2D Point3DTo2D(const geo::TPoint3D& p) { return {p.x, p.y}; }

// Exact comparison without tolerance. EffectiveWidth relies on it to notice that both sides ended
// on the same point, which leaves no width to divide by.
bool PointsEqual2D(const geo::TPoint2D& p, const geo::TPoint2D& q) { return p.x == q.x && p.y == q.y; }

geo::TPoint2D VectorSub2D(const geo::TPoint2D& p, const geo::TPoint2D& q) { return {p.x - q.x, p.y - q.y}; }

geo::TPoint2D MidPoint2D(const geo::TPoint2D& p, const geo::TPoint2D& q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }

double Distance2D(const geo::TPoint2D& p, const geo::TPoint2D& q) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The core routine takes the distance before the angle, the reverse of the order here.
geo::TPoint2D PolarPoint2D(const geo::TPoint2D& p, double angle_deg, double distance) {
  return Point3DTo2D(geo::PolarPointDeg(To3D(p), distance, angle_deg));
}

double AngleBetween2D(const geo::TPoint2D& p, const geo::TPoint2D& q, const geo::TPoint2D& r) {
  // In the plane (z = 0) the space routine computes exactly the plane angle.
  return geo::AngleAtVertex(To3D(p), To3D(q), To3D(r));
}

double VectorAngle2D(const geo::TPoint2D& v) { return geo::VectorAngleXY(To3D(v)); }

// The border counts as inside. Top must be the larger y, otherwise no point passes.
bool IsPointInRect2D(const geo::TPoint2D& p, const TRect2D& rect) {
  return rect.Left <= p.x && p.x <= rect.Right && rect.Bottom <= p.y && p.y <= rect.Top;
}

geo::TPoint2D ProjectPointOnLine2D(const geo::TPoint2D& p, const geo::TPoint2D& a, const geo::TPoint2D& b) {
  // r starts as p, so p comes back if the projection leaves r unwritten.
  geo::TPoint3D r = To3D(p);
  geo::ProjectPointOnLine(To3D(p), To3D(a), To3D(b), r);
  return Point3DTo2D(r);
}

bool LineIntersection2D(const geo::TPoint2D& p1, const geo::TPoint2D& p2, const geo::TPoint2D& q1,
                        const geo::TPoint2D& q2, geo::TPoint2D& s) {
  auto coincide = [](const geo::TPoint2D& a, const geo::TPoint2D& b) {
    return std::fabs(a.x - b.x) <= 1e-10 && std::fabs(a.y - b.y) <= 1e-10;
  };
  if (coincide(p1, p2) || coincide(q1, q2)) return false;
  const geo::TPoint2D u = VectorSub2D(p2, p1);
  const geo::TPoint2D v = VectorSub2D(q2, q1);
  const geo::TPoint2D w = VectorSub2D(p1, q1);
  auto dot = [](const geo::TPoint2D& a, const geo::TPoint2D& b) { return a.x * b.x + a.y * b.y; };
  // Solves for the parameters of the closest points on both lines. For (0,0)-(2,0) and
  // (1,-1)-(1,1), uu = vv = 4, uv = 0, wu = -2, wv = 2 and den = 16, so sp = tq = 0.5 and both
  // points are (1,0).
  const double uu = dot(u, u), vv = dot(v, v), uv = dot(u, v), wu = dot(w, u), wv = dot(w, v);
  const double den = uu * vv - uv * uv;
  // den is the squared cross product of u and v, so this absolute limit depends on their lengths
  // as well as the angle. Vectors of length 100 that are 1 degree apart give about 3e4.
  if (std::fabs(den) < 1e-5) return false;  // parallel
  const double sp = (uv * wv - vv * wu) / den;
  const double tq = (uu * wv - uv * wu) / den;
  const geo::TPoint2D on_p{p1.x + sp * u.x, p1.y + sp * u.y};
  const geo::TPoint2D on_q{q1.x + tq * v.x, q1.y + tq * v.y};
  const double dx = on_p.x - on_q.x, dy = on_p.y - on_q.y;
  const double q = dx * dx + dy * dy;
  // q is already a squared distance, so its fourth power allows a gap of about 0.24 between the
  // two points. The negated comparison also rejects NaN, which passes the parallel test above.
  if (!(std::fabs(q * q * q * q) <= 1e-5)) return false;
  s = on_p;
  return true;
}

}  // namespace velta::calc
