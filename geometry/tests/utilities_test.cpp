/*
 * Pins down the numeric conventions of the free geometry functions: angles, rotations, matrices,
 * coordinate systems and screen rectangles. Points are treated as row vectors, so a product
 * applies its left matrix first, and the direction of the rotation matrices follows from that.
 * Many cases sit on a boundary or use degenerate input, because callers depend on which side is
 * included and on what comes back for a zero vector. Some tests fix single-precision results on
 * purpose, so moving those routines to double would make them fail. One matrix routine returns a
 * shared buffer, which matters to anyone who keeps its result.
 */
#include "geometry/utilities.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/tests/test_support.h"

namespace velta::geo {
namespace utilities_test {
namespace {

// The limit itself counts as equal. In the third case 1 + 1e-17 rounds to exactly 1, so the points
// are identical, while a gap of 1e-15 at the origin is already too large for tolerance 0.
TEST(PointsEqual, InclusiveToleranceAndZeroMeansTiny) {
  EXPECT_TRUE(PointsEqual({0, 0, 0}, {0.5, 0, 0}, 0.5));
  EXPECT_FALSE(PointsEqual({0, 0, 0}, {0.5000001, 0, 0}, 0.5));
  EXPECT_TRUE(PointsEqual({1, 1, 1}, {1, 1, 1 + 1e-17}, 0));
  EXPECT_FALSE(PointsEqual({0, 0, 0}, {0, 0, 1e-15}, 0));
}

TEST(NormalizeAngle, Table) {
  // The range is closed at both ends: 2 Pi stays 2 Pi and is not folded to 0. The last entry needs
  // three full turns: -4 Pi - 1 + 6 Pi = 2 Pi - 1.
  struct Case {
    double in, out;
  } cases[] = {{2 * Pi, 2 * Pi}, {-0.5, 2 * Pi - 0.5}, {7, 7 - 2 * Pi}, {0, 0}, {-4 * Pi - 1, 2 * Pi - 1}};
  for (const auto& c : cases) EXPECT_NEAR(NormalizeAngle(c.in), c.out, 1e-12) << c.in;
}

TEST(NormalizeAngle, NonFiniteReturnsAtOnce) {
  EXPECT_TRUE(std::isinf(NormalizeAngle(INFINITY)));
  EXPECT_TRUE(std::isnan(NormalizeAngle(NAN)));
  // At this size, subtracting 2 Pi does not change the double, so repeated subtraction would never
  // finish. Only the range is checked, since the exact angle has no useful precision left.
  const double huge = NormalizeAngle(1e300);
  EXPECT_TRUE(huge >= 0 && huge <= 2 * Pi);
  EXPECT_NEAR(NormalizeAngle(-1e7), std::fmod(-1e7, 2 * Pi) + 2 * Pi, 1e-6);
}

TEST(VectorAngleXY, Table) {
  // Angles run counter-clockwise from +X in degrees, so (1, -1) gives 315 and not -45. A vector
  // with only a Z part gives 90, while the zero vector gives 0.
  struct Case {
    TPoint3D v;
    double deg;
  } cases[] = {{{1, 0, 0}, 0}, {{0, 1, 0}, 90}, {{-1, 0, 0}, 180}, {{0, -1, 0}, 270},
               {{0, 0, 0}, 0}, {{0, 0, 1}, 90}, {{1, 1, 0}, 45},   {{1, -1, 0}, 315}};
  for (const auto& c : cases) EXPECT_NEAR(VectorAngleXY(c.v), c.deg, 1e-9) << c.v.x << "," << c.v.y;
}

TEST(AngleAtVertex, DegenerateAndStraight) {
  // The vertex is the third argument. Here the first arm has zero length, and the result is 0
  // rather than NaN.
  EXPECT_EQ(AngleAtVertex({0, 0, 0}, {1, 0, 0}, {0, 0, 0}), 0);
  EXPECT_NEAR(AngleAtVertex({-1, 0, 0}, {1, 0, 0}, {0, 0, 0}), 180, 1e-12);
  EXPECT_NEAR(AngleAtVertex({1, 0, 0}, {0, 1, 0}, {0, 0, 0}), 90, 1e-12);
}

TEST(RotatePointXY, KeepsCentreZ) {
  TPoint3D r;
  // The centre comes first, and the result takes its Z of 5, not the 0 of the point being turned.
  RotatePointXY({0, 0, 5}, {1, 0, 0}, r, 90);
  ExpectNear(r, {0, 1, 5});
  RotatePointXY({2, 2, 0}, {2, 2, 7}, r, 45);
  ExpectNear(r, {2, 2, 0});
}

TEST(RotatePointAroundAxis, RightHanded) {
  TPoint3D r;
  // The arguments are the point, a point on the axis, and the axis direction, whose length of 2
  // has no effect. In the second call the axis passes through y = 1, so a half turn takes y = 0 to
  // y = 2.
  RotatePointAroundAxis({1, 0, 0}, {0, 0, 0}, {0, 0, 2}, r, 90);
  ExpectNear(r, {0, 1, 0});
  RotatePointAroundAxis({1, 0, 5}, {1, 1, 5}, {1, 0, 0}, r, 180);
  ExpectNear(r, {1, 2, 5});
}

TEST(ProjectPointOnLine, FootAndDegenerateLine) {
  TPoint3D r;
  ProjectPointOnLine({3, 4, 0}, {0, 0, 0}, {10, 0, 0}, r);
  ExpectNear(r, {3, 0, 0});
  // With both line points equal there is no direction to project on, and the input point comes
  // back unchanged.
  ProjectPointOnLine({3, 4, 0}, {1, 1, 1}, {1, 1, 1}, r);
  ExpectNear(r, {3, 4, 0});
  EXPECT_NEAR(PointLineDistance({3, 4, 0}, {0, 0, 0}, {10, 0, 0}), 4, 1e-12);
}

// The rotation matrices turn row vectors by minus the angle whose sine and
// cosine they are given; passing sin(-a), cos(-a) turns by +a.
TEST(RotationMatrix, DirectionTable) {
  struct Case {
    double deg;
    TPoint3D p;
    TPoint3D plus;
  } cases[] = {
      {90, {1, 0, 0}, {0, 1, 0}},
      {90, {0, 1, 0}, {-1, 0, 0}},
      {30, {2, 0, 0}, {2 * std::cos(Pi / 6), 2 * std::sin(Pi / 6), 0}},
      {-45, {1, 0, 3}, {std::sqrt(0.5), -std::sqrt(0.5), 3}},
  };
  for (const auto& c : cases) {
    const double a = c.deg * Pi / 180;
    // For 90 degrees this passes sine -1 and cosine 0. The row vector (1, 0) times the matrix
    // gives (cos, -sin) = (0, 1), a counter-clockwise turn.
    ExpectNear(TransformPoint(c.p, RotationMatrixZ(std::sin(-a), std::cos(-a))), c.plus);
    const TPoint3D minus{c.plus.x, -c.plus.y, c.plus.z};
    // by symmetry about the x axis for points on it
    if (c.p.y == 0) ExpectNear(TransformPoint(c.p, RotationMatrixZ(std::sin(a), std::cos(a))), minus);
  }
  // 0.6 and 0.8 are a valid sine and cosine pair, which lets each element be compared exactly. The
  // sine has opposite signs in the upper-right elements of the Z and Y matrices; swapping them
  // would reverse the turn.
  const Matrix z = RotationMatrixZ(0.6, 0.8);
  EXPECT_EQ(z.val[0][0], 0.8);
  EXPECT_EQ(z.val[0][1], -0.6);
  EXPECT_EQ(z.val[1][0], 0.6);
  EXPECT_EQ(z.val[1][1], 0.8);
  const Matrix y = RotationMatrixY(0.6, 0.8);
  EXPECT_EQ(y.val[0][0], 0.8);
  EXPECT_EQ(y.val[0][2], 0.6);
  EXPECT_EQ(y.val[2][0], -0.6);
  EXPECT_EQ(y.val[2][2], 0.8);
  // About +Y a positive angle takes +Z towards +X; the matrix turns by minus it.
  const double a = Pi / 2;
  ExpectNear(TransformPoint({0, 0, 1}, RotationMatrixY(std::sin(-a), std::cos(-a))), {1, 0, 0});
  ExpectNear(TransformPoint({0, 0, 1}, RotationMatrixY(std::sin(a), std::cos(a))), {-1, 0, 0});
}

TEST(TransformPoint, HomogeneousWeight) {
  const TPoint3D p{1.5, -2, 3};
  // The uniform scale also multiplies the weight by 4, so dividing by the weight cancels it. The
  // affine versions skip that division and really scale; they accept the matrix and point in
  // either order.
  ExpectNear(TransformPoint(p, ScaleMatrixUniform(4)), p);
  ExpectNear(TransformPointAffine(ScaleMatrixUniform(4), p), {6, -8, 12});
  ExpectNear(TransformPointAffine(p, ScaleMatrixUniform(4)), {6, -8, 12});
  Matrix half = UnitMatrix;
  half.val[3][3] = 2;
  ExpectNear(TransformPoint(p, half), {0.75, -1, 1.5});
  ExpectNear(TransformPoint(p, TranslationMatrix({1, 2, 3})), {2.5, 0, 6});
  ExpectNear(TransformPoint(p, ScaleMatrix({2, 3, 4})), {3, -6, 12});
}

// Only the weight is rounded to float; the coordinate is then divided in double. The last check
// fails if the sum is ever widened to double.
TEST(TransformPoint, WeightIsSummedInSinglePrecision) {
  Matrix m = UnitMatrix;
  m.val[0][3] = 0.1;
  const TPoint3D r = TransformPoint({1, 0, 0}, m);
  const float w = 1.1f;  // float(float(0.1) + 1)
  EXPECT_EQ(r.x, 1.0 / static_cast<double>(w));
  EXPECT_NE(r.x, 1.0 / 1.1);
}

TEST(MatrixMultiply, AppliesFirstOperandFirst) {
  const Matrix t = TranslationMatrix({1, 0, 0});
  const Matrix s = ScaleMatrix({2, 2, 2});
  // Translating first moves the origin to 1 and scaling doubles it to 2. In the other order
  // scaling leaves the origin alone and the result is 1.
  ExpectNear(TransformPoint({0, 0, 0}, MatrixMultiply(t, s)), {2, 0, 0});
  ExpectNear(TransformPoint({0, 0, 0}, MatrixMultiply(s, t)), {1, 0, 0});
}

TEST(CombineMatrix, NullAndSharedBuffer) {
  Matrix a = TranslationMatrix({1, 0, 0}), b = ScaleMatrix({2, 2, 2});
  EXPECT_EQ(CombineMatrix(nullptr, nullptr), nullptr);
  EXPECT_EQ(CombineMatrix(&a, nullptr), &a);
  EXPECT_EQ(CombineMatrix(nullptr, &b), &b);
  // Both calls return the same buffer, so the second overwrites the first product. Copy a result
  // that must outlive the next call. With one null argument the other pointer itself is returned,
  // not a copy.
  pMatrix first = CombineMatrix(&a, &b);
  pMatrix second = CombineMatrix(&b, &a);
  EXPECT_EQ(first, second);
  EXPECT_EQ(*second, MatrixMultiply(b, a));
}

TEST(NewIdentityMatrix, FreeClearsPointer) {
  pMatrix m = NewIdentityMatrix();
  EXPECT_EQ(*m, UnitMatrix);
  // The pointer is passed by reference and set to null, so the caller's variable does not keep the
  // freed address.
  FreeMatrix(m);
  EXPECT_EQ(m, nullptr);
}

// The tolerance is absolute and applies to each element, which suits matrices whose entries are
// near 0 or 1.
bool IsIdentity(const Matrix& m, double tol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(m.val[i][j] - (i == j ? 1 : 0)) > tol) return false;
  return true;
}

// Without row exchanges a 90 degree turn about Z (zero first pivot) came out
// non-finite; with partial pivoting every regular matrix inverts.
TEST(InvertMatrix, RegularMatricesTable) {
  Matrix rot90 = RotationMatrixZ(1, 0);
  Matrix placed = MatrixMultiply(MatrixMultiply(ScaleMatrix({2, 3, 0.5}), RotationMatrixY(0.6, 0.8)),
                                 TranslationMatrix({10, -4, 7}));
  Matrix perm{};  // rows exchanged: zero on the whole diagonal
  perm.val[0][1] = perm.val[1][2] = perm.val[2][3] = perm.val[3][0] = 1;
  // A nonzero weight column makes this matrix non-affine, so a shortcut that inverts only the
  // rotation and translation parts would not pass.
  Matrix projective = UnitMatrix;
  projective.val[2][3] = 0.25;
  for (const Matrix& m : {rot90, placed, perm, projective, UnitMatrix}) {
    // InvertMatrix works in place, so the original is kept for multiplying from both sides.
    Matrix inv = m;
    ASSERT_TRUE(InvertMatrix(inv));
    EXPECT_TRUE(IsIdentity(MatrixMultiply(m, inv), 1e-12));
    EXPECT_TRUE(IsIdentity(MatrixMultiply(inv, m), 1e-12));
  }
  Matrix inv = rot90;
  InvertMatrix(inv);
  EXPECT_EQ(inv.val[0][1], 1);
  EXPECT_EQ(inv.val[1][0], -1);
}

TEST(InvertMatrix, SingularIsReported) {
  Matrix m = ScaleMatrix({1, 0, 1});
  EXPECT_FALSE(InvertMatrix(m));
}

TEST(InverseTransformPoint, UndoesTransform) {
  const Matrix m = MatrixMultiply(RotationMatrixZ(1, 0), TranslationMatrix({5, 6, 7}));
  TPoint3D r;
  // The forward step turns (1, 2, 3) into (2, -1, 3) and then moves it to (7, 5, 10); the inverse
  // has to undo the move before the turn.
  InverseTransformPoint(m, TransformPoint({1, 2, 3}, m), r);
  ExpectNear(r, {1, 2, 3}, 1e-12);
}

TEST(SinglePrecision, DeterminantAndAdjugateInverse) {
  EXPECT_EQ(Determinant3x3(1, 0, 0, 0, 2, 0, 0, 0, 3), 6.0f);
  // rows (1 2 0)(3 4 0)(0 0 1) given column by column
  EXPECT_EQ(Determinant3x3(1, 3, 0, 2, 4, 0, 0, 0, 1), -2.0f);
  // The determinant is 2 * 4 * 8 = 64, as the translation does not contribute.
  Matrix m = MatrixMultiply(ScaleMatrix({2, 4, 8}), TranslationMatrix({1, 2, 3}));
  EXPECT_EQ(MatrixDeterminant(m), 64.0f);
  Matrix inv = m;
  InvertMatrixAdjoint(inv);
  EXPECT_TRUE(IsIdentity(MatrixMultiply(m, inv), 1e-6));
  // the elements are single-precision values
  for (auto& row : inv.val)
    for (double e : row) EXPECT_EQ(e, static_cast<double>(static_cast<float>(e)));

  Matrix singular{};
  // There is no return value to report failure: a singular matrix is replaced by the unit matrix.
  // A NaN determinant must take the same path, although a plain comparison with zero would not
  // catch it.
  InvertMatrixAdjoint(singular);
  EXPECT_EQ(singular, UnitMatrix);
  Matrix nan_matrix = UnitMatrix;
  nan_matrix.val[0][0] = NAN;
  InvertMatrixAdjoint(nan_matrix);
  EXPECT_EQ(nan_matrix, UnitMatrix);
}

TEST(AdjointMatrix, TransposedSignedMinors) {
  // The transposition shows in where -2 lands: it stays at [0][1], while untransposed cofactors
  // would have it at [1][0].
  Matrix m = UnitMatrix;
  m.val[0][1] = 2;  // upper shear
  AdjointMatrix(m);
  EXPECT_EQ(m.val[0][1], -2);
  EXPECT_EQ(m.val[1][0], 0);
  EXPECT_EQ(m.val[0][0], 1);
}

TEST(OcsWcs, ArbitraryAxisCases) {
  TPoint3D r;
  OcsToWcs({0, 0, 1}, {1, 2, 3}, r);
  ExpectNear(r, {1, 2, 3}, 0);
  // N.x and N.y are both 0, so Ax = Y x N = (-1, 0, 0) and Ay = N x Ax = (0, 1, 0). Hence (1, 2,
  // 3) becomes (-1, 2, -3).
  OcsToWcs({0, 0, -1}, {1, 2, 3}, r);
  ExpectNear(r, {-1, 2, -3});
  // |N.x| exactly 1/64 uses the world Z axis: Ax = normalise(Z x N)
  const TPoint3D n = VectorNormalize({1.0 / 64, 0, 1});
  // Normalising makes x slightly smaller than 1/64, so the exact limit is put back by hand to
  // reach the Z-axis case.
  const TPoint3D nx{1.0 / 64, 0, n.z};
  OcsToWcs(nx, {1, 0, 0}, r);
  ExpectNear(r, {0, 1, 0});  // Z x (1/64, 0, z) points along +Y
  // just below 1/64 the world Y axis is used: Ax = normalise(Y x N)
  OcsToWcs({0.0156, 0, 1}, {1, 0, 0}, r);
  EXPECT_GT(r.x, 0.99);
  // a non-unit extrusion scales the OCS z coordinate
  OcsToWcs({0, 0, -2}, {0, 0, 1}, r);
  ExpectNear(r, {0, 0, -2});
}

TEST(OcsWcs, RoundTripToSinglePrecision) {
  // The list covers both choices of helper axis: (0, 0, -1) uses world Y and the others world Z.
  // The looser 1e-4 allows for float rounding at coordinates above 100.
  const TPoint3D extrusions[] = {{0, 1, 0}, {1, 0, 0}, VectorNormalize({1, 2, 3}), {0, 0, -1}};
  const TPoint3D p{123.456, -78.9, 10.5};
  for (const TPoint3D& e : extrusions) {
    TPoint3D w, back;
    OcsToWcs(e, p, w);
    WcsToOcs(e, w, back);
    ExpectNear(back, p, 1e-4);
  }
  TPoint3D r;
  // A zero extrusion defines no plane, so the point is passed through exactly.
  WcsToOcs({0, 0, 0}, p, r);
  ExpectNear(r, p, 0);
}

TEST(PointInPolygon, UnitSquare) {
  // The left edge at x = 0 counts as inside and the right edge at x = 1 as outside. Z is ignored,
  // as the first case with z = 9 shows, and an empty polygon contains nothing.
  const TPointList sq{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  struct Case {
    TPoint3D p;
    bool in;
  } cases[] = {{{0.5, 0.5, 9}, true},
               {{1.5, 0.5, 0}, false},
               {{0, 0.5, 0}, true},
               {{1, 0.5, 0}, false},
               {{0.5, -0.1, 0}, false}};
  for (const auto& c : cases) EXPECT_EQ(PointInPolygon(c.p, sq), c.in) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(PointInPolygon({0, 0, 0}, {}));
}

TEST(ScreenRects, Table) {
  const ScreenPoint tl{0, 0}, br{10, 10};
  // The corners may be given in either order here, and the edge at 10 is included. LineInsideRect
  // differs: it accepts 0 but rejects 10.
  EXPECT_TRUE(PointInScreenRect({10, 5}, br, tl));
  EXPECT_FALSE(LineInsideRect({10, 5}, {1, 1}, tl, br));
  EXPECT_FALSE(LineInsideRect({5, 10}, {1, 1}, tl, br));
  EXPECT_TRUE(LineInsideRect({0, 0}, {9, 9}, tl, br));
  // The two diagonals differ only in offset: y = x + 1 meets the left edge at y = 1, while y = x +
  // 11 is already at 11 there and misses the rectangle.
  struct Case {
    ScreenPoint a, b;
    bool hit;
  } cases[] = {
      {{5, 5}, {5, 5}, true},      // a point inside
      {{-10, 5}, {-1, 5}, false},  // ends short of the rectangle along X
      {{-5, 5}, {15, 5}, true},    // crosses left and right edges
      {{5, -5}, {5, 15}, true},    // vertical through top edge
      {{-5, -4}, {4, 5}, true},    // diagonal entering through the left edge
      {{-5, 6}, {6, 17}, false},   // diagonal passing the corner outside
      {{12, 12}, {12, 12}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(LineIntersectsRect(c.a, c.b, tl, br), c.hit) << c.a.X << "," << c.a.Y;
  EXPECT_EQ(ScreenDistanceSqr({0, 0}, {3, 4}), 25);
  // The X difference of 4e9 does not fit in 32 bits, and its square does not fit in a signed
  // 64-bit integer, so the arithmetic must be done in double.
  EXPECT_EQ(ScreenDistanceSqr({-2000000000, 0}, {2000000000, 0}), 1.6e19);
}

TEST(Boxes, CornerOrders) {
  // Corners start at the minimum and X changes fastest. BoxCornerPoints runs the other way, from
  // the maximum down, so indices cannot be exchanged between the two.
  const TPointList c = CubeCornerPoints({0, 0, 0}, {1, 2, 3});
  ASSERT_EQ(c.size(), 8u);
  ExpectNear(c[0], {0, 0, 0});
  ExpectNear(c[1], {1, 0, 0});
  ExpectNear(c[2], {0, 2, 0});
  ExpectNear(c[7], {1, 2, 3});
  TPointList b;
  BoxCornerPoints({0, 0, 0}, {1, 2, 3}, b);
  ExpectNear(b[0], {1, 2, 3});
  ExpectNear(b[1], {0, 2, 3});
  ExpectNear(b[2], {1, 0, 3});
  ExpectNear(b[4], {1, 2, 0});
  ExpectNear(b[7], {0, 0, 0});
  TransformedCubeCornerPoints({0, 0, 0}, {1, 2, 3}, TranslationMatrix({1, 1, 1}), b);
  ExpectNear(b[0], {2, 3, 4});
}

TEST(Arithmetic, SmallRoutines) {
  ExpectNear(VectorFromTo({1, 1, 1}, {2, 3, 4}), {1, 2, 3});
  ExpectNear(CrossProduct(XAxis3D, YAxis3D), ZAxis3D);
  EXPECT_EQ(DotProduct({1, 2, 3}, {4, 5, 6}), 32);
  EXPECT_EQ(Hypot3D(2, 3, 6), 7);
  EXPECT_EQ(VectorNorm({2, 3, 6}), 7);
  EXPECT_EQ(DistanceXY({0, 0, 100}, {3, 4, -5}), 5);
  // Normalising a zero vector yields NaN without an error, so callers must test for zero length
  // first.
  const TPoint3D n = VectorNormalize({0, 0, 0});
  EXPECT_TRUE(std::isnan(n.x));
  TPoint3D mx{0, 5, 0};
  // The first argument is both input and result, taken component by component, so a running extent
  // can be built over many points.
  MaxPoint3D(mx, {1, 2, -1});
  ExpectNear(mx, {1, 5, 0});
  MinPoint3D(mx, {-1, 7, -3});
  ExpectNear(mx, {-1, 5, -3});
  ExpectNear(PolarPointDeg({1, 1, 2}, 2, 90), {1, 3, 2});
  ExpectNear(Point2DTo3D({1, 2}, 3), {1, 2, 3});
}

}  // namespace
}  // namespace utilities_test
}  // namespace velta::geo
