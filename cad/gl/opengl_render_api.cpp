/*
 * Turns the drawing interface's calls into fixed-function OpenGL, dropping, postponing or merging
 * those it can. Separate lines and triangles go from Begin through Vertex into one float array,
 * which DrawBatch hands over in a single draw. State setters run FlushBatch before they issue
 * anything, so waiting vertices are drawn under the state they were given in; calls that alter the
 * current matrix in place also issue the postponed pushes first. Cached values are optionals,
 * where empty means unknown and leads to a fresh call. While a display list is compiled, nothing
 * is collected or postponed.
 */
#include "cad/gl/opengl_render_api.h"

// Must come before glext.h, which declares functions such as glGenQueries only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>

#include "geometry/utilities.h"

namespace velta::cad::gl {

namespace {

// The ToGL switches have no default label, so the compiler can warn when a new enumerator lacks a
// case; the return after each switch serves values outside the enumeration.
GLenum ToGL(Primitive p) {
  switch (p) {
    case Primitive::Points: return GL_POINTS;
    case Primitive::Lines: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::LineLoop: return GL_LINE_LOOP;
    case Primitive::Triangles: return GL_TRIANGLES;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
    case Primitive::Quads: return GL_QUADS;
    case Primitive::QuadStrip: return GL_QUAD_STRIP;
    case Primitive::Polygon: return GL_POLYGON;
  }
  return GL_POINTS;
}

GLenum ToGL(Cap c) {
  switch (c) {
    case Cap::DepthTest: return GL_DEPTH_TEST;
    case Cap::Blend: return GL_BLEND;
    case Cap::AlphaTest: return GL_ALPHA_TEST;
    case Cap::Lighting: return GL_LIGHTING;
    case Cap::CullFace: return GL_CULL_FACE;
    case Cap::TextureGenS: return GL_TEXTURE_GEN_S;
    case Cap::TextureGenT: return GL_TEXTURE_GEN_T;
    case Cap::Texture2D: return GL_TEXTURE_2D;
    case Cap::Normalize: return GL_NORMALIZE;
    case Cap::StencilTest: return GL_STENCIL_TEST;
    case Cap::ScissorTest: return GL_SCISSOR_TEST;
    case Cap::PolygonOffsetFill: return GL_POLYGON_OFFSET_FILL;
    case Cap::Fog: return GL_FOG;
    case Cap::ColorMaterial: return GL_COLOR_MATERIAL;
    case Cap::LineSmooth: return GL_LINE_SMOOTH;
  }
  return GL_DEPTH_TEST;
}

GLenum ToGL(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

GLenum ToGL(PolygonMode m) {
  switch (m) {
    case PolygonMode::Fill: return GL_FILL;
    case PolygonMode::Line: return GL_LINE;
    case PolygonMode::Point: return GL_POINT;
  }
  return GL_FILL;
}

}  // namespace

// Makes no OpenGL call, so no context has to be current here; vertices still waiting are dropped.
OpenGLRenderApi::~OpenGLRenderApi() = default;

// No matrix change lies between the postponed pushes, so issuing them together saves the same
// matrix each time, as separate pushes would have done.
void OpenGLRenderApi::FlushDeferredPushes() {
  for (; deferred_pushes_ > 0; --deferred_pushes_) glPushMatrix();
}

void OpenGLRenderApi::SetMatrixMode(MatrixMode mode) {
  FlushBatch();
  // Postponed pushes belong to the model-view stack; issued after the switch they would land on
  // another one.
  FlushDeferredPushes();
  matrix_mode_ = mode;
  switch (mode) {
    case MatrixMode::ModelView: glMatrixMode(GL_MODELVIEW); break;
    case MatrixMode::Projection: glMatrixMode(GL_PROJECTION); break;
    case MatrixMode::Texture: glMatrixMode(GL_TEXTURE); break;
  }
}
// Counting a push leaves the batch open. For Push, Push, Translate, Pop, Pop the count reaches 2,
// Translate issues both pushes, and both pops are then real; without the Translate no matrix call
// is made at all.
void OpenGLRenderApi::PushMatrix() {
  if (compiling_ || matrix_mode_ != MatrixMode::ModelView) {
    FlushBatch();
    glPushMatrix();
  } else {
    ++deferred_pushes_;
  }
}
void OpenGLRenderApi::PopMatrix() {
  // Postponed pushes are the innermost ones, because a real push is made only when none is
  // waiting, so a pop cancels them first.
  if (deferred_pushes_ > 0) {
    --deferred_pushes_;  // nothing changed since the push
  } else {
    FlushBatch();
    glPopMatrix();
  }
}
void OpenGLRenderApi::LoadIdentity() {
  FlushBatch();
  FlushDeferredPushes();
  glLoadIdentity();
}
// Row vectors with the translation in the fourth row: in memory this is
// exactly OpenGL's column-major matrix.
void OpenGLRenderApi::MultMatrix(const geo::Matrix& m) {
  // Tested before the flushes, so that an identity leaves both the batch and the postponed pushes
  // as they are.
  if (!compiling_ && m == geo::UnitMatrix) return;
  FlushBatch();
  FlushDeferredPushes();
  glMultMatrixd(&m.val[0][0]);
}
void OpenGLRenderApi::Translate(double x, double y, double z) {
  FlushBatch();
  FlushDeferredPushes();
  glTranslated(x, y, z);
}
void OpenGLRenderApi::Rotate(double a, double x, double y, double z) {
  FlushBatch();
  FlushDeferredPushes();
  glRotated(a, x, y, z);
}
void OpenGLRenderApi::Scale(double x, double y, double z) {
  FlushBatch();
  FlushDeferredPushes();
  glScaled(x, y, z);
}
// Multiplies the current matrix rather than replacing it, so a fresh projection needs LoadIdentity
// first.
void OpenGLRenderApi::Ortho(double l, double r, double b, double t, double n, double f) {
  FlushBatch();
  FlushDeferredPushes();
  glOrtho(l, r, b, t, n, f);
}

namespace {
// Vertices of one primitive of a collected kind.
size_t PerPrimitive(Primitive p) { return p == Primitive::Lines ? 2 : 3; }
// Collected vertices are drawn at the latest when this many floats wait.
constexpr size_t kMaxBatchFloats = 3 * 65536;
}  // namespace

// Blocks of the same kind join one batch, which works because separate lines and triangles share
// no vertices: two blocks of one line each wait as 12 floats. Other kinds draw the batch and go
// straight to glBegin.
void OpenGLRenderApi::Begin(Primitive p) {
  if (!compiling_ && (p == Primitive::Lines || p == Primitive::Triangles)) {
    if (!batch_.empty() && batch_primitive_ != p) DrawBatch();
    batch_primitive_ = p;
    // End and LeaveBatch count primitives from here, so it is taken after DrawBatch may have
    // emptied the array.
    begin_at_ = batch_.size();
    mode_ = Mode::Collecting;
    return;
  }
  FlushBatch();
  glBegin(ToGL(p));
  mode_ = Mode::Immediate;
}

void OpenGLRenderApi::End() {
  if (mode_ == Mode::Collecting) {
    mode_ = Mode::Outside;
    // An incomplete primitive at the end is left out, as OpenGL does.
    const size_t per = PerPrimitive(batch_primitive_);
    // Seven triangle vertices give n = 7 and 7 % 3 = 1, so six stay. A leftover vertex would shift
    // the grouping of all vertices collected after it.
    const size_t n = (batch_.size() - begin_at_) / 3;
    batch_.resize(begin_at_ + (n - n % per) * 3);
    // The limit is tested here and not in Vertex, so one long block is collected whole before it
    // is drawn.
    if (batch_.size() >= kMaxBatchFloats) DrawBatch();
    return;
  }
  glEnd();
  mode_ = Mode::Outside;
}

// Collected coordinates are narrowed to float; immediate mode passes the doubles on.
void OpenGLRenderApi::Vertex(double x, double y, double z) {
  if (mode_ == Mode::Collecting) {
    batch_.push_back(static_cast<float>(x));
    batch_.push_back(static_cast<float>(y));
    batch_.push_back(static_cast<float>(z));
    return;
  }
  glVertex3d(x, y, z);
}

void OpenGLRenderApi::DrawBatch() {
  if (batch_.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, batch_.data());
  // The array is read from client memory during this call, so it can be cleared straight
  // afterwards. The count is in vertices, three floats each.
  glDrawArrays(ToGL(batch_primitive_), 0, static_cast<GLsizei>(batch_.size() / 3));
  glDisableClientState(GL_VERTEX_ARRAY);
  batch_.clear();
  // Keeps the block start inside the emptied array.
  begin_at_ = 0;
}

// Called when an attribute changes inside a collected block. With four triangle vertices given,
// the first three are drawn and the fourth is sent again after glBegin, still before the caller
// issues the new attribute. End then sees Immediate mode and calls glEnd.
void OpenGLRenderApi::LeaveBatch() {
  // The open primitive's vertices so far took the attributes still current.
  const size_t per = PerPrimitive(batch_primitive_);
  const size_t n = (batch_.size() - begin_at_) / 3;
  const size_t complete_end = begin_at_ + (n - n % per) * 3;
  // Copied out first, because the resize and DrawBatch discard these vertices.
  const std::vector<float> open(batch_.begin() + static_cast<ptrdiff_t>(complete_end), batch_.end());
  batch_.resize(complete_end);
  DrawBatch();
  glBegin(ToGL(batch_primitive_));
  mode_ = Mode::Immediate;
  for (size_t i = 0; i < open.size(); i += 3) glVertex3f(open[i], open[i + 1], open[i + 2]);
}

// A repeated normal returns at once and keeps the batch growing. A new one first sends the earlier
// vertices on their way under the old value, then is issued and remembered.
void OpenGLRenderApi::Normal(double x, double y, double z) {
  const std::array<double, 3> v{x, y, z};
  if (normal_ == v) return;
  if (mode_ == Mode::Collecting) {
    LeaveBatch();
  } else {
    // In immediate mode the batch is already empty, so nothing is drawn between glBegin and glEnd.
    FlushBatch();
  }
  glNormal3d(x, y, z);
  normal_ = v;
}

// Follows the order of Normal. A block whose coordinate differs at each vertex leaves collecting
// at the first change and stays in immediate mode until its End.
void OpenGLRenderApi::TexCoord(double s, double t) {
  const std::array<double, 2> v{s, t};
  if (texcoord_ == v) return;
  if (mode_ == Mode::Collecting) {
    LeaveBatch();
  } else {
    FlushBatch();
  }
  glTexCoord2d(s, t);
  texcoord_ = v;
}

void OpenGLRenderApi::Color(const Color4f& c) {
  // An unknown colour compares unequal, as does one with a NaN component, so both are issued.
  if (color_ == c) return;
  if (mode_ == Mode::Collecting) {
    LeaveBatch();
  } else {
    FlushBatch();
  }
  glColor4fv(c.data());
  color_ = c;
}

void OpenGLRenderApi::Flush() { FlushBatch(); }

void OpenGLRenderApi::LineWidth(float width) {
  if (!compiling_ && line_width_ && *line_width_ == width) return;
  FlushBatch();
  glLineWidth(width);
  line_width_ = width;
  ++issued_;
}
void OpenGLRenderApi::PointSize(float size) {
  FlushBatch();
  glPointSize(size);
}

// Both paths add an entry, so that PopAttrib can tell, in nesting order, which saves have a real
// glPushAttrib to undo. Line state combined with another group takes the real push.
void OpenGLRenderApi::PushAttrib(uint32_t bits) {
  if (!compiling_ && bits == kLineBit) {
    attrib_stack_.push_back({bits, false, line_width_});
    return;
  }
  FlushBatch();
  GLbitfield mask = 0;
  if (bits & kLineBit) mask |= GL_LINE_BIT;
  if (bits & kEnableBit) mask |= GL_ENABLE_BIT;
  if (bits & kPolygonBit) mask |= GL_POLYGON_BIT;
  if (bits & kPointBit) mask |= GL_POINT_BIT;
  glPushAttrib(mask);
  attrib_stack_.push_back({bits, true, line_width_});
}

void OpenGLRenderApi::PopAttrib() {
  // With no entry of our own, what the pop restores is unknown here, so the whole cache is
  // forgotten.
  if (attrib_stack_.empty()) {
    FlushBatch();
    glPopAttrib();
    InvalidateStateCache();
    return;
  }
  const AttribEntry entry = attrib_stack_.back();
  attrib_stack_.pop_back();
  if (!entry.issued) {
    if (entry.line_width) {
      // Going through LineWidth means that a width unchanged since the push issues nothing and
      // leaves the batch open.
      LineWidth(*entry.line_width);
    } else {
      line_width_.reset();
    }
    return;
  }
  FlushBatch();
  glPopAttrib();
  const uint32_t bits = entry.bits;
  // OpenGL has put back the width of push time, which the entry holds. The enables were not copied
  // into the entry, so their cache can only be emptied.
  if (bits & kLineBit) line_width_ = entry.line_width;
  // The line and point groups hold no cached state; the line group's smooth
  // and stipple enables are not cached either.
  if (bits & kEnableBit) caps_ = {};
  if (bits & kPolygonBit) {
    polygon_mode_ = {};
    caps_[static_cast<int>(Cap::CullFace)].reset();
  }
}

// OpenGL transforms an eye plane by the inverse of the model-view matrix current at this call, so
// that matrix must be set beforehand.
void OpenGLRenderApi::TexGenEyePlane(TexCoordName coord, const double plane[4]) {
  FlushBatch();
  const GLenum c = coord == TexCoordName::S ? GL_S : GL_T;
  glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
  glTexGendv(c, GL_EYE_PLANE, plane);
}

void OpenGLRenderApi::SetCap(Cap cap, bool on) {
  // A reference into the cache, so the assignment below updates it. Enabling Blend twice in a row
  // issues one glEnable and raises issued_ by one.
  auto& cached = caps_[static_cast<int>(cap)];
  if (cached && *cached == on) return;
  FlushBatch();
  if (on) {
    glEnable(ToGL(cap));
  } else {
    glDisable(ToGL(cap));
  }
  cached = on;
  ++issued_;
}

// Not cached: each call is issued and ends the batch, even with the same mask.
void OpenGLRenderApi::ColorMask(bool r, bool g, bool b, bool a) {
  FlushBatch();
  glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
}
void OpenGLRenderApi::ClearStencil(int32_t value) {
  FlushBatch();
  // The clear value has to be set first, since glClear uses it; the scissor box and stencil write
  // mask also apply to the clear.
  glClearStencil(value);
  glClear(GL_STENCIL_BUFFER_BIT);
}
void OpenGLRenderApi::StencilFunc(StencilTest test, int32_t ref, uint32_t mask) {
  FlushBatch();
  glStencilFunc(test == StencilTest::Always ? GL_ALWAYS : GL_EQUAL, ref, mask);
}
void OpenGLRenderApi::Scissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  FlushBatch();
  // OpenGL rejects a negative size and would keep the old box; zero gives an empty box that lets
  // no pixel through.
  glScissor(x, y, std::max(width, 0), std::max(height, 0));
}
void OpenGLRenderApi::PolygonOffset(float factor, float units) {
  FlushBatch();
  glPolygonOffset(factor, units);
}

// The query is made for one count and deleted after it: the count is read
// at once, so no name outlives the call or crosses contexts.
bool OpenGLRenderApi::BeginSamplesQuery() {
  // One query runs at a time, and a zero name means that none does.
  if (samples_query_ != 0 || compiling_) return false;
  // Vertices collected earlier must be drawn now, or their samples would be counted.
  FlushBatch();
  FlushDeferredPushes();
  GLuint q = 0;
  glGenQueries(1, &q);
  if (q == 0) return false;
  glBeginQuery(GL_SAMPLES_PASSED, q);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteQueries(1, &q);
    return false;
  }
  samples_query_ = q;
  return true;
}
int64_t OpenGLRenderApi::EndSamplesQuery() {
  // -1 means that no query was running, as distinct from a count of 0.
  if (samples_query_ == 0) return -1;
  // Vertices collected since the query began have to be drawn before it ends to be counted.
  FlushBatch();
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint count = 0;
  // Waits until the result is available.
  glGetQueryObjectuiv(samples_query_, GL_QUERY_RESULT, &count);
  glDeleteQueries(1, &samples_query_);
  samples_query_ = 0;
  return static_cast<int64_t>(count);
}

