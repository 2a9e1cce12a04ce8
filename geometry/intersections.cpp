/*
 * Finds where lines, circles and arcs meet in space by reducing the harder cases to a few simpler
 * ones. A line against a circle is moved into the circle's OCS, solved there, and its hits are
 * moved back to world coordinates. Two circles are solved directly when their normals are
 * parallel, otherwise through the line their planes share. Arcs are first treated as full circles,
 * and PointOnCurveArc then drops the hits on the wrong side of the chord. The entity functions at
 * the end bring block-local geometry into the drawing before calling these routines.
 */
#include "geometry/intersections.h"

#include <cmath>

#include "geometry/gl_convert.h"
#include "geometry/utilities.h"

namespace velta::geo {

namespace {

// With this normal the OCS and world axes are taken as the same, so ToOcs and ToWcs can hand the
// point back unchanged.
bool IsZAxis(const TPoint3D& n) { return PointsEqual(n, ZAxis3D, 1e-10); }

// The shortcut matters for precision as well as speed: WcsToOcsGL goes through a single-precision
// inverse, while a curve with the z axis as normal keeps its full double coordinates.
TPoint3D ToOcs(const TPoint3D& normal, const TPoint3D& p) {
  if (IsZAxis(normal)) return p;
  TPoint3D r;
  WcsToOcsGL(normal, p, r);
  return r;
}

TPoint3D ToWcs(const TPoint3D& normal, const TPoint3D& p) {
  if (IsZAxis(normal)) return p;
  TPoint3D r;
  OcsToWcs(normal, p, r);
  return r;
}

// The casts come before the multiplications, so where long double is wider than double the
// products and the sum both keep the extra digits. The determinant in LineLineIntersectionParams
// subtracts nearly equal terms and needs them.
long double DotL(const TPoint3D& a, const TPoint3D& b) {
  return static_cast<long double>(a.x) * b.x + static_cast<long double>(a.y) * b.y +
         static_cast<long double>(a.z) * b.z;
}

}  // namespace

// Positive when b is counter-clockwise from a: (1,0) and (0,1) give 1, swapped they give -1.
// PointOnCurveArc relies on this sign.
double CrossZ(const TPoint3D& a, const TPoint3D& b) { return a.x * b.y - b.x * a.y; }

// Minimises the squared distance between the two lines over s and t. For P from (0,0,0) to (2,0,0)
// and Q from (1,-1,0) to (1,1,0): a = 4, b = 0, c = 4, d = -2, e = 2, f = -2, den = 16, so s = t =
// 0.5, q = 0 and the point is (1,0,0).
bool LineLineIntersectionParams(const TPoint3D& p1, const TPoint3D& p2, const TPoint3D& q1, const TPoint3D& q2,
                                double eps, bool segments_only, double& param_p, double& param_q, TPoint3D& point) {
  // A line without length has no direction and would make a or c zero below. None of the outputs
  // is written in this case.
  if (PointsEqual(p1, p2, 1e-10) || PointsEqual(q1, q2, 1e-10)) return false;
  const TPoint3D u = VectorSubtract(p2, p1), v = VectorSubtract(q2, q1), w = VectorSubtract(p1, q1);
  const long double a = DotL(u, u), b = -DotL(u, v), c = DotL(v, v);
  const long double d = DotL(w, u), e = DotL(w, w), f = -DotL(w, v);
  const long double den = std::fabs(a * c - b * b);
  long double s, t, q;
  bool result;
  if (den < 1e-5L) {  // parallel: they meet only when they coincide
    // With t fixed at 0 this is the foot of q1 on the first line, and q becomes the squared
    // distance between the parallel lines.
    s = -d / a;
    t = 0;
    q = d * s + e;
    result = std::fabs(q) <= 1e-16L;
  } else {
    s = (b * f - c * d) / den;
    t = (b * d - a * f) / den;
    // The squared distance between the two closest points, expanded in the dot products above.
    q = s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * f) + e;
    result = true;
  }
  param_p = static_cast<double>(s);
  param_q = static_cast<double>(t);
  const long double q4 = q * q * q * q;
  // Written as a negated comparison so that a q that is not a number is refused too.
  if (!(std::fabs(q4) <= 1e-5L)) return false;
  // Set before the segment limits are tested, so a caller has to go by the return value and not by
  // a changed point.
  point = PointPlusScaledVector(p1, u, static_cast<double>(s));
  if (segments_only) result = result && -eps <= s && s <= 1 + eps && -eps <= t && t <= 1 + eps;
  return result;
}

