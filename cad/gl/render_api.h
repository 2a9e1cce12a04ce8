// The drawing interface through which scene objects and entities draw. It
// mirrors the fixed-function OpenGL 2.1 calls the CAD library needs and
// knows no OpenGL header, so entities can be drawn into a recording canvas
// in tests as well as into a real context (OpenGLRenderApi).
//
// State that is expensive to change (enables, depth mask, blend function,
// polygon mode, material colours) is set through the state-caching calls:
// an implementation issues the OpenGL call only when the value differs from
// the one it last issued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "cad/gl/colors.h"
#include "cad/gl/texture_image.h"
#include "geometry/types.h"

namespace velta::cad::gl {

enum class Primitive : uint8_t {
  Points,
  Lines,
  LineStrip,
  LineLoop,
  Triangles,
  TriangleStrip,
  TriangleFan,
  Quads,
  QuadStrip,
  Polygon
};
enum class Cap : uint8_t {
  DepthTest,
  Blend,
  AlphaTest,
  Lighting,
  CullFace,
  TextureGenS,
  TextureGenT,
  Texture2D,
  Normalize,
  StencilTest,
  ScissorTest,
  PolygonOffsetFill,
  Fog,
  ColorMaterial,
  LineSmooth
};
inline constexpr int kCapCount = 15;
enum class Face : uint8_t { Front, Back, FrontAndBack };
enum class PolygonMode : uint8_t { Fill, Line, Point };
enum class BlendFactor : uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha };
enum class MatrixMode : uint8_t { ModelView, Projection, Texture };
enum class TexCoordName : uint8_t { S, T };
enum class StencilTest : uint8_t { Always, Equal };
enum class StencilAction : uint8_t { Keep, Replace, Zero };
// Attribute groups of PushAttrib.
enum AttribBits : uint32_t { kLineBit = 1, kEnableBit = 2, kPolygonBit = 4, kPointBit = 8 };

// The material colours of one face.
struct MaterialState {
  Color4f emission{0, 0, 0, 1};
  Color4f ambient{0.2f, 0.2f, 0.2f, 1};
  Color4f diffuse{0.8f, 0.8f, 0.8f, 1};
  Color4f specular{0, 0, 0, 1};
  float shininess = 0;
  friend bool operator==(const MaterialState&, const MaterialState&) = default;
};

class RenderApi;

// A display-list name owned by one context. The handle forgets its name when
// the context goes away, so a list is never called or deleted in a context
// that did not make it.
class ListHandle {
 public:
  ListHandle() = default;
  ~ListHandle() { DestroyHandle(); }
  ListHandle(const ListHandle&) = delete;
  ListHandle& operator=(const ListHandle&) = delete;

  uint32_t Handle() const { return name_; }
  RenderApi* Context() const { return owner_; }
  // Allocates a name in the context unless one is held there already; a
  // name held in another context is released first. Returns the name (0
  // when none could be allocated).
  uint32_t AllocateHandle(RenderApi& context);
  // Releases the name (the handle object stays usable). The list itself is
  // deleted in its own context at that context's next frame, since another
  // context (or none) may be current now.
  void DestroyHandle();

 private:
  friend class RenderApi;
  RenderApi* owner_ = nullptr;
  uint32_t name_ = 0;
};

class RenderApi {
 public:
  RenderApi() = default;
  RenderApi(const RenderApi&) = delete;
  RenderApi& operator=(const RenderApi&) = delete;
  // Forgets the names of every handle still holding one of this context.
  virtual ~RenderApi();

  // Matrices. MultMatrix takes the geometry core's row-vector matrix as it
  // is: its memory layout is OpenGL's column-major layout.
  virtual void SetMatrixMode(MatrixMode mode) = 0;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void LoadIdentity() = 0;
  virtual void MultMatrix(const geo::Matrix& m) = 0;
  virtual void Translate(double x, double y, double z) = 0;
  virtual void Rotate(double angle_deg, double x, double y, double z) = 0;
  virtual void Scale(double x, double y, double z) = 0;
  virtual void Ortho(double left, double right, double bottom, double top, double near_z, double far_z) = 0;

