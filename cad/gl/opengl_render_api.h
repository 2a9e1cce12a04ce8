// The drawing interface over the current OpenGL 2.1 compatibility context,
// with the state cache: an enable, the depth mask, the blend function, the
// polygon mode, the line width or a material colour is issued only when it
// differs from the value last issued through this object. Anything else
// that changes GL state behind its back must call InvalidateStateCache.
//
// Outside display lists two more calls are saved, since every one of them
// would end the batch of vertices the driver collects: a model-view push is
// issued only when the matrix really changes before the matching pop (and
// a multiplication by the identity is dropped), and saving the line group
// (the only group whose state, the line width, is changed through this
// interface) is kept on our own stack.
//
// Separate lines and triangles are collected here as well and drawn from
// one vertex array when anything else is issued: thousands of small
// primitives in a row (the lines and circles of a drawing, the glyph
// triangles of its texts) then cost a few draws instead of a vertex call
// each. Vertices take the current normal, texture coordinate and colour of
// the moment they are given, as in immediate mode: a change of those
// draws the vertices collected so far first. Whoever issues OpenGL calls
// of their own after drawing through this object (reading pixels, copying
// the frame) calls Flush (or InvalidateStateCache) first.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cad/gl/render_api.h"

namespace velta::cad::gl {

class OpenGLRenderApi : public RenderApi {
 public:
  OpenGLRenderApi() = default;
  ~OpenGLRenderApi() override;

  void SetMatrixMode(MatrixMode mode) override;
  void PushMatrix() override;
  void PopMatrix() override;
  void LoadIdentity() override;
  void MultMatrix(const geo::Matrix& m) override;
  void Translate(double x, double y, double z) override;
  void Rotate(double angle_deg, double x, double y, double z) override;
  void Scale(double x, double y, double z) override;
  void Ortho(double left, double right, double bottom, double top, double near_z, double far_z) override;

  void Begin(Primitive p) override;
  void End() override;
  void Vertex(double x, double y, double z) override;
  void Normal(double x, double y, double z) override;
  void TexCoord(double s, double t) override;
  void Color(const Color4f& c) override;
  using RenderApi::Normal;
  using RenderApi::Vertex;

  void LineWidth(float width) override;
  void PointSize(float size) override;
  void PushAttrib(uint32_t bits) override;
  void PopAttrib() override;
  void TexGenEyePlane(TexCoordName coord, const double plane[4]) override;

  void SetCap(Cap cap, bool on) override;
  void SetDepthMask(bool on) override;
  void ColorMask(bool r, bool g, bool b, bool a) override;
  void ClearStencil(int32_t value) override;
  void StencilFunc(StencilTest test, int32_t ref, uint32_t mask) override;
  void StencilOp(StencilAction fail, StencilAction zfail, StencilAction zpass) override;
  void Scissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void PolygonOffset(float factor, float units) override;
  bool BeginSamplesQuery() override;
  int64_t EndSamplesQuery() override;
  void SetBlendFunc(BlendFactor src, BlendFactor dst) override;
  void SetPolygonMode(Face face, PolygonMode mode) override;
  void SetMaterial(Face face, const MaterialState& m) override;
  bool BindTexture(const std::shared_ptr<const TextureImage>& image) override;
  bool CurrentProjection(geo::Matrix& model_view_projection, int32_t viewport[4]) override;
  // Textures made in this context and still kept.
  size_t LiveTextures() const { return textures_.size(); }

  uint32_t GenList() override;
  void NewList(uint32_t name) override;
  void EndList() override;
  void CallList(uint32_t name) override;
  void DeleteList(uint32_t name) override;

  // Draws the collected vertices.
  void Flush();
  // Draws the collected vertices and forgets every cached value; the next
  // call of each kind is issued.
  void InvalidateStateCache();
  // Number of state-changing OpenGL calls issued through the cache.
  uint64_t IssuedStateCalls() const { return issued_; }

 private:
  struct FaceCache {
    std::optional<Color4f> emission, ambient, diffuse, specular;
    std::optional<float> shininess;
  };
  void SetFaceMaterial(int face_index, unsigned gl_face, const MaterialState& m);

  std::array<std::optional<bool>, kCapCount> caps_{};
  uint32_t samples_query_ = 0;
  std::optional<bool> depth_mask_;
  std::optional<std::pair<BlendFactor, BlendFactor>> blend_;
  std::array<std::optional<PolygonMode>, 2> polygon_mode_{};
  std::array<FaceCache, 2> material_{};
  void FlushDeferredPushes();
  bool Compiling() const { return compiling_; }
  // Draws the collected vertices; every call that issues OpenGL state goes
  // through here first.
  void FlushBatch() {
    if (!batch_.empty()) DrawBatch();
  }
  void DrawBatch();
  // Leaves collecting for the rest of the open Begin .. End: the complete
  // primitives are drawn, the open one is begun again in immediate mode.
  void LeaveBatch();

  // The primitive being collected (Lines or Triangles), its vertices, and
  // where the open Begin .. End began in them.
  std::vector<float> batch_;
  Primitive batch_primitive_ = Primitive::Lines;
  size_t begin_at_ = 0;
  enum class Mode : uint8_t { Outside, Collecting, Immediate } mode_ = Mode::Outside;
  // The current vertex attributes as last issued (unknown after a display
  // list or an invalidation).
  std::optional<std::array<double, 3>> normal_;
  std::optional<std::array<double, 2>> texcoord_;
  std::optional<Color4f> color_;

  struct AttribEntry {
    uint32_t bits;
    bool issued;  // a real glPushAttrib
    std::optional<float> line_width;
  };
  std::vector<AttribEntry> attrib_stack_;
  // Textures by picture serial; a texture whose picture is gone is deleted
  // when the next one is made (the context is current then). The textures
  // die with the context otherwise.
  struct TextureEntry {
    std::weak_ptr<const TextureImage> image;
    uint32_t name = 0;
  };
  std::map<uint64_t, TextureEntry> textures_;
  std::optional<uint32_t> bound_texture_;
  std::optional<float> line_width_;
  MatrixMode matrix_mode_ = MatrixMode::ModelView;
  int deferred_pushes_ = 0;
  bool compiling_ = false;
  uint64_t issued_ = 0;
};

}  // namespace velta::cad::gl
