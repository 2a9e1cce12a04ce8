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
  // The outline (Segments + 1 points, the first repeated at the end) and,
  // with a thickness, the raised outline, in the entity's coordinates. A
  // circle makes them from the shared unit circle when they are first asked
  // for after a change; arcs and ellipses make theirs at once.
  const geo::TPoint3DList& VirtualPoints() const;
  const geo::TPoint3DList& VirtualPointsTop() const;

  // Marks the outline of a circle to be made again (arcs and ellipses
  // make theirs here).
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
  // The outline of radius r placed by the matrix, as separate segments in
  // world coordinates: between entities drawn this way (and lines) nothing
  // changes the OpenGL state, so the driver draws them in one batch.
  void DrawOutlineSegments(gl::RenderApi& api, const geo::Matrix& m, double r);
  void MakeCirclePoints() const;
  std::vector<geo::ScreenPoint> Project(const geo::TPoint3DList& pts, const TFangContextInfo& fci);

  double FRadius;
  double FTopRadius;
  uint8_t FSegments = kDefaultSegments;
  int32_t FLoops = 32;
  mutable geo::TPoint3DList FVirtualPoints;
  mutable geo::TPoint3DList FVirtualPointsTop;
  mutable bool FPointsDirty = false;
};

}  // namespace velta::cad
