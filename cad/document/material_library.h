// Named materials of a document: the material of a face pair with its
// blending mode. An entity bound to a material draws with it instead of its
// palette colour; a blended material with a front diffuse alpha below 1 is
// drawn in the transparent pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/document/krm_color.h"

namespace velta::cad {

enum class TBlendingMode : uint8_t { bmOpaque, bmTransparency, bmAdditive };

class TGLLibMaterial : public CadObject {
 public:
  explicit TGLLibMaterial(std::u16string name) : Name(std::move(name)), Front(this), Back(this) {}
  std::u16string Name;
  TGLKRMFaceProperties Front, Back;
  TBlendingMode BlendingMode = TBlendingMode::bmOpaque;

  bool IsBlended() const { return BlendingMode != TBlendingMode::bmOpaque; }
  // Blending as the mode says (unless the context ignores blending
  // requests), then both faces.
  void Apply(TRenderContextInfo& rci) const;
  // True asks for another pass; these materials draw in one pass.
  bool UnApply(TRenderContextInfo& rci) const;
};

class TGLMaterialLibrary {
 public:
  TGLLibMaterial* Add(const std::u16string& name);
  // Null when there is none.
  TGLLibMaterial* Find(const std::u16string& name) const;
  int32_t Count() const { return static_cast<int32_t>(FMaterials.size()); }
  // Replaces the materials by copies of the source's.
  void Assign(const TGLMaterialLibrary& source);

 private:
  std::vector<std::unique_ptr<TGLLibMaterial>> FMaterials;
};

}  // namespace velta::cad