void OpenGLRenderApi::StencilOp(StencilAction fail, StencilAction zfail, StencilAction zpass) {
  auto gl = [](StencilAction a) -> GLenum {
    switch (a) {
      case StencilAction::Keep: return GL_KEEP;
      case StencilAction::Zero: return GL_ZERO;
      case StencilAction::Replace: break;
    }
    return GL_REPLACE;
  };
  FlushBatch();
  glStencilOp(gl(fail), gl(zfail), gl(zpass));
}

void OpenGLRenderApi::SetDepthMask(bool on) {
  if (depth_mask_ && *depth_mask_ == on) return;
  FlushBatch();
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  depth_mask_ = on;
  ++issued_;
}

void OpenGLRenderApi::SetBlendFunc(BlendFactor src, BlendFactor dst) {
  // Both factors are compared together because glBlendFunc sets them as a pair.
  if (blend_ && blend_->first == src && blend_->second == dst) return;
  FlushBatch();
  glBlendFunc(ToGL(src), ToGL(dst));
  blend_ = std::make_pair(src, dst);
  ++issued_;
}

void OpenGLRenderApi::SetPolygonMode(Face face, PolygonMode mode) {
  const bool front = face != Face::Back, back = face != Face::Front;
  // An unknown mode differs from any value. With front at Line and back at Fill, asking for Line
  // on both faces issues a call for the back alone.
  const bool front_changed = front && polygon_mode_[0] != mode;
  const bool back_changed = back && polygon_mode_[1] != mode;
  if (!front_changed && !back_changed) return;
  FlushBatch();
  if (front_changed && back_changed) {
    glPolygonMode(GL_FRONT_AND_BACK, ToGL(mode));
  } else {
    glPolygonMode(front_changed ? GL_FRONT : GL_BACK, ToGL(mode));
  }
  if (front) polygon_mode_[0] = mode;
  if (back) polygon_mode_[1] = mode;
  ++issued_;
}

