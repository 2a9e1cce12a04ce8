/*
 * Computes lengths, angles and rotations, tests points and lines against rectangles and polygons,
 * and builds, combines and inverts 4 x 4 transforms. Small vector helpers feed the larger
 * routines: normalised cross products become the rows of an axis matrix, which TransformPoint then
 * applies to a row vector. There are two inverses, one in double precision that reports a singular
 * matrix and one in single precision that falls back to the identity; the OCS conversion uses the
 * second. Apart from the per-thread buffer of CombineMatrix no state is kept between calls.
 */
#include "geometry/utilities.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velta::geo {

void SwapPoints3D(TPoint3D& p, TPoint3D& q) { std::swap(p, q); }
void SwapInteger(int32_t& a, int32_t& b) { std::swap(a, b); }

double Hypot3D(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }
double VectorLength(const TPoint3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
double VectorNorm(const TPoint3D& v) { return Hypot3D(v.x, v.y, v.z); }
double Distance3D(const TPoint3D& p, const TPoint3D& q) { return VectorLength(VectorSubtract(p, q)); }
double DistanceXY(const TPoint3D& p, const TPoint3D& q) {
  const double dx = p.x - q.x, dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}
double ScreenDistanceSqr(const ScreenPoint& p, const ScreenPoint& q) {
  // The differences are exact in 64 bits; their squares can exceed 2^63 and
  // are therefore summed as doubles.
  const double dx = static_cast<double>(int64_t{p.X} - q.X);
  const double dy = static_cast<double>(int64_t{p.Y} - q.Y);
  return dx * dx + dy * dy;
}
TPoint3D VectorNormalize(const TPoint3D& v) {
  const double l = VectorLength(v);
  return {v.x / l, v.y / l, v.z / l};
}

bool PointsEqual(const TPoint3D& p, const TPoint3D& q, double eps) {
  // Neighbouring doubles from about 1 upwards lie more than 1e-16 apart, so there this amounts to
  // exact equality; only smaller coordinates get any tolerance. A NaN makes the result false.
  if (eps == 0) eps = 1e-16;
  return std::fabs(p.x - q.x) <= eps && std::fabs(p.y - q.y) <= eps && std::fabs(p.z - q.z) <= eps;
}
// Grows p towards q coordinate by coordinate. A NaN in q fails the comparison and leaves p as it
// was.
void MaxPoint3D(TPoint3D& p, const TPoint3D& q) {
  if (q.x > p.x) p.x = q.x;
  if (q.y > p.y) p.y = q.y;
  if (q.z > p.z) p.z = q.z;
}
void MinPoint3D(TPoint3D& p, const TPoint3D& q) {
  if (q.x < p.x) p.x = q.x;
  if (q.y < p.y) p.y = q.y;
  if (q.z < p.z) p.z = q.z;
}
void MaxScreenPoint(ScreenPoint& p, const ScreenPoint& q) {
  if (q.X > p.X) p.X = q.X;
  if (q.Y > p.Y) p.Y = q.Y;
}
void MinScreenPoint(ScreenPoint& p, const ScreenPoint& q) {
  if (q.X < p.X) p.X = q.X;
  if (q.Y < p.Y) p.Y = q.Y;
}
// The smaller Y counts as top. The outputs must be other variables than the inputs, because
// top_left is stored before p1 and p2 are read again for bottom_right.
void NormalizeScreenRect(const ScreenPoint& p1, const ScreenPoint& p2, ScreenPoint& top_left,
                         ScreenPoint& bottom_right) {
  top_left = {std::min(p1.X, p2.X), std::min(p1.Y, p2.Y)};
  bottom_right = {std::max(p1.X, p2.X), std::max(p1.Y, p2.Y)};
}

// 7 becomes about 0.717 and -1 about 5.283. For large values fmod keeps the sign of a, so a
// negative remainder still passes through the second loop.
double NormalizeAngle(double a) {
  if (!std::isfinite(a)) return a;  // the loops below would never end
  const double two_pi = 2 * Pi;
  // Far from the range a subtraction of 2 pi no longer changes the value;
  // the remainder brings it close first.
  if (std::fabs(a) > 1e6) a = std::fmod(a, two_pi);
  while (a > two_pi) a -= two_pi;
  while (a < 0) a += two_pi;
  return a;
}
TPoint3D PolarPoint(const TPoint3D& p, double distance, double angle) {
  return {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle), p.z};
}
TPoint3D PolarPointDeg(const TPoint3D& p, double distance, double angle_deg) {
  return PolarPoint(p, distance, angle_deg * Pi / 180);
}
// Law of cosines, each side named after the opposite corner. With a = (1,0,0), b = (0,1,0) and c
// at the origin, la = lb = 1 and lc squared is 2, so the cosine is 0 and the angle 90.
double AngleAtVertex(const TPoint3D& a, const TPoint3D& b, const TPoint3D& c) {
  const double la = Distance3D(b, c), lb = Distance3D(a, c), lc = Distance3D(a, b);
  if (std::fabs(la) <= 1e-12 || std::fabs(lb) <= 1e-12) return 0;
  double cs = (la * la + lb * lb - lc * lc) / (2 * la * lb);
  // Rounding can push the quotient slightly past 1 for nearly collinear points, and acos would
  // then return NaN.
  cs = std::clamp(cs, -1.0, 1.0);
  return std::acos(cs) * 180 / Pi;
}
double VectorAngleXY(const TPoint3D& v) {
  if (std::fabs(v.x) < 1e-8 && std::fabs(v.y) < 1e-8 && std::fabs(v.z) < 1e-8) return 0;
  double l = std::sqrt(v.x * v.x + v.y * v.y);
  // For a vector along Z the reference point would fall onto the origin and the angle would come
  // out as 0. With length 1, (0,0,5) gives 90.
  if (l < 1e-5) l = 1;
  const double angle = AngleAtVertex({l, 0, 0}, v, Origin3D);
  // acos covers only 0 to 180, so the sign of y selects the half turn: (0,-3,0) measures 90 and
  // returns 270.
  return v.y < 0 ? 360 - angle : angle;
}
void RotatePointXY(const TPoint3D& center, const TPoint3D& p, TPoint3D& r, double angle_deg) {
  // Coinciding points have no direction to turn.
  if (PointsEqual(center, p, 1e-10)) {
    r = center;
    return;
  }
  const double d = DistanceXY(center, p);
  TPoint3D v = VectorSubtract(p, center);
  // VectorAngleXY lets z tilt the measured angle, so a height difference must be removed first.
  v.z = 0;
  r = PolarPointDeg(center, d, angle_deg + VectorAngleXY(v));
}
void RotatePointAroundAxis(const TPoint3D& p, const TPoint3D& center, const TPoint3D& axis, TPoint3D& r,
                           double angle_deg) {
  const double t = angle_deg * Pi / 180;
  const TPoint3D v = VectorSubtract(p, center);
  const TPoint3D u = VectorNormalize(axis);
  const double c = std::cos(t), s = std::sin(t);
  // Sums three parts: v times the cosine, its share along the axis, and the perpendicular part
  // times the sine. Turning (1,0,0) by 90 degrees about +Z through the origin leaves only the last
  // part, (0,1,0).
  TPoint3D res = VectorAdd(center, VectorScale(v, c));
  res = VectorAdd(res, VectorScale(u, (1 - c) * DotProduct(u, v)));
  res = VectorAdd(res, VectorScale(CrossProduct(u, v), s));
  r = res;
}
void ProjectPointOnLine(const TPoint3D& p, const TPoint3D& a, const TPoint3D& b, TPoint3D& r) {
  if (PointsEqual(a, b, 1e-10)) {
    r = p;
    return;
  }
  const TPoint3D u = VectorNormalize(VectorSubtract(b, a));
  // u has length 1, so the dot product is the signed distance from a along the line. It is not
  // limited to the segment; the foot may lie beyond either end.
  r = VectorAdd(a, VectorScale(u, DotProduct(VectorSubtract(p, a), u)));
}
// When a and b coincide the projection returns p itself, so the distance is 0.
double PointLineDistance(const TPoint3D& p, const TPoint3D& a, const TPoint3D& b) {
  TPoint3D f;
  ProjectPointOnLine(p, a, b, f);
  return Distance3D(p, f);
}

