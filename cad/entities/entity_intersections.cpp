/*
 * Finds the points where pairs of drawing entities cross and offers them to the intersection snap.
 * Most pair routines bring the stored geometry into a common frame, applying the extrusion and the
 * block matrix held in the parent entity list, and leave the actual crossing to the geo
 * primitives. Polylines are first broken into straight or bulged segments, and faces into their
 * four edges. SnapIntersections passes the candidates to Crossings, which picks the pair routine
 * by dynamic type and goes into the block of an insert, and then maps the collected world points
 * to the screen. While a block is being searched, its list's parentMatrix temporarily holds the
 * insert's placement, and it has to be set back afterwards.
 */
#include "cad/entities/entity_intersections.h"

#include <array>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "cad/entities/arc.h"
#include "cad/entities/block_list.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/face.h"
#include "cad/entities/insert.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "geometry/curves.h"
#include "geometry/gl_convert.h"
#include "geometry/intersections.h"

namespace velta::cad {

namespace {

// An entity without a parent list counts as outside a block, so callers may read
// ParentEntityList()->parentMatrix without a null test once this has returned true.
bool InBlock(const TCAD_Entity& e) {
  const TCAD_EntityList* l = e.ParentEntityList();
  return l != nullptr && l->ListType == TEntityListType::eltBlock;
}

geo::EntityPlacement Placement(const TCAD_Entity& e) {
  geo::EntityPlacement p;
  p.in_block = InBlock(e);
  // The matrix is copied when the placement is built, so the list's parentMatrix must already hold
  // the insert's matrix at that moment.
  if (p.in_block) p.parent_matrix = e.ParentEntityList()->parentMatrix;
  return p;
}

bool IsZ(const geo::TPoint3D& n) { return geo::PointsEqual(n, geo::ZAxis3D, 1e-10); }

// A stored position of a planar entity in world coordinates.
geo::TPoint3D World(const TCAD_Entity& e, const geo::TPoint3D& p) {
  geo::TPoint3D w = p;
  // The extrusion comes first because the stored position lies in the entity's own object
  // coordinates, inside the block. Applying the block matrix first would make the extrusion turn
  // the block's offset as well.
  if (!IsZ(e.Extrusion())) geo::OcsToWcs(e.Extrusion(), p, w);
  if (InBlock(e)) w = geo::TransformPoint(w, e.ParentEntityList()->parentMatrix);
  return w;
}

// The extrusion of an entity, turned by the block matrix.
geo::TPoint3D WorldNormal(const TCAD_Entity& e) {
  if (!InBlock(e)) return e.Extrusion();
  const geo::Matrix& m = e.ParentEntityList()->parentMatrix;
  // A direction must not pick up the matrix's translation, so the image of the origin is
  // subtracted. With a pure shift by (10,0,0), the extrusion (0,0,1) maps to (10,0,1), and
  // subtracting (10,0,0) gives (0,0,1) again. Normalizing then removes any scale.
  const geo::TPoint3D d =
      geo::VectorSubtract(geo::TransformPoint(e.Extrusion(), m), geo::TransformPoint(geo::Origin3D, m));
  return geo::VectorNormalize(d);
}

// A circle's centre in the object coordinates of its (world) normal.
geo::TPoint3D CentreOcs(const TCircle_& c) {
  // Outside a block the stored centre is already in the coordinates of the stored extrusion, which
  // is also what WorldNormal returns there. The result belongs together with WorldNormal of the
  // same circle; paired with another normal it would mean a different point.
  if (!InBlock(c)) return c.P1();
  geo::TPoint3D w, o;
  geo::OcsToWcs(c.Extrusion(), c.P1(), w);
  w = geo::TransformPoint(w, c.ParentEntityList()->parentMatrix);
  // The block may have turned the normal, so the world centre is expressed in the frame of the new
  // normal, not in that of the stored one.
  geo::WcsToOcsGL(WorldNormal(c), w, o);
  return o;
}

// The end points go over as stored, with the block matrix beside them in the placement.
// Transforming them here as well would apply the matrix twice in a routine that uses the
// placement.
geo::LineEntityData LineData(const TLine_& l) {
  geo::LineEntityData d;
  d.FP1 = l.P1();
  d.FP2 = l.P2();
  d.placement = Placement(l);
  return d;
}

// Takes a TCircle_ so that arcs can be passed too. The caller supplies the angles: an arc its own,
// a circle zeros.
geo::ArcEntityData ArcData(const TCircle_& c, double s, double e) {
  geo::ArcEntityData d;
  d.Fp1 = c.P1();
  d.FExtrusion = c.Extrusion();
  d.FRadius = c.Radius();
  d.placement = Placement(c);
  d.FAngle = s;
  d.FEndAngle = e;
  return d;
}

struct Segment {
  geo::TPoint3D a, b;    // world positions
  // Both forms are kept because the bulge centre is computed from the object coordinates, while
  // straight crossings need the world positions.
  geo::TPoint3D sa, sb;  // stored positions (object coordinates)
  double bulge = 0;
};

// The segments of a polyline in walk order, the closing one last when the
// polyline is closed; with elevation every vertex takes the lightweight
// polyline's elevation as its z.
template <class PL>
std::vector<Segment> Segments(const PL& pl, bool elevation) {
  std::vector<Segment> out;
  const geo::TVertexList& v = pl.VertexList();
  const int32_t n = v.Count();
  auto stored = [&](int32_t i) {
    geo::TPoint3D p = v.Items(i)->FP;
    // The elevation is read for the lightweight class alone. For a TPolyline_ the elevation
    // argument has no effect and the z of each vertex stays as stored.
    if constexpr (std::is_same_v<PL, TLWPolyline_>) {
      if (elevation) p.z = pl.Flag38();
    }
    return p;
  };
  auto add = [&](int32_t i, int32_t j) {
    Segment s;
    s.sa = stored(i);
    s.sb = stored(j);
    s.a = World(pl, s.sa);
    s.b = World(pl, s.sb);
    // A bulge belongs to the vertex where its segment starts, so the closing segment takes the
    // bulge of the last vertex. In an open polyline the last vertex's bulge is not used.
    s.bulge = v.Items(i)->FBulge;
    out.push_back(s);
  };
  for (int32_t i = 0; i + 1 < n; ++i) add(i, i + 1);
  // A closed polyline of 4 vertices gives 0-1, 1-2, 2-3 and then 3-0. Two vertices give 0-1 and
  // 1-0, which matters when two bulges form a full circle. A single vertex gives no segment.
  if (n >= 2 && pl.Closed()) add(n - 1, 0);
  return out;
}

// Centre and radius of a segment's bulge arc: in the polyline's object
// coordinates, and in a block taken through the world into the object
// coordinates of the turned extrusion and then by the block matrix.
void BulgeArc(const TCAD_Entity& pl, const Segment& s, geo::TPoint3D& c, double& r) {
  geo::BulgeArcCenter(s.sa, s.sb, s.bulge, c, r);
  // Outside a block the centre stays in the polyline's object coordinates, to be used with its
  // normal. It is not a world position unless the extrusion is the z axis.
  if (!InBlock(pl)) return;
  geo::TPoint3D w, o;
  geo::OcsToWcs(pl.Extrusion(), c, w);
  geo::WcsToOcsGL(WorldNormal(pl), w, o);
  c = geo::TransformPoint(o, pl.ParentEntityList()->parentMatrix);
}

// The four edges of a face, P1-P2, P2-P3, P3-P4, P4-P1, in world
// coordinates (ocs: also from the face's object coordinates).
std::array<std::pair<geo::TPoint3D, geo::TPoint3D>, 4> Edges(const T3DFace_& f, bool ocs) {
  // The corners are copied into a local array, so the conversion below leaves the face itself
  // unchanged.
  geo::TPoint3D c[4] = {f.P1(), f.P2(), f.P3(), f.P4()};
  for (auto& p : c) {
    if (ocs && !IsZ(f.Extrusion())) {
      geo::TPoint3D w;
      geo::OcsToWcs(f.Extrusion(), p, w);
      p = w;
    }
    if (InBlock(f)) p = geo::TransformPoint(p, f.ParentEntityList()->parentMatrix);
  }
  return {{{c[0], c[1]}, {c[1], c[2]}, {c[2], c[3]}, {c[3], c[0]}}};
}

// Copies without looking for duplicates, so a crossing at a vertex shared by two segments can
// stand in the list twice.
void Append(geo::TPoint3DList& to, const geo::TPoint3DList& from) {
  for (int32_t i = 0; i < from.Count(); ++i) to.Add(from[i]);
}

}  // namespace

bool IntersectLinePointList(const geo::TPoint3D& a, const geo::TPoint3D& b, const geo::TPointList& pts,
                            bool segments_only, geo::TPoint3DList& points) {
  points.Clear();
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    const geo::TPoint3D& q1 = pts[i];
    // The modulo joins the last point to the first: with 4 points, i = 3 gives the edge from 3 to
    // 0. For an empty list the loop never runs, so there is no division by zero.
    const geo::TPoint3D& q2 = pts[(i + 1) % n];
    double tp = 0, tq = 0;
    geo::TPoint3D x;
    if (!geo::LineLineIntersectionParams(a, b, q1, q2, 1e-10, segments_only, tp, tq, x)) continue;
    // Keeps the crossing on the edge even when segments_only is false and the line a-b counts as
    // infinite. The tolerance is 1e-8 of the edge length at both ends, so tq = 1.000000005 passes
    // and tq = 1.1 is dropped.
    if (tq < -1e-8 || tq > 1.00000001) continue;
    // A line through a corner meets both edges that share it, and without this test the corner
    // would be counted twice.
    if (points.IndexOf(x) < 0) points.Add(x);
  }
  return points.Count() > 0;
}

