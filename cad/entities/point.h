// The point entity (kind 1), drawn as the symbol chosen by the document's
// point display mode and size, and the base of every entity placed at one
// point; and the quadric point, base of the entities drawn as quadrics.
#pragma once

#include "cad/entities/cad_entity.h"
#include "cad/gl/quadric.h"

namespace velta::cad {

class TPoint_ : public TCAD_Entity {
 public:
  // P1 is a position in the object coordinate system; Angle in degrees.
  TPoint_(const TEntityArgs& a, double angle, const geo::TPoint3D& p);

  const geo::TPoint3D& P1() const { return Fp1; }
  void SetP1(const geo::TPoint3D& p);
  double Angle() const { return FAngle; }
  virtual void SetAngle(double value);

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void UpdateOCS_WCS() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TPoint_"; }

  // Scale of the point symbol in drawing units for the current view.
  double SymbolScale() const;

 protected:
  geo::TPoint3D Fp1;
  double FAngle = 0;
};

enum class TNormalSmoothing : uint8_t { nsFlat, nsSmooth, nsNone };
enum class TNormalDirection : uint8_t { ndInside, ndOutside };

class TQuadricPoint_ : public TPoint_ {
 public:
  TQuadricPoint_(const TEntityArgs& a, double angle, const geo::TPoint3D& p);

  TNormalSmoothing Normals() const { return FNormals; }
  void SetNormals(TNormalSmoothing v);
  TNormalDirection NormalDirection() const { return FNormalDirection; }
  void SetNormalDirection(TNormalDirection v);

  void SetupQuadric(gl::Quadric& q, bool textured) const;
  void ApplyNormalDirection(gl::Quadric& q) const;
  void ApplyReversedNormalDirection(gl::Quadric& q) const;
  const char* ClassName() const override { return "TQuadricPoint_"; }

 protected:
  TNormalSmoothing FNormals = TNormalSmoothing::nsSmooth;
  TNormalDirection FNormalDirection = TNormalDirection::ndOutside;
};

}  // namespace velta::cad
