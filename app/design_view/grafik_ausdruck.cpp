#include "app/design_view/grafik_ausdruck.h"

#include <QOpenGLContext>

#include <cstdlib>
#include <stdexcept>

#include "app/design_view/form_grafik.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/headless/headless_context.h"
#include "cad/render/scene_renderer.h"

namespace velta::app {

TAusdruckGrafiken::TAusdruckGrafiken() = default;

TAusdruckGrafiken::~TAusdruckGrafiken() {
  if (vorbereitung_.joinable()) vorbereitung_.join();
  // Deleting the context makes it current for a moment: not over a window
  // context.
  if (!context_) return;
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  context_.reset();
}

void TAusdruckGrafiken::Vorbereiten(QSize size) {
  if (vorbereitung_.joinable() || size.width() < 1 || size.height() < 1) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (context_) return;
  }
  // The context sets this variable when it is missing: set here, on the
  // thread that reads the environment, not on the worker.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  vorbereitung_ = std::thread([this, size] {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (context_) return;
    try {
      auto context = std::make_unique<cad::headless::HeadlessContext>(size.width(), size.height());
      // Released, so that the picture's thread can make it current.
      context->DoneCurrent();
      context_ = std::move(context);
    } catch (...) {
      // The first picture makes it again and reports why it cannot.
    }
  });
}

QImage GrafikAusdruckBild(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus, QSize size,
                          std::optional<std::uint32_t> seed) {
  TAusdruckGrafiken grafiken;
  return grafiken.Bild(werte, ansicht, modus, size, seed);
}

QImage GrafikAusdruckBild(const design::DesignSnapshotSource& quelle, TGrafikAnsicht ansicht, TGrafikModus modus,
                          QSize size, std::optional<std::uint32_t> seed) {
  return GrafikAusdruckBild(quelle.Snapshot(), ansicht, modus, size, seed);
}

QImage TAusdruckGrafiken::Bild(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus,
                               QSize size, std::optional<std::uint32_t> seed) {
  if (size.width() < 1 || size.height() < 1) throw std::invalid_argument("a report picture needs at least 1 x 1 pixel");
  cad::TCAD_Document doc;
  doc.OwnObjectTree();
  cad::TCadViewCore& view = doc.Initialize();
  doc.New(true);
  SetzeMaterialien(doc);
  doc.CurrentColIndex = 255;
  view.Camera().CameraZDistance = 1500;
  view.Camera().OnGetCenterPoint = [] { return geo::TPoint3D{0, 0, 0}; };
  view.CameraFocallength = 1000;
  view.SetViewport(size.width(), size.height());
  SetzeKamera(view, ansicht);
  // The picture is centred on the drawing's extents.
  view.Camera().Centermode = cad::TCenterMode::cmMiddleExtents;

  FasteningDrawing zeichnung(doc, werte);
  zeichnung.SetGrafikAnsicht(ansicht);
  if (seed) zeichnung.SetZufall(*seed);
  zeichnung.ZeichneFuerAusdruck(modus);

  // Zoomed to all with a small margin, so that nothing of the member is cut
  // off at the picture's edge.
  const double zoom = ansicht == TGrafikAnsicht::ga3D ? 1.0 : 0.95;
  const std::lock_guard<std::mutex> lock(mutex_);
  // The headless context cannot be made current over a window context.
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  if (!context_) context_ = std::make_unique<cad::headless::HeadlessContext>(size.width(), size.height());
  // Released after the picture, also when drawing failed: a window context
  // may be made current on this thread next, and the document's display
  // lists, freed with it, are deleted with the next picture. A part that
  // failed may have left the context's state changed (a matrix or attribute
  // pushed and not popped): the next picture then gets a fresh context.
  struct Release {
    std::unique_ptr<cad::headless::HeadlessContext>& ctx;
    bool sound = false;
    ~Release() {
      if (!sound) {
        ctx.reset();  // leaves no context current
        return;
      }
      try {
        ctx->DoneCurrent();
      } catch (...) {
      }
    }
  } release{context_};
  // A picture with a failed part shows what could be drawn, as a picture
  // through a context of its own does.
  release.sound = cad::RenderPictureFrame(*context_, doc, size.width(), size.height(), zoom);
  QImage img(size, QImage::Format_RGB32);
  if (img.isNull()) throw std::runtime_error("no memory for a report picture");
  context_->ReadPixelsRgb32(size.width(), size.height(), reinterpret_cast<uint32_t*>(img.bits()),
                            static_cast<size_t>(img.bytesPerLine()));
  return img;
}

}  // namespace velta::app