bool LineLineIntersection(const TPoint3D& p1, const TPoint3D& p2, const TPoint3D& q1, const TPoint3D& q2, double eps,
                          bool segments_only, TPoint3D& point) {
  double s = 0, t = 0;
  return LineLineIntersectionParams(p1, p2, q1, q2, eps, segments_only, s, t, point);
}

bool LineZPlaneIntersection(const TPoint3D& p, const TPoint3D& d, bool segments_only, double height, TPoint3D& x) {
  const TPoint3D u = VectorNormalize(d);
  // A line that runs parallel to the plane has no single crossing, and u.z is the divisor in the
  // next step. x is left as it was.
  if (!(std::fabs(u.z) > 1e-12)) return false;
  const double t = (height - p.z) / u.z;
  x = PointPlusScaledVector(p, u, t);
  return !segments_only || (-1e-5 <= t && t <= 1.00001);
}

// Works in two ways. A line lying in the circle's plane is solved as a quadratic and can give two
// points; a line crossing the plane gives one point, which counts when it lies on the circle
// itself.
bool LineCircleIntersection(const TPoint3D& p_in, const TPoint3D& d_in, const TPoint3D& center,
                            const TPoint3D& extrusion, double radius, bool segments_only, TPoint3DList& points) {
  const TPoint3D p = ToOcs(extrusion, p_in);
  const TPoint3D d = ToOcs(extrusion, d_in);  // the direction is converted like a point
  if (std::fabs(p.z - center.z) <= 1e-5 && std::fabs(d.z) <= 1e-5) {
    const TPoint3D w = VectorSubtract(p, center);
    const double a = DotProduct(d, d);
    const double dw = DotProduct(d, w);
    // Discriminant of |w + t d| = radius, halved. For p = (-2,0,0), d = (4,0,0) and a unit circle
    // at the origin: a = 16, dw = -8, disc = 64 - 3 * 16 = 16, so t is 0.75 and 0.25 and the hits
    // are x = 1 and x = -1.
    const double disc = dw * dw - (DotProduct(w, w) - radius * radius) * a;
    if (disc < 0) return false;
    const double root = std::sqrt(disc);
    // The larger parameter comes first. When disc is exactly 0 both values are equal, so a tangent
    // line adds its point twice.
    const double ts[2] = {(-dw + root) / a, (-dw - root) / a};
    bool any = false;
    for (double t : ts) {
      if (segments_only && !(-1e-5 <= t && t <= 1.00001)) continue;
      points.Add(ToWcs(extrusion, PointPlusScaledVector(p, d, t)));
      any = true;
    }
    return any;
  }
  TPoint3D x;
  // The crossing is at the circle's elevation already, so its distance from the centre alone
  // decides whether it is on the circle.
  if (LineZPlaneIntersection(p, d, false, center.z, x) && std::fabs(Distance3D(center, x) - radius) <= 1e-5) {
    points.Add(ToWcs(extrusion, x));
    return true;
  }
  return false;
}