bool IntersectLineLine(TLine_& line, TLine_& line2, geo::TPoint3DList& points, bool segments_only) {
  geo::TPoint3D x;
  if (geo::IntersectLineLine(LineData(line), LineData(line2), x, segments_only)) points.Add(x);
  // The answer covers the whole list, so it is also true when this pair does not cross but the
  // caller passed in points found earlier.
  return points.Count() > 0;
}

bool IntersectLineCircle(TLine_& line, TCircle_& circle, geo::TPoint3DList& points, bool segments_only) {
  // A full circle has no start or end, so the angles are simply zero.
  geo::CircleEntityData c = ArcData(circle, 0, 0);
  return geo::IntersectLineCircle(LineData(line), c, points, segments_only);
}

bool IntersectLineArc(TLine_& line, TArc_& arc, geo::TPoint3DList& points, bool segments_only) {
  return geo::IntersectLineArc(LineData(line), ArcData(arc, arc.Angle(), arc.EndAngle()), points, segments_only);
}

bool IntersectCircleCircle(TCircle_& a, TCircle_& b, geo::TPoint3DList& points) {
  // The primitive writes to a local list and the result is appended, so points the caller already
  // collected stay in place whatever the primitive does with its output list.
  geo::TPoint3DList tmp;
  geo::IntersectCircleCircle(CentreOcs(a), WorldNormal(a), CentreOcs(b), WorldNormal(b), a.Radius(), b.Radius(), tmp);
  Append(points, tmp);
  return points.Count() > 0;
}

