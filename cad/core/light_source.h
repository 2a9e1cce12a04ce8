// An OpenGL light of a drawing. The light entity owns it; a view only
// attaches it (the view's frame switches it on in its OpenGL light slot)
// and detaches it. Whichever of the two goes first tells the other, so a
// light is never freed twice and a view never keeps a dangling light.
#pragma once

#include <array>
#include <cstdint>

#include "cad/gl/colors.h"

namespace velta::cad {

class TCadViewCore;

enum class TLightStyle : uint8_t { lsSpot, lsOmni, lsParallel };

class TGLLightSource {
 public:
  TGLLightSource() = default;
  ~TGLLightSource();
  TGLLightSource(const TGLLightSource&) = delete;
  TGLLightSource& operator=(const TGLLightSource&) = delete;

  bool Shining = true;
  bool Visible = true;
  std::array<float, 3> Position{0, 0, 0};
  float ConstAttenuation = 1, LinearAttenuation = 0, QuadraticAttenuation = 0;
  float SpotCutOff = 180, SpotExponent = 0;
  gl::Color4f Ambient{0, 0, 0, 1}, Diffuse{1, 1, 1, 1}, Specular{1, 1, 1, 1};
  TLightStyle LightStyle = TLightStyle::lsOmni;
  std::array<float, 3> SpotDirection{0, 0, -1};
  // Number of changes copied in (tests watch it).
  int32_t Changes = 0;

  // The view the light is attached to, or null.
  TCadViewCore* View() const { return FView; }

 private:
  friend class TCadViewCore;
  TCadViewCore* FView = nullptr;
};

}  // namespace velta::cad
