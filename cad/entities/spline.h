// The spline (kind 19): a NURBS curve given by control points with weights,
// knots and a degree, or by fit points (with optional start and end
// tangents P3 / P4) from which control points are constructed. The curve is
// kept as a polyline of spline points, recomputed on the next read after a
// change. Coordinates are world coordinates.
#pragma once

#include "cad/entities/cad_entity.h"
#include "geometry/lists.h"

namespace velta::cad {

class TSpline_ : public TCAD_Entity {
 public:
  static constexpr double kTolerance = 0.001;

  TSpline_(const TEntityArgs& a, const geo::TPoint3D& p3, const geo::TPoint3D& p4, int32_t degree, uint8_t flag);

  // Recomputed first when dirty.
  const geo::TPointList& SplinePoints();
  void SetSplinePoints(const geo::TPointList& v);
  const geo::TPointList4D& ControlPoints() const { return FControlPoints; }
  void SetControlPoints(const geo::TPointList4D& v);
  const geo::TPointList& FitPoints() const { return FFitPoints; }
  void SetFitPoints(const geo::TPointList& v);
  const geo::TDoubleArray& KnotValue() const { return FKnotValue; }
  void SetKnotValue(const geo::TDoubleArray& v);
  const geo::TPoint3D& P3() const { return FP3; }
  void SetP3(const geo::TPoint3D& v);
  const geo::TPoint3D& P4() const { return FP4; }
  void SetP4(const geo::TPoint3D& v);
  double KnoteTolerance() const { return FKnoteTolerance; }
  void SetKnoteTolerance(double v);
  double ControlPointsTolerance() const { return FControlPointsTolerance; }
  void SetControlPointsTolerance(double v);
  double FitTolerance() const { return FFitTolerance; }
  void SetFitTolerance(double v);
  uint8_t SplineFlag() const { return FSplineFlag; }
  void SetSplineFlag(uint8_t v);
  int32_t Degree() const { return FDegree; }
  void SetDegree(int32_t v);
  bool PointsDirty() const { return FPointsDirty; }
  bool Closed() const { return (FSplineFlag & 1) != 0; }

  // Store without notifying and without marking the curve dirty.
  void hardSetFitPoints(const geo::TPointList& fp) { FFitPoints = fp; }
  void hardSetControlPoints(const geo::TPointList4D& cp) { FControlPoints = cp; }
  void hardSetKnotValue(const geo::TDoubleArray& kv) { FKnotValue = kv; }
  void hardSetP3(const geo::TPoint3D& p) { FP3 = p; }
  void hardSetP4(const geo::TPoint3D& p) { FP4 = p; }

  // Interior control points from the fit points and the tangents. False (and
  // nothing changed) when the control points or knots are too few for the
  // fit points.
  bool calcDeBoor();

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TSpline_"; }

 private:
  void ComputePoints();
  void ControlPointsFromFitPoints();
  std::vector<geo::ScreenPoint> Project(const TFangContextInfo& fci);

  geo::TPointList FSplinePoints;
  geo::TPointList4D FControlPoints;
  geo::TPointList FFitPoints;
  geo::TDoubleArray FKnotValue;
  geo::TPoint3D FP3{}, FP4{};
  double FKnoteTolerance = 0, FControlPointsTolerance = 0, FFitTolerance = 0;
  uint8_t FSplineFlag = 0;
  int32_t FDegree = 3;
  bool FPointsDirty = true;
};

}  // namespace velta::cad
