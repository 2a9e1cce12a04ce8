#include "app/main/design_view/grafik_ausdruck.h"

#include <QOpenGLContext>

#include <cstring>
#include <stdexcept>

#include "app/main/design_view/form_grafik.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_view.h"
#include "cad/document/render/scene_renderer.h"
#include "design/backend.h"

namespace velta::app {

QImage GrafikAusdruckBild(design::TFormBackendMain& backend, TGrafikAnsicht ansicht, TGrafikModus modus,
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

  FasteningDrawing zeichnung(doc, backend);
  zeichnung.SetGrafikAnsicht(ansicht);
  if (seed) zeichnung.SetZufall(*seed);
  zeichnung.ZeichneFuerAusdruck(modus);

  // Zoomed to all with a small margin, so that nothing of the member is cut
  // off at the picture's edge.
  const double zoom = ansicht == TGrafikAnsicht::ga3D ? 1.0 : 0.95;
  // The headless context cannot be made current over a window context.
  if (QOpenGLContext* c = QOpenGLContext::currentContext()) c->doneCurrent();
  const cad::headless::RgbaImage pic = cad::RenderPicture(doc, size.width(), size.height(), zoom);
  // The read-back bytes row by row, made opaque (the fourth byte of the
  // render target is not the picture's alpha).
  QImage img(pic.Width(), pic.Height(), QImage::Format_RGBA8888);
  const size_t stride = static_cast<size_t>(pic.Width()) * 4;
  for (int y = 0; y < pic.Height(); ++y) {
    uchar* line = img.scanLine(y);
    std::memcpy(line, pic.Bytes().data() + static_cast<size_t>(y) * stride, stride);
    for (size_t a = 3; a < stride; a += 4) line[a] = 255;
  }
  return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace velta::app
