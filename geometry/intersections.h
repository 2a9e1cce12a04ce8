// Intersections of lines, planes, circles, arcs and polyline bulge arcs.
//
// A planar curve is given by its centre in its object coordinate system
// (OCS, whose z is the plane's elevation), its normal (the extrusion
// direction), its radius and, for an arc, start and end angles in radians
// (counter-clockwise in the OCS); a bulge arc by its segment's start and end
// vertices (OCS) and the sign of its bulge. A line is a point P and a
// direction D in world coordinates; its parameter is 0 at P and 1 at P + D.
// Results are world points appended to a TPoint3DList; points already in
// the list stay as they are.
#pragma once

#include "geometry/lists.h"
#include "geometry/types.h"

namespace velta::geo {

// z of the cross product of two vectors of the XY plane.
double CrossZ(const TPoint3D& a, const TPoint3D& b);

// Closest approach of the lines P1 + s (P2 - P1) and Q1 + t (Q2 - Q1). Lines
// whose squared distance q passes q^4 <= 1e-5 count as meeting (about 0.237
// length units); parallel lines only when they coincide. param_p and param_q
// are written once computed, point only when the lines meet.
bool LineLineIntersectionParams(const TPoint3D& p1, const TPoint3D& p2, const TPoint3D& q1, const TPoint3D& q2,
                                double eps, bool segments_only, double& param_p, double& param_q, TPoint3D& point);
bool LineLineIntersection(const TPoint3D& p1, const TPoint3D& p2, const TPoint3D& q1, const TPoint3D& q2, double eps,
                          bool segments_only, TPoint3D& point);
bool LineZPlaneIntersection(const TPoint3D& p, const TPoint3D& d, bool segments_only, double height, TPoint3D& x);
bool LineCircleIntersection(const TPoint3D& p, const TPoint3D& d, const TPoint3D& center, const TPoint3D& extrusion,
                            double radius, bool segments_only, TPoint3DList& points);
bool LineArcIntersection(const TPoint3D& p, const TPoint3D& d, const TPoint3D& center, const TPoint3D& extrusion,
                         double radius, double start_angle, double end_angle, bool segments_only, TPoint3DList& points);
bool LineBulgeArcIntersection(const TPoint3D& p, const TPoint3D& d, const TPoint3D& bulge_center,
                              const TPoint3D& extrusion, double radius, bool positive, const TPoint3D& seg_start,
                              const TPoint3D& seg_end, bool segments_only, TPoint3DList& points);
// Planes normal_a . X = center_a.z and normal_b . X = center_b.z.
bool PlanePlaneIntersection(const TPoint3D& center_a, const TPoint3D& normal_a, const TPoint3D& center_b,
                            const TPoint3D& normal_b, TPoint3D& direction, TPoint3D& point);
bool IntersectCircleCircle(const TPoint3D& center_a, const TPoint3D& normal_a, const TPoint3D& center_b,
                           const TPoint3D& normal_b, double radius_a, double radius_b, TPoint3DList& points);

// A circle, a circular arc or a bulge arc with the data its side test needs.
struct PlanarCurve {
  enum class Kind { Circle, Arc, Bulge };
  Kind kind = Kind::Circle;
  TPoint3D center{};
  TPoint3D normal{0, 0, 1};
  double radius = 0;
  double start_angle = 0, end_angle = 0;  // Arc
  bool positive = true;                   // Bulge
  TPoint3D seg_start{}, seg_end{};        // Bulge

  static PlanarCurve Circle(const TPoint3D& c, const TPoint3D& n, double r) { return {Kind::Circle, c, n, r}; }
  static PlanarCurve Arc(const TPoint3D& c, const TPoint3D& n, double r, double s, double e) {
    return {Kind::Arc, c, n, r, s, e};
  }
  static PlanarCurve Bulge(const TPoint3D& c, const TPoint3D& n, double r, bool positive, const TPoint3D& seg_start,
                           const TPoint3D& seg_end) {
    return {Kind::Bulge, c, n, r, 0, 0, positive, seg_start, seg_end};
  }
};

// Whether a world point of the curve's circle lies on its arc (always for a
// full circle).
bool PointOnCurveArc(const PlanarCurve& curve, const TPoint3D& world_point, double tolerance);

bool IntersectCircleArc(const TPoint3D& circle_center, const TPoint3D& circle_normal, const TPoint3D& arc_center,
                        const TPoint3D& arc_normal, double circle_radius, double arc_radius, double arc_start,
                        double arc_end, TPoint3DList& points);
bool CircleBulgeArcIntersection(const TPoint3D& circle_center, const TPoint3D& circle_normal,
                                const TPoint3D& bulge_center, const TPoint3D& bulge_normal, double circle_radius,
                                double bulge_radius, bool positive, const TPoint3D& seg_start, const TPoint3D& seg_end,
                                TPoint3DList& points);
// Two restricted curves (arc or bulge arc each).
bool RestrictedCurvesIntersection(const PlanarCurve& a, const PlanarCurve& b, TPoint3DList& points);
bool ArcArcIntersection(const TPoint3D& center_a, const TPoint3D& normal_a, double radius_a, double start_a,
                        double end_a, const TPoint3D& center_b, const TPoint3D& normal_b, double radius_b,
                        double start_b, double end_b, TPoint3DList& points);
bool ArcBulgeArcIntersection(const TPoint3D& arc_center, const TPoint3D& arc_normal, double arc_radius,
                             double arc_start, double arc_end, const TPoint3D& bulge_center,
                             const TPoint3D& bulge_normal, double bulge_radius, bool positive,
                             const TPoint3D& seg_start, const TPoint3D& seg_end, TPoint3DList& points);
bool BulgeArcBulgeArcIntersection(const TPoint3D& center_a, const TPoint3D& normal_a, double radius_a, bool positive_a,
                                  const TPoint3D& start_a, const TPoint3D& end_a, const TPoint3D& center_b,
                                  const TPoint3D& normal_b, double radius_b, bool positive_b, const TPoint3D& start_b,
                                  const TPoint3D& end_b, TPoint3DList& points);

// What the entity routines read of the CAD library's entities. For an entity
// of a block list the stored coordinates are block-local and in_block with
// the block placement matrix takes them into the drawing.
struct EntityPlacement {
  bool in_block = false;
  Matrix parent_matrix = UnitMatrix;
};
struct LineEntityData {
  TPoint3D FP1{}, FP2{};
  EntityPlacement placement;
};
struct CircleEntityData {
  TPoint3D Fp1{};  // centre in the OCS of FExtrusion
  TPoint3D FExtrusion{0, 0, 1};
  double FRadius = 0;
  EntityPlacement placement;
};
struct ArcEntityData : CircleEntityData {
  double FAngle = 0;     // start angle, radians
  double FEndAngle = 0;  // end angle, radians
};

bool IntersectLineLine(const LineEntityData& line, const LineEntityData& line2, TPoint3D& point, bool segments_only);
bool IntersectLineCircle(const LineEntityData& line, const CircleEntityData& circle, TPoint3DList& points,
                         bool segments_only);
bool IntersectLineArc(const LineEntityData& line, const ArcEntityData& arc, TPoint3DList& points, bool segments_only);
bool IntersectArcArc(const ArcEntityData& arc, const ArcEntityData& arc2, TPoint3DList& points);

}  // namespace velta::geo
