// The line (kind 2): a segment from P1 to P2 in object coordinates,
// optionally raised by the thickness along the extrusion into an outlined
// wall; and the ray (kind 18): a half-infinite line from P1 in the unit
// direction P2, drawn up to the length its owner sets.
#pragma once

#include "cad/entities/cad_entity.h"

namespace velta::cad {

class TLine_ : public TCAD_Entity {
 public:
  TLine_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& p2);

  const geo::TPoint3D& P1() const { return Fp1; }
  const geo::TPoint3D& P2() const { return Fp2; }
  void SetP1(const geo::TPoint3D& p);
  void SetP2(const geo::TPoint3D& p);

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TLine_"; }

 protected:
  // The strip of the segment (and its raised wall) from a to b.
  void DrawSegment(gl::RenderApi& api, const geo::TPoint3D& a, const geo::TPoint3D& b);
  geo::TPoint3D Fp1, Fp2;
};

class TRay_ : public TLine_ {
 public:
  // The direction is normalised; a zero direction stays zero (the ray then
  // draws nothing).
  TRay_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& direction);

  const geo::TPoint3D& CalculatedP2() const { return FCalculatedP2; }
  double Length = 0;

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void ClosestVertex(geo::ScreenPoint, const TFangContextInfo&, TFangResult&) override {}
  bool IsInsideRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool IsTouchRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool IsIntersection(geo::ScreenPoint, int32_t, const TFangContextInfo&, TFangResult&) override { return false; }
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TRay_"; }

 protected:
  geo::TPoint3D FCalculatedP2;
};

}  // namespace velta::cad
