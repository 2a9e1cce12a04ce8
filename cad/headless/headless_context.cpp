/*
 * Sets up an OpenGL context that draws into a framebuffer object instead of a window, reads its
 * colour and depth back, and compares the resulting pictures for tests. The constructor goes from
 * EGL display to context to framebuffer, and the render interface comes last because it needs all
 * of them. Methods that draw or read make the context current, which also binds the framebuffer,
 * and flush the render interface before they touch OpenGL directly. OpenGL delivers rows from the
 * bottom, so each read-back flips them to put row 0 at the top. The comparison functions work on
 * finished pictures and need no context.
 */
#include "cad/headless/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace velta::cad::headless {

// Holds the EGL handles, the names of the OpenGL objects and the framebuffer entry points, so the
// class definition needs no EGL types. The null and zero defaults matter: MakeCurrent and the
// destructor test them to see what has been set up.
struct HeadlessContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint framebuffer = 0, color = 0, depth = 0;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
};

namespace {

// F is deduced from the field passed in, so the address gets the type of that entry point. A
// missing function stops the construction here instead of crashing at its first call.
template <typename F>
void Load(F& f, const char* name) {
  f = reinterpret_cast<F>(eglGetProcAddress(name));
  if (f == nullptr) throw HeadlessContextError(std::string("OpenGL function missing: ") + name);
}

// Formats EGL errors and also the framebuffer status, as in 0x3003. The longest result, eight
// digits, still fits the buffer.
std::string Hex(EGLint e) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(e));
  return buf;
}

}  // namespace

HeadlessContext::HeadlessContext(int width, int height)
    : egl_(std::make_unique<Egl>()), width_(width), height_(height) {
  // Refused before any EGL call, so a bad size leaves nothing to undo. Reserve keeps the same
  // limits.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw HeadlessContextError("bad size of the headless render target");
  }
  // The last argument 0 keeps a value that is already set. This has to come before the display is
  // initialised, as Mesa reads the variable while it chooses its driver.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_display == nullptr)
    throw HeadlessContextError("EGL has no eglGetPlatformDisplayEXT (is libegl-mesa0 installed?)");
  Egl& e = *egl_;
  e.display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (e.display == EGL_NO_DISPLAY)
    throw HeadlessContextError("no surfaceless EGL display (is libegl-mesa0 installed?)");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(e.display, &major, &minor)) {
    throw HeadlessContextError("eglInitialize failed: " + Hex(eglGetError()));
  }
  // EGL binds OpenGL ES by default; without this call the context below would not be a desktop
  // one.
  if (!eglBindAPI(EGL_OPENGL_API)) throw HeadlessContextError("EGL cannot bind desktop OpenGL");
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
  // No config is needed, because there is no EGL surface whose pixel format would have to match:
  // the colour and depth formats are chosen in Allocate.
  e.context = eglCreateContext(e.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (e.context == EGL_NO_CONTEXT) {
    eglTerminate(e.display);
    throw HeadlessContextError("eglCreateContext failed: " + Hex(eglGetError()));
  }
  // glGetString answers only with a current context. The framebuffer does not exist yet, so this
  // first call binds none.
  MakeCurrent();
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (version == nullptr || *version == 0) {
    eglDestroyContext(e.display, e.context);
    eglTerminate(e.display);
    throw HeadlessContextError("glGetString(GL_VERSION) returned nothing: no usable OpenGL context");
  }
  version_ = version;
  renderer_ = renderer ? renderer : "";

  Load(e.GenFramebuffers, "glGenFramebuffers");
  Load(e.BindFramebuffer, "glBindFramebuffer");
  Load(e.DeleteFramebuffers, "glDeleteFramebuffers");
  Load(e.GenRenderbuffers, "glGenRenderbuffers");
  Load(e.BindRenderbuffer, "glBindRenderbuffer");
  Load(e.DeleteRenderbuffers, "glDeleteRenderbuffers");
  Load(e.RenderbufferStorage, "glRenderbufferStorage");
  Load(e.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
  Load(e.CheckFramebufferStatus, "glCheckFramebufferStatus");
  // The framebuffer must be bound before Allocate, which attaches its storage to whichever one is
  // bound.
  e.GenFramebuffers(1, &e.framebuffer);
  e.BindFramebuffer(GL_FRAMEBUFFER, e.framebuffer);
  e.GenRenderbuffers(1, &e.color);
  e.GenRenderbuffers(1, &e.depth);
  Allocate(width, height);
  // The choice of draw and read buffer belongs to the framebuffer object, so it is made once and
  // outlasts both Reserve and a change of context.
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, width, height);
  api_ = std::make_unique<gl::OpenGLRenderApi>();
}

