// Named materials of a document: the material of a face pair with its
// blending mode and, for textured materials, a picture. An entity bound to a
// material draws with it instead of its palette colour; a blended material
// with a front diffuse alpha below 1 is drawn in the transparent pass.
//
// A textured material multiplies its picture into the lit colour. The
// faces' texture coordinates are in drawing units (the entities generate
// them from their own coordinates), and one picture covers TextureTile
// drawing units in both directions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/krm_color.h"
#include "platform/keyed_hash.h"

namespace velta::cad {

enum class TBlendingMode : uint8_t { bmOpaque, bmTransparency, bmAdditive };

class TGLLibMaterial : public CadObject {
 public:
  explicit TGLLibMaterial(std::u16string name) : Name(std::move(name)), Front(this), Back(this) {}
  std::u16string Name;
  TGLKRMFaceProperties Front, Back;
  TBlendingMode BlendingMode = TBlendingMode::bmOpaque;
  // The picture of a textured material (null: none), shared with the
  // copies of the material.
  std::shared_ptr<const gl::TextureImage> Texture;
  double TextureTile = 1.0;
  // The file the picture was read from, as its identity (device, inode,
  // size, modification time); empty for a picture from elsewhere. Materials
  // of one file share its picture, however the file was named.
  std::string SourceFile;

  bool IsBlended() const { return BlendingMode != TBlendingMode::bmOpaque; }
  // Blending as the mode says (unless the context ignores blending
  // requests), then both faces, then the texture where the canvas has
  // textures.
  void Apply(TRenderContextInfo& rci) const;
  // Switches the texture off again. True asks for another pass; these
  // materials draw in one pass.
  bool UnApply(TRenderContextInfo& rci) const;
};

class TGLMaterialLibrary {
 public:
  TGLLibMaterial* Add(const std::u16string& name);
  // A material showing a picture: white faces, so that the picture keeps
  // its colours under white light, one picture per drawing unit.
  TGLLibMaterial* AddTextureMaterial(const std::u16string& name, std::shared_ptr<const gl::TextureImage> picture);
  // The same for a picture read from the file of identity source_file (see
  // SourceFile).
  TGLLibMaterial* AddFileTextureMaterial(const std::u16string& name, std::shared_ptr<const gl::TextureImage> picture,
                                         const std::string& source_file);
  // Null when there is none.
  TGLLibMaterial* Find(const std::u16string& name) const;
  int32_t Count() const { return static_cast<int32_t>(FMaterials.size()); }
  // Null outside 0 .. Count - 1.
  TGLLibMaterial* Item(int32_t index) const {
    return index >= 0 && index < Count() ? FMaterials[static_cast<size_t>(index)].get() : nullptr;
  }
  // Replaces the materials by copies of the source's.
  void Assign(const TGLMaterialLibrary& source);
  // Removes the materials from index count on (those added since the
  // library held count materials).
  void Truncate(int32_t count);

  // The picture read from the file of this identity, or null.
  std::shared_ptr<const gl::TextureImage> FileTexture(const std::string& source_file) const;
  // The bytes of all pictures of the materials, each picture counted once.
  uint64_t TextureBytes() const;
  // The most picture memory that loading brush pictures may bring the
  // library to: four pictures of the largest size.
  static constexpr uint64_t kDefaultTextureBudget = uint64_t{256} << 20;
  uint64_t TextureBudget = kDefaultTextureBudget;

 private:
  void IndexFileTextures();

  std::vector<std::unique_ptr<TGLLibMaterial>> FMaterials;
  // By the picture file a brush names (from block files): keyed hash.
  platform::KeyedStringMap<std::shared_ptr<const gl::TextureImage>> FFileTextures;
};

}  // namespace velta::cad
