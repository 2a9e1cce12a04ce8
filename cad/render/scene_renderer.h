// One frame of a CAD document drawn through its view into the current
// OpenGL 2.1 context: the buffer defaults, the camera's projection and
// view, the view's light sources, the drawing turned by the view's
// coordinate system, the arcball guides and the tools' guides. The Qt view
// widget and the off-screen pictures both draw through here, so the screen
// and the pictures follow the same camera rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cad/core/light_source.h"
#include "cad/gl/colors.h"
#include "cad/gl/opengl_render_api.h"
#include "cad/headless/rgba_image.h"

namespace velta::cad::headless {
class HeadlessContext;
}

namespace velta::cad {

class TCAD_Document;
class TCadViewCore;
class TFrameCache;

// The buffer defaults of every frame: lighting on, depth test on, face
// culling on, single-sided lighting, scene ambient 0.2.
struct TBufferDefaults {
  bool Lighting = true;
  bool DepthTest = true;
  bool FaceCulling = true;
  bool TwoSidedLighting = false;
  float SceneAmbient = 0.2f;
};

// Where drawing errors are reported; the frame goes on without the part
// that failed. Default: standard error.
void SetRenderErrorLog(std::function<void(const std::string&)> log);
void LogRenderError(const std::string& text);

// Draws the document through the view into the current context, viewport
// width x height pixels. lights: the light sources to switch on (the view's
// own when null). With a frame cache, a frame whose drawing, camera, lights
// and settings equal the kept frame's is copied from it (see TFrameCache);
// the guides are drawn in every frame. Never throws: a failing part is
// logged and left out (and such a frame is not kept). Returns false when a
// part failed.
bool RenderFrame(gl::OpenGLRenderApi& api, TCAD_Document& doc, TCadViewCore& view, gl::WinColor background,
                 const std::vector<TGLLightSource*>* lights = nullptr, const TBufferDefaults& defaults = {},
                 TFrameCache* cache = nullptr);

// The key of everything a frame of the document through the view depends
// on besides the guides (see TFrameCache); equal keys draw equal frames.
uint64_t FrameKey(TCAD_Document& doc, TCadViewCore& view, gl::WinColor background,
                  const std::vector<TGLLightSource*>& lights, const TBufferDefaults& defaults);

// The document drawn off screen into a picture of width x height pixels
// through a headless context, with the camera and orientation of the
// document's view: zoomed to all, then by zoom_factor. The document must
// have a view (Initialize). std::runtime_error when no context can be made.
// No window-system context of another kind (GLX) may be current on the
// calling thread; the Qt view's TakePicture releases it first.
headless::RgbaImage RenderPicture(TCAD_Document& doc, int width, int height, double zoom_factor = 1.0,
                                  gl::WinColor background = 0x00FFFFFF);
// The same through a context kept by the caller for many pictures: made
// current, its target grown to the picture's size where smaller, and left
// current. Pictures equal those through a context of their own.
headless::RgbaImage RenderPicture(headless::HeadlessContext& ctx, TCAD_Document& doc, int width, int height,
                                  double zoom_factor = 1.0, gl::WinColor background = 0x00FFFFFF);
// The same, only drawn: the caller reads the picture back from the
// target's lower left width x height pixels. False when a part of the
// drawing failed (see RenderFrame): the context's state may then be left
// changed for the pictures after.
bool RenderPictureFrame(headless::HeadlessContext& ctx, TCAD_Document& doc, int width, int height,
                        double zoom_factor = 1.0, gl::WinColor background = 0x00FFFFFF);

// The camera, orientation, focal length and limits of `source` as they
// stand, in `pic` with the same viewport: a picture through `pic` shows
// what the view shows.
void CopyView(const TCadViewCore& source, TCadViewCore& pic);
// The view a picture of width x height pixels is drawn through (as
// RenderPicture draws): the source's camera and orientation, zoomed to all,
// then by zoom_factor.
void PictureView(const TCadViewCore& source, TCadViewCore& pic, int width, int height, double zoom_factor);
// One frame of the document through `view` (at the view's size) into the
// headless context: made current, its target grown where smaller, and left
// current; the lights of the frame are `lights`. False when a part failed
// (see RenderFrame).
bool RenderViewFrame(headless::HeadlessContext& ctx, TCAD_Document& doc, TCadViewCore& view,
                     const std::vector<TGLLightSource*>& lights, gl::WinColor background = 0x00FFFFFF);

// The document drawn once into a picture of (tile_width x cols) by
// (tile_height x rows) pixels and cut into cols x rows tiles, row by row,
// left to right (pictures printed over several pages).
// std::invalid_argument for a tile count or size below 1.
std::vector<headless::RgbaImage> RenderPictureTiles(TCAD_Document& doc, int tile_width, int tile_height, int cols,
                                                    int rows, double zoom_factor = 1.0,
                                                    gl::WinColor background = 0x00FFFFFF);

}  // namespace velta::cad