// Deletes in reverse order of creation while the context is current, since OpenGL object names
// mean something only there. Afterwards no context is current on the calling thread, even if
// another one was before.
HeadlessContext::~HeadlessContext() {
  Egl& e = *egl_;
  if (e.context != EGL_NO_CONTEXT) {
    // EGL is called directly here, because MakeCurrent throws on failure and a destructor must
    // not.
    eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context);
    api_.reset();  // releases the display lists still held while the context is current
    if (e.DeleteFramebuffers && e.framebuffer) e.DeleteFramebuffers(1, &e.framebuffer);
    if (e.DeleteRenderbuffers) {
      if (e.color) e.DeleteRenderbuffers(1, &e.color);
      if (e.depth) e.DeleteRenderbuffers(1, &e.depth);
    }
    // A context that is still current would only be marked for deletion, so it is released first.
    eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(e.display, e.context);
  }
  // The display is shared by every context of the process; eglTerminate
  // would pull it from under the others, so it stays initialised.
}

void HeadlessContext::MakeCurrent() {
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context)) {
    throw HeadlessContextError("eglMakeCurrent failed: " + Hex(eglGetError()));
  }
  // Binds the framebuffer again in case other code bound a different one in the meantime; drawing
  // and reading would otherwise go there.
  if (egl_->BindFramebuffer && egl_->framebuffer) egl_->BindFramebuffer(GL_FRAMEBUFFER, egl_->framebuffer);
}

void HeadlessContext::DoneCurrent() {
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
    throw HeadlessContextError("eglMakeCurrent failed: " + Hex(eglGetError()));
  }
}

// Gives both renderbuffers new storage under their old names, which discards what was drawn. The
// context must be current and the framebuffer bound. It leaves the viewport alone, so both callers
// set it afterwards.
void HeadlessContext::Allocate(int width, int height) {
  Egl& e = *egl_;
  e.BindRenderbuffer(GL_RENDERBUFFER, e.color);
  e.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  e.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, e.color);
  e.BindRenderbuffer(GL_RENDERBUFFER, e.depth);
  // Depth and stencil share one packed buffer, which is why the same renderbuffer is attached at
  // two points below.
  e.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  e.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, e.depth);
  e.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, e.depth);
  const GLenum status = e.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    throw HeadlessContextError("framebuffer incomplete: " + Hex(static_cast<EGLint>(status)));
  }
  // The new size is recorded only once the framebuffer is complete; the bounds checks of the
  // read-back methods rely on it.
  width_ = width;
  height_ = height;
}

void HeadlessContext::Reserve(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    throw HeadlessContextError("bad size of the headless render target");
  }
  // Both sides must fit for the target to be kept.
  if (width <= width_ && height <= height_) return;
  MakeCurrent();
  // Drawing that is still held back belongs to the old storage, so it goes out before that is
  // replaced.
  api_->Flush();
  // Each side grows by itself: a target of 800 x 600 asked for 1000 x 500 becomes 1000 x 600.
  Allocate(std::max(width, width_), std::max(height, height_));
  glViewport(0, 0, width_, height_);
}