// The corners may come in either order and all four edges count as inside, unlike in
// LineInsideRect.
bool PointInScreenRect(const ScreenPoint& p, const ScreenPoint& corner1, const ScreenPoint& corner2) {
  ScreenPoint mn, mx;
  NormalizeScreenRect(corner1, corner2, mn, mx);
  return p.X >= mn.X && p.X <= mx.X && p.Y >= mn.Y && p.Y <= mx.Y;
}
bool LineInsideRect(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& corner1,
                    const ScreenPoint& corner2) {
  // The corners are not sorted here; swapped ones contain no point. Testing the two ends is enough
  // because a rectangle is convex.
  auto in = [&](const ScreenPoint& p) {
    return p.X >= corner1.X && p.X < corner2.X && p.Y >= corner1.Y && p.Y < corner2.Y;
  };
  return in(a) && in(b);
}
bool LineIntersectsRect(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& corner1,
                        const ScreenPoint& corner2) {
  ScreenPoint mn, mx;
  NormalizeScreenRect(corner1, corner2, mn, mx);
  // Discards segments whose bounding box misses the rectangle. This is what later allows testing
  // the endless line in place of the segment.
  if (std::min(a.X, b.X) > mx.X || std::max(a.X, b.X) < mn.X) return false;
  if (std::min(a.Y, b.Y) > mx.Y || std::max(a.Y, b.Y) < mn.Y) return false;
  // Everything is taken relative to a, and converted before subtracting so that distant 32-bit
  // coordinates cannot overflow.
  const double dx = static_cast<double>(b.X) - a.X;
  const double dy = static_cast<double>(b.Y) - a.Y;
  const double min_x = static_cast<double>(mn.X) - a.X, max_x = static_cast<double>(mx.X) - a.X;
  const double min_y = static_cast<double>(mn.Y) - a.Y, max_y = static_cast<double>(mx.Y) - a.Y;
  // Height of the line at the left edge. From (0,0) to (10,10) against the rectangle (4,2) to
  // (8,6) it is 4, which lies within 2 to 6. The bottom edge needs no test of its own, since a
  // line crossing there also meets another edge.
  if (dx != 0) {
    const double y = dy / dx * min_x;
    if (min_y <= y && y <= max_y) return true;
  }
  if (dy != 0) {
    const double x = dx / dy * min_y;
    if (min_x <= x && x <= max_x) return true;
  }
  if (dx != 0) {
    const double y = dy / dx * max_x;
    if (min_y <= y && y <= max_y) return true;
  }
  if (dx == 0 && dy == 0) return PointInScreenRect(a, mn, mx);
  return false;
}
bool PointInRect2D(const TPoint2D& p, const TPoint2D& min, const TPoint2D& max) {
  return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
}
bool PointInPolygon(const TPoint3D& p, const TPointList& polygon) {
  bool result = false;
  // Without this, size() - 1 would wrap around for an empty list.
  if (polygon.empty()) return false;
  // Starting with the last vertex as predecessor closes the polygon.
  size_t j = polygon.size() - 1;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TPoint3D& pi = polygon[i];
    const TPoint3D& pj = polygon[j];
    const double lhs = (p.x - pi.x) * (pj.y - pi.y);
    const double rhs = (p.y - pi.y) * (pj.x - pi.x);
    // An edge counts if one end is at or below p.y and the other strictly above, so a shared
    // vertex is not counted twice and horizontal edges drop out. The comparison asks whether the
    // crossing lies to the right of p; it is multiplied out to avoid a division, which is why it
    // flips with the edge's direction.
    if (p.y < pj.y) {
      if (pi.y <= p.y && lhs < rhs) result = !result;
    } else {
      if (p.y < pi.y && lhs > rhs) result = !result;
    }
    j = i;
  }
  return result;
}

