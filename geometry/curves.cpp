/*
 * Curves are turned into point lists by stepping an angle evenly, with SweepCount choosing the
 * number of samples for arcs, ellipses and bulge segments. The functions ending in At build the
 * points around the origin and then shift them. A bulge segment goes through BulgeArcCenter and
 * ArcAnglesFromPoints before it is sampled. The spline part solves for the control points that
 * make a cubic pass through given points, while evaluating a NURBS curve is left to TNurbs.
 */
#include "geometry/curves.h"

#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "geometry/dense_matrix.h"
#include "geometry/nurbs.h"
#include "geometry/utilities.h"
#include "platform/numeric.h"

namespace velta::geo {

namespace {
constexpr double kTwoPi = 2 * Pi;

// Samples of a sweep: nearest(sweep / 2 pi * segments), at least 4.
int32_t SweepCount(double sweep, double full_tol, int32_t full_count, int32_t segments) {
  // A quarter turn with 32 segments gives 8 points, and so 7 steps. A sweep close to a full turn
  // takes full_count instead, and a zero or negative sweep ends at the minimum of 4.
  int32_t count = std::fabs(sweep - kTwoPi) < full_tol
                      ? full_count
                      : platform::RoundToInt32(sweep / kTwoPi * segments, "number of arc points");
  return count < 4 ? 4 : count;
}
}  // namespace

void ArcPoints(int32_t segments, TPointList& points, double radius, double s, double e) {
  if (s > kTwoPi && e > kTwoPi) {
    s -= kTwoPi;
    e -= kTwoPi;
  }
  // The arc runs counter-clockwise, so an end before the start gets one more turn: from 3 pi / 2
  // to pi / 2 becomes a sweep of pi. Equal angles give four equal points.
  if (e < s) e += kTwoPi;
  const double sweep = e - s;
  const int32_t count = SweepCount(sweep, 1e-6, segments, segments);
  const double step = sweep / (count - 1);
  TPoint3DList list;
  for (int32_t k = 0; k < count; ++k) list.Add({radius * std::cos(s + k * step), radius * std::sin(s + k * step), 0});
  points = list.ToPointList();
}

void ArcPointsAt(const TPoint3D& center, int32_t segments, TPointList& points, double radius, double s, double e) {
  ArcPoints(segments, points, radius, s, e);
  for (TPoint3D& p : points) p = VectorAdd(p, center);
}

const TPointList& UnitCirclePoints(uint8_t segments) {
  static std::array<TPointList, 256> tables;
  static std::array<std::once_flag, 256> made;
  // Each count has its own flag, so threads wait only for a table they need themselves. A finished
  // table is never changed or moved, which keeps the returned reference valid.
  std::call_once(made[segments], [segments] {
    TPointList& t = tables[segments];
    t.assign(static_cast<size_t>(segments) + 1, TPoint3D{});
    for (int i = 0; i <= segments; ++i) {
      // The last point is computed at 2 pi, not copied from the first, so the two may differ by
      // rounding.
      const double a = i * kTwoPi / segments;
      t[i] = {std::cos(a), std::sin(a), 0};
    }
  });
  return tables[segments];
}

void CirclePoints(uint8_t segments, TPointList& points, double radius) {
  const TPointList& unit = UnitCirclePoints(segments);
  points.resize(unit.size());
  for (size_t i = 0; i < unit.size(); ++i) points[i] = {radius * unit[i].x, radius * unit[i].y, 0};
}

void CirclePointsAt(const TPoint3D& center, uint8_t segments, TPointList& points, double radius) {
  CirclePoints(segments, points, radius);
  for (TPoint3D& p : points) p = VectorAdd(p, center);
}

void CirclePointsDiameter(uint8_t segments, TPointList& points, double diameter) {
  CirclePoints(segments, points, diameter / 2);
}

void EllipseArcPoints(const TPoint3D& major_axis, TPointList& points, double ratio, double s, double e) {
  const double l = Distance3D(major_axis, Origin3D);
  const double m = ratio * l;
  const double theta = VectorAngleXY(major_axis);
  const double sweep = e - s;
  const int32_t count = SweepCount(sweep, 1e-5, 33, 32);
  const double step = sweep / (count - 1);
  // The shift by 270 degrees here and by pi / 2 in t cancel out, which puts angle 0 at the tip of
  // the major axis. For the axis (2, 0) and ratio 0.5, s = 0 gives (2, 0) and a quarter turn gives
  // (0, 1). The angles are ellipse parameters, not directions seen from the centre.
  const double phi = (theta - 270) * Pi / 180;
  const double cp = std::cos(phi), sp = std::sin(phi);
  points.assign(static_cast<size_t>(count), TPoint3D{});
  for (int32_t k = 0; k < count; ++k) {
    const double t = s + k * step - Pi / 2;
    const double lx = m * std::cos(t), ly = l * std::sin(t);
    points[k] = {lx * cp - ly * sp, lx * sp + ly * cp, major_axis.z};
  }
}

void EllipseArcPointsAt(const TPoint3D& center, const TPoint3D& major_axis, TPointList& points, double ratio, double s,
                        double e) {
  EllipseArcPoints(major_axis, points, ratio, s, e);
  for (TPoint3D& p : points) p = VectorAdd(p, center);
}

double CircumRadius(const TPoint3D& a, const TPoint3D& b, const TPoint3D& c) {
  const double gamma = AngleAtVertex(a, b, c) * Pi / 180;
  if (std::fabs(gamma) <= 1e-12) return 0;
  // By the law of sines a side divided by twice the sine of the opposite angle is the radius: a
  // side of 2 seen from c at 90 degrees gives 1.
  return std::fabs(Distance3D(a, b) / (2 * std::sin(gamma)));
}

void BulgeArcCenter(const TPoint3D& p1, const TPoint3D& p2, double bulge, TPoint3D& center, double& radius) {
  const double d = Distance3D(p1, p2);
  // The height of the arc above its chord, negative for a negative bulge.
  const double s = d * bulge / 2;
  const TPoint3D m = MidPoint(p1, p2);
  double a = AngleAtVertex({p1.x + d, p1.y, p1.z}, p2, p1);
  // AngleAtVertex does not tell the two sides apart, so a chord that does not rise is mirrored to
  // get its full direction. A level chord to the right becomes 360, which is the same direction as
  // 0.
  if (!(p2.y > p1.y)) a = 360 - a;
  const double dir = a + 90;
  // q is the middle of the arc: right of the chord for a positive bulge, left for a negative one.
  // From (0, 0) to (2, 0) with bulge 1, q is (1, -1), the radius is 1 and the centre, one radius
  // back along dir, is (1, 0).
  const TPoint3D q = PolarPointDeg(m, -s, dir);
  const double r = CircumRadius(p1, p2, q);
  if (bulge > 0) {
    radius = r;
    center = PolarPointDeg(q, r, dir);
  } else if (bulge < 0) {
    radius = r;
    center = PolarPointDeg(q, -r, dir);
  }
}

void ArcAnglesFromPoints(const TPoint3D& center, const TPoint3D& p1, const TPoint3D& p2, double& start_angle,
                         double& end_angle) {
  const double r = Distance3D(p1, p2);
  // A point in the +X direction from which the angles are measured. p1 and p2 must differ, since
  // their distance keeps it away from the centre.
  const TPoint3D ref{center.x + r, center.y, center.z};
  auto angle_of = [&](const TPoint3D& p) {
    double a = AngleAtVertex(ref, p, center) * Pi / 180;
    // Points below the centre lie in the second half turn: straight below, 90 degrees becomes 3 pi
    // / 2.
    if (p.y < center.y) a = kTwoPi - a;
    return a;
  };
  start_angle = angle_of(p1);
  end_angle = angle_of(p2);
  if (end_angle < start_angle) end_angle += kTwoPi;
}

namespace {

void AppendBulgeSegment(const TPoint3D& p1, const TPoint3D& p2, double b, int32_t segments, TPoint3DList& out) {
  // A straight segment adds just its end, because p1 is already in the list. An arc adds both of
  // its ends, so p1 then appears twice in a row, equal up to rounding.
  if (std::fabs(b) <= 1e-12) {
    out.Add(p2);
    return;
  }
  TPoint3D c{};
  double r = 0;
  BulgeArcCenter(p1, p2, b, c, r);
  double a1 = 0, a2 = 0;
  if (b > 0)
    ArcAnglesFromPoints(c, p1, p2, a1, a2);
  else
    ArcAnglesFromPoints(c, p2, p1, a1, a2);
  const double sweep = a2 - a1;
  const int32_t count = SweepCount(sweep, 1e-6, 32, segments);
  const double step = sweep / (count - 1);
  const Matrix place = TranslationMatrix(c);
  std::vector<TPoint3D> arc(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k)
    arc[k] = TransformPoint({r * std::cos(a1 + k * step), r * std::sin(a1 + k * step), 0}, place);
  // With a negative bulge the arc was sampled counter-clockwise from p2 to p1, so it is added
  // backwards to keep the order from p1 to p2.
  if (b > 0) {
    for (const TPoint3D& p : arc) out.Add(p);
  } else {
    for (auto it = arc.rbegin(); it != arc.rend(); ++it) out.Add(*it);
  }
}

}  // namespace

void BulgeVertexListToPoints(const TVertexList& vertices, int32_t flag70, uint8_t segments, TPointList& points) {
  TPoint3DList out;
  try {
    if (vertices.Count() == 0) throw std::out_of_range("the polyline has no vertices");
    out.Add(vertices.Items(0)->FP);
    const int32_t n = vertices.Count();
    for (int32_t i = 0; i + 1 < n; ++i)
      AppendBulgeSegment(vertices.Items(i)->FP, vertices.Items(i + 1)->FP, vertices.Items(i)->FBulge, segments, out);
    // A bulge belongs to the vertex where its segment starts, so the closing segment uses that of
    // the last vertex.
    if (flag70 & 1)
      AppendBulgeSegment(vertices.Items(n - 1)->FP, vertices.Items(0)->FP, vertices.Items(n - 1)->FBulge, segments,
                         out);
  } catch (...) {
    points = out.ToPointList();  // the points collected so far
    throw;
  }
  points = out.ToPointList();
}

void FitPointsToControlPoints(TPointList4D& d, const TPointList& f, const TDoubleArray& knots, const TPoint3D& t0,
                              const TPoint3D& t1, TPointList4D& result) {
  const int32_t n = static_cast<int32_t>(f.size()) - 1;
  if (n < 0) {
    result = d;
    return;
  }
  auto set = [&](int32_t i, const TPoint3D& p) {
    TPoint4D& e = d.at(static_cast<size_t>(i));
    e.x = p.x, e.y = p.y, e.z = p.z;
  };
  auto get = [&](int32_t i) {
    const TPoint4D& e = d.at(static_cast<size_t>(i));
    return TPoint3D{e.x, e.y, e.z};
  };
  // delta[i] is the knot span between fit points i and i + 1, so knots must reach index n + 3.
  // Spans outside the curve count as 0. Both tangents are added to their end points, so t1 leads
  // from the last fit point to control point n + 1.
  std::vector<double> delta(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i)
    delta[i] = knots.at(static_cast<size_t>(i) + 4) - knots.at(static_cast<size_t>(i) + 3);
  auto dl = [&](int32_t i) { return (i < 0 || i >= n) ? 0.0 : delta[i]; };
  set(1, PointPlusScaledVector(f[0], t0, dl(0) / 3));
  set(n + 1, PointPlusScaledVector(f[n], t1, dl(n - 1) / 3));
  // Row i states that alpha D[i] + beta D[i+1] + gamma D[i+2] equals the sum of the two spans at
  // fit point i times that point. With all spans 1, an inner row has 1/3, 4/3 and 1/3 against 2
  // f[i].
  auto alpha = [&](int32_t i) { return dl(i) * dl(i) / (dl(i - 2) + dl(i - 1) + dl(i)); };
  auto beta = [&](int32_t i) {
    return dl(i) * (dl(i - 2) + dl(i - 1)) / (dl(i - 2) + dl(i - 1) + dl(i)) +
           dl(i - 1) * (dl(i) + dl(i + 1)) / (dl(i - 1) + dl(i) + dl(i + 1));
  };
  auto gamma = [&](int32_t i) { return dl(i - 1) * dl(i - 1) / (dl(i - 1) + dl(i) + dl(i + 1)); };

  if (n == 2) {
    // With three fit points only D[2] is unknown and one division solves it. If both spans vanish,
    // the middle fit point is used directly.
    const double sum = dl(0) + dl(1);
    if (std::fabs(sum) <= 1e-10) {
      set(2, f[1]);
    } else {
      const double a = alpha(1), b = beta(1), g = gamma(1);
      const TPoint3D d1 = get(1), d3 = get(3);
      set(2, {(sum * f[1].x - a * d1.x - g * d3.x) / b, (sum * f[1].y - a * d1.y - g * d3.y) / b,
              (sum * f[1].z - a * d1.z - g * d3.z) / b});
    }
  } else if (n > 2) {
    const int32_t m = n - 1;  // unknowns D_2 .. D_n
    TMatrix coef(m, m);
    for (int32_t i = 1; i <= m; ++i) {
      // The first index of SetItem is the column and the second the row.
      coef.SetItem(i - 1, i, alpha(i));
      coef.SetItem(i, i, beta(i));
      coef.SetItem(i + 1, i, gamma(i));
    }
    const TPoint3D d1 = get(1), dn1 = get(n + 1);
    std::vector<TPoint3D> sol(static_cast<size_t>(m) + 1);
    for (int axis = 0; axis < 3; ++axis) {
      auto c = [axis](const TPoint3D& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
      TMatrix rhs(1, m);
      for (int32_t i = 1; i <= m; ++i) {
        double v = (dl(i - 1) + dl(i)) * c(f[i]);
        // D[1] and D[n+1] are already fixed by the tangents, so their terms move to the right-hand
        // side in the first and last rows.
        if (i == 1) v -= alpha(1) * c(d1);
        if (i == m) v -= gamma(m) * c(dn1);
        rhs.SetItem(1, i, v);
      }
      TMatrix work;
      // Each axis is solved on its own copy, so coef stays intact whatever the solver does to its
      // matrix.
      work.CopyFromMatrix(coef);
      TMatrix x;
      work.DreieckSolve_WithPivot(rhs, x);
      for (int32_t i = 1; i <= m; ++i) {
        double& target = axis == 0 ? sol[i].x : axis == 1 ? sol[i].y : sol[i].z;
        target = x.GetItem(1, i);
      }
    }
    // Unknown i is control point i + 1. Points 0 and n + 2 and every weight keep what the caller
    // put there.
    for (int32_t i = 1; i <= m; ++i) set(i + 1, sol[i]);
  }
  result = d;
}

void NurbsCurvePoints(const TPointList& fit_points, const TPointList4D& control_points, const TDoubleArray& knots,
                      TPoint3DList& points, double tolerance, int32_t degree) {
  TNurbs nurbs;
  // The order is one more than the degree, so a cubic passes 4.
  nurbs.SetOrdnung(degree + 1);
  nurbs.ControlPoints().GetFromPointList(control_points);
  nurbs.Knots().GetFromDoubleArray(knots);
  nurbs.NurbSpline2(tolerance, fit_points, points);
}

RandomSource& DefaultRandomSource() {
  // Each thread seeds its own generator at its first call, so no lock is needed as long as the
  // reference stays in that thread.
  thread_local SeededRandomSource source{std::random_device{}()};
  return source;
}

void RoughEdgePoints(const TPoint3D& a, const TPoint3D& b, const TPoint3D& direction, double amplitude, int32_t count,
                     uint8_t kind, TPointList& points, RandomSource& random) {
  if (count < 0) count = 0;
  points.assign(static_cast<size_t>(count) + 2, TPoint3D{});
  points[0] = a;
  points[static_cast<size_t>(count) + 1] = b;
  const TPoint3D u = VectorNormalize(VectorSubtract(b, a));
  // count inner points divide the line into count + 1 equal steps: from (0, 0) to (10, 0) with 4
  // points they sit at 2, 4, 6 and 8 before being displaced.
  const double step = Distance3D(a, b) / (count + 1);
  const TPoint3D v = VectorNormalize(direction);
  for (int32_t k = 1; k <= count; ++k) {
    double r = 0;
    // Kinds 0 to 2 draw one number per inner point, in order, so a source with a fixed seed
    // repeats the edge. With amplitude 5, kind 0 reaches from 0 to 4.95 and kind 2 from -5 to 4.9.
    switch (kind) {
      case 0: r = amplitude * 0.01 * random.UniformInt(0, 99); break;
      case 1: r = -amplitude * 0.01 * random.UniformInt(0, 99); break;
      case 2: r = 0.01 * random.UniformInt(-50, 49) * std::fabs(amplitude) * 2; break;
      default: r = 0; break;
    }
    points[k] = VectorAdd(VectorAdd(a, VectorScale(u, step * k)), VectorScale(v, r));
  }
}

}  // namespace velta::geo