bool IntersectCircleArc(TCircle_& circle, TArc_& arc, geo::TPoint3DList& points) {
  geo::TPoint3DList tmp;
  // The arc's angles are passed as stored, measured in its object coordinates, next to a centre
  // and normal that have been through the block matrix.
  geo::IntersectCircleArc(CentreOcs(circle), WorldNormal(circle), CentreOcs(arc), WorldNormal(arc), circle.Radius(),
                          arc.Radius(), arc.Angle(), arc.EndAngle(), tmp);
  Append(points, tmp);
  return points.Count() > 0;
}

bool IntersectArcArc(TArc_& a, TArc_& b, geo::TPoint3DList& points) {
  // Unlike the circle pairs above, this passes stored data with its placement and does not work
  // out centre and normal beforehand.
  return geo::IntersectArcArc(ArcData(a, a.Angle(), a.EndAngle()), ArcData(b, b.Angle(), b.EndAngle()), points);
}

namespace {

// The line p1-p2 (world) with the whole ellipse: taken into the ellipse's
// frame, where the ellipse is the circle of the major axis' length.
bool LineEllipse(const geo::TPoint3D& p1, const geo::TPoint3D& p2, TEllipse_& ellipse, geo::TPoint3DList& points,
                 bool segments_only) {
  const geo::TPoint3D n = ellipse.Extrusion();
  geo::TPoint3D axis = ellipse.P2(), centre = ellipse.P1();
  // P2 is the major axis as a vector from the centre, so it is turned into the extrusion's frame
  // without adding the centre.
  if (!IsZ(n)) geo::WcsToOcsGL(n, ellipse.P2(), axis);
  // For an ellipse, Radius() is used as the ratio of the minor to the major axis, not as a length.
  const double ratio = ellipse.Radius();
  const double a = std::hypot(axis.x, axis.y);
  // A degenerate ellipse (no axis or no minor axis) has no crossing.
  if (!(a > 0) || !(ratio > 0)) return points.Count() > 0;
  // The rotation that lays the major axis along x; its cosine and sine serve the way in and the
  // way back.
  const double angle = std::atan2(axis.y, axis.x);
  const double ca = std::cos(angle), sa = std::sin(angle);
  auto in = [&](const geo::TPoint3D& w) {
    geo::TPoint3D o;
    geo::WcsToOcsGL(n, w, o);
    const double x = o.x - centre.x, y = o.y - centre.y;
    // Turns the point so that the major axis lies along x, then stretches the minor direction by
    // 1/ratio. With a = 10, ratio = 0.5, no rotation and the centre at the origin, the ellipse
    // point (0,5) becomes (0,10), on the circle of radius 10. Setting z to 0 projects the line
    // onto the ellipse's plane.
    return geo::TPoint3D{x * ca + y * sa, (-x * sa + y * ca) / ratio, 0};
  };
  const geo::TPoint3D p = in(p1), q = in(p2);
  geo::TPoint3DList tmp;
  // The mapping is affine and keeps positions along the line in proportion, so limiting the result
  // to the segment is as valid here as in the drawing.
  geo::LineCircleIntersection(p, geo::VectorSubtract(q, p), geo::Origin3D, geo::ZAxis3D, a, segments_only, tmp);
  for (int32_t i = 0; i < tmp.Count(); ++i) {
    // Undoes the mapping in reverse order: the stretch first, then rotation and centre. In the
    // example above (0,10) returns to (0,5). Since the line was flattened, the point takes the
    // centre's z and not the line's own height.
    const double x = tmp[i].x, y = tmp[i].y * ratio;
    const geo::TPoint3D o{x * ca - y * sa + centre.x, x * sa + y * ca + centre.y, centre.z};
    geo::TPoint3D w;
    geo::OcsToWcs(n, o, w);
    points.Add(w);
  }
  return points.Count() > 0;
}

}  // namespace

bool IntersectLineEllipse(TLine_& line, TEllipse_& ellipse, geo::TPoint3DList& points, bool segments_only) {
  return LineEllipse(line.P1(), line.P2(), ellipse, points, segments_only);
}

