/*
 * Evaluates rational B-spline curves and flattens them into polylines by recursive halving.
 * NurbSpline samples the curve itself: PointAt gives both ends and Refine fills in the points
 * between. NurbSpline2 instead derives one Bezier segment per pair of fit points from the control
 * points and knots, and Split halves each. Both recursions append interior points only, in curve
 * order, so their callers must append the ends around them.
 */
#include "geometry/nurbs.h"

#include <cmath>
#include <stdexcept>

#include "geometry/utilities.h"

namespace velta::geo {

void TNurbsControlList::GetFromPointList(const TPointList4D& points) { FItems = points; }

void TNurbsControlList::GetFromPointList(const TPointList& points, const TDoubleArray& weights) {
  if (weights.size() < points.size()) throw std::invalid_argument("fewer weights than control points");
  FItems.clear();
  for (size_t i = 0; i < points.size(); ++i) FItems.push_back({points[i].x, points[i].y, points[i].z, weights[i]});
}

TPoint3D TNurbs::PointAt(double x) const {
  const int32_t k = FControlPoints.Count();
  const int32_t p = FOrdnung - 1;
  if (p < 0) throw std::invalid_argument("the order of a spline curve must be at least 1");
  TPoint3D s{};
  if (k == 0) return s;
  // Cox-de Boor, level by level: n[i] holds N(i, q, x) for i = 0 .. k-1+p-q.
  // Each value is formed exactly as the recursion forms it.
  auto t = [&](int64_t i) { return FKnots.Items(static_cast<int32_t>(i)); };
  std::vector<double> n(static_cast<size_t>(k) + p);
  for (int32_t i = 0; i < k + p; ++i) n[i] = (t(i) <= x && x < t(i + 1)) ? 1.0 : 0.0;
  for (int32_t q = 1; q <= p; ++q) {
    for (int32_t i = 0; i < k + p - q; ++i) {
      const double ti = t(i), tiq = t(i + q), ti1 = t(i + 1), tiq1 = t(i + q + 1);
      // The range test also guards the division: for a repeated knot ti equals tiq, the test fails
      // and the term is 0 instead of 0 / 0.
      const double a = (ti <= x && x < tiq) ? (x - ti) / (tiq - ti) : 0.0;
      const double b = (ti1 <= x && x < tiq1) ? (tiq1 - x) / (tiq1 - ti1) : 0.0;
      // Updating in place works because i rises: n[i + 1] still holds its value of level q - 1.
      n[i] = a * n[i] + b * n[i + 1];
    }
  }
  double w = 0;
  for (int32_t i = 0; i < k; ++i) {
    const TPoint4D c = FControlPoints.Items(i);
    const double f = c.w * n[i];
    s.x += f * c.x;
    s.y += f * c.y;
    s.z += f * c.z;
    w += f;
  }
  if (w != 0) s = {s.x / w, s.y / w, s.z / w};
  return s;
}

void TNurbs::Refine(const TPoint3D& p, const TPoint3D& q, double u, double v, double tol, int depth,
                    TPointList& out) const {
  const double c = (u + v) / 2;
  const TPoint3D m = PointAt(c);
  if (depth < kMaxCurveDepth && PointLineDistance(m, p, q) > tol) {
    Refine(p, m, u, c, tol, depth + 1, out);
    out.push_back(m);
    Refine(m, q, c, v, tol, depth + 1, out);
  }
}

TPointList TNurbs::NurbSpline(double tolerance) const {
  TPointList out;
  const int32_t m = FKnots.Count();
  if (m == 0) return out;
  const double t0 = FKnots.Items(0);
  // Stops short of the last knot: the level 0 intervals in PointAt are half-open, so at the last
  // knot itself all basis values are 0 and the point would come out as the origin.
  const double t1 = FKnots.Items(m - 1) - tolerance;
  const TPoint3D a = PointAt(t0);
  out.push_back(a);
  const TPoint3D b = PointAt(t1);
  Refine(a, b, t0, t1, tolerance, 0, out);
  out.push_back(b);
  return out;
}

namespace {

TPoint3D Mid(const TPoint3D& a, const TPoint3D& b) { return MidPoint(a, b); }

void Split(const TPoint3D& b0, const TPoint3D& b1, const TPoint3D& b2, const TPoint3D& b3, double tol, int depth,
           TPoint3DList& out) {
  // De Casteljau at t = 1/2: the repeated midpoints give the curve point m and the control points
  // of both halves, b0, ab, abc, m and m, bcd, cd, b3.
  const TPoint3D ab = Mid(b0, b1), bc = Mid(b1, b2), cd = Mid(b2, b3);
  const TPoint3D abc = Mid(ab, bc), bcd = Mid(bc, cd);
  const TPoint3D m = Mid(abc, bcd);
  if (depth < TNurbs::kMaxSegmentDepth && PointLineDistance(m, b0, b3) > tol) {
    Split(b0, ab, abc, m, tol, depth + 1, out);
    out.Add(m);
    Split(m, bcd, cd, b3, tol, depth + 1, out);
  }
}

TPoint3D Combine(double fa, const TPoint3D& a, double fb, const TPoint3D& b, double div) {
  return {(fa * a.x + fb * b.x) / div, (fa * a.y + fb * b.y) / div, (fa * a.z + fb * b.z) / div};
}

}  // namespace

void TNurbs::NurbSpline2(double tolerance, const TPointList& fitpoints, TPoint3DList& out) const {
  const int32_t n = static_cast<int32_t>(fitpoints.size()) - 1;
  if (n <= 0) {
    for (const TPoint3D& p : NurbSpline(0.001)) out.Add(p);
    return;
  }
  std::vector<TPoint3D> d(static_cast<size_t>(n) + 1);
  // Control point 0 is skipped, so n + 2 control points are needed; their weights are not used.
  for (int32_t j = 0; j <= n; ++j) {
    const TPoint4D c = FControlPoints.Items(j + 1);
    d[j] = {c.x, c.y, c.z};
  }
  const int32_t o = FOrdnung;
  std::vector<double> delta(static_cast<size_t>(n));
  // delta[i] is the knot span of segment i: order 4 with knots 0 0 0 0 1 3 3 3 3 gives the spans 1
  // and 2.
  for (int32_t i = 0; i < n; ++i) delta[i] = FKnots.Items(o + i) - FKnots.Items(o + i - 1);
  auto dl = [&](int32_t i) { return (i < 0 || i >= n) ? 0.0 : delta[i]; };

  for (int32_t j = 0; j < n; ++j) {
    const TPoint3D b0 = fitpoints[j], b3 = fitpoints[j + 1];
    TPoint3D b1{}, b2{};
    if (j >= 1 && j <= n - 2) {
      const double s = dl(j - 1) + dl(j) + dl(j + 1);
      if (std::fabs(s) <= 1e-8) {
        b1 = b2 = d[j];
      } else {
        // With three equal spans b1 is (2 d[j] + d[j + 1]) / 3 and b2 is (d[j] + 2 d[j + 1]) / 3.
        b1 = Combine(dl(j) + dl(j + 1), d[j], dl(j - 1), d[j + 1], s);
        b2 = Combine(dl(j + 1), d[j], dl(j - 1) + dl(j), d[j + 1], s);
      }
    }
    if (j == 0) b1 = d[0];
    if (j == n - 1) b2 = d[n];
    // With a single segment both end cases apply; the absent neighbour span counts as 0, so a
    // non-zero span gives b1 = d[0] and b2 = d[1].
    if (j == n - 1) {
      const double s = dl(n - 2) + dl(n - 1);
      b1 = std::fabs(s) <= 1e-8 ? d[n] : Combine(dl(n - 1), d[n - 1], dl(n - 2), d[n], s);
    }
    if (j == 0) {
      const double s = dl(0) + dl(1);
      b2 = std::fabs(s) <= 1e-8 ? d[0] : Combine(dl(1), d[0], dl(0), d[1], s);
    }
    out.Add(b0);
    if (Distance3D(b0, b1) + Distance3D(b1, b2) + Distance3D(b2, b3) > 1e-10) Split(b0, b1, b2, b3, tolerance, 0, out);
  }
  out.Add(fitpoints[n]);
}

}  // namespace velta::geo
