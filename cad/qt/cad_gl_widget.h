// The OpenGL area of a CAD view: a QOpenGLWidget (OpenGL 2.1 compatibility
// profile, 24-bit depth, 8-bit stencil) that draws its document through the
// document's view and hands mouse events to the document's tools. Display
// lists belong to the widget's current context: when Qt replaces the
// context (the widget moved to another window), the drawing interface of
// the old one is dropped with it and every list is compiled again in the
// new one. No exception leaves the paint handler: a failing part is
// logged and the rest of the frame is drawn. A paint in which neither the
// drawing nor the camera changed copies the last frame (TFrameCache).
#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QTimer>

#include <memory>

#include "cad/gl/colors.h"
#include "cad/headless/rgba_image.h"

class QOffscreenSurface;
class QOpenGLContext;
class QThread;

namespace velta::cad {

// A context for a view's picture made off the window (TCadGLWidget::
// FramePicture), made ahead on a thread of its own. The driver compiles the
// code for clearing, resolving samples and reading back the first time a
// context does each: done here once at a small size, while the program does
// other work, instead of in the first picture.
class TPictureContext {
 public:
  ~TPictureContext();
  TPictureContext(const TPictureContext&) = delete;
  TPictureContext& operator=(const TPictureContext&) = delete;
  // A context and its surface, made on the calling thread; null where
  // either cannot be made. Needs a platform whose off-screen surfaces need
  // no window (X11) when that is not the GUI thread.
  static std::unique_ptr<TPictureContext> Create();
  // Clears, resolves and reads back a small frame of the pictures' format,
  // on the thread that made it. False where it cannot be made current.
  bool Prepare(int samples);
  // Hands it to `owner`'s thread, the only one that may use it afterwards;
  // called on the thread that made it.
  void HandTo(QThread* owner);

 private:
  friend class TCadGLWidget;
  TPictureContext();
  bool MakeCurrent();
  std::unique_ptr<QOpenGLContext> FContext;
  std::unique_ptr<QOffscreenSurface> FSurface;
};

class TCAD_Document;
class TFrameCache;
class TCadViewCore;
namespace gl {
class OpenGLRenderApi;
}

class TCadGLWidget : public QOpenGLWidget {
 public:
  explicit TCadGLWidget(TCAD_Document& document, QWidget* parent = nullptr);
  ~TCadGLWidget() override;

  // An off-screen picture of the document (see RenderPicture), after
  // releasing whatever window context is current on this thread.
  static headless::RgbaImage TakePicture(TCAD_Document& document, int width, int height, double zoom_factor = 1.0);
  // The surface format every view asks for.
  static QSurfaceFormat ViewFormat();
  // The frame a view of the document draws at `size` with `samples` per
  // pixel and the background, drawn the way the widget draws it (a context
  // of the view format, a multisampled framebuffer resolved into a plain
  // one) in a context of its own, with the document's view and camera as
  // they are. So a window can show the view's picture before the view has
  // its context. Null where no context can be made; the current context is
  // left as it was. Drawn in `context` where one is given (kept for more
  // pictures), else in a context made for it.
  static QImage FramePicture(TCAD_Document& document, QSize size, int samples, gl::WinColor background,
                             TPictureContext* context = nullptr);

  gl::WinColor ClientAreaColor() const { return FBackground; }
  void SetClientAreaColor(gl::WinColor c);
  TCAD_Document& Document() { return FDocument; }
  // Frames drawn so far, and how many of them had a failing part.
  int FramesDrawn() const { return FFrames; }
  int FramesWithErrors() const { return FFailedFrames; }
  // Contexts the widget has been given so far, and the sizes its frame
  // buffer has been made for (each costs a new buffer).
  int ContextsSeen() const { return FContexts; }
  int SizesSeen() const { return FSizes; }
  // The kept last frame (null before the first paint).
  TFrameCache* FrameCache() const { return FFrameCache.get(); }
  // The next paint draws the drawing again (after a change the document's
  // notifications do not report).
  void InvalidateFrame();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void ReleaseContext();
  TCadViewCore& View();
  TCAD_Document& FDocument;
  std::unique_ptr<gl::OpenGLRenderApi> FApi;
  std::unique_ptr<TFrameCache> FFrameCache;
  QTimer FSnapTimer;
  QMetaObject::Connection FContextConnection;
  gl::WinColor FBackground = 0x00FFFFFF;
  int FFrames = 0, FFailedFrames = 0, FContexts = 0, FSizes = 0;
};

}  // namespace velta::cad
