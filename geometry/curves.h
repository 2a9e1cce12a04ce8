// Points along circles, arcs and elliptical arcs, polyline bulge segments,
// fit-point splines, NURBS curves and ragged edges. Angles are radians,
// counter-clockwise from +X in the XY plane. Every point count includes both
// end points.
#pragma once

#include <cstdint>
#include <random>

#include "geometry/lists.h"
#include "geometry/types.h"

namespace velta::geo {

void ArcPoints(int32_t segments, TPointList& points, double radius, double start_angle, double end_angle);
void ArcPointsAt(const TPoint3D& center, int32_t segments, TPointList& points, double radius, double start_angle,
                 double end_angle);
// segments + 1 points, the first repeated at the end.
void CirclePoints(uint8_t segments, TPointList& points, double radius);
// The points of CirclePoints with radius 1, made once per segment count and
// shared (safe to call from any thread): radius times a point of this table
// is exactly the point CirclePoints gives for that radius.
const TPointList& UnitCirclePoints(uint8_t segments);
void CirclePointsAt(const TPoint3D& center, uint8_t segments, TPointList& points, double radius);
void CirclePointsDiameter(uint8_t segments, TPointList& points, double diameter);
// A full turn always has 32 segments; an end angle below the start angle
// runs clockwise.
void EllipseArcPoints(const TPoint3D& major_axis, TPointList& points, double ratio, double start_angle,
                      double end_angle);
void EllipseArcPointsAt(const TPoint3D& center, const TPoint3D& major_axis, TPointList& points, double ratio,
                        double start_angle, double end_angle);
// Centre and radius of the arc of a polyline segment; nothing is written
// for a zero bulge.
void BulgeArcCenter(const TPoint3D& p1, const TPoint3D& p2, double bulge, TPoint3D& center, double& radius);
// Angles of p1 and p2 about center; end >= start.
void ArcAnglesFromPoints(const TPoint3D& center, const TPoint3D& p1, const TPoint3D& p2, double& start_angle,
                         double& end_angle);
double CircumRadius(const TPoint3D& a, const TPoint3D& b, const TPoint3D& c);
// The polyline with its arc segments as points; bit 0 of flag70 closes it.
// An empty vertex list raises std::out_of_range with points empty.
void BulgeVertexListToPoints(const TVertexList& vertices, int32_t flag70, uint8_t segments, TPointList& points);
// Fills x, y, z of control_points[1 .. n+1] (n = fit points - 1) for the C2
// cubic B-spline through the fit points; result is a copy of the filled
// array. std::out_of_range when the arrays are too short.
void FitPointsToControlPoints(TPointList4D& control_points, const TPointList& fit_points, const TDoubleArray& knots,
                              const TPoint3D& start_tangent, const TPoint3D& end_tangent, TPointList4D& result);
void NurbsCurvePoints(const TPointList& fit_points, const TPointList4D& control_points, const TDoubleArray& knots,
                      TPoint3DList& points, double tolerance, int32_t degree);

// Source of uniform random integers for the ragged edges, so that drawings
// can be reproduced in tests.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform in lo .. hi, both included.
  virtual int32_t UniformInt(int32_t lo, int32_t hi) = 0;
};
class SeededRandomSource : public RandomSource {
 public:
  explicit SeededRandomSource(uint32_t seed) : gen_(seed) {}
  int32_t UniformInt(int32_t lo, int32_t hi) override { return std::uniform_int_distribution<int32_t>(lo, hi)(gen_); }

 private:
  std::mt19937 gen_;
};
// A per-thread source seeded at random: every call draws a new edge.
RandomSource& DefaultRandomSource();

// A zig-zag line from a to b with `count` inner points displaced along
// direction (kind 0: 0 .. +amplitude, kind 1: 0 .. -amplitude, kind 2:
// -|amplitude| .. +|amplitude|, in steps of 1/100; other kinds: none). A
// negative count is taken as 0.
void RoughEdgePoints(const TPoint3D& a, const TPoint3D& b, const TPoint3D& direction, double amplitude, int32_t count,
                     uint8_t kind, TPointList& points, RandomSource& random = DefaultRandomSource());

}  // namespace velta::geo