bool IntersectLineLWPolyline(TLine_& line, TLWPolyline_& pl, geo::TPoint3DList& points, bool segments_only) {
  geo::TPoint3D p1 = line.P1(), p2 = line.P2();
  if (InBlock(line)) {
    p1 = geo::TransformPoint(p1, line.ParentEntityList()->parentMatrix);
    p2 = geo::TransformPoint(p2, line.ParentEntityList()->parentMatrix);
  }
  // The normal is the same for the whole polyline, so it is worked out once, before the segments.
  const geo::TPoint3D n = WorldNormal(pl);
  for (const Segment& s : Segments(pl, true)) {
    // A bulge close to zero means a radius close to infinity, so such a segment is handled as its
    // chord. The radius is chord * (1 + b²) / (4|b|): chord 4 with bulge 1 gives 2, a half circle,
    // while chord 1 with bulge 1e-12 gives about 2.5e11.
    if (std::fabs(s.bulge) > 1e-12) {
      geo::TPoint3D c;
      double r = 0;
      geo::BulgeArcCenter(s.sa, s.sb, s.bulge, c, r);
      geo::TPoint3DList tmp;
      // Centre and radius do not say which of the two arcs between the end points is meant. The
      // sign of the bulge does: positive runs counterclockwise from start to end.
      geo::LineBulgeArcIntersection(p1, geo::VectorSubtract(p2, p1), c, n, r, s.bulge > 0, s.a, s.b, segments_only,
                                    tmp);
      Append(points, tmp);
    } else {
      geo::TPoint3D x;
      if (geo::LineLineIntersection(p1, p2, s.a, s.b, 1e-10, segments_only, x)) points.Add(x);
    }
  }
  return points.Count() > 0;
}

bool IntersectCircleLWPolyline(TCircle_& circle, TLWPolyline_& pl, geo::TPoint3DList& points) {
  const geo::TPoint3D cc = CentreOcs(circle), cn = WorldNormal(circle), n = WorldNormal(pl);
  for (const Segment& s : Segments(pl, true)) {
    geo::TPoint3DList tmp;
    if (s.bulge != 0) {
      geo::TPoint3D c;
      double r = 0;
      geo::BulgeArcCenter(s.sa, s.sb, s.bulge, c, r);
      // The arc's end points go in as object coordinates here, whereas the line and bulge arc
      // primitive is given the world positions.
      geo::CircleBulgeArcIntersection(cc, cn, c, n, circle.Radius(), r, s.bulge > 0, s.sa, s.sb, tmp);
    } else {
      // The polyline segment plays the line and is always finite, hence the fixed true.
      geo::LineCircleIntersection(s.a, geo::VectorSubtract(s.b, s.a), cc, cn, circle.Radius(), true, tmp);
    }
    Append(points, tmp);
  }
  return points.Count() > 0;
}

bool IntersectLWPolylineLWPolyline(TLWPolyline_& a, TLWPolyline_& b, geo::TPoint3DList& points) {
  const geo::TPoint3D na = a.Extrusion(), nb = b.Extrusion();
  for (const Segment& s : Segments(a, false)) {
    for (const Segment& t : Segments(b, false)) {
      geo::TPoint3DList tmp;
      // Each segment is classed on its own, which leads to the four cases below. A centre and
      // radius are computed for a curved segment only and are not read for a straight one.
      const bool sb = std::fabs(s.bulge) > 1e-12, tb = std::fabs(t.bulge) > 1e-12;
      geo::TPoint3D cs, ct;
      double rs = 0, rt = 0;
      if (sb) geo::BulgeArcCenter(s.sa, s.sb, s.bulge, cs, rs);
      if (tb) geo::BulgeArcCenter(t.sa, t.sb, t.bulge, ct, rt);
      if (!sb && !tb) {
        geo::TPoint3D x;
        if (geo::LineLineIntersection(s.a, s.b, t.a, t.b, 1e-10, true, x)) tmp.Add(x);
      } else if (sb && !tb) {
        // The primitive wants the line first, so the straight segment leads whichever polyline it
        // comes from. Centre, normal, radius, sign and end points must then all come from the
        // curved one.
        geo::LineBulgeArcIntersection(t.a, geo::VectorSubtract(t.b, t.a), cs, na, rs, s.bulge > 0, s.a, s.b, true, tmp);
      } else if (!sb && tb) {
        geo::LineBulgeArcIntersection(s.a, geo::VectorSubtract(s.b, s.a), ct, nb, rt, t.bulge > 0, t.a, t.b, true, tmp);
      } else {
        geo::BulgeArcBulgeArcIntersection(cs, na, rs, s.bulge > 0, s.a, s.b, ct, nb, rt, t.bulge > 0, t.a, t.b, tmp);
      }
      Append(points, tmp);
    }
  }
  return points.Count() > 0;
}

