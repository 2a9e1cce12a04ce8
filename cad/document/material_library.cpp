/*
 * Keeps the named materials of a document and sets one up for drawing. Apply sets the blending
 * state first and the two faces after it. The library owns its materials, and Add and Find hand
 * out plain pointers to them.
 */
#include "cad/document/material_library.h"

namespace velta::cad {

void TGLLibMaterial::Apply(TRenderContextInfo& rci) const {
  gl::RenderApi& api = *rci.gl;
  if (!rci.ignoreBlendingRequests) {
    switch (BlendingMode) {
      case TBlendingMode::bmOpaque:
        api.Disable(gl::Cap::Blend);
        api.Disable(gl::Cap::AlphaTest);
        break;
      case TBlendingMode::bmTransparency:
        api.Enable(gl::Cap::Blend);
        api.Enable(gl::Cap::AlphaTest);
        // An alpha of 0.25 gives a quarter of the material and three quarters of what is behind
        // it.
        api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::OneMinusSrcAlpha);
        break;
      case TBlendingMode::bmAdditive:
        api.Enable(gl::Cap::Blend);
        api.Enable(gl::Cap::AlphaTest);
        // Keeps the background in full and adds to it, so overlaps get brighter.
        api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::One);
        break;
    }
  }
  Front.Apply(rci, gl::Face::Front);
  Back.Apply(rci, gl::Face::Back);
}

bool TGLLibMaterial::UnApply(TRenderContextInfo&) const { return false; }

TGLLibMaterial* TGLMaterialLibrary::Add(const std::u16string& name) {
  FMaterials.push_back(std::make_unique<TGLLibMaterial>(name));
  // Stays valid when the vector grows, since only the unique_ptr moves. Names are not checked, and
  // Find returns the first of equal ones.
  return FMaterials.back().get();
}

TGLLibMaterial* TGLMaterialLibrary::Find(const std::u16string& name) const {
  for (const auto& m : FMaterials) {
    if (m->Name == name) return m.get();
  }
  return nullptr;
}

void TGLMaterialLibrary::Assign(const TGLMaterialLibrary& source) {
  // Clearing first would otherwise destroy the source.
  if (&source == this) return;
  FMaterials.clear();
  for (const auto& m : source.FMaterials) {
    TGLLibMaterial* c = Add(m->Name);
    c->Front.Assign(&m->Front);
    c->Back.Assign(&m->Back);
    c->BlendingMode = m->BlendingMode;
  }
}

}  // namespace velta::cad