// Decides by the side of the chord, not by angles, so the point must already be on the circle. For
// a half circle from (1,0) to (-1,0) the point (0,1) gives c = 2 and is kept, while (0,-1) gives
// -2 and is dropped. If start and end coincide, c is about 0 and each point passes.
bool PointOnCurveArc(const PlanarCurve& curve, const TPoint3D& world_point, double tolerance) {
  TPoint3D s, e;
  switch (curve.kind) {
    case PlanarCurve::Kind::Circle: return true;
    case PlanarCurve::Kind::Arc:
      // The stored angles are radians, while PolarPointDeg takes degrees.
      s = PolarPointDeg(curve.center, curve.radius, curve.start_angle * 180 / Pi);
      e = PolarPointDeg(curve.center, curve.radius, curve.end_angle * 180 / Pi);
      break;
    case PlanarCurve::Kind::Bulge:
      // A negative bulge runs clockwise from start to end. Swapping the ends makes it
      // counter-clockwise, so one sign rule serves both arc kinds.
      s = curve.positive ? curve.seg_start : curve.seg_end;
      e = curve.positive ? curve.seg_end : curve.seg_start;
      break;
  }
  const TPoint3D x = ToOcs(curve.normal, world_point);
  const double c = CrossZ(VectorSubtract(x, s), VectorSubtract(e, s));
  // c grows with the chord length as well as the distance from the chord, so the tolerance is not
  // a plain length.
  return c > 0 || std::fabs(c) <= tolerance;
}

namespace {

// Tests the points from index `first` on, from the last to the first; points
// the caller had in the list before stay untouched.
bool KeepOnArc(const PlanarCurve& curve, double tolerance, int32_t first, TPoint3DList& points) {
  // Delete moves the later points down by one, so going backwards keeps the indices still to be
  // visited correct.
  for (int32_t i = points.Count() - 1; i >= first; --i)
    if (!PointOnCurveArc(curve, points[i], tolerance)) points.Delete(i);
  return points.Count() > first;
}

}  // namespace

bool LineArcIntersection(const TPoint3D& p, const TPoint3D& d, const TPoint3D& center, const TPoint3D& extrusion,
                         double radius, double start_angle, double end_angle, bool segments_only,
                         TPoint3DList& points) {
  // Remembered before the circle test appends, so that KeepOnArc filters the new hits and not the
  // caller's earlier points.
  const int32_t first = points.Count();
  if (!LineCircleIntersection(p, d, center, extrusion, radius, segments_only, points)) return false;
  return KeepOnArc(PlanarCurve::Arc(center, extrusion, radius, start_angle, end_angle), 1e-5, first, points);
}

bool LineBulgeArcIntersection(const TPoint3D& p, const TPoint3D& d, const TPoint3D& bulge_center,
                              const TPoint3D& extrusion, double radius, bool positive, const TPoint3D& seg_start,
                              const TPoint3D& seg_end, bool segments_only, TPoint3DList& points) {
  const int32_t first = points.Count();
  if (!LineCircleIntersection(p, d, bulge_center, extrusion, radius, segments_only, points)) return false;
  return KeepOnArc(PlanarCurve::Bulge(bulge_center, extrusion, radius, positive, seg_start, seg_end), 1e-10, first,
                   points);
}

// Looks for the point as alpha * normal_a + beta * normal_b and solves the two plane equations for
// the factors. With normals (0,0,1) and (1,0,0) and elevations 2 and 3, den = -1, alpha = 2, beta
// = 3: the point is (3,0,2) and the direction (0,1,0).
bool PlanePlaneIntersection(const TPoint3D& center_a, const TPoint3D& normal_a, const TPoint3D& center_b,
                            const TPoint3D& normal_b, TPoint3D& direction, TPoint3D& point) {
  // Opposite normals would make den zero as well but are not caught here; IntersectCircleCircle
  // deals with them before it calls.
  if (PointsEqual(normal_a, normal_b, 1e-10)) return false;
  direction = CrossProduct(normal_a, normal_b);
  const double a = center_a.z, b = center_b.z;
  const double c = DotProduct(normal_a, normal_b);
  const double da = DotProduct(normal_a, normal_a), db = DotProduct(normal_b, normal_b);
  const double den = c * c - da * db;
  const double alpha = (b * c - a * db) / den;
  const double beta = (a * c - b * da) / den;
  point = VectorAdd(VectorScale(normal_a, alpha), VectorScale(normal_b, beta));
  return true;
}