namespace {

// A line's end points are stored in world directions, not in object coordinates, so the block
// matrix is applied without the extrusion.
geo::TPoint3D LineStart(const TLine_& l) {
  return InBlock(l) ? geo::TransformPoint(l.P1(), l.ParentEntityList()->parentMatrix) : l.P1();
}
geo::TPoint3D LineEnd(const TLine_& l) {
  return InBlock(l) ? geo::TransformPoint(l.P2(), l.ParentEntityList()->parentMatrix) : l.P2();
}

// A straight piece p-q with the polyline's segments: straight ones by the
// closest approach, bulge arcs by the bulge primitive. A segment counts as
// a bulge arc when its bulge passes bulge_eps in magnitude.
template <class PL>
void PieceWithPolyline(const geo::TPoint3D& p, const geo::TPoint3D& q, const PL& pl, bool elevation, double bulge_eps,
                       bool segments_only, geo::TPoint3DList& points) {
  const geo::TPoint3D n = WorldNormal(pl);
  for (const Segment& s : Segments(pl, elevation)) {
    // With bulge_eps at 0 any non-zero bulge makes an arc, and exactly 0 still takes the straight
    // branch, so the arc centre is never asked for with a zero bulge.
    if (std::fabs(s.bulge) > bulge_eps) {
      geo::TPoint3D c;
      double r = 0;
      BulgeArc(pl, s, c, r);
      geo::TPoint3DList tmp;
      geo::LineBulgeArcIntersection(p, geo::VectorSubtract(q, p), c, n, r, s.bulge > 0, s.a, s.b, segments_only, tmp);
      Append(points, tmp);
    } else {
      geo::TPoint3D x;
      if (geo::LineLineIntersection(p, q, s.a, s.b, 1e-10, segments_only, x)) points.Add(x);
    }
  }
}

// Each segment is tested as a bulge arc or as a finite line against the full circle. The circle's
// centre and normal are fixed for the whole walk, so they are computed once up front.
template <class PL>
void CircleWithPolyline(TCircle_& circle, const PL& pl, bool elevation, geo::TPoint3DList& points) {
  const geo::TPoint3D cc = CentreOcs(circle), cn = WorldNormal(circle), n = WorldNormal(pl);
  for (const Segment& s : Segments(pl, elevation)) {
    geo::TPoint3DList tmp;
    if (s.bulge != 0) {
      geo::TPoint3D c;
      double r = 0;
      BulgeArc(pl, s, c, r);
      geo::CircleBulgeArcIntersection(cc, cn, c, n, circle.Radius(), r, s.bulge > 0, s.sa, s.sb, tmp);
    } else {
      geo::LineCircleIntersection(s.a, geo::VectorSubtract(s.b, s.a), cc, cn, circle.Radius(), true, tmp);
    }
    Append(points, tmp);
  }
}

// Every segment of A with every segment of B.
template <class PL>
void PolylineWithPolyline(const PL& a, const PL& b, double bulge_eps, geo::TPoint3DList& points) {
  const geo::TPoint3D na = a.Extrusion(), nb = b.Extrusion();
  for (const Segment& s : Segments(a, false)) {
    for (const Segment& t : Segments(b, false)) {
      // A new list for each pair keeps results of earlier pairs from being appended again.
      geo::TPoint3DList tmp;
      const bool sb = std::fabs(s.bulge) > bulge_eps, tb = std::fabs(t.bulge) > bulge_eps;
      geo::TPoint3D cs, ct;
      double rs = 0, rt = 0;
      if (sb) BulgeArc(a, s, cs, rs);
      if (tb) BulgeArc(b, t, ct, rt);
      if (!sb && !tb) {
        geo::TPoint3D x;
        if (geo::LineLineIntersection(s.a, s.b, t.a, t.b, 1e-10, true, x)) tmp.Add(x);
      } else if (sb && !tb) {
        geo::LineBulgeArcIntersection(t.a, geo::VectorSubtract(t.b, t.a), cs, na, rs, s.bulge > 0, s.a, s.b, true, tmp);
      } else if (!sb && tb) {
        geo::LineBulgeArcIntersection(s.a, geo::VectorSubtract(s.b, s.a), ct, nb, rt, t.bulge > 0, t.a, t.b, true, tmp);
      } else {
        geo::BulgeArcBulgeArcIntersection(cs, na, rs, s.bulge > 0, s.a, s.b, ct, nb, rt, t.bulge > 0, t.a, t.b, tmp);
      }
      Append(points, tmp);
    }
  }
}

// Polyline segments (outer) with the face's edges (inner); the corners are
// used as stored apart from the block matrix.
template <class PL>
void FaceWithPolyline(const T3DFace_& face, const PL& pl, bool elevation, geo::TPoint3DList& points) {
  // The edges do not depend on the polyline segment, so they are built once and reused in the
  // inner loop.
  const auto edges = Edges(face, false);
  const geo::TPoint3D n = WorldNormal(pl);
  for (const Segment& s : Segments(pl, elevation)) {
    geo::TPoint3D c;
    double r = 0;
    // The arc is worked out once per segment and shared by the four edges. For a straight segment
    // c and r stay unset, and the branch below does not read them.
    if (s.bulge != 0) BulgeArc(pl, s, c, r);
    for (const auto& [e1, e2] : edges) {
      if (s.bulge != 0) {
        geo::TPoint3DList tmp;
        // With a curved segment the roles swap: the face edge is the line and the polyline
        // supplies the arc.
        geo::LineBulgeArcIntersection(e1, geo::VectorSubtract(e2, e1), c, n, r, s.bulge > 0, s.a, s.b, true, tmp);
        Append(points, tmp);
      } else {
        geo::TPoint3D x;
        if (geo::LineLineIntersection(s.a, s.b, e1, e2, 1e-10, true, x)) points.Add(x);
      }
    }
  }
}

// The stored chords of a polyline, the closing one when closed.
template <class PL>
std::vector<std::pair<geo::TPoint3D, geo::TPoint3D>> Chords(const PL& pl) {
  std::vector<std::pair<geo::TPoint3D, geo::TPoint3D>> out;
  const geo::TVertexList& v = pl.VertexList();
  const int32_t n = v.Count();
  // Takes the vertex positions directly, without going through World, and drops the bulge, so a
  // curved segment is represented by the straight line between its ends.
  for (int32_t i = 0; i + 1 < n; ++i) out.emplace_back(v.Items(i)->FP, v.Items(i + 1)->FP);
  if (n >= 2 && pl.Closed()) out.emplace_back(v.Items(n - 1)->FP, v.Items(0)->FP);
  return out;
}

}  // namespace

