// Point, vector and matrix records of the geometry core.
#pragma once

#include <cstdint>
#include <vector>

namespace velta::geo {

// A point or vector in 3D (lengths in the caller's unit, mm in the design data).
struct TPoint3D {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const TPoint3D&, const TPoint3D&) = default;
};

struct TPoint2D {
  double x = 0, y = 0;
  friend bool operator==(const TPoint2D&, const TPoint2D&) = default;
};

// Homogeneous point; a spline control point carries its weight in w.
struct TPoint4D {
  double x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const TPoint4D&, const TPoint4D&) = default;
};

// Pixel position.
struct ScreenPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// 4 x 4 transformation, indexed val[row][column]. Points are row vectors
// multiplied from the left (p' = p * M), the translation lies in the fourth
// row, and the product A x B applies A first.
struct Matrix {
  double val[4][4] = {};
  friend bool operator==(const Matrix&, const Matrix&) = default;
};
// Matrices handed around by reference; nullptr means "no transformation"
// where a routine says so.
using pMatrix = Matrix*;

using TPointList = std::vector<TPoint3D>;
using TPointList2D = std::vector<TPoint2D>;
using TPointList4D = std::vector<TPoint4D>;
using TBulgelist = std::vector<double>;
using TDoubleArray = std::vector<double>;

// Vertex indices of one face of a polyface mesh.
struct TPolyFace {
  int32_t nf[4] = {0, 0, 0, 0};
  friend bool operator==(const TPolyFace&, const TPolyFace&) = default;
};
using TFaceList = std::vector<TPolyFace>;

enum class TArtRotation { rotX, rotY, rotZ, rotO };

inline constexpr TPoint3D Origin3D{0, 0, 0};
inline constexpr TPoint3D XAxis3D{1, 0, 0};
inline constexpr TPoint3D YAxis3D{0, 1, 0};
inline constexpr TPoint3D ZAxis3D{0, 0, 1};
inline constexpr TPoint3D NegXAxis3D{-1, 0, 0};
inline constexpr TPoint3D NegYAxis3D{0, -1, 0};
inline constexpr TPoint3D NegZAxis3D{0, 0, -1};
inline constexpr Matrix UnitMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Smallest determinant magnitude that the single-precision inversion accepts
// (a subnormal float).
inline constexpr float InvertEpsilon = 1e-40f;

inline constexpr double Pi = 3.14159265358979323846;

}  // namespace velta::geo