bool IntersectCircleCircle(const TPoint3D& center_a, const TPoint3D& normal_a, const TPoint3D& center_b_in,
                           const TPoint3D& normal_b, double ra, double rb, TPoint3DList& points) {
  const bool same = PointsEqual(normal_a, normal_b, 1e-10);
  const bool opposite = PointsEqual(normal_a, VectorNegate(normal_b), 1e-10);
  if (same || opposite) {
    TPoint3D center_b = center_b_in;
    // Each centre is given in the OCS of its own normal. With opposite normals these systems
    // differ, so the second centre goes through world coordinates into the first one's system.
    if (opposite && !same) {
      TPoint3D w;
      OcsToWcs(normal_b, center_b_in, w);
      WcsToOcsGL(normal_a, w, center_b);
    }
    const TPoint3D d = VectorSubtract(center_b, center_a);
    const double dist = VectorLength(d);
    TPoint3D found[2];
    int n = 0;
    // Touching from outside: one point, dividing the line between the centres in the ratio of the
    // radii.
    if (std::fabs(dist - ra - rb) <= 1e-10) {
      found[n++] = PointPlusScaledVector(center_a, d, ra / (ra + rb));
    } else if (std::fabs(dist - std::fabs(ra - rb)) <= 1e-10) {
      // Touching from inside. Radii 3 and 1 with centres 2 apart give the factor 1.5, so the point
      // lies 3 from the first centre; with 1 and 3 it is -0.5, on the side away from the second.
      // Coincident circles yield no point, which also avoids dividing by ra - rb = 0.
      if (!PointsEqual(center_a, center_b, 1e-10)) found[n++] = PointPlusScaledVector(center_a, d, ra / (ra - rb));
    } else if (std::fabs(ra - rb) <= dist && dist <= ra + rb) {
      // m and h are fractions of the centre distance, because d and nrm are used unnormalised. Two
      // circles of radius 5 with centres (0,0) and (6,0) give m = 0.5 and h = 2/3, hence (3,-4)
      // and (3,4).
      const double m = ((ra * ra - rb * rb) / (dist * dist) + 1) * 0.5;
      const double h = std::sqrt(ra * ra / (dist * dist) - m * m);
      const TPoint3D nrm{d.y, -d.x, 0};
      const TPoint3D base = PointPlusScaledVector(center_a, d, m);
      found[n++] = PointPlusScaledVector(base, nrm, h);
      found[n++] = PointPlusScaledVector(base, nrm, -h);
    }
    for (int i = 0; i < n; ++i) points.Add(ToWcs(normal_a, found[i]));
    return n > 0;
  }
  TPoint3D dir, pt;
  // A common point of both circles must lie on the line shared by their planes, so that line is
  // cut with each circle and the hits found on both are kept.
  if (!PlanePlaneIntersection(center_a, normal_a, center_b_in, normal_b, dir, pt)) return false;
  TPoint3DList la, lb;
  if (!LineCircleIntersection(pt, dir, center_a, normal_a, ra, false, la)) return false;
  if (!LineCircleIntersection(pt, dir, center_b_in, normal_b, rb, false, lb)) return false;
  auto match = [](const TPoint3D& x, const TPoint3D& y) { return PointsEqual(x, y, 1e-5); };
  bool any = false;
  auto add = [&](const TPoint3D& p) {
    points.Add(p);
    any = true;
  };
  // Both lists hold one or two points here, since LineCircleIntersection returned true for each.
  // The else keeps a point of la from being added twice when lb holds a doubled tangent point.
  if (la.Count() == 2 && lb.Count() == 2) {
    for (int i = 0; i < 2; ++i) {
      if (match(la[i], lb[0]))
        add(la[i]);
      else if (match(la[i], lb[1]))
        add(la[i]);
    }
  } else if (la.Count() == 2 && lb.Count() == 1) {
    for (int i = 0; i < 2; ++i)
      if (match(la[i], lb[0])) add(la[i]);
  } else if (la.Count() == 1 && lb.Count() == 2) {
    if (match(la[0], lb[0])) add(la[0]);
    if (match(la[0], lb[1])) add(la[0]);
  } else if (la.Count() == 1 && lb.Count() == 1) {
    if (match(la[0], lb[0])) add(la[0]);
  }
  return any;
}