// The index i selects the cache slot, 0 for front and 1 for back, and must agree with gl_face.
// Each value is compared by itself, so a call issues between none and five changes.
void OpenGLRenderApi::SetFaceMaterial(int i, unsigned gl_face, const MaterialState& m) {
  FaceCache& c = material_[i];
  auto color = [&](std::optional<Color4f>& cached, const Color4f& v, GLenum what) {
    if (cached && *cached == v) return;
    FlushBatch();
    glMaterialfv(gl_face, what, v.data());
    cached = v;
    ++issued_;
  };
  color(c.emission, m.emission, GL_EMISSION);
  color(c.ambient, m.ambient, GL_AMBIENT);
  color(c.diffuse, m.diffuse, GL_DIFFUSE);
  color(c.specular, m.specular, GL_SPECULAR);
  if (!c.shininess || *c.shininess != m.shininess) {
    FlushBatch();
    glMaterialf(gl_face, GL_SHININESS, m.shininess);
    c.shininess = m.shininess;
    ++issued_;
  }
}

void OpenGLRenderApi::SetMaterial(Face face, const MaterialState& m) {
  if (face != Face::Back) SetFaceMaterial(0, GL_FRONT, m);
  if (face != Face::Front) SetFaceMaterial(1, GL_BACK, m);
}

