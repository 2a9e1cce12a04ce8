// The 3D face (kind 13), a face of four corners (a triangle when the fourth
// repeats one), and the solid (kind 14), a filled four-corner area that a
// thickness raises into a closed prism.
#pragma once

#include <cstdint>

#include "cad/entities/cad_entity.h"

namespace velta::cad {

class T3DFace_ : public TCAD_Entity {
 public:
  // Both faces are filled (ZQFlag bits 1 and 2).
  T3DFace_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
           const geo::TPoint3D& p4, int16_t flag70);

  geo::TPoint3D P1() const { return FPolyPoints[0]; }
  geo::TPoint3D P2() const { return FPolyPoints[1]; }
  geo::TPoint3D P3() const { return FPolyPoints[2]; }
  geo::TPoint3D P4() const { return FPolyPoints[3]; }
  void SetP1(const geo::TPoint3D& p) { SetCorner(0, p); }
  void SetP2(const geo::TPoint3D& p) { SetCorner(1, p); }
  void SetP3(const geo::TPoint3D& p) { SetCorner(2, p); }
  void SetP4(const geo::TPoint3D& p) { SetCorner(3, p); }
  uint8_t Flag70() const { return FFlag70; }
  void SetFlag70(uint8_t v);
  // The normal of the drawn face: +Z when the corners span no area.
  geo::TPoint3D FaceNormal() const;

  void RenderTopQuad(gl::RenderApi& api, const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
                     const geo::TPoint3D& p4);

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "T3DFace_"; }

 protected:
  void SetCorner(int i, const geo::TPoint3D& p);
  // The four corners (and with a thickness the raised ones) in the window.
  void ProjectCorners(const TFangContextInfo& fci, geo::ScreenPoint (&b)[4], geo::ScreenPoint (&t)[4]);
  void DrawFace(gl::RenderApi& api, const geo::TPoint3D& normal, bool reversed);

  geo::TPointList FPolyPoints;
  uint8_t FFlag70;
};

class TSolid_ : public T3DFace_ {
 public:
  TSolid_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
          const geo::TPoint3D& p4, double thickness);

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  const char* ClassName() const override { return "TSolid_"; }
};

}  // namespace velta::cad
