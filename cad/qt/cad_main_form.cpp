/*
 * Hosts a document and its view on a panel that fills the form, set up either in one call or in
 * two steps. The document is created at the first need and before the view, which is constructed
 * on a reference to it. The destructor therefore takes them down in the opposite order, holding
 * the global lock. FView also serves as state: PlaceSkizzoView does its work only while it is
 * null.
 */
#include "cad/qt/cad_main_form.h"

#include <QCloseEvent>
#include <QSurfaceFormat>
#include <QVBoxLayout>

#include <mutex>

#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/qt/cad_gl_widget.h"
#include "cad/qt/cad_view_widget.h"

namespace velta::cad {

TCADMainForm::TCADMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CADMainForm"));
  setWindowTitle(QStringLiteral("Skizzo"));
  resize(589, 313);
  FPanel = new QWidget(this);
  FPanel->setObjectName(QStringLiteral("CADViewPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPanel);
  auto* panel_layout = new QVBoxLayout(FPanel);
  panel_layout->setContentsMargins(0, 0, 0, 0);
}

TCADMainForm::~TCADMainForm() {
  // Held to the end of the body, so view and document both go under the lock. The panel is freed
  // later by the QWidget base; by then the deleted view has left its child list and is not deleted
  // twice.
  std::lock_guard<std::mutex> lock(TCAD_Document::GlobalLock());
  // The views use the document: they go first.
  delete FView;
  FView = nullptr;
  FDocument.reset();
}

void TCADMainForm::PlaceView() {
  if (!FDocument) {
    FDocument = std::make_unique<TCAD_Document>();
    FDocument->OwnObjectTree();
  }
  FView = new TCAD_View(*FDocument, FPanel);
  FPanel->layout()->addWidget(FView);
}

void TCADMainForm::ChangeToSkizzo(bool scrolls_visible, int32_t btn_visible) {
  PlaceView();
  FDocument->New(true);
  FView->SetVisibleZoomButtons(btn_visible);
  FView->SetClientAreaColor(0x00FFFFFF);
  FView->SetScrollsVisible(scrolls_visible);
}

TCAD_Document& TCADMainForm::PrepareSkizzo() {
  if (!FDocument) {
    FDocument = std::make_unique<TCAD_Document>();
    FDocument->OwnObjectTree();
  }
  FDocument->Initialize();
  FDocument->New(true);
  return *FDocument;
}

void TCADMainForm::PlaceSkizzoView(bool scrolls_visible, int32_t btn_visible, int samples) {
  if (FView != nullptr) return;
  // PrepareSkizzo starts an empty drawing, so it must not run on a document that already has
  // content.
  if (!FDocument) PrepareSkizzo();
  FView = new TCAD_View(*FDocument, FPanel);
  // Hidden explicitly: showing the form then does not show the view along with it, and the host
  // has to call show on the view itself.
  FView->setVisible(false);
  // No size until it is shown: whatever lays out or draws the hidden
  // widgets meanwhile (a picture of the host) leaves its OpenGL area without
  // a context, which it gets only once, at its shown size.
  FView->resize(0, 0);
  FView->SetVisibleZoomButtons(btn_visible);
  FView->SetClientAreaColor(0x00FFFFFF);
  FView->SetScrollsVisible(scrolls_visible);
  // QOpenGLWidget uses the format set before its context is made, so the sample count must be in
  // place before the first show. With 0 the format stays untouched.
  if (samples > 0) {
    QSurfaceFormat format = FView->ClientAreaGL().format();
    format.setSamples(samples);
    FView->ClientAreaGL().setFormat(format);
  }
  FPanel->layout()->addWidget(FView);
}

void TCADMainForm::ChangeToDrawing(bool read_only) {
  PlaceView();
  FDocument->ReadOnly = read_only;
  FDocument->New(true);
  // Set again after New, so that the requested state holds whatever New leaves in the flag.
  FDocument->ReadOnly = read_only;
  // The sum is 29, bits 0, 2, 3 and 4; these buttons land at x = 0, 15, 30 and 45.
  FView->SetVisibleZoomButtons(1 + 4 + 8 + 16);
  FView->SetScrollsVisible(true);
}

void TCADMainForm::closeEvent(QCloseEvent* e) {
  // Runs before the base class accepts the event. The callback does not receive the event, so it
  // cannot refuse the closing through it.
  if (OnFormClose) OnFormClose();
  QWidget::closeEvent(e);
}

}  // namespace velta::cad