bool IntersectLinePolyline(TLine_& line, TPolyline_& pl, geo::TPoint3DList& points, bool segments_only) {
  PieceWithPolyline(LineStart(line), LineEnd(line), pl, false, 0, segments_only, points);
  return points.Count() > 0;
}

// Tests the face's outline, not its surface: a line that pierces the middle of the face without
// meeting an edge gives no point.
bool IntersectLine3DFace(TLine_& line, T3DFace_& face, geo::TPoint3DList& points, bool segments_only) {
  const geo::TPoint3D p = LineStart(line), q = LineEnd(line);
  // Tracked separately because the list may already hold points from other pairs, which must not
  // make this call answer true.
  bool added = false;
  for (const auto& [e1, e2] : Edges(face, true)) {
    geo::TPoint3D x;
    if (geo::LineLineIntersection(p, q, e1, e2, 1e-10, segments_only, x)) {
      points.Add(x);
      added = true;
    }
  }
  return added;
}

bool IntersectCirclePolyline(TCircle_& circle, TPolyline_& pl, geo::TPoint3DList& points) {
  CircleWithPolyline(circle, pl, false, points);
  return points.Count() > 0;
}

bool IntersectCircle3DFace(TCircle_& circle, T3DFace_& face, geo::TPoint3DList& points) {
  const geo::TPoint3D cc = CentreOcs(circle), cn = WorldNormal(circle);
  for (const auto& [e1, e2] : Edges(face, true)) {
    geo::TPoint3DList tmp;
    geo::LineCircleIntersection(e1, geo::VectorSubtract(e2, e1), cc, cn, circle.Radius(), true, tmp);
    Append(points, tmp);
  }
  return points.Count() > 0;
}

bool IntersectArc3DFace(TArc_& arc, T3DFace_& face, geo::TPoint3DList& points) {
  const geo::TPoint3D cc = CentreOcs(arc), cn = WorldNormal(arc);
  bool added = false;
  for (const auto& [e1, e2] : Edges(face, true)) {
    geo::TPoint3DList tmp;
    geo::LineArcIntersection(e1, geo::VectorSubtract(e2, e1), cc, cn, arc.Radius(), arc.Angle(), arc.EndAngle(), true,
                             tmp);
    // Looks at this edge's own result, so points that were in the list before the call do not
    // count.
    added = added || tmp.Count() > 0;
    Append(points, tmp);
  }
  return added;
}

bool IntersectArcPolyline(TArc_& arc, TPolyline_& pl, geo::TPoint3DList& points) {
  const geo::TPoint3D cc = CentreOcs(arc), cn = WorldNormal(arc), n = WorldNormal(pl);
  for (const Segment& s : Segments(pl, false)) {
    geo::TPoint3DList tmp;
    if (s.bulge != 0) {
      geo::TPoint3D c;
      double r = 0;
      BulgeArc(pl, s, c, r);
      // Both curves are limited here: the arc by its stored angles, the segment by its end points
      // and the direction of its bulge.
      geo::ArcBulgeArcIntersection(cc, cn, arc.Radius(), arc.Angle(), arc.EndAngle(), c, n, r, s.bulge > 0, s.sa, s.sb,
                                   tmp);
    } else {
      geo::LineArcIntersection(s.a, geo::VectorSubtract(s.b, s.a), cc, cn, arc.Radius(), arc.Angle(), arc.EndAngle(),
                               true, tmp);
    }
    Append(points, tmp);
  }
  return points.Count() > 0;
}

bool Intersect3DFace3DFace(T3DFace_& a, T3DFace_& b, geo::TPoint3DList& points) {
  // Edges of b are computed outside the loop, as they are the same for every edge of a. Up to 16
  // edge pairs are tested, and faces that share a corner can report it more than once.
  const auto eb = Edges(b, true);
  for (const auto& [p, q] : Edges(a, true)) {
    for (const auto& [e1, e2] : eb) {
      geo::TPoint3D x;
      if (geo::LineLineIntersection(p, q, e1, e2, 1e-10, true, x)) points.Add(x);
    }
  }
  return points.Count() > 0;
}

bool Intersect3DFaceLWPolyline(T3DFace_& face, TLWPolyline_& pl, geo::TPoint3DList& points) {
  // Passing true gives every vertex the polyline's elevation as z; the general polyline below
  // keeps the z of its vertices.
  FaceWithPolyline(face, pl, true, points);
  return points.Count() > 0;
}

