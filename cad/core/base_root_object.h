// The one root object per view through which the view's render traversal
// hands control to the document (its OnRender callback), with the view's
// local matrix and its light sources.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "cad/core/light_source.h"
#include "cad/core/scene_object.h"
#include "cad/gl/colors.h"
#include "geometry/types.h"

namespace velta::cad {

// A light source of the view (the values OpenGL's fixed-function light takes).
struct TLightSource {
  gl::Color4f Ambient{0, 0, 0, 1}, Diffuse{1, 1, 1, 1}, Specular{1, 1, 1, 1};
  float ConstAttenuation = 1, LinearAttenuation = 0, QuadraticAttenuation = 0;
  geo::TPoint3D Position{0, 0, 0};
  TLightStyle LightStyle = TLightStyle::lsOmni;
  bool Shining = true;
  float SpotCutOff = 180, SpotExponent = 0;
  geo::TPoint3D SpotDirection{0, 0, -1};
  friend bool operator==(const TLightSource&, const TLightSource&) = default;
};

using TGLOnBaseRootRender = std::function<void(TRenderContextInfo& rci, bool renderSelf, bool renderChildren)>;

class TGLKRMBaseRootClass : public TGLKRMSceneObject {
 public:
  TGLOnBaseRootRender OnRender;
  geo::Matrix LocalMatrix = geo::UnitMatrix;
  std::vector<std::unique_ptr<TLightSource>> Lights;

  // Direction and up vectors back to their defaults: the identity.
  void ResetMatrix() { LocalMatrix = geo::UnitMatrix; }
  // Copies the matrix, the render handler and the source's lights, walked
  // from the last to the first (so the copies end up in reverse order
  // behind the lights held already).
  void AssignRoot(const TGLKRMBaseRootClass& source);
  void BuildList(TRenderContextInfo&, const TParentDrawStates&) override {}
  // Draws itself when asked, then the OnRender callback between a matrix
  // push and pop.
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  const char* ClassName() const override { return "TGLKRMBaseRootClass"; }
};

}  // namespace velta::cad
