// The circle (kind 3): a circle about P1 with Radius. With a thickness it
// becomes a cylinder or cone (TopRadius at the top); ZQFlag bit 0 fills it,
// bit 1 makes it a ring whose inner radius is the inherited Angle. The
// design view draws anchors and holes with circles.
#pragma once

#include "cad/entities/point.h"
#include "geometry/lists.h"

namespace velta::cad {

class TCircle_ : public TQuadricPoint_ {
 public:
  static constexpr uint8_t kDefaultSegments = 32;

  TCircle_(const TEntityArgs& a, double angle, const geo::TPoint3D& center, double radius);

  double Radius() const { return FRadius; }
  void SetRadius(double v);
  double TopRadius() const { return FTopRadius; }
  void SetTopRadius(double v);
  uint8_t Segments() const { return FSegments; }
  // Values outside 1 .. 255 give the default of 32 segments.
  void SetSegments(int32_t v);
  int32_t Loops() const { return FLoops; }
  void SetLoops(int32_t v);
  const geo::TPoint3DList& VirtualPoints() const { return FVirtualPoints; }
  const geo::TPoint3DList& VirtualPointsTop() const { return FVirtualPointsTop; }

  virtual void CalcVirtualPoints();
  virtual bool IsClosed() const { return true; }

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  gl::PolygonMode GetPolygonMode() override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TCircle_"; }

 protected:
  void DrawOutline(gl::RenderApi& api, double r);
  std::vector<geo::ScreenPoint> Project(const geo::TPoint3DList& pts, const TFangContextInfo& fci);

  double FRadius;
  double FTopRadius;
  uint8_t FSegments = kDefaultSegments;
  int32_t FLoops = 32;
  geo::TPoint3DList FVirtualPoints;
  geo::TPoint3DList FVirtualPointsTop;
};

}  // namespace velta::cad