bool Intersect3DFacePolyline(T3DFace_& face, TPolyline_& pl, geo::TPoint3DList& points) {
  FaceWithPolyline(face, pl, false, points);
  return points.Count() > 0;
}

bool IntersectPolylinePolyline(TPolyline_& a, TPolyline_& b, geo::TPoint3DList& points) {
  PolylineWithPolyline(a, b, 0, points);
  return points.Count() > 0;
}

bool IntersectEllipsePolyline(TEllipse_& ellipse, TPolyline_& pl, geo::TPoint3DList& points) {
  bool found = false;
  // LineEllipse stands left of the ||, so it runs for every chord; the other way round, the walk
  // would stop adding points after the first hit. It answers for the whole list, so found also
  // becomes true when the caller passed in points, provided there is at least one chord.
  for (const auto& [p, q] : Chords(pl)) found = LineEllipse(p, q, ellipse, points, true) || found;
  return found;
}

bool IntersectEllipse3DFace(TEllipse_& ellipse, T3DFace_& face, geo::TPoint3DList& points) {
  const geo::TPoint3D c[4] = {face.P1(), face.P2(), face.P3(), face.P4()};
  bool found = false;
  // The modulo closes the outline: i = 3 gives the edge from P4 back to P1.
  for (int i = 0; i < 4; ++i) found = LineEllipse(c[i], c[(i + 1) % 4], ellipse, points, true) || found;
  return found;
}

namespace {

// The crossings of the snapping entity with one candidate, by the table of
// pairs: each row tests the candidate's class in order and the first match
// decides; a pair without a routine adds nothing.
void Crossings(TCAD_Entity& self, TCAD_Entity* c, geo::TPoint3DList& pts) {
  auto* cl = dynamic_cast<TLine_*>(c);
  if (cl != nullptr && c->EntityKind() != ekLine) cl = nullptr;  // rays and construction lines have no crossings
  auto* ce = dynamic_cast<TEllipse_*>(c);
  // TArc_ is also a TCircle_, so an arc sets both ca and cc. Rows that treat arcs separately must
  // test ca before cc, or the arc's angles would be ignored.
  auto* ca = dynamic_cast<TArc_*>(c);
  auto* cc = dynamic_cast<TCircle_*>(c);
  auto* cp = dynamic_cast<TLWPolyline_*>(c);
  auto* cy = dynamic_cast<TPolyline_*>(c);
  auto* cf = dynamic_cast<T3DFace_*>(c);
  // The kind test keeps rays and construction lines out of this row too. They match none of the
  // later rows as lines, so as the snapping entity they get no line crossings.
  if (auto* l = dynamic_cast<TLine_*>(&self); l && self.EntityKind() == ekLine) {
    if (cl)
      IntersectLineLine(*l, *cl, pts, true);
    else if (cf)
      IntersectLine3DFace(*l, *cf, pts, true);
    else if (ce)
      IntersectLineEllipse(*l, *ce, pts, true);
    else if (ca)
      IntersectLineArc(*l, *ca, pts, true);
    else if (cc)
      IntersectLineCircle(*l, *cc, pts, true);
    else if (cp)
      IntersectLineLWPolyline(*l, *cp, pts, true);
    else if (cy)
      IntersectLinePolyline(*l, *cy, pts, true);
    else if (auto* ins = dynamic_cast<TInsert_*>(c)) {
      // The block's entities, placed by the insert for the time of the test.
      if (TCAD_Block* b = ins->Block()) {
        // The reference is needed: the entities find their placement through their parent list, so
        // the matrix must be set on that list itself and not on a copy.
        TCAD_EntityList& list = b->EntityList();
        list.parentMatrix = ins->GetOCS_WCS();
        try {
          for (int32_t i = 0; i < list.Count(); ++i) {
            // The recursion treats each block entity as an ordinary candidate, including a nested
            // insert. Skipping self matters when the line belongs to this block, since it would
            // otherwise be tested against itself.
            if (list.GetEntity(i) != &self) Crossings(self, list.GetEntity(i), pts);
          }
        } catch (...) {
          // The matrix is state on the block's list that outlives this call. If an exception left
          // the insert's placement there, later readers would see the block's entities shifted, so
          // it is reset before the exception travels on.
          list.parentMatrix = geo::UnitMatrix;
          throw;
        }
        list.parentMatrix = geo::UnitMatrix;
      }
    }
  } else if (auto* e = dynamic_cast<TEllipse_*>(&self)) {
    // Ellipses have routines for faces, lines and general polylines. A lightweight polyline
    // matches no branch here and adds nothing.
    if (cf)
      IntersectEllipse3DFace(*e, *cf, pts);
    else if (cl)
      IntersectLineEllipse(*cl, *e, pts, true);
    else if (ce || ca || cc)
      return;
    else if (cy)
      IntersectEllipsePolyline(*e, *cy, pts);
  } else if (auto* a = dynamic_cast<TArc_*>(&self)) {
    // An arc against a lightweight polyline has no branch in this row, although the polyline's own
    // row does handle arcs, so the result depends on which of the two is snapping.
    if (cl)
      IntersectLineArc(*cl, *a, pts, true);
    else if (ce)
      return;
    else if (ca)
      IntersectArcArc(*a, *ca, pts);
    else if (cc)
      IntersectCircleArc(*cc, *a, pts);
    else if (cf)
      IntersectArc3DFace(*a, *cf, pts);
    else if (cy)
      IntersectArcPolyline(*a, *cy, pts);
  } else if (auto* ci = dynamic_cast<TCircle_*>(&self); ci && self.EntityKind() == ekCircle) {
    if (ce)
      return;
    else if (cl)
      IntersectLineCircle(*cl, *ci, pts, true);
    else if (ca)
      IntersectCircleArc(*ci, *ca, pts);
    else if (cc)
      IntersectCircleCircle(*ci, *cc, pts);
    else if (cp)
      IntersectCircleLWPolyline(*ci, *cp, pts);
    else if (cy)
      IntersectCirclePolyline(*ci, *cy, pts);
    else if (cf)
      IntersectCircle3DFace(*ci, *cf, pts);
  } else if (auto* py = dynamic_cast<TPolyline_*>(&self)) {
    // The pair routines have a fixed parameter order, so the candidate often goes first and the
    // snapping polyline second. The points found are the same kind of world points either way.
    if (ce)
      IntersectEllipsePolyline(*ce, *py, pts);
    else if (cl)
      IntersectLinePolyline(*cl, *py, pts, true);
    else if (ca)
      IntersectArcPolyline(*ca, *py, pts);
    else if (cc)
      IntersectCirclePolyline(*cc, *py, pts);
    else if (cf)
      Intersect3DFacePolyline(*cf, *py, pts);
    else if (cy)
      IntersectPolylinePolyline(*py, *cy, pts);
  } else if (auto* pl = dynamic_cast<TLWPolyline_*>(&self)) {
    if (ce)
      return;
    else if (cl)
      IntersectLineLWPolyline(*cl, *pl, pts, true);
    else if (cc)
      IntersectCircleLWPolyline(*cc, *pl, pts);  // arcs as full circles
    else if (cf)
      Intersect3DFaceLWPolyline(*cf, *pl, pts);
    else if (cp)
      IntersectLWPolylineLWPolyline(*pl, *cp, pts);
  } else if (auto* f = dynamic_cast<T3DFace_*>(&self)) {
    if (ce)
      IntersectEllipse3DFace(*ce, *f, pts);
    else if (cl)
      IntersectLine3DFace(*cl, *f, pts, true);
    else if (cc)
      IntersectCircle3DFace(*cc, *f, pts);  // arcs as full circles
    else if (cf)
      Intersect3DFace3DFace(*f, *cf, pts);
    else if (cp)
      Intersect3DFaceLWPolyline(*f, *cp, pts);
    else if (cy)
      Intersect3DFacePolyline(*f, *cy, pts);
  }
}

}  // namespace