pMatrix NewIdentityMatrix() { return new Matrix(UnitMatrix); }
// Only for matrices made with new. A pointer from CombineMatrix may be its thread buffer and must
// not come here.
void FreeMatrix(pMatrix& m) {
  delete m;
  m = nullptr;
}
Matrix TranslationMatrix(const TPoint3D& p) {
  Matrix m = UnitMatrix;
  m.val[3][0] = p.x;
  m.val[3][1] = p.y;
  m.val[3][2] = p.z;
  return m;
}
Matrix ScaleMatrix(const TPoint3D& p) {
  Matrix m = UnitMatrix;
  m.val[0][0] = p.x;
  m.val[1][1] = p.y;
  m.val[2][2] = p.z;
  return m;
}
// The weight is scaled as well: with s = 4, TransformPoint turns (2,0,0) into 8 / 4 = 2, whereas
// TransformPointAffine returns 8.
Matrix ScaleMatrixUniform(double s) {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.val[i][i] = s;
  return m;
}
// With sine 1 and cosine 0, (1,0,0) picks up row 0 and becomes (0,-1,0).
Matrix RotationMatrixZ(double sine, double cosine) {
  Matrix m = UnitMatrix;
  m.val[0][0] = cosine;
  m.val[0][1] = -sine;
  m.val[1][0] = sine;
  m.val[1][1] = cosine;
  return m;
}
Matrix RotationMatrixY(double sine, double cosine) {
  Matrix m = UnitMatrix;
  m.val[0][0] = cosine;
  m.val[0][2] = sine;
  m.val[2][0] = -sine;
  m.val[2][2] = cosine;
  return m;
}
Matrix AxisMatrix(const TPoint3D& x, const TPoint3D& y, const TPoint3D& z) {
  Matrix m{};
  m.val[0][0] = x.x, m.val[0][1] = x.y, m.val[0][2] = x.z;
  m.val[1][0] = y.x, m.val[1][1] = y.y, m.val[1][2] = y.z;
  m.val[2][0] = z.x, m.val[2][1] = z.y, m.val[2][2] = z.z;
  m.val[3][3] = 1;
  return m;
}
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.val[i][k] * b.val[k][j];
      r.val[i][j] = s;
    }
  return r;
}
pMatrix CombineMatrix(pMatrix m1, pMatrix m2) {
  thread_local Matrix buffer{};
  if (m1 == nullptr) return m2;
  if (m2 == nullptr) return m1;
  // MatrixMultiply finishes its own result before the assignment, so m1 or m2 may point to this
  // buffer and calls can be chained. Earlier results held through the pointer change with it.
  buffer = MatrixMultiply(*m1, *m2);
  return &buffer;
}
TPoint3D TransformPoint(const TPoint3D& p, const Matrix& m) {
  double c[3];
  for (int j = 0; j < 3; ++j) {
    double s = 0;
    s += p.x * m.val[0][j];
    s += p.y * m.val[1][j];
    s += p.z * m.val[2][j];
    s += m.val[3][j];
    c[j] = s;
  }
  // The weight is held in single precision, rounded after each addition.
  float w = 0;
  w = static_cast<float>(static_cast<double>(w) + p.x * m.val[0][3]);
  w = static_cast<float>(static_cast<double>(w) + p.y * m.val[1][3]);
  w = static_cast<float>(static_cast<double>(w) + p.z * m.val[2][3]);
  w = static_cast<float>(static_cast<double>(w) + m.val[3][3]);
  // The weight is 1 for a matrix whose last column is (0, 0, 0, 1). A weight of 0 gives infinities
  // or NaNs.
  const double wd = w;
  return {c[0] / wd, c[1] / wd, c[2] / wd};
}
TPoint3D TransformPointAffine(const Matrix& m, const TPoint3D& p) {
  return {p.x * m.val[0][0] + p.y * m.val[1][0] + p.z * m.val[2][0] + m.val[3][0],
          p.x * m.val[0][1] + p.y * m.val[1][1] + p.z * m.val[2][1] + m.val[3][1],
          p.x * m.val[0][2] + p.y * m.val[1][2] + p.z * m.val[2][2] + m.val[3][2]};
}
// Reduces a copy of m to the identity and applies the same row operations to inv, which thereby
// becomes the inverse.
bool InvertMatrix(Matrix& m) {
  double a[4][4];
  Matrix inv = UnitMatrix;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = m.val[i][j];
  bool ok = true;
  for (int col = 0; col < 4; ++col) {
    // The largest remaining element of the column becomes the pivot. This avoids dividing by a
    // zero that a row swap can remove and keeps rounding errors small.
    int piv = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (piv != col) {
      std::swap(a[piv], a[col]);
      std::swap(inv.val[piv], inv.val[col]);
    }
    const double p = a[col][col];
    // Only noted here; the elimination runs on, and the caller learns of it from the return value.
    if (p == 0 || !std::isfinite(p)) ok = false;
    const double q = 1 / p;
    for (int j = 0; j < 4; ++j) {
      a[col][j] *= q;
      inv.val[col][j] *= q;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      // Copied first, because the loop below overwrites a[r][col] while the factor is still
      // needed.
      const double f = a[r][col];
      if (f == 0) continue;
      for (int j = 0; j < 4; ++j) {
        a[r][j] -= f * a[col][j];
        inv.val[r][j] -= f * inv.val[col][j];
      }
    }
  }
  m = inv;
  return ok;
}
// Inverts a copy, so the caller's matrix stays unchanged; a singular one is not reported.
void InverseTransformPoint(const Matrix& m, const TPoint3D& p, TPoint3D& r) {
  Matrix inv = m;
  InvertMatrix(inv);
  r = TransformPoint(p, inv);
}
float Determinant3x3(float a1, float a2, float a3, float b1, float b2, float b3, float c1, float c2, float c3) {
  return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}