// Has to run before the drawing of each picture, as the target otherwise keeps the previous
// content.
void HeadlessContext::BeginFrame(gl::WinColor background, double left, double right, double bottom, double top) {
  MakeCurrent();
  // Sends out what is left of the previous frame now, so that the clear wipes it and it cannot
  // appear in the new one.
  api_->Flush();
  glViewport(0, 0, width_, height_);
  const gl::Color4f c = gl::WinToColor(background);
  glClearColor(c.r, c.g, c.b, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  // glClear obeys the depth mask: if earlier drawing had switched depth writes off, the old depths
  // would survive the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The calls above went past the render interface, so what it remembers of the state may no
  // longer hold.
  api_->InvalidateStateCache();
  api_->SetMatrixMode(gl::MatrixMode::Projection);
  api_->LoadIdentity();
  api_->Ortho(left, right, bottom, top, -1e6, 1e6);
  api_->SetMatrixMode(gl::MatrixMode::ModelView);
  api_->LoadIdentity();
  api_->Enable(gl::Cap::DepthTest);
  // With less-or-equal, something drawn later at the same depth replaces what is there, for
  // example an edge on its face.
  glDepthFunc(GL_LEQUAL);
}

RgbaImage HeadlessContext::ReadPixels() { return ReadPixels(width_, height_); }

// The limits are those of the current target, so a larger picture needs Reserve first.
RgbaImage HeadlessContext::ReadPixels(int width, int height) {
  if (width < 0 || height < 0 || width > width_ || height > height_) {
    throw std::invalid_argument("the part read back lies outside the headless render target");
  }
  MakeCurrent();
  api_->Flush();
  glFinish();
  RgbaImage img(width, height);
  // Read into the picture itself (OpenGL's row 0 is the bottom one), then
  // turn it upside down in place: no second picture-sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.Bytes().data());
  const size_t stride = static_cast<size_t>(width) * 4;
  uint8_t* const bytes = img.Bytes().data();
  std::vector<uint8_t> spare(stride);
  // Swaps rows from the outside inwards. With 5 rows it swaps 0 with 4 and 1 with 3; the middle
  // one is in place already.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* const a = bytes + static_cast<size_t>(top) * stride;
    uint8_t* const b = bytes + static_cast<size_t>(bottom) * stride;
    std::memcpy(spare.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, spare.data(), stride);
  }
  return img;
}

