/*
 * Draws one frame of a document with OpenGL's fixed pipeline, and makes the off-screen pictures
 * and tiles through that same path. RenderFrame hashes what the frame depends on into a key, then
 * either copies the frame kept under that key or clears, lights and draws anew; the guides follow
 * in both cases. Pictures get a temporary view derived from the document's own and are drawn into
 * a headless context, without a frame cache. Parts of a frame run under Guarded, so that an
 * exception in one is logged and the next still runs.
 */
#include "cad/render/scene_renderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <type_traits>

#include "cad/core/cad_view.h"
#include "cad/core/dimstyle_list.h"
#include "cad/core/font_manager.h"
#include "cad/core/layer_list.h"
#include "cad/core/ltype_list.h"
#include "cad/core/material_library.h"
#include "cad/core/style_list.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_tools.h"
#include "cad/headless/headless_context.h"
#include "cad/render/frame_cache.h"

namespace velta::cad {

namespace {
// The static sits inside the function so that it is constructed at first use, whatever the order
// in which other files' statics are set up. The reference lets SetRenderErrorLog replace the
// stored function in place.
std::function<void(const std::string&)>& ErrorLog() {
  static std::function<void(const std::string&)> log;
  return log;
}

// Copies the 16 values in storage order without transposing, so both types have to hold doubles in
// the same row or column order. The assertion checks the size of the destination only.
geo::Matrix ToMatrix(const GLMatrix16& m) {
  geo::Matrix r;
  static_assert(sizeof(r.val) == sizeof(double) * 16);
  std::memcpy(r.val, m.data(), sizeof(r.val));
  return r;
}

// OpenGL transforms a light's position and spot direction by the modelview matrix current at the
// glLight call. The caller must therefore have loaded the view and root matrices before calling
// this.
void ApplyLights(const std::vector<TGLLightSource*>& lights) {
  GLint max_lights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  // Lights stay enabled in the context from frame to frame, so a shorter list than last time would
  // leave old ones burning.
  for (GLint i = 0; i < max_lights; ++i) glDisable(GL_LIGHT0 + i);
  GLint slot = 0;
  for (const TGLLightSource* l : lights) {
    if (slot >= max_lights) break;
    if (l == nullptr || !l->Shining || !l->Visible) continue;
    // A slot is used up only by a light that shines: for the list off, on, on the two lit ones get
    // GL_LIGHT0 and GL_LIGHT1. Once max_lights slots are taken the rest of the list is dropped
    // without a message.
    const GLenum id = GL_LIGHT0 + slot++;
    // With w = 0 OpenGL reads the position as a direction towards an infinitely distant light;
    // with w = 1 it is a point in space.
    const float w = l->LightStyle == TLightStyle::lsParallel ? 0.0f : 1.0f;
    const float pos[4] = {l->Position[0], l->Position[1], l->Position[2], w};
    glLightfv(id, GL_POSITION, pos);
    const float amb[4] = {l->Ambient.r, l->Ambient.g, l->Ambient.b, l->Ambient.a};
    const float dif[4] = {l->Diffuse.r, l->Diffuse.g, l->Diffuse.b, l->Diffuse.a};
    const float spe[4] = {l->Specular.r, l->Specular.g, l->Specular.b, l->Specular.a};
    glLightfv(id, GL_AMBIENT, amb);
    glLightfv(id, GL_DIFFUSE, dif);
    glLightfv(id, GL_SPECULAR, spe);
    glLightf(id, GL_CONSTANT_ATTENUATION, l->ConstAttenuation);
    glLightf(id, GL_LINEAR_ATTENUATION, l->LinearAttenuation);
    glLightf(id, GL_QUADRATIC_ATTENUATION, l->QuadraticAttenuation);
    if (l->LightStyle == TLightStyle::lsSpot) {
      // OpenGL takes a cut-off of 0..90 or exactly 180.
      const float cut = (l->SpotCutOff >= 0 && l->SpotCutOff <= 90) ? l->SpotCutOff : 180.0f;
      glLightf(id, GL_SPOT_CUTOFF, cut);
      // OpenGL rejects an exponent outside 0..128 and would keep the slot's old value; a setting
      // of 200 is passed as 128.
      glLightf(id, GL_SPOT_EXPONENT, std::clamp(l->SpotExponent, 0.0f, 128.0f));
      glLightfv(id, GL_SPOT_DIRECTION, l->SpotDirection.data());
    } else {
      // The slot may have held a spot in an earlier frame. A cut-off of 180 removes the cone, and
      // the old exponent and direction then have no effect.
      glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
    glEnable(id);
  }
}

// FNV-1a over the bytes of the values added.
class KeyHash {
 public:
  // Each step depends on the hash so far, so the same values added in another order give another
  // key. The multiplication wraps modulo 2^64, which is defined for unsigned types.
  void Bytes(const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void Add(const T& v) {
    // The raw bytes are hashed, so a pointer counts by its address, not by what it points to. A
    // type with padding should be added field by field, as padding bytes may differ between equal
    // values.
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  void Add(const std::u16string& s) {
    // The length goes in first so that neighbouring strings cannot run together: "ab", "c" and
    // "a", "bc" would otherwise add the same bytes.
    Add(s.size());
    Bytes(s.data(), s.size() * sizeof(char16_t));
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

void AddFace(KeyHash& k, const TGLKRMFaceProperties& f) {
  const gl::MaterialState m = f.State();
  k.Add(m.emission);
  k.Add(m.ambient);
  k.Add(m.diffuse);
  k.Add(m.specular);
  k.Add(m.shininess);
  k.Add(f.PolygonMode());
}

// Turns an exception into a log entry and false. OpenGL state and matrices that f had changed by
// then are not put back here.
template <typename F>
bool Guarded(const char* what, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    LogRenderError(std::string(what) + ": " + e.what());
  } catch (...) {
    LogRenderError(std::string(what) + ": unknown error");
  }
  return false;
}
}  // namespace

// Passing an empty function brings back the output to standard error, since LogRenderError tests
// for one.
void SetRenderErrorLog(std::function<void(const std::string&)> log) { ErrorLog() = std::move(log); }

void LogRenderError(const std::string& text) {
  if (ErrorLog()) {
    ErrorLog()(text);
  } else {
    std::cerr << "CAD view: " << text << '\n';
  }
}

// Any new setting that changes the picture has to be added here, or RenderFrame will copy an
// outdated frame after it changes. Only the hashes are compared later, never the values
// themselves. A value that changes without affecting the picture merely costs a redraw.
uint64_t FrameKey(TCAD_Document& doc, TCadViewCore& view, gl::WinColor background,
                  const std::vector<TGLLightSource*>& lights, const TBufferDefaults& defaults) {
  KeyHash k;
  // The drawing.
  k.Add(doc.DrawingRevision());
  k.Add(doc.Floors());
  k.Add(doc.CurrentSpace());
  k.Add(doc.ShowAttribs);
  k.Add(doc.FontManager().OutlineSource());
  const TCAD_Fang& fang = doc.Fang();
  k.Add(fang.FangStyle);
  k.Add(fang.SelectionColor);
  k.Add(fang.NotSelectionColor);
  k.Add(fang.SelectionColorBlendIntensity);
  // The count marks where the list ends, so its last IDs cannot be mistaken for the values that
  // follow. The order of the IDs counts too.
  k.Add(fang.SelectedConstr.Count());
  for (int32_t id : fang.SelectedConstr.Items()) k.Add(id);
  TCAD_Globals& g = doc.Globals();
  k.Add(g.Attmode);
  k.Add(g.PDMode);
  k.Add(g.PDSize);
  k.Add(g.TextSize);
  k.Add(g.QtextMode);
  k.Add(g.Fillmode);
  k.Add(g.SPLFrame);
  k.Add(g.Visretain);
  k.Add(g.Tilemode);
  k.Add(g.LTScale());
  k.Add(g.PSLTScale());
  // The palette: its entries' faces are what entities with those colour
  // numbers are drawn with.
  TKRMCADColors& palette = doc.ColorLibrary();
  k.Add(palette.Count());
  for (int32_t i = 0; i < palette.Count(); ++i) {
    const TKRMCADColor* c = palette.Item(i);
    // The address goes in along with the values, so an entry exchanged for another object changes
    // the key. An empty entry adds just its null pointer.
    k.Add(c);
    if (c == nullptr) continue;
    AddFace(k, c->FrontProperties());
    AddFace(k, c->BackProperties());
  }
  AddFace(k, palette.StdColor().FrontProperties());
  AddFace(k, palette.StdColor().BackProperties());
  const TCAD_LayerList& layers = doc.Layers();
  k.Add(layers.Count());
  for (int32_t i = 0; i < layers.Count(); ++i) {
    const TCAD_Layer* l = layers.GetLayer(i);
    k.Add(l);
    k.Add(l->ID);
    k.Add(l->Visible);
    k.Add(l->ColIndex);
    k.Add(l->LinetypeIndex);
  }
  const TCAD_LTypeList& ltypes = doc.LTypes();
  k.Add(ltypes.Count());
  for (int32_t i = 0; i < ltypes.Count(); ++i) {
    const TCAD_LType* t = ltypes.GetLType(i);
    k.Add(t);
    k.Add(t->ID);
    k.Add(t->Name);
  }
  const TCAD_StyleList& styles = doc.Styles();
  k.Add(styles.Count());
  for (int32_t i = 0; i < styles.Count(); ++i) {
    const TCAD_Style* st = styles.GetStyle(i);
    k.Add(st);
    k.Add(st->Name);
    k.Add(st->Height);
    k.Add(st->WidthFactor);
    k.Add(st->ObliqueAngle);
    k.Add(st->Styleflag);
    k.Add(st->TextGenerationFlag);
    k.Add(st->PrimaryFontFileName);
  }
  k.Add(doc.DimStyles().Count());
  if (const TGLMaterialLibrary* lib = doc.MaterialLibrary()) {
    k.Add(lib->Count());
    for (int32_t i = 0; i < lib->Count(); ++i) {
      const TGLLibMaterial* m = lib->Item(i);
      k.Add(m);
      AddFace(k, m->Front);
      AddFace(k, m->Back);
      k.Add(m->BlendingMode);
      // A texture is represented by its serial rather than its pixels; a material without one adds
      // 0.
      k.Add(m->Texture ? m->Texture->Serial() : 0);
      k.Add(m->TextureTile);
    }
  }
  // The view.
  const int w = std::max(1, view.ViewerWidth()), h = std::max(1, view.ViewerHeight());
  // The size is clamped to at least 1 exactly as in RenderFrame, so the projection hashed here is
  // the one the frame uses.
  k.Add(w);
  k.Add(h);
  // The camera enters as its finished matrices, so changes to it that leave both matrices alike
  // keep the key.
  k.Add(view.Camera().ProjectionMatrix(w, h));
  k.Add(view.Camera().ViewMatrix());
  k.Add(view.GetCurrentOCS());
  k.Add(RootMatrix(view.Root()));
  k.Add(background);
  k.Add(defaults.Lighting);
  k.Add(defaults.DepthTest);
  k.Add(defaults.FaceCulling);
  k.Add(defaults.TwoSidedLighting);
  k.Add(defaults.SceneAmbient);
  k.Add(lights.size());
  for (const TGLLightSource* l : lights) {
    // The order of the lights matters to the key as it does to ApplyLights, which hands out slots
    // in list order.
    k.Add(l);
    if (l == nullptr) continue;
    k.Add(l->Shining);
    k.Add(l->Visible);
    k.Add(l->Position);
    k.Add(l->ConstAttenuation);
    k.Add(l->LinearAttenuation);
    k.Add(l->QuadraticAttenuation);
    k.Add(l->SpotCutOff);
    k.Add(l->SpotExponent);
    k.Add(l->Ambient);
    k.Add(l->Diffuse);
    k.Add(l->Specular);
    k.Add(l->LightStyle);
    k.Add(l->SpotDirection);
  }
  return k.Value();
}

bool RenderFrame(gl::OpenGLRenderApi& api, TCAD_Document& doc, TCadViewCore& view, gl::WinColor background,
                 const std::vector<TGLLightSource*>* lights, const TBufferDefaults& defaults, TFrameCache* cache) {
  bool ok = true;
  const int w = std::max(1, view.ViewerWidth()), h = std::max(1, view.ViewerHeight());
  const std::vector<TGLLightSource*>& frame_lights = lights ? *lights : view.LightSources();
  api.Flush();
  api.FlushPendingDeletes();
  glViewport(0, 0, w, h);
  // A hook drawing before the document draws what no key can see.
  bool cached = cache != nullptr && !doc.OnBeforeRender && cache->Prepare(w, h);
  // Read before anything is drawn, to be compared after drawing: a revision of 7 here and 8
  // afterwards means the frame must not be kept.
  const uint64_t revision = doc.DrawingRevision();
  uint64_t key = 0;
  if (cached) {
    try {
      key = FrameKey(doc, view, background, frame_lights, defaults);
    } catch (...) {
      // Without a key the frame is drawn as if there were no cache. Clearing cached also skips the
      // Keep below, so the placeholder key 0 is never stored.
      cache->Invalidate();
      cached = false;
    }
  }
  // The order matters: the copy is tried only for a matching key, and a copy that fails leaves
  // copied false, so the frame is cleared and drawn in full.
  const bool copied = cached && cache->Holds(key) && cache->CopyToTarget();
  if (!copied) {
    const gl::Color4f c = gl::WinToColor(background);
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    // glClear obeys the depth mask; a mask left off by earlier drawing would keep the old depth
    // values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  // The cache and the clear above called OpenGL directly, past the api, so what the api remembers
  // of the state may no longer hold.
  api.InvalidateStateCache();
  // A known line width: entities save and restore it around their own, and
  // an unknown one would be issued again for every entity.
  api.LineWidth(1);
  // With LEQUAL a fragment at the same depth as an earlier one still passes, where OpenGL's
  // default LESS would reject it.
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  api.SetCap(gl::Cap::Lighting, defaults.Lighting);
  api.SetCap(gl::Cap::DepthTest, defaults.DepthTest);
  api.SetCap(gl::Cap::CullFace, defaults.FaceCulling);
  // Scaling in the modelview matrix also changes the length of the normals, which would falsify
  // the lighting.
  api.Enable(gl::Cap::Normalize);
  // Textured materials switch their texture on and off again.
  api.Disable(gl::Cap::Texture2D);
  api.SetMatrixMode(gl::MatrixMode::Texture);
  api.LoadIdentity();
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, defaults.TwoSidedLighting ? GL_TRUE : GL_FALSE);
  const float ambient[4] = {defaults.SceneAmbient, defaults.SceneAmbient, defaults.SceneAmbient, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

  // The matrices are loaded for a copied frame as well, because the guides are drawn through them.
  const TCADCamera& cam = view.Camera();
  api.SetMatrixMode(gl::MatrixMode::Projection);
  api.LoadIdentity();
  api.MultMatrix(ToMatrix(cam.ProjectionMatrix(w, h)));
  api.SetMatrixMode(gl::MatrixMode::ModelView);
  api.LoadIdentity();
  api.MultMatrix(ToMatrix(cam.ViewMatrix()));
  view.FrameReady();

  TRenderContextInfo rci{&api};
  if (!copied) {
    // Lights hang below the drawing's orientation, not below the arcball.
    api.PushMatrix();
    api.MultMatrix(RootMatrix(view.Root()));
    // The compound assignment evaluates its right side even when ok is already false, so a failure
    // here does not stop the later parts. A && in its place would skip them.
    ok &= Guarded("lights", [&] { ApplyLights(frame_lights); });
    api.PopMatrix();

    api.PushMatrix();
    api.MultMatrix(view.GetCurrentOCS());
    ok &= Guarded("before render", [&] { doc.DoBeforeRender(rci); });
    ok &= Guarded("drawing", [&] { doc.Render(rci); });
    api.PopMatrix();
    // A frame is kept only when it drew without failure and drawing it
    // changed nothing (a change made while drawing may have come after the
    // part it changed was drawn).
    api.Flush();
    if (cached) {
      if (ok && doc.DrawingRevision() == revision) {
        // The result can be ignored: the target already shows the drawn frame, and after a failed
        // copy the cache marks itself unusable.
        cache->Keep(key);
      } else {
        cache->Invalidate();
      }
    }
    // Keep binds framebuffers and may switch the scissor test directly, so the api's remembered
    // state is dropped again before the guides.
    api.InvalidateStateCache();
    api.LineWidth(1);
  }

  // Guides: no depth test, no lighting.
  api.Disable(gl::Cap::DepthTest);
  api.Disable(gl::Cap::Lighting);
  ok &= Guarded("arcball", [&] {
    GuideCanvas canvas(api);
    view.Camera().Arcball().Render(canvas);
  });
  ok &= Guarded("guides", [&] { doc.DoAfterRender(rci); });
  api.SetCap(gl::Cap::Lighting, defaults.Lighting);
  api.SetCap(gl::Cap::DepthTest, defaults.DepthTest);
  api.Flush();
  return ok;
}

// The arguments are checked before the context is created, so a bad call fails without that cost.
// The context lives for this one picture.
headless::RgbaImage RenderPicture(TCAD_Document& doc, int width, int height, double zoom_factor,
                                  gl::WinColor background) {
  if (doc.View() == nullptr) throw std::runtime_error("the document has no view to take the picture's camera from");
  if (width < 1 || height < 1) throw std::runtime_error("picture size must be at least 1 x 1 pixel");
  headless::HeadlessContext ctx(width, height);
  return RenderPicture(ctx, doc, width, height, zoom_factor, background);
}

// The result of RenderPictureFrame is not passed on: a picture with a failed part is still
// returned, and the failure shows only in the log.
headless::RgbaImage RenderPicture(headless::HeadlessContext& ctx, TCAD_Document& doc, int width, int height,
                                  double zoom_factor, gl::WinColor background) {
  RenderPictureFrame(ctx, doc, width, height, zoom_factor, background);
  return ctx.ReadPixels(width, height);
}

// The light sources are not copied. Whoever draws through pic has to hand them over separately, as
// RenderPictureFrame does.
void CopyView(const TCadViewCore& source, TCadViewCore& pic) {
  pic.SetViewport(source.ViewerWidth(), source.ViewerHeight());
  pic.Camera().Assign(source.Camera());
  pic.Root() = source.Root();
  pic.CameraFocallength = source.CameraFocallength;
  pic.UpdateLimit = source.UpdateLimit;
  pic.ContentCorners = source.ContentCorners;
}

void PictureView(const TCadViewCore& source, TCadViewCore& pic, int width, int height, double zoom_factor) {
  CopyView(source, pic);
  // Replaces the source's viewport that CopyView has just set; this must come before the fits,
  // which are meant for the picture's size.
  pic.SetViewport(width, height);
  // In perspective the fit starts from the camera the first fit left (its
  // scale and focal length), so it is made twice; no frame is needed between.
  if (pic.Camera().CameraStyle != TGLCameraStyle::csOrthogonal) pic.Zoom_Alles();
  pic.Zoom_Alles();
  pic.Zoom(zoom_factor);
}

bool RenderViewFrame(headless::HeadlessContext& ctx, TCAD_Document& doc, TCadViewCore& view,
                     const std::vector<TGLLightSource*>& lights, gl::WinColor background) {
  // The context has to be current before its target is resized and before RenderFrame issues its
  // first OpenGL call.
  ctx.MakeCurrent();
  ctx.Reserve(std::max(1, view.ViewerWidth()), std::max(1, view.ViewerHeight()));
  // The frame draws into the target's lower left corner (the target may be
  // larger, kept from a larger picture before).
  return RenderFrame(ctx.Api(), doc, view, background, &lights);
}

bool RenderPictureFrame(headless::HeadlessContext& ctx, TCAD_Document& doc, int width, int height, double zoom_factor,
                        gl::WinColor background) {
  TCadViewCore* source = doc.View();
  if (source == nullptr) throw std::runtime_error("the document has no view to take the picture's camera from");
  if (width < 1 || height < 1) throw std::runtime_error("picture size must be at least 1 x 1 pixel");
  TCadViewCore pic;
  PictureView(*source, pic, width, height, zoom_factor);
  // The lights come from the document's view, since pic received only the camera, orientation and
  // limits.
  return RenderViewFrame(ctx, doc, pic, source->LightSources(), background);
}

std::vector<headless::RgbaImage> RenderPictureTiles(TCAD_Document& doc, int tile_width, int tile_height, int cols,
                                                    int rows, double zoom_factor, gl::WinColor background) {
  if (cols < 1 || rows < 1) throw std::invalid_argument("a tiled picture needs at least one column and one row");
  if (tile_width < 1 || tile_height < 1) throw std::invalid_argument("a tile must be at least 1 x 1 pixel");
  // The products are formed in 64 bits because they could overflow an int: 70000 x 70000 is 4.9
  // billion. Four columns of 4096 give exactly 16384 and pass. The int products below rely on this
  // check.
  if (static_cast<int64_t>(tile_width) * cols > 16384 || static_cast<int64_t>(tile_height) * rows > 16384) {
    throw std::invalid_argument("a tiled picture may be at most 16384 pixels across");
  }
  // Zooming and drawing once for the whole picture makes the tiles fit together at their edges; a
  // separate fit for each tile would not.
  const headless::RgbaImage whole = RenderPicture(doc, tile_width * cols, tile_height * rows, zoom_factor, background);
  std::vector<headless::RgbaImage> tiles;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      headless::RgbaImage t(tile_width, tile_height);
      // With tiles of 100 x 50, pixel (3, 4) of the tile in column 2, row 1 is read from (203, 54)
      // of the whole. That tile ends up at index r * cols + c of the result.
      for (int y = 0; y < tile_height; ++y)
        for (int x = 0; x < tile_width; ++x) t.Set(x, y, whole.At(c * tile_width + x, r * tile_height + y));
      tiles.push_back(std::move(t));
    }
  return tiles;
}

}  // namespace velta::cad
