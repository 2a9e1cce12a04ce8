// The arc (kind 4): a circular arc about P1 running counter-clockwise from
// the start angle Angle to EndAngle (radians); and the ellipse (kind 8): an
// elliptical arc or full ellipse whose major axis ends at P2 (relative to the
// centre, world directions), whose Radius is the ratio of minor to major axis
// and whose Angle / EndAngle are start and end parameters in radians.
//
// As hatch boundary edges (in a hatch list) both run clockwise unless bit 7
// (128) of ZQFlag is set.
#pragma once

#include "cad/entities/circle.h"

namespace velta::cad {

class TArc_ : public TCircle_ {
 public:
  TArc_(const TEntityArgs& a, double angle, double end_angle, const geo::TPoint3D& center, double radius);

  double EndAngle() const { return FEndAngle; }
  void SetEndAngle(double v);
  // The start and end of the tessellation: reversed (2 pi - end, 2 pi -
  // start) for a clockwise hatch edge.
  void DrawnRange(double& s, double& e) const;
  // Start s' and end e' of the snap ranges: both in [0, 2 pi), e' raised by
  // 2 pi when it is not above s'.
  void SnapRange(double& s, double& e) const;

  void CalcVirtualPoints() override;
  bool IsClosed() const override;
  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  void Move_(const geo::TPoint3D& d) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  const char* ClassName() const override { return "TArc_"; }

 protected:
  // Offers a candidate (object coordinates) and, for thick arcs, its raised
  // copy.
  void OfferWithRaised(const geo::TPoint3D& local, int32_t bit, geo::ScreenPoint p, const TFangContextInfo& fci,
                       TFangResult& result);
  double FEndAngle;
};

class TEllipse_ : public TArc_ {
 public:
  TEllipse_(const TEntityArgs& a, double angle, double end_angle, const geo::TPoint3D& center,
            const geo::TPoint3D& major_axis, double ratio);

  const geo::TPoint3D& P2() const { return Fp2; }
  void SetP2(const geo::TPoint3D& p);
  // The point of the ellipse at a parameter, in object coordinates.
  geo::TPoint3D PointAtParameter(double t) const;

  void CalcVirtualPoints() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) override;
  const char* ClassName() const override { return "TEllipse_"; }

 private:
  geo::TPoint3D Fp2;
};

}  // namespace velta::cad
