// Rational B-spline curves turned into polylines within a distance tolerance.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/lists.h"
#include "geometry/types.h"

namespace velta::geo {

// Control points with their weights in w. Items() raises std::out_of_range
// outside the list.
class TNurbsControlList {
 public:
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TPoint4D Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)); }
  void Add(const TPoint4D& p) { FItems.push_back(p); }
  void GetFromPointList(const TPointList4D& points);
  // std::invalid_argument when there are fewer weights than points.
  void GetFromPointList(const TPointList& points, const TDoubleArray& weights);

 private:
  std::vector<TPoint4D> FItems;
};

class TNurbsKnotList {
 public:
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  double Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)); }
  void Add(double v) { FItems.push_back(v); }
  void GetFromDoubleArray(const TDoubleArray& values) { FItems = values; }

 private:
  std::vector<double> FItems;
};

class TNurbs {
 public:
  // Refinement halves a parameter interval or a Bezier segment at most this
  // many times in a row, so that a tolerance of 0 or non-finite coordinates
  // cannot recurse without end.
  static constexpr int kMaxCurveDepth = 16;
  static constexpr int kMaxSegmentDepth = 12;

  int32_t Ordnung() const { return FOrdnung; }
  void SetOrdnung(int32_t v) { FOrdnung = v; }
  TNurbsControlList& ControlPoints() { return FControlPoints; }
  TNurbsKnotList& Knots() { return FKnots; }

  // The curve point at parameter x: sum of w_i N_i,p(x) P_i divided by the
  // weight sum (not divided when that sum is exactly 0). std::out_of_range
  // when the knot vector is shorter than control points + order;
  // std::invalid_argument for an order below 1.
  TPoint3D PointAt(double x) const;
  // The directly evaluated curve from the first knot to the last knot minus
  // the tolerance.
  TPointList NurbSpline(double tolerance) const;
  // Appends the curve's points; with two or more fit points the cubic
  // B-spline through them, as one Bezier segment per pair of fit points.
  void NurbSpline2(double tolerance, const TPointList& fitpoints, TPoint3DList& out) const;

 private:
  void Refine(const TPoint3D& p, const TPoint3D& q, double u, double v, double tol, int depth, TPointList& out) const;

  int32_t FOrdnung = 4;
  TNurbsControlList FControlPoints;
  TNurbsKnotList FKnots;
};

}  // namespace velta::geo
