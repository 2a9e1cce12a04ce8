// Free routines on points, vectors and 4 x 4 transforms, including the
// conversion between a planar entity's object coordinate system (OCS) and
// world coordinates (WCS).
//
// Angles are radians unless a name or comment says degrees. No routine checks
// for zero lengths or divisors unless stated: degenerate input follows IEEE
// arithmetic (infinities and NaNs), never an error.
#pragma once

#include <functional>

#include "geometry/types.h"

namespace velta::geo {

// Caller-supplied projection from drawing coordinates to pixels.
using coord_convert = std::function<ScreenPoint(const TPoint3D& p, pMatrix ocs)>;

// ---- construction and copying ----
inline TPoint3D MakePoint3D(double x, double y, double z) { return {x, y, z}; }
inline TPoint2D MakePoint2D(double x, double y) { return {x, y}; }
inline ScreenPoint MakeScreenPoint(int32_t x, int32_t y) { return {x, y}; }
inline TPoint3D Point2DTo3D(const TPoint2D& p, int32_t z) { return {p.x, p.y, static_cast<double>(z)}; }
inline TPoint4D Point3DTo4D(const TPoint3D& p, double w) { return {p.x, p.y, p.z, w}; }
void SwapPoints3D(TPoint3D& p, TPoint3D& q);
void SwapInteger(int32_t& a, int32_t& b);

// ---- arithmetic ----
inline TPoint3D VectorAdd(const TPoint3D& p, const TPoint3D& q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
inline TPoint3D VectorSubtract(const TPoint3D& p, const TPoint3D& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
// The vector from a to b.
inline TPoint3D VectorFromTo(const TPoint3D& a, const TPoint3D& b) { return VectorSubtract(b, a); }
inline ScreenPoint ScreenPointSubtract(const ScreenPoint& p, const ScreenPoint& q) { return {p.X - q.X, p.Y - q.Y}; }
inline TPoint3D VectorScale(const TPoint3D& v, double f) { return {v.x * f, v.y * f, v.z * f}; }
inline TPoint3D PointPlusScaledVector(const TPoint3D& p, const TPoint3D& v, double f) {
  return {p.x + v.x * f, p.y + v.y * f, p.z + v.z * f};
}
inline TPoint3D VectorNegate(const TPoint3D& v) { return {-v.x, -v.y, -v.z}; }
inline TPoint3D MidPoint(const TPoint3D& p, const TPoint3D& q) {
  return {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
}
inline TPoint3D OffsetX(const TPoint3D& p, double d) { return {p.x + d, p.y, p.z}; }
inline TPoint3D OffsetY(const TPoint3D& p, double d) { return {p.x, p.y + d, p.z}; }
inline TPoint3D OffsetZ(const TPoint3D& p, double d) { return {p.x, p.y, p.z + d}; }
double Hypot3D(double a, double b, double c);
double VectorLength(const TPoint3D& v);
double VectorNorm(const TPoint3D& v);
double Distance3D(const TPoint3D& p, const TPoint3D& q);
// Distance in the XY plane; z ignored.
double DistanceXY(const TPoint3D& p, const TPoint3D& q);
// Squared pixel distance, computed in 64-bit integers first.
double ScreenDistanceSqr(const ScreenPoint& p, const ScreenPoint& q);
// v / |v|; a zero vector yields NaN components.
TPoint3D VectorNormalize(const TPoint3D& v);
inline double DotProduct(const TPoint3D& p, const TPoint3D& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
inline TPoint3D CrossProduct(const TPoint3D& p, const TPoint3D& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

// ---- comparisons and extremes ----
// Inclusive per-coordinate tolerance; eps 0 means 1e-16.
bool PointsEqual(const TPoint3D& p, const TPoint3D& q, double eps);
// x and y exactly equal, z ignored.
inline bool PointsEqualXY(const TPoint3D& p, const TPoint3D& q) { return p.x == q.x && p.y == q.y; }
void MaxPoint3D(TPoint3D& p, const TPoint3D& q);
void MinPoint3D(TPoint3D& p, const TPoint3D& q);
void MaxScreenPoint(ScreenPoint& p, const ScreenPoint& q);
void MinScreenPoint(ScreenPoint& p, const ScreenPoint& q);
void NormalizeScreenRect(const ScreenPoint& p1, const ScreenPoint& p2, ScreenPoint& top_left,
                         ScreenPoint& bottom_right);

// ---- angles, polar points and rotations in the XY plane ----
// Into [0, 2 pi]; 2 pi itself is kept. Infinities and NaN come back as
// they are.
double NormalizeAngle(double a);
TPoint3D PolarPoint(const TPoint3D& p, double distance, double angle);
TPoint3D PolarPointDeg(const TPoint3D& p, double distance, double angle_deg);
// Angle at c between ca and cb in degrees, [0, 180]; 0 when a side is zero.
double AngleAtVertex(const TPoint3D& a, const TPoint3D& b, const TPoint3D& c);
// Direction angle of v from +X in degrees, [0, 360); v.z takes part.
double VectorAngleXY(const TPoint3D& v);
// Rotates p about center in the XY plane, counter-clockwise by angle_deg; the
// result takes center's z.
void RotatePointXY(const TPoint3D& center, const TPoint3D& p, TPoint3D& r, double angle_deg);
// Rodrigues' rotation about the axis through center (right-handed).
void RotatePointAroundAxis(const TPoint3D& p, const TPoint3D& center, const TPoint3D& axis, TPoint3D& r,
                           double angle_deg);
// Foot of the perpendicular from p onto the line ab; p when a and b coincide.
void ProjectPointOnLine(const TPoint3D& p, const TPoint3D& a, const TPoint3D& b, TPoint3D& r);
double PointLineDistance(const TPoint3D& p, const TPoint3D& a, const TPoint3D& b);

// ---- point and rectangle tests ----
bool PointInScreenRect(const ScreenPoint& p, const ScreenPoint& corner1, const ScreenPoint& corner2);
// Both ends inside the rectangle top-left corner1, bottom-right corner2, left
// and top edges inside, right and bottom edges outside.
bool LineInsideRect(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& corner1, const ScreenPoint& corner2);
bool LineIntersectsRect(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& corner1,
                        const ScreenPoint& corner2);
bool PointInRect2D(const TPoint2D& p, const TPoint2D& min, const TPoint2D& max);
// Even-odd crossing test in the XY plane, the polygon closed implicitly.
bool PointInPolygon(const TPoint3D& p, const TPointList& polygon);

// ---- matrices ----
// Heap matrix set to the identity; release with FreeMatrix.
pMatrix NewIdentityMatrix();
void FreeMatrix(pMatrix& m);
Matrix TranslationMatrix(const TPoint3D& p);
Matrix ScaleMatrix(const TPoint3D& p);
// S in all four diagonal places: TransformPoint divides it out again.
Matrix ScaleMatrixUniform(double s);
// Rotation about Z from the sine and the cosine of an angle: cosine on the
// diagonal, val[0][1] = -sine, val[1][0] = +sine. Because points are row
// vectors, the matrix turns a point by MINUS that angle (clockwise seen from
// +Z for a positive angle). Pass sin(-a), cos(-a) to turn by +a.
Matrix RotationMatrixZ(double sine, double cosine);
// Rotation about Y from the sine and the cosine of an angle: cosine on the
// diagonal, val[0][2] = +sine, val[2][0] = -sine. Like RotationMatrixZ it turns
// row vectors by MINUS the angle about +Y.
Matrix RotationMatrixY(double sine, double cosine);
// Rows 0..2 = (x, 0), (y, 0), (z, 0); row 3 = (0, 0, 0, 1).
Matrix AxisMatrix(const TPoint3D& x, const TPoint3D& y, const TPoint3D& z);
// a x b: a applied first.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
// m2 when m1 is null, m1 when m2 is null, else a pointer to a per-thread
// result buffer holding m1 x m2, valid until the next multiplying call on the
// same thread.
pMatrix CombineMatrix(pMatrix m1, pMatrix m2);
// Full homogeneous transform; the weight w is summed in single precision.
TPoint3D TransformPoint(const TPoint3D& p, const Matrix& m);
// (x, y, z, 1) * m with the first three columns, no division.
TPoint3D TransformPointAffine(const Matrix& m, const TPoint3D& p);
inline TPoint3D TransformPointAffine(const TPoint3D& p, const Matrix& m) { return TransformPointAffine(m, p); }
// In-place Gauss-Jordan inversion with partial (row) pivoting. Returns false
// for a singular matrix (a zero or non-finite pivot); m then holds non-finite
// elements.
bool InvertMatrix(Matrix& m);
void InverseTransformPoint(const Matrix& m, const TPoint3D& p, TPoint3D& r);
// Single-precision determinants and the adjugate inverse.
float Determinant3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3);
float MatrixDeterminant(const Matrix& m);
void AdjointMatrix(Matrix& m);
void ScaleMatrixElements(Matrix& m, float factor);
// Adjugate over determinant in single precision; the identity when
// |det| < InvertEpsilon or det is NaN.
void InvertMatrixAdjoint(Matrix& m);

// ---- boxes ----
// Corners x fastest, then y, then z, from min to max.
TPointList CubeCornerPoints(const TPoint3D& min, const TPoint3D& max);
// Corners beginning with corner2 (see the implementation for the order).
void BoxCornerPoints(const TPoint3D& corner1, const TPoint3D& corner2, TPointList& points);
void TransformedCubeCornerPoints(const TPoint3D& corner1, const TPoint3D& corner2, const Matrix& m, TPointList& points);

// ---- OCS and WCS (arbitrary-axis rule with its 1/64 threshold) ----
// The axis matrix of an extrusion direction: identity for +Z (within 1e-10).
Matrix OcsAxisMatrix(const TPoint3D& extrusion);
void OcsToWcs(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r);
inline void PointOcsToWcs(const TPoint3D& p, const TPoint3D& extrusion, TPoint3D& r) { OcsToWcs(extrusion, p, r); }
// Through the single-precision adjugate inverse: a round trip keeps about
// seven significant digits; a zero extrusion leaves the point unchanged.
void WcsToOcs(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r);
inline void PointWcsToOcs(const TPoint3D& p, const TPoint3D& extrusion, TPoint3D& r) { WcsToOcs(extrusion, p, r); }

}  // namespace velta::geo
