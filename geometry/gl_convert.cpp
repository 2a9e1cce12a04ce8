/*
 * Converts matrices and points between the geometry types and the GL arrays, and multiplies and
 * inverts GL matrices. Elements keep their indexes, so nothing is transposed on the way. The OCS
 * functions chain these steps: build the axis matrix, invert it as floats, then transform the
 * point with the inverse.
 */
#include "geometry/gl_convert.h"

#include <cmath>

#include "geometry/utilities.h"

namespace velta::geo {

GLMatrixF MatrixToGLMatrix(const Matrix& m) {
  GLMatrixF r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(m.val[i][j]);
  return r;
}

GLMatrixD MatrixToDoubleGLMatrix(const Matrix& m) {
  GLMatrixD r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.val[i][j];
  return r;
}

Matrix GLMatrixToMatrix(const GLMatrixF& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.val[i][j] = m.m[i][j];
  return r;
}

AffineVectorF Point3DToAffineVector(const TPoint3D& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}
TPoint3D VectorToPoint3D(const AffineVectorF& v) { return {v[0], v[1], v[2]}; }
TPoint3D VectorToPoint3D(const VectorF& v) { return {v[0], v[1], v[2]}; }

GLMatrixF GLMatrixMultiply(const GLMatrixF& a, const GLMatrixF& b) {
  GLMatrixF r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

void InvertGLMatrix(GLMatrixF& m) {
  // The determinant and the cofactors in single precision, as the double
  // routines compute them from single-precision elements.
  Matrix d = GLMatrixToMatrix(m);
  const float det = MatrixDeterminant(d);
  // Written as a negated comparison so that a NaN determinant also ends in the identity matrix.
  // Callers get no other sign that the inversion failed.
  if (!(std::fabs(det) >= InvertEpsilon)) {
    m = IdentityGLMatrix;
    return;
  }
  // Overwrites d, so the determinant has to be taken before.
  AdjointMatrix(d);
  const float f = 1.0f / det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = static_cast<float>(d.val[i][j]) * f;
}

void OcsMatricesGL(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r, Matrix& inverse, Matrix& axis) {
  axis = OcsAxisMatrix(extrusion);
  GLMatrixF g = MatrixToGLMatrix(axis);
  InvertGLMatrix(g);
  // The inverse has passed through single precision, while axis is returned as it was built.
  inverse = GLMatrixToMatrix(g);
  r = TransformPoint(p, inverse);
}

void WcsToOcsGL(const TPoint3D& extrusion, const TPoint3D& p, TPoint3D& r) {
  Matrix inverse, axis;
  OcsMatricesGL(extrusion, p, r, inverse, axis);
}

}  // namespace velta::geo
