// An OpenGL 2.1 compatibility context without a window: EGL on Mesa's
// surfaceless platform with software rendering, drawing into a framebuffer
// object (RGBA colour, 24-bit depth, 8-bit stencil) of a fixed size. Used
// by the tests and for pictures drawn without a screen.
//
// Creating it fails loudly (HeadlessContextError) when no context can be
// made or glGetString(GL_VERSION) gives nothing, so a wrongly linked program
// can never pass a picture test by drawing nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/gl/colors.h"
#include "cad/gl/opengl_render_api.h"
#include "cad/headless/rgba_image.h"

namespace velta::cad::headless {

class HeadlessContextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessContext {
 public:
  // Software rendering is chosen unless LIBGL_ALWAYS_SOFTWARE is set
  // already, so pictures are the same on every machine.
  HeadlessContext(int width, int height);
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // glGetString(GL_VERSION) and GL_RENDERER as read after creation.
  const std::string& Version() const { return version_; }
  const std::string& Renderer() const { return renderer_; }

  void MakeCurrent();
  // Leaves the context current on no thread (another thread may then make
  // it current, and a window-system context of another kind may be made
  // current on this one).
  void DoneCurrent();
  // Grows the render target to at least width x height pixels (never
  // shrinks it); its content is then undefined. HeadlessContextError for a
  // size out of range or when the target cannot be made.
  void Reserve(int width, int height);
  // The drawing interface of this context (with its state cache).
  gl::OpenGLRenderApi& Api() { return *api_; }

  // Viewport over the whole target, clear colour, depth and stencil; sets
  // the projection to an orthographic box of the given world rectangle
  // (depth -1e6 .. 1e6) and the model-view matrix to the identity.
  void BeginFrame(gl::WinColor background, double left, double right, double bottom, double top);
  // glFinish and read the target back (row 0 at the top).
  RgbaImage ReadPixels();
  // The same for the width x height pixels at the target's lower left
  // corner, where a viewport of that size at the origin draws.
  // std::invalid_argument when they do not fit into the target.
  RgbaImage ReadPixels(int width, int height);
  // The same pixels as opaque 32-bit words 0xFFRRGGBB (the layout of Qt's
  // RGB32 pictures), row 0 at the top, each row stride bytes after the one
  // before (at least width * 4) in out, which holds height rows.
  void ReadPixelsRgb32(int width, int height, uint32_t* out, size_t stride);
  // The depth buffer's values (0 at the near plane, 1 at the far plane and
  // where nothing was drawn) of the width x height pixels whose top left
  // pixel is (x, y), counted from the top left of the part a viewport of
  // full_height rows at the origin draws into; row 0 at the top.
  // std::invalid_argument when they do not fit into the target.
  std::vector<float> ReadDepth(int x, int y, int width, int height, int full_height);

 private:
  struct Egl;
  void Allocate(int width, int height);

  std::unique_ptr<Egl> egl_;
  std::unique_ptr<gl::OpenGLRenderApi> api_;
  int width_, height_;
  std::string version_, renderer_;
};

// Where pictures of failed tests go: $VELTA_TEST_OUTPUT, else the folder
// "test-output" below the working folder (created on demand).
std::filesystem::path TestOutputFolder();

// Compares two pictures with a per-channel tolerance. On failure writes
// <name>.actual.png, <name>.expected.png and <name>.diff.png into
// TestOutputFolder and returns a message naming them; empty when equal.
std::string CompareWithPictures(const RgbaImage& actual, const RgbaImage& expected, int tolerance,
                                const std::string& name);

// The same for pictures whose edges the rasteriser may place one pixel
// otherwise (Mesa rounds differently between versions and processors): a
// pixel matches when a pixel of the other picture at most `shift` pixels away
// agrees within `tolerance` per channel, checked both ways. A change of what
// is drawn (a missing wall texture, another label) leaves whole areas without
// a match and fails; at most `allowed` pixels may stay unmatched.
std::string CompareWithPicturesShifted(const RgbaImage& actual, const RgbaImage& expected, int tolerance, int shift,
                                       int64_t allowed, const std::string& name);

}  // namespace velta::cad::headless
