// The sphere entity (kind 36): a quadric sphere about its centre, which is
// the point entity's position.
#pragma once

#include "cad/entities/point.h"

namespace velta::cad {

class TCAD_EntityList;

class TSphere_ : public TQuadricPoint_ {
 public:
  TSphere_(const TEntityArgs& a, const geo::TPoint3D& centre, double radius, int32_t segments);

  double Radius() const { return FRadius; }
  // Changes within max(1e-12, 1e-12 x the smaller magnitude) are ignored.
  void SetRadius(double v);
  int32_t Segments() const { return FSegments; }
  void SetSegments(int32_t v);

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TSphere_"; }

 private:
  double FRadius;
  int32_t FSegments;
};

// Adds a sphere of 32 segments with the list's current attributes.
TSphere_* AddSphere(TCAD_EntityList& list, uint8_t lw, const geo::TPoint3D& centre, double radius,
                    const geo::TPoint3D& extrusion = {0, 0, 1}, uint8_t visibility = 0);

}  // namespace velta::cad