bool SnapIntersections(TCAD_Entity& self, geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci,
                       TFangResult& result) {
  // Without the mapping function no point can be compared with the cursor, so the search is not
  // started.
  if (!fci.map_fn) return false;
  // The line and the circle leave out the entity the caller excludes.
  const bool excludes = (dynamic_cast<TLine_*>(&self) != nullptr && self.EntityKind() == ekLine) ||
                        (dynamic_cast<TCircle_*>(&self) != nullptr && self.EntityKind() == ekCircle);
  geo::TPoint3DList pts;
  // A negative inx starts at 0. Cast directly to size_t, -1 would become a huge index and the loop
  // would skip all candidates.
  for (size_t k = static_cast<size_t>(std::max(inx, 0)); k < result.EList.size(); ++k) {
    TCAD_Entity* c = result.EList[k];
    if (c == nullptr || c == &self) continue;
    if (excludes && c == fci.ExcludeEntity) continue;
    Crossings(self, c, pts);
  }
  bool found = false;
  // A local, non-const copy, because map_fn takes the matrix by pointer.
  geo::Matrix m = self.PickMatrix(fci);
  const geo::Matrix world = self.WorldMatrix();
  for (int32_t i = 0; i < pts.Count(); ++i) {
    geo::TPoint3D local;
    // The crossings are in world coordinates, while the pick matrix starts from the entity's own.
    // Undoing the world matrix first keeps it from being applied twice on the way to the screen.
    geo::InverseTransformPoint(world, pts[i], local);
    // The loop goes on after a hit, so a later crossing still gets its chance against the one
    // accepted before. The original world point is handed over as the snap position, not the local
    // one.
    if (self.Check_closest_vertex(fci.map_fn(local, &m), p, result, osIntersection, pts[i])) {
      result.Entity = &self;
      found = true;
    }
  }
  return found;
}

// The forwarders in this group hold no logic of their own; Crossings tells the classes apart by
// dynamic type. A further class needs a row there as well as a forwarder, or it will find nothing.
bool TLine_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

bool TCircle_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

// Because arcs count as full circles in this row, the snap can offer a point on the missing part
// of an arc.
bool TLWPolyline_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

bool TPolyline_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

bool T3DFace_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

bool TArc_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

// Elliptical arcs take part as whole ellipses, so a crossing outside the drawn part is offered as
// well.
bool TEllipse_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  return SnapIntersections(*this, p, inx, fci, result);
}

}  // namespace velta::cad
