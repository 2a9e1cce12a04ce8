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
      context->BeginFrame(cad::gl::WinColor{0xFFFFFF}, 0, 1, 0, 1);
      if (uchar* bits = Puffer(size)) {
        context->ReadPixelsRgb32(size.width(), size.height(), reinterpret_cast<uint32_t*>(bits),
                                 static_cast<size_t>(puffer_.bytesPerLine()));
      }
      // Released, so that the picture's thread can make it current.
      context->DoneCurrent();
      context_ = std::move(context);
    } catch (...) {
      // The first picture makes it again and reports why it cannot.
    }
  });
}

void TAusdruckGrafiken::Freigeben() {
  if (vorbereitung_.joinable()) vorbereitung_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  puffer_ = QImage();
  if (!context_) return;
  // As in the destructor: not over a window context.
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  context_.reset();
}

bool TAusdruckGrafiken::KontextGehalten() {
  if (vorbereitung_.joinable()) vorbereitung_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  return context_ != nullptr;
}

std::size_t TAusdruckGrafiken::AlteListen() {
  if (vorbereitung_.joinable()) vorbereitung_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  return context_ ? context_->Api().PendingDeletes() : 0;
}

uchar* TAusdruckGrafiken::Puffer(QSize size) {
  if (puffer_.isNull() || !puffer_.isDetached() || puffer_.width() < size.width() || puffer_.height() < size.height()) {
    const QSize groesser = puffer_.isNull() ? size : size.expandedTo(puffer_.size());
    puffer_ = QImage(groesser, QImage::Format_RGB32);
  }
  // Nothing else refers to the buffer: its pixels are written in place.
  return puffer_.isNull() ? nullptr : puffer_.bits();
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

double AusdruckZoom(TGrafikAnsicht ansicht) { return ansicht == TGrafikAnsicht::ga3D ? 1.0 : 0.95; }

std::unique_ptr<cad::TCAD_Document> AusdruckDokument(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht,
                                                     TGrafikModus modus, QSize size, std::optional<std::uint32_t> seed,
                                                     const std::optional<platform::UniFormatSettings>& format,
                                                     bool* nichtMassstaeblich) {
  if (size.width() < 1 || size.height() < 1) throw std::invalid_argument("a report picture needs at least 1 x 1 pixel");
  auto doc = std::make_unique<cad::TCAD_Document>();
  doc->OwnObjectTree();
  cad::TCadViewCore& view = doc->Initialize();
  doc->New(true);
  SetzeMaterialien(*doc);
  doc->CurrentColIndex = 255;
  view.Camera().CameraZDistance = 1500;
  view.Camera().OnGetCenterPoint = [] { return geo::TPoint3D{0, 0, 0}; };
  view.CameraFocallength = 1000;
  view.SetViewport(size.width(), size.height());
  SetzeKamera(view, ansicht);
  // The picture is centred on the drawing's extents.
  view.Camera().Centermode = cad::TCenterMode::cmMiddleExtents;

  FasteningDrawing zeichnung(*doc, werte);
  zeichnung.SetGrafikAnsicht(ansicht);
  if (format) zeichnung.SetZahlenformat(*format);
  if (seed) zeichnung.SetZufall(*seed);
  zeichnung.ZeichneFuerAusdruck(modus);

  // Zoomed to all with a small margin, so that nothing of the member is cut
  // off at the picture's edge.
  const double zoom = AusdruckZoom(ansicht);
  // Drawn once more with the picture's camera, so that the texts are kept
  // apart as the picture shows them.
  if (ansicht == TGrafikAnsicht::ga3D) view.Zoom_Alles();
  view.Zoom_Alles();
  view.Zoom(zoom);
  zeichnung.ZeichneFuerAusdruck(modus);
  if (nichtMassstaeblich) *nichtMassstaeblich = zeichnung.LegendeSichtbar();
  return doc;
}

QImage TAusdruckGrafiken::Bild(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus,
                               QSize size, std::optional<std::uint32_t> seed,
                               const std::optional<platform::UniFormatSettings>& format, bool* nichtMassstaeblich) {
  std::unique_ptr<cad::TCAD_Document> doc =
      AusdruckDokument(werte, ansicht, modus, size, seed, format, nichtMassstaeblich);
  const double zoom = AusdruckZoom(ansicht);
  const std::lock_guard<std::mutex> lock(mutex_);
  // The headless context cannot be made current over a window context.
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  if (!context_) context_ = std::make_unique<cad::headless::HeadlessContext>(size.width(), size.height());
  // Released after the picture, also when drawing failed: a window context
  // may be made current on this thread next (a document that throws before
  // it is read back leaves its display lists for the next picture). A part that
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
  release.sound = cad::RenderPictureFrame(*context_, *doc, size.width(), size.height(), zoom);
  uchar* bits = Puffer(size);
  if (bits == nullptr) throw std::runtime_error("no memory for a report picture");
  const auto stride = static_cast<size_t>(puffer_.bytesPerLine());
  context_->ReadPixelsRgb32(size.width(), size.height(), reinterpret_cast<uint32_t*>(bits), stride);
  // The picture's display lists are deleted now, while the context is
  // current: otherwise they would stay in it until its next picture, which
  // may be the next report's or none (tens of megabytes kept for nothing).
  doc.reset();
  context_->Api().FlushPendingDeletes();
  // A read-only view of the buffer's top left part that keeps the buffer
  // (and so its pixels) until the view goes; writing to the view copies it.
  auto* gehalten = new QImage(puffer_);
  return QImage(
      static_cast<const uchar*>(bits), size.width(), size.height(), static_cast<qsizetype>(stride),
      QImage::Format_RGB32, [](void* info) { delete static_cast<QImage*>(info); }, gehalten);
}

}  // namespace velta::app
