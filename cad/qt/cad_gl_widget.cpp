/*
 * Connects a CAD document to Qt: paint events draw it through RenderFrame, mouse events go to the
 * document or its view in device pixels, and callbacks from the document start repaints, the snap
 * timer and cursor changes. The drawing interface and the frame cache are tied to one OpenGL
 * context; initializeGL starts them afresh, paintGL makes them when absent, and ReleaseContext
 * drops them. FramePicture draws the same frame into an off-screen buffer, in a context that can
 * be prepared on one thread and then handed to another.
 */
#include "cad/qt/cad_gl_widget.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <QThread>

#include <cmath>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_tools.h"
#include "cad/gl/opengl_render_api.h"
#include "cad/render/frame_cache.h"
#include "cad/render/scene_renderer.h"

namespace velta::cad {

namespace {
TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    // Buttons without a counterpart, such as the side buttons, count as the left one.
    default: return TMouseButton::mbLeft;
  }
}

TShiftState ShiftOf(const QMouseEvent* e) {
  TShiftState s = 0;
  const Qt::KeyboardModifiers m = e->modifiers();
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  // These are the buttons held after the event: a press includes its own button, a release no
  // longer does.
  const Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

Qt::CursorShape ShapeOf(int16_t c) {
  switch (c) {
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
}
}  // namespace

// Shared by the widget and TPictureContext, so that both draw with the same kind of context. The
// compatibility profile keeps display lists and the fixed-function calls available.
QSurfaceFormat TCadGLWidget::ViewFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setVersion(2, 1);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setDepthBufferSize(24);
  f.setStencilBufferSize(8);
  return f;
}

TCadGLWidget::TCadGLWidget(TCAD_Document& document, QWidget* parent) : QOpenGLWidget(parent), FDocument(document) {
  // Has to happen before the widget gets its context; a later format would have no effect on it.
  setFormat(ViewFormat());
  // Without tracking, Qt sends move events only while a button is held.
  setMouseTracking(true);
  // Creates the view before anything can call View(), which dereferences it unchecked.
  TCadViewCore& v = document.Initialize();
  // update() only schedules a paint, so several invalidations in a row can end in a single frame.
  v.OnInvalidate = [this] { update(); };
  FSnapTimer.setSingleShot(true);
  FSnapTimer.setInterval(200);
  connect(&FSnapTimer, &QTimer::timeout, this, [this] { FDocument.FangTool().FangTimerTimer(); });
  // Starting a running timer begins its 200 ms again, so FangTimerTimer runs once the requests
  // have paused for that long.
  document.FangTool().OnSnapTimer = [this](bool on) {
    if (on) {
      FSnapTimer.start();
    } else {
      FSnapTimer.stop();
    }
  };
  document.ZoomTool().MouseInteraction().OnSetCursor = [this](int16_t c) {
    setCursor(ShapeOf(c));
    releaseMouse();
  };
}

TCadGLWidget::~TCadGLWidget() {
  // The document is held by reference and can outlive the widget, so each callback that captured
  // this is cleared. The context is released here, while the members and the base class still
  // exist.
  if (TCadViewCore* v = FDocument.View()) v->OnInvalidate = nullptr;
  FDocument.FangTool().OnSnapTimer = nullptr;
  FDocument.ZoomTool().MouseInteraction().OnSetCursor = nullptr;
  ReleaseContext();
}

TCadViewCore& TCadGLWidget::View() { return *FDocument.View(); }

void TCadGLWidget::SetClientAreaColor(gl::WinColor c) {
  FBackground = c;
  update();
}

void TCadGLWidget::ReleaseContext() {
  // Reached from the destructor and from aboutToBeDestroyed; whichever comes second finds both
  // pointers empty and returns.
  if (!FApi && !FFrameCache) return;
  // The lists die with the context; the drawing interface forgets them.
  const bool current = context() != nullptr && isValid();
  if (current) makeCurrent();
  // Release needs the context current. When it cannot be made so, the objects are dropped without
  // that call.
  if (FFrameCache && current) FFrameCache->Release();
  FFrameCache.reset();
  FApi.reset();
  if (current) doneCurrent();
}