// Converts the top-left rectangle to OpenGL's count from the bottom, then flips the rows. With
// full_height 100, y 10 and height 20 the read starts at row 100 - 10 - 20 = 70 and covers rows 70
// to 89, which are rows 10 to 29 from the top.
std::vector<float> HeadlessContext::ReadDepth(int x, int y, int width, int height, int full_height) {
  if (x < 0 || y < 0 || width < 0 || height < 0 || full_height > height_ || x + width > width_ ||
      y + height > full_height) {
    throw std::invalid_argument("the depth read back lies outside the headless render target");
  }
  std::vector<float> depth(static_cast<size_t>(width) * static_cast<size_t>(height));
  // An empty rectangle inside the target gives an empty result without touching the context.
  if (depth.empty()) return depth;
  MakeCurrent();
  api_->Flush();
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // OpenGL counts rows from the bottom.
  glReadPixels(x, full_height - y - height, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  const size_t row = static_cast<size_t>(width);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(depth.begin() + static_cast<std::ptrdiff_t>(top * row),
                     depth.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                     depth.begin() + static_cast<std::ptrdiff_t>(bottom * row));
  return depth;
}

void HeadlessContext::ReadPixelsRgb32(int width, int height, uint32_t* out, size_t stride) {
  if (width < 0 || height < 0 || width > width_ || height > height_) {
    throw std::invalid_argument("the part read back lies outside the headless render target");
  }
  const size_t row = static_cast<size_t>(width) * 4;
  // The stride must be a multiple of 4 because OpenGL takes the row length in pixels, not bytes.
  if (stride < row || stride % 4 != 0) throw std::invalid_argument("rows of the read-back picture too short");
  if (width == 0 || height == 0) return;
  MakeCurrent();
  api_->Flush();
  glFinish();
  // Blue, green, red, alpha in memory are the words 0xAARRGGBB on a
  // little-endian machine: read straight into the rows (OpenGL's row 0 is
  // the bottom one), then turn them upside down in place and make the
  // fourth byte opaque in the same pass.
  static_assert(std::endian::native == std::endian::little, "the read-back words assume a little-endian machine");
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Lets OpenGL step over the padding after each row: a stride of 64 bytes is 16 pixels, even if
  // only 10 of them are read.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(stride / 4));
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
  // The setting stays with the context, and the other read-back methods expect rows without gaps,
  // so it goes back to 0.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  auto* const bytes = reinterpret_cast<uint8_t*>(out);
  const auto opaque = [width](uint32_t* p) {
    for (int x = 0; x < width; ++x) p[x] |= 0xFF000000u;
  };
  std::vector<uint32_t> spare(static_cast<size_t>(width));
  int top = 0, bottom = height - 1;
  for (; top < bottom; ++top, --bottom) {
    auto* const a = reinterpret_cast<uint32_t*>(bytes + static_cast<size_t>(top) * stride);
    auto* const b = reinterpret_cast<uint32_t*>(bytes + static_cast<size_t>(bottom) * stride);
    // Copies only the row's pixels, so padding in the caller's buffer is left as it was.
    std::memcpy(spare.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, spare.data(), row);
    opaque(a);
    opaque(b);
  }
  // With an odd height the middle row is never swapped and still needs its alpha set. For a single
  // row the loop does not run at all and this is the only pass.
  if (top == bottom) opaque(reinterpret_cast<uint32_t*>(bytes + static_cast<size_t>(top) * stride));
}

std::filesystem::path TestOutputFolder() {
  // An empty variable counts as unset.
  const char* env = std::getenv("VELTA_TEST_OUTPUT");
  std::filesystem::path dir =
      (env && *env) ? std::filesystem::path(env) : std::filesystem::current_path() / "test-output";
  std::filesystem::create_directories(dir);
  return dir;
}

std::string CompareWithPictures(const RgbaImage& actual, const RgbaImage& expected, int tolerance,
                                const std::string& name) {
  const int diff = actual.MaxDifference(expected);
  // The output folder is created only past this point, so a passing comparison leaves no trace on
  // disk.
  if (diff <= tolerance) return {};
  const auto dir = TestOutputFolder();
  actual.SavePng(dir / (name + ".actual.png"));
  expected.SavePng(dir / (name + ".expected.png"));
  actual.Difference(expected, tolerance).SavePng(dir / (name + ".diff.png"));
  return "pictures differ by up to " + std::to_string(diff) + " (tolerance " + std::to_string(tolerance) + "); see " +
         (dir / (name + ".{actual,expected,diff}.png")).string();
}

namespace {

// Alpha is not compared: two pixels that differ only there agree.
bool Agrees(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Whether a pixel of `other` within `shift` of (x, y) agrees with `a`.
bool MatchNear(const RgbaImage& other, int x, int y, const Rgba& a, int tolerance, int shift) {
  for (int dy = -shift; dy <= shift; ++dy) {
    for (int dx = -shift; dx <= shift; ++dx) {
      const int ox = x + dx, oy = y + dy;
      if (ox < 0 || oy < 0 || ox >= other.Width() || oy >= other.Height()) continue;
      if (Agrees(a, other.At(ox, oy), tolerance)) return true;
    }
  }
  return false;
}

}  // namespace

std::string CompareWithPicturesShifted(const RgbaImage& actual, const RgbaImage& expected, int tolerance, int shift,
                                       int64_t allowed, const std::string& name) {
  // The folder is made up front, even if the pictures turn out to match; the pictures themselves
  // are written only on failure.
  const auto dir = TestOutputFolder();
  auto write = [&](const RgbaImage& diff) {
    actual.SavePng(dir / (name + ".actual.png"));
    expected.SavePng(dir / (name + ".expected.png"));
    diff.SavePng(dir / (name + ".diff.png"));
  };
  const std::string files = (dir / (name + ".{actual,expected,diff}.png")).string();
  // Must come first, since the loop below uses one pair of coordinates for both pictures. The
  // difference picture is then plain red in the size of the actual one.
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
    write(RgbaImage(actual.Width(), actual.Height(), {255, 0, 0, 255}));
    return "pictures differ in size: " + std::to_string(actual.Width()) + " x " + std::to_string(actual.Height()) +
           " against " + std::to_string(expected.Width()) + " x " + std::to_string(expected.Height()) + "; see " +
           files;
  }
  RgbaImage diff(actual.Width(), actual.Height(), {0, 0, 0, 255});
  int64_t unmatched = 0;
  for (int y = 0; y < actual.Height(); ++y) {
    for (int x = 0; x < actual.Width(); ++x) {
      // One direction is not enough. If a thin line is missing from the actual picture, the
      // background there still finds background near by in the expected one; only the line's own
      // pixel, looked up in the actual picture, finds no match.
      if (MatchNear(expected, x, y, actual.At(x, y), tolerance, shift) &&
          MatchNear(actual, x, y, expected.At(x, y), tolerance, shift)) {
        continue;
      }
      diff.Set(x, y, {255, 0, 0, 255});
      ++unmatched;
    }
  }
  // Exactly the allowed number still passes.
  if (unmatched <= allowed) return {};
  write(diff);
  return std::to_string(unmatched) + " pixels without a match within " + std::to_string(shift) + " pixel(s) and " +
         std::to_string(tolerance) + " per channel (at most " + std::to_string(allowed) + " allowed); see " + files;
}

}  // namespace velta::cad::headless
