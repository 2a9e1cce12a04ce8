/*
 * Draws a document with OpenGL, either into the current context for a view or into an offscreen
 * context for a picture. RenderFrame clears the buffers, loads the camera, places the lights,
 * draws the document and then the guides on top. Its stages run guarded, so a failing one is
 * logged and the later ones still draw. RenderPicture sets up a temporary view from the document's
 * own and reads the pixels back, and RenderPictureTiles cuts such a picture into pieces.
 */
#include "cad/document/render/scene_renderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "cad/document/cad_document.h"
#include "cad/document/cad_tools.h"
#include "cad/document/cad_view.h"
#include "cad/document/headless/headless_context.h"

namespace velta::cad {

namespace {
std::function<void(const std::string&)>& ErrorLog() {
  // Created on first use, so the log can be set at any time during program start.
  static std::function<void(const std::string&)> log;
  return log;
}

geo::Matrix ToMatrix(const GLMatrix16& m) {
  geo::Matrix r;
  static_assert(sizeof(r.val) == sizeof(double) * 16);
  // Copies the 16 values in their stored order, without transposing; the assertion stops the build
  // if the sizes ever differ.
  std::memcpy(r.val, m.data(), sizeof(r.val));
  return r;
}

// OpenGL transforms a light's position and spot direction by the model-view matrix current at the
// call, so the caller must have loaded that matrix before.
void ApplyLights(const std::vector<TGLLightSource*>& lights) {
  GLint max_lights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  // Lights of the previous frame would otherwise stay on when fewer are shining now.
  for (GLint i = 0; i < max_lights; ++i) glDisable(GL_LIGHT0 + i);
  GLint slot = 0;
  for (const TGLLightSource* l : lights) {
    if (slot >= max_lights) break;
    if (l == nullptr || !l->Shining || !l->Visible) continue;
    // A slot is used up only by a light that shines: if the first of three is off, the other two
    // get slots 0 and 1.
    const GLenum id = GL_LIGHT0 + slot++;
    // With w = 0 OpenGL reads the position as a direction, with w = 1 as a point in space.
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
      // OpenGL accepts exponents from 0 to 128 only and would reject others with an error.
      glLightf(id, GL_SPOT_EXPONENT, std::clamp(l->SpotExponent, 0.0f, 128.0f));
      glLightfv(id, GL_SPOT_DIRECTION, l->SpotDirection.data());
    } else {
      // The slot may have held a spot light in the last frame, and its cone would remain.
      glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
    glEnable(id);
  }
}

// Turns an exception into a log line and false. It must not leave RenderFrame, because the matrix
// pushed before the call still has to be popped.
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

// An empty function brings back the output to the error stream.
void SetRenderErrorLog(std::function<void(const std::string&)> log) { ErrorLog() = std::move(log); }

void LogRenderError(const std::string& text) {
  if (ErrorLog()) {
    ErrorLog()(text);
  } else {
    std::cerr << "CAD view: " << text << '\n';
  }
}

// Needs a current OpenGL context. Returns false if a guarded stage failed; the frame is then drawn
// as far as possible.
bool RenderFrame(gl::OpenGLRenderApi& api, TCAD_Document& doc, TCadViewCore& view, gl::WinColor background,
                 const std::vector<TGLLightSource*>* lights, const TBufferDefaults& defaults) {
  bool ok = true;
  // A view without a size yet counts as 1 x 1, so the projection gets no zero width or height.
  const int w = std::max(1, view.ViewerWidth()), h = std::max(1, view.ViewerHeight());
  api.FlushPendingDeletes();
  glViewport(0, 0, w, h);
  const gl::Color4f c = gl::WinToColor(background);
  glClearColor(c.r, c.g, c.b, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  // glClear leaves the depth buffer alone while depth writing is off, so it is switched on first.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The direct gl calls bypass the state the api remembers; forgetting it makes the settings below
  // take effect.
  api.InvalidateStateCache();
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  api.SetCap(gl::Cap::Lighting, defaults.Lighting);
  api.SetCap(gl::Cap::DepthTest, defaults.DepthTest);
  api.SetCap(gl::Cap::CullFace, defaults.FaceCulling);
  // Scaling in the matrices changes the length of normals, which would distort the lighting.
  api.Enable(gl::Cap::Normalize);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, defaults.TwoSidedLighting ? GL_TRUE : GL_FALSE);
  const float ambient[4] = {defaults.SceneAmbient, defaults.SceneAmbient, defaults.SceneAmbient, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

  const TCADCamera& cam = view.Camera();
  api.SetMatrixMode(gl::MatrixMode::Projection);
  api.LoadIdentity();
  api.MultMatrix(ToMatrix(cam.ProjectionMatrix(w, h)));
  api.SetMatrixMode(gl::MatrixMode::ModelView);
  api.LoadIdentity();
  api.MultMatrix(ToMatrix(cam.ViewMatrix()));
  view.FrameReady();

  // Lights hang below the drawing's orientation, not below the arcball.
  api.PushMatrix();
  api.MultMatrix(RootMatrix(view.Root()));
  // The operator does not short-circuit, so this stage and the later ones run even after a
  // failure.
  ok &= Guarded("lights", [&] { ApplyLights(lights ? *lights : view.LightSources()); });
  api.PopMatrix();

  TRenderContextInfo rci{&api};
  api.PushMatrix();
  api.MultMatrix(view.GetCurrentOCS());
  ok &= Guarded("before render", [&] { doc.DoBeforeRender(rci); });
  ok &= Guarded("drawing", [&] { doc.Render(rci); });
  api.PopMatrix();

  // Guides: no depth test, no lighting.
  api.Disable(gl::Cap::DepthTest);
  api.Disable(gl::Cap::Lighting);
  ok &= Guarded("arcball", [&] {
    GuideCanvas canvas(api);
    view.Camera().Arcball().Render(canvas);
  });
  ok &= Guarded("guides", [&] { doc.DoAfterRender(rci); });
  // Puts back what the guides switched off, so the context is left with the caller's defaults.
  api.SetCap(gl::Cap::Lighting, defaults.Lighting);
  api.SetCap(gl::Cap::DepthTest, defaults.DepthTest);
  return ok;
}

headless::RgbaImage RenderPicture(TCAD_Document& doc, int width, int height, double zoom_factor,
                                  gl::WinColor background) {
  TCadViewCore* source = doc.View();
  // Both checks come before the context is created, so bad input costs nothing.
  if (source == nullptr) throw std::runtime_error("the document has no view to take the picture's camera from");
  if (width < 1 || height < 1) throw std::runtime_error("picture size must be at least 1 x 1 pixel");
  headless::HeadlessContext ctx(width, height);
  ctx.MakeCurrent();
  // A view of its own, so that zooming for the picture does not move the camera of the document's
  // view.
  TCadViewCore pic;
  pic.SetViewport(width, height);
  pic.Camera().Assign(source->Camera());
  pic.Root() = source->Root();
  pic.CameraFocallength = source->CameraFocallength;
  pic.UpdateLimit = source->UpdateLimit;
  pic.ContentCorners = source->ContentCorners;
  // The lights are attached to the source view, so its list is passed along explicitly.
  const std::vector<TGLLightSource*> lights = source->LightSources();
  if (pic.Camera().CameraStyle != TGLCameraStyle::csOrthogonal) {
    pic.Zoom_Alles();
    // This frame is cleared by the next one; only the second is read back. A camera that is not
    // orthogonal is fitted again after it.
    RenderFrame(ctx.Api(), doc, pic, background, &lights);
  }
  pic.Zoom_Alles();
  pic.Zoom(zoom_factor);
  RenderFrame(ctx.Api(), doc, pic, background, &lights);
  return ctx.ReadPixels();
}

std::vector<headless::RgbaImage> RenderPictureTiles(TCAD_Document& doc, int tile_width, int tile_height, int cols,
                                                    int rows, double zoom_factor, gl::WinColor background) {
  if (cols < 1 || rows < 1) throw std::invalid_argument("a tiled picture needs at least one column and one row");
  if (tile_width < 1 || tile_height < 1) throw std::invalid_argument("a tile must be at least 1 x 1 pixel");
  // Widened before multiplying, since the product of two large int values could overflow before
  // the comparison.
  if (static_cast<int64_t>(tile_width) * cols > 16384 || static_cast<int64_t>(tile_height) * rows > 16384) {
    throw std::invalid_argument("a tiled picture may be at most 16384 pixels across");
  }
  // Rendered once as a whole, so all tiles share one camera and fit together at their edges.
  const headless::RgbaImage whole = RenderPicture(doc, tile_width * cols, tile_height * rows, zoom_factor, background);
  std::vector<headless::RgbaImage> tiles;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      headless::RgbaImage t(tile_width, tile_height);
      // With tiles of 100 x 50, pixel (5, 3) of the tile in column 2, row 1 comes from (205, 53)
      // of the whole.
      for (int y = 0; y < tile_height; ++y)
        for (int x = 0; x < tile_width; ++x) t.Set(x, y, whole.At(c * tile_width + x, r * tile_height + y));
      // Tiles are stored row by row, so the one at column c, row r has the index r * cols + c.
      tiles.push_back(std::move(t));
    }
  return tiles;
}

}  // namespace velta::cad