// Textures are looked up by picture serial and uploaded at first use, so a picture first bound
// while a list is compiled gives false. The entry holds only a weak reference and does not keep
// the picture alive.
bool OpenGLRenderApi::BindTexture(const std::shared_ptr<const TextureImage>& image) {
  if (!image) return false;
  auto it = textures_.find(image->Serial());
  if (it == textures_.end()) {
    if (compiling_) return false;  // the upload would be recorded, not done
    FlushBatch();
    for (auto e = textures_.begin(); e != textures_.end();) {
      if (e->second.image.expired()) {
        const GLuint old = e->second.name;
        glDeleteTextures(1, &old);
        // OpenGL may hand the same name out again; a remembered binding would then wrongly skip
        // the bind.
        if (bound_texture_ == old) bound_texture_.reset();
        e = textures_.erase(e);
      } else {
        ++e;
      }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return false;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter needs the full chain of mipmaps, which gluBuild2DMipmaps makes below.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, image->Width(), image->Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                          image->Rgba().data()) != 0) {
      glDeleteTextures(1, &name);
      // Deleting the bound texture returns the binding to 0, so the remembered name no longer
      // holds.
      bound_texture_.reset();
      return false;
    }
    it = textures_.emplace(image->Serial(), TextureEntry{image, name}).first;
    bound_texture_ = name;
    ++issued_;
  } else if (bound_texture_ != it->second.name) {
    FlushBatch();
    glBindTexture(GL_TEXTURE_2D, it->second.name);
    bound_texture_ = it->second.name;
    ++issued_;
  }
  // The environment mode is not cached, so each successful call ends the batch, even if the
  // texture was already bound.
  FlushBatch();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return true;
}

