// The light entity (kind 26): carries one OpenGL light of the drawing. It
// draws nothing, has no extents and cannot be picked. It owns its light
// source, attaches it to the view of its document when it is made and
// copies its values into it whenever one of them changes.
#pragma once

#include <memory>

#include "cad/core/light_source.h"
#include "cad/entities/cad_entity.h"
#include "cad/gl/colors.h"

namespace velta::cad {

class TCAD_EntityList;

struct TLightValues {
  bool Shining = true;
  float LinearAttenuation = 0, QuadraticAttenuation = 0, SpotCutOff = 180, SpotExponent = 0, ConstAttenuation = 1;
  gl::WinColor Specular = 0x00FFFFFF, Diffuse = 0x00FFFFFF, Ambient = 0;
  TLightStyle LightStyle = TLightStyle::lsOmni;
  geo::TPoint3D SpotDirection{0, 0, -1};
};

class TLight_ : public TCAD_Entity {
 public:
  TLight_(const TEntityArgs& a, const geo::TPoint3D& p1, const TLightValues& values);
  ~TLight_() override;

  bool Shining() const { return FV.Shining; }
  void SetShining(bool v);
  float LinearAttenuation() const { return FV.LinearAttenuation; }
  void SetLinearAttenuation(float v);
  float QuadraticAttenuation() const { return FV.QuadraticAttenuation; }
  void SetQuadraticAttenuation(float v);
  float SpotCutOff() const { return FV.SpotCutOff; }
  void SetSpotCutOff(float v);
  float SpotExponent() const { return FV.SpotExponent; }
  void SetSpotExponent(float v);
  float ConstAttenuation() const { return FV.ConstAttenuation; }
  void SetConstAttenuation(float v);
  gl::WinColor Specular() const { return FV.Specular; }
  void SetSpecular(gl::WinColor v);
  gl::WinColor Diffuse() const { return FV.Diffuse; }
  void SetDiffuse(gl::WinColor v);
  gl::WinColor Ambient() const { return FV.Ambient; }
  void SetAmbient(gl::WinColor v);
  TLightStyle LightStyle() const { return FV.LightStyle; }
  void SetLightStyle(TLightStyle v);
  const geo::TPoint3D& SpotDirection() const { return FV.SpotDirection; }
  void SetSpotDirection(const geo::TPoint3D& v);
  const geo::TPoint3D& P1() const { return FP1; }
  void SetP1(const geo::TPoint3D& v);

  TGLLightSource& LightSource() { return *FLightSource; }
  // Copies the light values into the light source.
  void NotifyChangeL();

  void BuildList(TRenderContextInfo&, const TParentDrawStates&) override {}
  void CalcExtents() override {}
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint, const TFangContextInfo&, TFangResult&) override {}
  bool IsInsideRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool Is_Point_Inside_Object3D(geo::ScreenPoint, const TFangContextInfo&) override { return false; }
  bool IsTouchRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TLight_"; }

 private:
  void Changed();
  TLightValues FV;
  geo::TPoint3D FP1;
  std::unique_ptr<TGLLightSource> FLightSource;
};

// Adds a light with the list's current attributes; it is attached to the
// view of the list's document when there is one.
TLight_* AddLight(TCAD_EntityList& list, const geo::TPoint3D& p1, const TLightValues& values);

}  // namespace velta::cad
