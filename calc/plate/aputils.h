// Anchor-pattern tests on the geometry type code and the plane-vector helpers
// shared by the plate library and both design libraries.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace velta::calc {

// The spacing values of the geometry item: b1, b4, d1, d4, b5, d5.
enum class TEingabeTyp { tb1, tb4, td1, td4, tb5, td5 };

// Questions about the geometry type code (plate form and anchor pattern in one
// integer).
struct TAPUtils {
  static bool IsEinzelDuebel(int32_t code);
  static bool IsDreierGruppe(int32_t code);
  static bool IsSechserGruppe(int32_t code);
  static bool IsAchterGruppe(int32_t code);
  // True when the pattern has that spacing value; any value outside the
  // enumeration gives false.
  static bool IsEditValueValid(TEingabeTyp value, int32_t code);
};

// A plane rectangle: left x, top y, right x, bottom y.
struct TRect2D {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Plane vectors; angles in degrees.
TRect2D MakeRect2D(double left, double top, double right, double bottom);
geo::TPoint2D Point3DTo2D(const geo::TPoint3D& p);
bool PointsEqual2D(const geo::TPoint2D& p, const geo::TPoint2D& q);
geo::TPoint2D VectorSub2D(const geo::TPoint2D& p, const geo::TPoint2D& q);
geo::TPoint2D MidPoint2D(const geo::TPoint2D& p, const geo::TPoint2D& q);
double Distance2D(const geo::TPoint2D& p, const geo::TPoint2D& q);
geo::TPoint2D PolarPoint2D(const geo::TPoint2D& p, double angle_deg, double distance);
// The angle at r between r->p and r->q, 0 to 180.
double AngleBetween2D(const geo::TPoint2D& p, const geo::TPoint2D& q, const geo::TPoint2D& r);
// Direction of v from the +x axis, 0 to below 360; 0 for a null vector.
double VectorAngle2D(const geo::TPoint2D& v);
// left <= x <= right and bottom <= y <= top.
bool IsPointInRect2D(const geo::TPoint2D& p, const TRect2D& rect);
// Foot of the perpendicular from p onto the line a-b (p itself when a and b
// coincide within 1e-10).
geo::TPoint2D ProjectPointOnLine2D(const geo::TPoint2D& p, const geo::TPoint2D& a, const geo::TPoint2D& b);
// Crossing of the infinite lines p1-p2 and q1-q2; false for degenerate or
// parallel lines (s is then left unchanged).
bool LineIntersection2D(const geo::TPoint2D& p1, const geo::TPoint2D& p2, const geo::TPoint2D& q1,
                        const geo::TPoint2D& q2, geo::TPoint2D& s);

}  // namespace velta::calc