namespace {
// Determinant of the 3 x 3 minor of m without row `row` and column `col`, in
// single precision.
float Minor(const double (&m)[4][4], int row, int col) {
  float e[9];
  int k = 0;
  for (int r = 0; r < 4; ++r) {
    if (r == row) continue;
    for (int c = 0; c < 4; ++c) {
      if (c == col) continue;
      e[k++] = static_cast<float>(m[r][c]);
    }
  }
  // Rows of the minor are (e0 e1 e2), (e3 e4 e5), (e6 e7 e8); the formula
  // takes its arguments column by column.
  return Determinant3x3(e[0], e[3], e[6], e[1], e[4], e[7], e[2], e[5], e[8]);
}
}  // namespace

// Expansion along row 0 with alternating signs.
float MatrixDeterminant(const Matrix& m) {
  const float d0 = Minor(m.val, 0, 0), d1 = Minor(m.val, 0, 1), d2 = Minor(m.val, 0, 2), d3 = Minor(m.val, 0, 3);
  return static_cast<float>(m.val[0][0]) * d0 - static_cast<float>(m.val[0][1]) * d1 +
         static_cast<float>(m.val[0][2]) * d2 - static_cast<float>(m.val[0][3]) * d3;
}
void AdjointMatrix(Matrix& m) {
  // The minors need the original elements while m is being overwritten.
  double copy[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) copy[i][j] = m.val[i][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Row and column are swapped on purpose: the adjugate is the transpose of the cofactor
      // matrix.
      const float minor = Minor(copy, j, i);
      m.val[i][j] = ((i + j) % 2 == 0) ? minor : -minor;
    }
}
void ScaleMatrixElements(Matrix& m, float factor) {
  for (auto& row : m.val)
    for (double& e : row) e = e * static_cast<double>(factor);
}
void InvertMatrixAdjoint(Matrix& m) {
  // Must be taken before AdjointMatrix replaces m. For the diagonal (2, 2, 2, 1) it is 8, the
  // adjugate has the diagonal (4, 4, 4, 8), and scaling by 1/8 gives (0.5, 0.5, 0.5, 1).
  const float d = MatrixDeterminant(m);
  if (std::fabs(d) >= InvertEpsilon) {
    AdjointMatrix(m);
    ScaleMatrixElements(m, 1.0f / d);
  } else {
    m = UnitMatrix;  // also for a NaN determinant
  }
}