namespace {

bool CircleWithRestricted(const PlanarCurve& circle, const PlanarCurve& restricted, TPoint3DList& points) {
  TPoint3DList tmp;
  // The result can be ignored: without hits tmp stays empty and the loop does nothing.
  IntersectCircleCircle(circle.center, circle.normal, restricted.center, restricted.normal, circle.radius,
                        restricted.radius, tmp);
  bool any = false;
  for (int32_t i = 0; i < tmp.Count(); ++i)
    if (PointOnCurveArc(restricted, tmp[i], 1e-10)) {
      points.Add(tmp[i]);
      any = true;
    }
  return any;
}

}  // namespace

bool IntersectCircleArc(const TPoint3D& circle_center, const TPoint3D& circle_normal, const TPoint3D& arc_center,
                        const TPoint3D& arc_normal, double circle_radius, double arc_radius, double arc_start,
                        double arc_end, TPoint3DList& points) {
  return CircleWithRestricted(PlanarCurve::Circle(circle_center, circle_normal, circle_radius),
                              PlanarCurve::Arc(arc_center, arc_normal, arc_radius, arc_start, arc_end), points);
}

bool CircleBulgeArcIntersection(const TPoint3D& circle_center, const TPoint3D& circle_normal,
                                const TPoint3D& bulge_center, const TPoint3D& bulge_normal, double circle_radius,
                                double bulge_radius, bool positive, const TPoint3D& seg_start, const TPoint3D& seg_end,
                                TPoint3DList& points) {
  return CircleWithRestricted(
      PlanarCurve::Circle(circle_center, circle_normal, circle_radius),
      PlanarCurve::Bulge(bulge_center, bulge_normal, bulge_radius, positive, seg_start, seg_end), points);
}

bool RestrictedCurvesIntersection(const PlanarCurve& a, const PlanarCurve& b, TPoint3DList& points) {
  TPoint3DList l;
  if (!IntersectCircleCircle(a.center, a.normal, b.center, b.normal, a.radius, b.radius, l)) return false;
  // l[0] exists because the call above returned true, and l holds at most two points. A hit has to
  // pass the side test of both curves.
  const bool first = PointOnCurveArc(a, l[0], 1e-10) && PointOnCurveArc(b, l[0], 1e-10);
  const bool second = l.Count() >= 2 && PointOnCurveArc(a, l[1], 1e-10) && PointOnCurveArc(b, l[1], 1e-10);
  if (first && second) {
    points.AddList(l);
  } else if (first) {
    points.Add(l[0]);
  } else if (second) {
    points.Add(l[1]);
  } else {
    return false;
  }
  return true;
}

bool ArcArcIntersection(const TPoint3D& center_a, const TPoint3D& normal_a, double radius_a, double start_a,
                        double end_a, const TPoint3D& center_b, const TPoint3D& normal_b, double radius_b,
                        double start_b, double end_b, TPoint3DList& points) {
  return RestrictedCurvesIntersection(PlanarCurve::Arc(center_a, normal_a, radius_a, start_a, end_a),
                                      PlanarCurve::Arc(center_b, normal_b, radius_b, start_b, end_b), points);
}

bool ArcBulgeArcIntersection(const TPoint3D& arc_center, const TPoint3D& arc_normal, double arc_radius,
                             double arc_start, double arc_end, const TPoint3D& bulge_center,
                             const TPoint3D& bulge_normal, double bulge_radius, bool positive,
                             const TPoint3D& seg_start, const TPoint3D& seg_end, TPoint3DList& points) {
  return RestrictedCurvesIntersection(
      PlanarCurve::Arc(arc_center, arc_normal, arc_radius, arc_start, arc_end),
      PlanarCurve::Bulge(bulge_center, bulge_normal, bulge_radius, positive, seg_start, seg_end), points);
}

