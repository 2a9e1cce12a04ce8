// The two solid arrow symbols of the load pictures: the straight arrow
// (kind 25), a cylinder shaft with a cone tip along the object Z axis, and
// the round arrow (kind 24), a tube along a circular arc in the object XY
// plane around P1 with a cone tip at the end of the arc.
#pragma once

#include <vector>

#include "cad/entities/point.h"

namespace velta::cad {

class TArrow_ : public TQuadricPoint_ {
 public:
  TArrow_(const TEntityArgs& a, int32_t segments, double length_schaft, double radius_schaft, double radius_spitze,
          double length_spitze, const geo::TPoint3D& p1);

  double LengthSchaft() const { return FLengthSchaft; }
  void SetLengthSchaft(double v);
  double LengthSpitze() const { return FLengthSpitze; }
  void SetLengthSpitze(double v);
  double RadiusSchaft() const { return FRadiusSchaft; }
  void SetRadiusSchaft(double v);
  double RadiusSpitze() const { return FRadiusSpitze; }
  void SetRadiusSpitze(double v);
  int32_t Segments() const { return FSegments; }
  void SetSegments(int32_t v);
  int32_t StacksCount() const { return FStacks; }
  void SetStacks(int32_t v);
  int32_t Loops() const { return FLoops; }
  void SetLoops(int32_t v);

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint, const TFangContextInfo&) override { return false; }
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TArrow_"; }

 private:
  void Changed();
  double FLengthSchaft, FLengthSpitze, FRadiusSchaft, FRadiusSpitze;
  int32_t FSegments, FStacks, FLoops;
};

class TRoundArrow_ : public TPoint_ {
 public:
  // Angles in degrees from the object X axis, counter-clockwise.
  TRoundArrow_(const TEntityArgs& a, int32_t segments, double start_angle, double end_angle, double radius,
               double radius_schaft, double radius_spitze, double length_spitze, const geo::TPoint3D& p1);

  double SchaftStartAngle() const { return FStartAngle; }
  void SetSchaftStartAngle(double v);
  double SchaftEndAngle() const { return FEndAngle; }
  void SetSchaftEndAngle(double v);
  double LengthSpitze() const { return FLengthSpitze; }
  void SetLengthSpitze(double v);
  double Radius() const { return FRadius; }
  void SetRadius(double v);
  double RadiusSchaft() const { return FRadiusSchaft; }
  void SetRadiusSchaft(double v);
  double RadiusSpitze() const { return FRadiusSpitze; }
  void SetRadiusSpitze(double v);
  int32_t Segments() const { return FSegments; }
  void SetSegments(int32_t v);
  // The arc nodes in object coordinates; fewer than two nodes draw nothing.
  const std::vector<geo::TPoint3D>& Nodes() const { return FNodes; }

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint, const TFangContextInfo&) override { return false; }
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  const char* ClassName() const override { return "TRoundArrow_"; }

  // The sweep of the shaft in radians; an end angle below the start angle
  // goes once round through 360 degrees.
  double Sweep() const;

 private:
  struct RingVertex {
    geo::TPoint3D p, n;
  };
  void CalcNodes();
  void Changed();
  // Segments + 1 vertices around c in the plane across t; unit normals.
  std::vector<RingVertex> Ring(const geo::TPoint3D& c, const geo::TPoint3D& t, double r) const;

  double FStartAngle, FLengthSpitze, FEndAngle, FRadius, FRadiusSchaft, FRadiusSpitze;
  int32_t FSegments;
  std::vector<geo::TPoint3D> FNodes;
};

}  // namespace velta::cad
