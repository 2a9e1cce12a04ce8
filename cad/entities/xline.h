// The construction line (kind 37): a line through the base point P1 in the
// unit direction P2, drawn as a segment of Length centred on P1. It takes no
// part in picking, snapping, window selection, intersections, moving or the
// zoom extents.
#pragma once

#include "cad/entities/line.h"

namespace velta::cad {

class TXLine_ : public TRay_ {
 public:
  // A zero direction is taken as +X.
  TXLine_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& direction);

  const geo::TPoint3D& CalculatedP1() const { return FCalculatedP1; }
  // Sets both drawn end points from P1, P2 and Length.
  void CalculateEnds();

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override { SetOption(eoExtentsDirty, false); }
  void ClosestVertex(geo::ScreenPoint, const TFangContextInfo&, TFangResult&) override {}
  bool IsInsideRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool IsTouchRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool IsIntersection(geo::ScreenPoint, int32_t, const TFangContextInfo&, TFangResult&) override { return false; }
  void Move_(const geo::TPoint3D&) override {}
  const char* ClassName() const override { return "TXLine_"; }

 private:
  geo::TPoint3D FCalculatedP1{};
};

}  // namespace velta::cad
