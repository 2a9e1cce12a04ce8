/*
 * Stores named materials and switches their blending, face colours and texture on and off around
 * drawing. Apply sets the render state and UnApply takes back the texture part. The library owns
 * the materials but shares the images, and keeps an index from source file to image. That index
 * holds references of its own, so Assign and Truncate rebuild it when materials go.
 */
#include "cad/core/material_library.h"

#include <unordered_set>

#include "cad/gl/texture_image.h"

namespace velta::cad {

void TGLLibMaterial::Apply(TRenderContextInfo& rci) const {
  gl::RenderApi& api = *rci.gl;
  // When requests are ignored, the blend state set by the caller stays; colours and texture are
  // still applied.
  if (!rci.ignoreBlendingRequests) {
    switch (BlendingMode) {
      case TBlendingMode::bmOpaque:
        api.Disable(gl::Cap::Blend);
        api.Disable(gl::Cap::AlphaTest);
        break;
      case TBlendingMode::bmTransparency:
        api.Enable(gl::Cap::Blend);
        api.Enable(gl::Cap::AlphaTest);
        api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::OneMinusSrcAlpha);
        break;
      case TBlendingMode::bmAdditive:
        api.Enable(gl::Cap::Blend);
        api.Enable(gl::Cap::AlphaTest);
        // The destination keeps its full weight, so colours add up: at alpha 0.25 a quarter of the
        // source is added.
        api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::One);
        break;
    }
  }
  Front.Apply(rci, gl::Face::Front);
  Back.Apply(rci, gl::Face::Back);
  // If binding fails, the material is drawn with its face colours alone.
  if (Texture && rci.gl->BindTexture(Texture)) {
    api.Enable(gl::Cap::Texture2D);
    api.SetMatrixMode(gl::MatrixMode::Texture);
    api.LoadIdentity();
    // A tile of 4 gives the factor 0.25, so coordinates 0 to 4 span the image once. Zero or a
    // negative tile leaves them unscaled.
    const double k = TextureTile > 0 ? 1.0 / TextureTile : 1.0;
    api.Scale(k, k, 1);
    api.SetMatrixMode(gl::MatrixMode::ModelView);
  }
}

// Blending and face colours stay as Apply left them until something else sets them.
bool TGLLibMaterial::UnApply(TRenderContextInfo& rci) const {
  if (Texture) {
    gl::RenderApi& api = *rci.gl;
    api.Disable(gl::Cap::Texture2D);
    api.SetMatrixMode(gl::MatrixMode::Texture);
    api.LoadIdentity();
    api.SetMatrixMode(gl::MatrixMode::ModelView);
  }
  return false;
}

TGLLibMaterial* TGLMaterialLibrary::Add(const std::u16string& name) {
  FMaterials.push_back(std::make_unique<TGLLibMaterial>(name));
  return FMaterials.back().get();
}

TGLLibMaterial* TGLMaterialLibrary::AddTextureMaterial(const std::u16string& name,
                                                       std::shared_ptr<const gl::TextureImage> picture) {
  TGLLibMaterial* m = Add(name);
  for (TGLKRMFaceProperties* f : {&m->Front, &m->Back}) {
    f->Diffuse().Initialize(gl::Color4f{1, 1, 1, 1});
    f->Ambient().Initialize(gl::Color4f{0.2f, 0.2f, 0.2f, 1});
  }
  m->Texture = std::move(picture);
  return m;
}

TGLLibMaterial* TGLMaterialLibrary::AddFileTextureMaterial(const std::u16string& name,
                                                           std::shared_ptr<const gl::TextureImage> picture,
                                                           const std::string& source_file) {
  TGLLibMaterial* m = AddTextureMaterial(name, picture);
  m->SourceFile = source_file;
  // emplace keeps an existing entry, so the first image stored for a path stays the one
  // FileTexture returns.
  if (!source_file.empty() && picture) FFileTextures.emplace(source_file, std::move(picture));
  return m;
}

TGLLibMaterial* TGLMaterialLibrary::Find(const std::u16string& name) const {
  for (const auto& m : FMaterials) {
    if (m->Name == name) return m.get();
  }
  return nullptr;
}

void TGLMaterialLibrary::Assign(const TGLMaterialLibrary& source) {
  if (&source == this) return;
  FMaterials.clear();
  for (const auto& m : source.FMaterials) {
    TGLLibMaterial* c = Add(m->Name);
    c->Front.Assign(&m->Front);
    c->Back.Assign(&m->Back);
    c->BlendingMode = m->BlendingMode;
    // Copies the pointer only: both libraries share the image.
    c->Texture = m->Texture;
    c->TextureTile = m->TextureTile;
    c->SourceFile = m->SourceFile;
  }
  IndexFileTextures();
}

void TGLMaterialLibrary::IndexFileTextures() {
  FFileTextures.clear();
  for (const auto& m : FMaterials) {
    if (m->Texture && !m->SourceFile.empty()) FFileTextures.emplace(m->SourceFile, m->Texture);
  }
}

// Drops materials from the end: with five, a count of 3 removes indices 3 and 4. Pointers to them
// become invalid.
void TGLMaterialLibrary::Truncate(int32_t count) {
  if (count < 0 || count >= Count()) return;
  FMaterials.resize(static_cast<size_t>(count));
  IndexFileTextures();
}

std::shared_ptr<const gl::TextureImage> TGLMaterialLibrary::FileTexture(const std::string& source_file) const {
  const auto it = FFileTextures.find(source_file);
  return it == FFileTextures.end() ? nullptr : it->second;
}

uint64_t TGLMaterialLibrary::TextureBytes() const {
  std::unordered_set<const gl::TextureImage*> seen;
  uint64_t total = 0;
  for (const auto& m : FMaterials) {
    const gl::TextureImage* t = m->Texture.get();
    // An image is counted once by its address: two materials sharing 4096 bytes add 4096, not
    // 8192.
    if (t != nullptr && seen.insert(t).second) total += t->Rgba().size();
  }
  return total;
}

}  // namespace velta::cad