void TCadGLWidget::InvalidateFrame() {
  // Before the first paint, or after a release, there is no cache to mark; the next paint makes an
  // empty one.
  if (FFrameCache) FFrameCache->Invalidate();
  update();
}

void TCadGLWidget::initializeGL() {
  ++FContexts;
  // The interface remembers which state it has already set, and that memory would be wrong for a
  // new context.
  FApi = std::make_unique<gl::OpenGLRenderApi>();
  // A kept frame belongs to the context that drew it.
  FFrameCache.reset();
  // One connection per context: a new context replaces the old one's.
  disconnect(FContextConnection);
  FContextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseContext(); });
}

void TCadGLWidget::resizeGL(int w, int h) {
  ++FSizes;
  // Qt passes logical sizes, while the view works in device pixels: a width of 101 at ratio 1.5
  // becomes 152. The mouse handlers scale the same way, so positions and viewport agree.
  const double r = devicePixelRatioF();
  View().SetViewport(static_cast<int32_t>(std::lround(w * r)), static_cast<int32_t>(std::lround(h * r)));
}

namespace {

// As the widget makes its buffers: depth and stencil together, the samples
// in one framebuffer, resolved into a texture's.
QOpenGLFramebufferObjectFormat TargetFormat(int samples) {
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  format.setSamples(samples);
  return format;
}

// The target resolved into a plain framebuffer and read back.
QImage Resolve(QOpenGLFramebufferObject& target, QSize size) {
  QOpenGLFramebufferObject resolved(size);
  if (!resolved.isValid()) return {};
  const QRect all(QPoint(0, 0), size);
  // Both rectangles are the same size, as resolving samples does not allow scaling.
  QOpenGLFramebufferObject::blitFramebuffer(&resolved, all, &target, all);
  // The flag turns the image over, since OpenGL's first row is the bottom one. RGB32 drops the
  // alpha the drawing left behind.
  return resolved.toImage(true).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Defined here, where the Qt classes are complete; the header only declares them, and unique_ptr
// needs the full type to delete.
TPictureContext::TPictureContext() = default;
TPictureContext::~TPictureContext() = default;

std::unique_ptr<TPictureContext> TPictureContext::Create() {
  // make_unique cannot reach the private constructor.
  std::unique_ptr<TPictureContext> made(new TPictureContext);
  made->FContext = std::make_unique<QOpenGLContext>();
  made->FContext->setFormat(TCadGLWidget::ViewFormat());
  if (!made->FContext->create()) return nullptr;
  made->FSurface = std::make_unique<QOffscreenSurface>();
  // Uses the format the context really got, which may differ from the one asked for, so that the
  // two fit together.
  made->FSurface->setFormat(made->FContext->format());
  made->FSurface->create();
  if (!made->FSurface->isValid()) return nullptr;
  return made;
}

bool TPictureContext::MakeCurrent() { return FContext->makeCurrent(FSurface.get()); }

bool TPictureContext::Prepare(int samples) {
  if (!MakeCurrent()) return false;
  {
    // Not a power of two in either direction, as a view's area seldom is:
    // the driver compiles other code for such textures.
    const QSize size(33, 17);
    // An invalid framebuffer skips the warm-up but is no failure: the context still works, and
    // true is returned. The inner block destroys the target while the context is current.
    QOpenGLFramebufferObject target(size, TargetFormat(samples));
    if (target.isValid()) {
      target.bind();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      Resolve(target, size);
    }
  }
  // A context must not be current on any thread when HandTo moves it.
  FContext->doneCurrent();
  return true;
}

void TPictureContext::HandTo(QThread* owner) {
  FContext->moveToThread(owner);
  FSurface->moveToThread(owner);
}

QImage TCadGLWidget::FramePicture(TCAD_Document& document, QSize size, int samples, gl::WinColor background,
                                  TPictureContext* context) {
  TCadViewCore* view = document.View();
  if (view == nullptr || size.isEmpty()) return {};
  // Remembered with its surface, as both are needed to make it current again at the end.
  QOpenGLContext* before = QOpenGLContext::currentContext();
  QSurface* before_surface = before != nullptr ? before->surface() : nullptr;
  // Lives to the end of the function, so a context made here outlasts the drawing in it.
  std::unique_ptr<TPictureContext> own;
  if (context == nullptr) {
    own = TPictureContext::Create();
    context = own.get();
  }
  if (context == nullptr || !context->MakeCurrent()) return {};
  QImage picture;
  try {
    // The framebuffer and the drawing interface are destroyed inside the try block, on an
    // exception as well, and so before doneCurrent below.
    QOpenGLFramebufferObject target(size, TargetFormat(samples));
    if (target.isValid()) {
      target.bind();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glViewport(0, 0, size.width(), size.height());
      // This is the document's own view, not a copy: the size set here stays until the next
      // SetViewport.
      view->SetViewport(size.width(), size.height());
      {
        // Drawn once: nothing is compiled for frames to come, which this
        // context never draws.
        gl::OpenGLRenderApi api;
        api.SetSingleFrame(true);
        // The last argument is the frame cache paintGL passes; null here, as this frame is not
        // kept.
        RenderFrame(api, document, *view, background, nullptr, {}, nullptr);
        api.Flush();
      }
      picture = Resolve(target, size);
    }
  } catch (const std::exception& e) {
    LogRenderError(std::string("picture of a view: ") + e.what());
    picture = QImage();
  }
  context->FContext->doneCurrent();
  if (before != nullptr && before_surface != nullptr) before->makeCurrent(before_surface);
  return picture;
}

// The window context released here is not made current again, so a caller in the middle of OpenGL
// work has to do that itself.
headless::RgbaImage TCadGLWidget::TakePicture(TCAD_Document& document, int width, int height, double zoom_factor) {
  // The pictures' EGL context cannot be made current on a thread that holds
  // a window context of another kind.
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  return RenderPicture(document, width, height, zoom_factor);
}

void TCadGLWidget::paintGL() {
  try {
    if (!FApi) FApi = std::make_unique<gl::OpenGLRenderApi>();
    if (!FFrameCache) FFrameCache = std::make_unique<TFrameCache>();
    // Counted before drawing, so a frame that fails appears in both counters.
    ++FFrames;
    if (!RenderFrame(*FApi, FDocument, View(), FBackground, nullptr, {}, FFrameCache.get())) ++FFailedFrames;
  } catch (const std::exception& e) {
    ++FFailedFrames;
    LogRenderError(std::string("frame: ") + e.what());
  } catch (...) {
    ++FFailedFrames;
    LogRenderError("frame: unknown error");
  }
}

void TCadGLWidget::mousePressEvent(QMouseEvent* e) {
  const double r = devicePixelRatioF();
  // Scaled before rounding: position 10.5 at ratio 2 gives 21, while rounding first would give 22.
  FDocument.DoCADViewMouseDown(ButtonOf(e->button()), ShiftOf(e),
                               static_cast<int32_t>(std::lround(e->position().x() * r)),
                               static_cast<int32_t>(std::lround(e->position().y() * r)));
}

void TCadGLWidget::mouseMoveEvent(QMouseEvent* e) {
  const double r = devicePixelRatioF();
  // Moves go straight to the view; presses and releases go through the document.
  View().Mouse_Move(static_cast<int32_t>(std::lround(e->position().x() * r)),
                    static_cast<int32_t>(std::lround(e->position().y() * r)), ShiftOf(e));
}

void TCadGLWidget::mouseReleaseEvent(QMouseEvent* e) {
  const double r = devicePixelRatioF();
  FDocument.DoCADViewMouseUp(ButtonOf(e->button()), ShiftOf(e),
                             static_cast<int32_t>(std::lround(e->position().x() * r)),
                             static_cast<int32_t>(std::lround(e->position().y() * r)));
}

}  // namespace velta::cad