  // Immediate mode.
  virtual void Begin(Primitive p) = 0;
  virtual void End() = 0;
  virtual void Vertex(double x, double y, double z) = 0;
  void Vertex(const geo::TPoint3D& p) { Vertex(p.x, p.y, p.z); }
  virtual void Normal(double x, double y, double z) = 0;
  void Normal(const geo::TPoint3D& n) { Normal(n.x, n.y, n.z); }
  virtual void TexCoord(double s, double t) = 0;
  virtual void Color(const Color4f& c) = 0;

  virtual void LineWidth(float width) = 0;
  virtual void PointSize(float size) = 0;
  virtual void PushAttrib(uint32_t bits) = 0;
  virtual void PopAttrib() = 0;
  virtual void TexGenEyePlane(TexCoordName coord, const double plane[4]) = 0;

  // State-cached calls.
  virtual void SetCap(Cap cap, bool on) = 0;
  void Enable(Cap cap) { SetCap(cap, true); }
  void Disable(Cap cap) { SetCap(cap, false); }
  virtual void SetDepthMask(bool on) = 0;
  virtual void SetBlendFunc(BlendFactor src, BlendFactor dst) = 0;
  virtual void SetPolygonMode(Face face, PolygonMode mode) = 0;
  // Front, back or both faces; only the values that changed are issued.
  virtual void SetMaterial(Face face, const MaterialState& m) = 0;

  // Stencil and colour-write masks for clipped drawing (viewports, shadow
  // planes). A canvas without a stencil buffer ignores them.
  virtual void ColorMask(bool /*r*/, bool /*g*/, bool /*b*/, bool /*a*/) {}
  virtual void ClearStencil(int32_t /*value*/) {}
  virtual void StencilFunc(StencilTest /*test*/, int32_t /*ref*/, uint32_t /*mask*/) {}
  virtual void StencilOp(StencilAction /*fail*/, StencilAction /*zfail*/, StencilAction /*zpass*/) {}
  // Scissor box in window pixels (origin at the bottom left) and the depth
  // offset of filled polygons; a canvas without them ignores them.
  virtual void Scissor(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}
  virtual void PolygonOffset(float /*factor*/, float /*units*/) {}
  // Counts the samples that pass the depth test between the two calls.
  // Begin answers false and End -1 on a canvas that cannot count them.
  virtual bool BeginSamplesQuery() { return false; }
  virtual int64_t EndSamplesQuery() { return -1; }

  // The current model-view and projection matrices multiplied (row
  // vectors: a point times model-view times projection gives its clip
  // coordinates) and the viewport (x, y, width, height), so that a caller
  // can tell how large something will be on screen. False on a canvas that
  // cannot tell (and while a display list is being compiled).
  virtual bool CurrentProjection(geo::Matrix& /*model_view_projection*/, int32_t /*viewport*/[4]) { return false; }

  // Binds the texture of a picture in this context: made on first use (not
  // while a display list is being compiled) and kept while the picture
  // lives; repeated in both directions, mip-mapped, its colours multiplied
  // into the lit colour. False, and nothing bound, on a canvas without
  // textures or when no texture can be made.
  virtual bool BindTexture(const std::shared_ptr<const TextureImage>& /*image*/) { return false; }

  // Display lists of the current context. GenList returns 0 when no name
  // could be allocated.
  virtual uint32_t GenList() = 0;
  virtual void NewList(uint32_t name) = 0;
  virtual void EndList() = 0;
  virtual void CallList(uint32_t name) = 0;
  virtual void DeleteList(uint32_t name) = 0;

  size_t LiveListHandles() const { return handles_.size(); }
  // A canvas for one frame only (a picture whose context goes with it)
  // keeps nothing for later frames: scene objects draw directly instead of
  // compiling display lists that would never be called again.
  bool SingleFrame() const { return single_frame_; }
  void SetSingleFrame(bool on) { single_frame_ = on; }
  // Names released while this context may not have been current; deleted
  // by FlushPendingDeletes, which the owner calls with the context current
  // (at the start of every frame).
  size_t PendingDeletes() const { return pending_deletes_.size(); }
  void FlushPendingDeletes();

 private:
  friend class ListHandle;
  std::unordered_set<ListHandle*> handles_;
  std::vector<uint32_t> pending_deletes_;
  bool single_frame_ = false;
};

}  // namespace velta::cad::gl
