// What every render call hands down: the drawing interface of the current
// context and the switches with which a caller suppresses materials or
// blending requests (for pictures drawn in one colour, for instance).
#pragma once

#include "cad/gl/render_api.h"

namespace velta::cad::gl {

struct TRenderContextInfo {
  RenderApi* gl = nullptr;
  bool ignoreMaterials = false;
  bool ignoreBlendingRequests = false;
};

}  // namespace velta::cad::gl
