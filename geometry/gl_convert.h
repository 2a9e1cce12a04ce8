// Single-precision records in the layout of the 3D library (a 4 x 4 float
// matrix of rows, three- and four-float vectors) and the conversions between
// them and the geometry core's double records. Plain data: the CAD library
// hands them to OpenGL, so this folder needs no GL headers.
#pragma once

#include <array>

#include "geometry/types.h"

namespace velta::geo {

struct GLMatrixF {
  float m[4][4] = {};
  friend bool operator==(const GLMatrixF&, const GLMatrixF&) = default;
};
struct GLMatrixD {
  double m[4][4] = {};
  friend bool operator==(const GLMatrixD&, const GLMatrixD&) = default;
};
using AffineVectorF = std::array<float, 3>;
using VectorF = std::array<float, 4>;

inline constexpr GLMatrixF IdentityGLMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

GLMatrixF MatrixToGLMatrix(const Matrix& m);
GLMatrixD MatrixToDoubleGLMatrix(const Matrix& m);
Matrix GLMatrixToMatrix(const GLMatrixF& m);
AffineVectorF Point3DToAffineVector(const TPoint3D& p);
TPoint3D VectorToPoint3D(const AffineVectorF& v);
TPoint3D VectorToPoint3D(const VectorF& v);

// The 3D library's single-precision operations.
// a x b, a applied first (row vectors), every sum in float.
GLMatrixF GLMatrixMultiply(const GLMatrixF& a, const GLMatrixF& b);
// Adjugate over determinant in float; the identity when |det| < 1e-40 or det
// is not a number.
void InvertGLMatrix(GLMatrixF& m);

// World point into the object coordinate system of an extrusion through the
// single-precision inverse of the arbitrary-axis matrix; also returns that
// inverse and the axis matrix.
void OcsMatricesGL(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r, Matrix& inverse, Matrix& axis);
void WcsToOcsGL(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r);

}  // namespace velta::geo