bool BulgeArcBulgeArcIntersection(const TPoint3D& center_a, const TPoint3D& normal_a, double radius_a, bool positive_a,
                                  const TPoint3D& start_a, const TPoint3D& end_a, const TPoint3D& center_b,
                                  const TPoint3D& normal_b, double radius_b, bool positive_b, const TPoint3D& start_b,
                                  const TPoint3D& end_b, TPoint3DList& points) {
  return RestrictedCurvesIntersection(PlanarCurve::Bulge(center_a, normal_a, radius_a, positive_a, start_a, end_a),
                                      PlanarCurve::Bulge(center_b, normal_b, radius_b, positive_b, start_b, end_b),
                                      points);
}

namespace {

void PlaceLine(const LineEntityData& l, TPoint3D& p1, TPoint3D& p2) {
  p1 = l.FP1;
  p2 = l.FP2;
  if (l.placement.in_block) {
    p1 = TransformPoint(p1, l.placement.parent_matrix);
    p2 = TransformPoint(p2, l.placement.parent_matrix);
  }
}

void PlaceCircle(const CircleEntityData& c, TPoint3D& center, TPoint3D& normal) {
  center = c.Fp1;
  normal = c.FExtrusion;
  if (c.placement.in_block) {
    const Matrix& m = c.placement.parent_matrix;
    const TPoint3D placed = TransformPoint(c.Fp1, m);
    // Subtracting the transformed origin takes the matrix's translation out, leaving the direction
    // alone. Normalising removes a block scale from its length.
    normal = VectorNormalize(VectorSubtract(TransformPoint(c.FExtrusion, m), TransformPoint(Origin3D, m)));
    WcsToOcsGL(normal, placed, center);
  }
}

}  // namespace

bool IntersectLineLine(const LineEntityData& line, const LineEntityData& line2, TPoint3D& point, bool segments_only) {
  TPoint3D p1, p2, q1, q2;
  PlaceLine(line, p1, p2);
  PlaceLine(line2, q1, q2);
  return LineLineIntersection(p1, p2, q1, q2, 1e-10, segments_only, point);
}

bool IntersectLineCircle(const LineEntityData& line, const CircleEntityData& circle, TPoint3DList& points,
                         bool segments_only) {
  TPoint3D p1, p2, center, normal;
  PlaceLine(line, p1, p2);
  PlaceCircle(circle, center, normal);
  // The direction spans the whole line, so parameters 0 to 1 cover exactly the drawn segment when
  // segments_only is set.
  return LineCircleIntersection(p1, VectorSubtract(p2, p1), center, normal, circle.FRadius, segments_only, points);
}

bool IntersectLineArc(const LineEntityData& line, const ArcEntityData& arc, TPoint3DList& points, bool segments_only) {
  TPoint3D p1, p2, center, normal;
  PlaceLine(line, p1, p2);
  // ArcEntityData derives from CircleEntityData, so centre and normal are placed the same way as
  // for a circle.
  PlaceCircle(arc, center, normal);
  return LineArcIntersection(p1, VectorSubtract(p2, p1), center, normal, arc.FRadius, arc.FAngle, arc.FEndAngle,
                             segments_only, points);
}

bool IntersectArcArc(const ArcEntityData& arc, const ArcEntityData& arc2, TPoint3DList& points) {
  TPoint3D c1, n1, c2, n2;
  PlaceCircle(arc, c1, n1);
  PlaceCircle(arc2, c2, n2);
  return ArcArcIntersection(c1, n1, arc.FRadius, arc.FAngle, arc.FEndAngle, c2, n2, arc2.FRadius, arc2.FAngle,
                            arc2.FEndAngle, points);
}

}  // namespace velta::geo