TPointList CubeCornerPoints(const TPoint3D& mn, const TPoint3D& mx) {
  TPointList p(8);
  // The bits of i choose the maximum for x, y and z: 5 is binary 101 and gives max x, min y, max
  // z.
  for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
  return p;
}
// Same order as CubeCornerPoints called with corner2 first: point 0 is corner2, point 7 is
// corner1. The corners must not be elements of points, which is cleared before they are read.
void BoxCornerPoints(const TPoint3D& corner1, const TPoint3D& corner2, TPointList& points) {
  points.assign(8, TPoint3D{});
  for (int i = 0; i < 8; ++i) {
    points[i].x = (i % 2 == 0) ? corner2.x : corner1.x;
    points[i].y = (i == 0 || i == 1 || i == 4 || i == 5) ? corner2.y : corner1.y;
    points[i].z = (i < 4) ? corner2.z : corner1.z;
  }
}
void TransformedCubeCornerPoints(const TPoint3D& corner1, const TPoint3D& corner2, const Matrix& m,
                                 TPointList& points) {
  BoxCornerPoints(corner1, corner2, points);
  for (TPoint3D& p : points) p = TransformPoint(p, m);
}

Matrix OcsAxisMatrix(const TPoint3D& n) {
  // The steps below would also give the identity for an exact +Z; this keeps tiny deviations from
  // tilting the axes.
  if (PointsEqual(n, ZAxis3D, 1e-10)) return UnitMatrix;
  const double limit = 1.0 / 64;
  // Near the Z axis a cross product with Z would almost vanish, so Y takes its place. For n =
  // (1,0,0), w is Z, ax becomes (0,1,0) and ay (0,0,1).
  const TPoint3D w = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? YAxis3D : ZAxis3D;
  const TPoint3D ax = VectorNormalize(CrossProduct(w, n));
  const TPoint3D ay = VectorNormalize(CrossProduct(n, ax));
  // n is used as given, so an extrusion that is not of unit length scales the third axis.
  return AxisMatrix(ax, ay, n);
}
void OcsToWcs(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r) {
  r = TransformPoint(p, OcsAxisMatrix(extrusion));
}
void WcsToOcs(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r) {
  Matrix inv = OcsAxisMatrix(extrusion);
  // A zero extrusion makes the axes and hence the determinant NaN; the inverse then falls back to
  // the identity and p passes through.
  InvertMatrixAdjoint(inv);
  r = TransformPoint(p, inv);
}

}  // namespace velta::geo