// Reads the matrices back from OpenGL, and leaves both outputs untouched when it returns false.
bool OpenGLRenderApi::CurrentProjection(geo::Matrix& model_view_projection, int32_t viewport[4]) {
  if (compiling_) return false;
  // Deferred pushes leave the current matrix as it is: the query needs none.
  geo::Matrix mv, p;
  glGetDoublev(GL_MODELVIEW_MATRIX, &mv.val[0][0]);
  glGetDoublev(GL_PROJECTION_MATRIX, &p.val[0][0]);
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  // With row vectors a point meets the model-view matrix first, so that is the left factor.
  model_view_projection = geo::MatrixMultiply(mv, p);
  for (int i = 0; i < 4; ++i) viewport[i] = vp[i];
  return true;
}

uint32_t OpenGLRenderApi::GenList() { return glGenLists(1); }
void OpenGLRenderApi::NewList(uint32_t name) {
  // Anything still waiting must be issued before glNewList, or it would be recorded into the list
  // instead.
  FlushBatch();
  FlushDeferredPushes();
  glNewList(name, GL_COMPILE);
  compiling_ = true;
  InvalidateStateCache();
}
// Calls recorded into a list bypass the cache's view of the context.
void OpenGLRenderApi::EndList() {
  glEndList();
  compiling_ = false;
  InvalidateStateCache();
}
void OpenGLRenderApi::CallList(uint32_t name) {
  FlushBatch();
  FlushDeferredPushes();
  glCallList(name);
  // The list may have changed any state, so no cached value can be relied on.
  InvalidateStateCache();
}
void OpenGLRenderApi::DeleteList(uint32_t name) { glDeleteLists(name, 1); }

// Draws the batch while its state still applies, then forgets values but not nesting: postponed
// pushes, the matrix mode and the attribute stack stay. Textures are kept too; only the binding is
// forgotten.
void OpenGLRenderApi::InvalidateStateCache() {
  FlushBatch();
  caps_ = {};
  depth_mask_.reset();
  blend_.reset();
  polygon_mode_ = {};
  material_ = {};
  line_width_.reset();
  bound_texture_.reset();
  normal_.reset();
  texcoord_.reset();
  color_.reset();
}

}  // namespace velta::cad::gl
