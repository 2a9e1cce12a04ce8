#include "app/design_view/form_grafik.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>

#include "app/drawing/material_textures.h"
#include "app/widgets/number_edit.h"
#include "app/widgets/ui_texts.h"
#include "cad/core/cad_view.h"
#include "cad/core/material_library.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_tools.h"
#include "cad/qt/cad_gl_widget.h"
#include "cad/qt/cad_main_form.h"
#include "cad/qt/cad_view_widget.h"
#include "design/model/backend.h"
#include "platform/number_format.h"

namespace velta::app {

namespace {

// The OpenGL view draws with four samples per pixel, on the white the CAD
// main form gives the views it places.
constexpr int kAnsichtSamples = 4;
constexpr cad::gl::WinColor kAnsichtWeiss = 0x00FFFFFF;

// The white panel that stands in for the view fills itself white.
void Weiss(QWidget& flaeche) {
  QPalette weiss = flaeche.palette();
  weiss.setColor(QPalette::Window, Qt::white);
  flaeche.setPalette(weiss);
}

// The share of the view's half width and half height that the drawing may
// fill after a zoom to all.
constexpr double kFuellung = 0.95;
// The least gap (pixels) between the drawing and the not-to-scale legend.
constexpr double kLegendeAbstand = 4;

// Text numbers of the view's own captions.
constexpr int32_t kTxtKameraZuruecksetzen = 20000429;
constexpr int32_t kTxtNichtMassstaeblich = 20000450;

// The tilt turns the scene about the world's X axis so that a positive tilt
// brings its top towards the viewer (the orientation turns the other way
// round than the drawing appears to).
constexpr geo::TPoint3D kKippachse{-1, 0, 0};

constexpr std::array<TGrafikWert, 28> kWerte{{
    {1, "mm", 20000627, 20000511, " cyp: %.0n mm", "edtRandabstandYP"},
    {2, "mm", 20000627, 20000512, " cyn: %.0n mm", "edtRandabstandYN"},
    {3, "mm", 20000627, 20000509, " cxp: %.0n mm", "edtRandabstandXP"},
    {4, "mm", 20000627, 20000510, " cxn: %.0n mm", "edtRandabstandXN"},
    {5, "mm", 20000304, 0, " h: %.0n mm", "edtBetondicke"},
    {6, "mm", 20000628, 0, " a: %.0n mm", "edtAnkerplatteX"},
    {7, "mm", 20000630, 0, " b: %.0n mm", "edtAnkerplatteY"},
    {8, "mm", 20000629, 0, " t: %.4g mm", "edtAnkerplatteZ"},
    {9, "mm", 20000483, 0, " sx: %.0n mm", "edtAchsabstandX"},
    {10, "mm", 20000483, 0, " sy: %.0n mm", "edtAchsabstandY"},
    {20, "kN", 20000444, 0, " Vxd: %.4g kN", "edtQuerkraftXD"},
    {21, "kN", 20000444, 0, " Vyd: %.4g kN", "edtQuerkraftYD"},
    {22, "kN", 20000443, 0, " Nd: %.4g kN", "edtNormalkraftD"},
    {23, "kNm", 20000484, 0, " Mxd: %.4g kNm", "edtDrehmomentXD"},
    {24, "kNm", 20000484, 0, " Myd: %.4g kNm", "edtDrehmomentYD"},
    {25, "kNm", 20000485, 0, " Mzd: %.4g kNm", "edtDrehmomentZD"},
    {26, "kN", 20000486, 0, " Vxg: %.4g kN", "edtQuerkraftXG"},
    {27, "kN", 20000486, 0, " Vyg: %.4g kN", "edtQuerkraftYG"},
    {28, "kN", 20000487, 0, " Ng: %.4g kN", "edtNormalkraftG"},
    {29, "kNm", 20000488, 0, " Mxg: %.4g kNm", "edtDrehmomentXG"},
    {30, "kNm", 20000488, 0, " Myg: %.4g kNm", "edtDrehmomentYG"},
    {31, "kNm", 20000489, 0, " Mzg: %.4g kNm", "edtDrehmomentZG"},
    {32, "kN", 20000490, 0, " Vxq: %.4g kN", "edtQuerkraftXQ"},
    {33, "kN", 20000490, 0, " Vyq: %.4g kN", "edtQuerkraftYQ"},
    {34, "kN", 20000491, 0, " Nq: %.4g kN", "edtNormalkraftQ"},
    {35, "kNm", 20000492, 0, " Mxq: %.4g kNm", "edtDrehmomentXQ"},
    {36, "kNm", 20000492, 0, " Myq: %.4g kNm", "edtDrehmomentYQ"},
    {37, "kNm", 20000493, 0, " Mzq: %.4g kNm", "edtDrehmomentZQ"},
}};

// The value behind an id as the drawing writes it, in the one number format
// of the user's settings.
QString FormatWert(int32_t id, double wert) { return Q(ZahlText(wert, ZahlFormVon(id), platform::UniFormat())); }

QIcon ResetIcon() {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 2));
  // A circular arrow: the camera back to its place.
  p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
  p.setBrush(QColor(60, 60, 60));
  const QPointF tip[3] = {QPointF(15, 1), QPointF(20, 6), QPointF(13, 8)};
  p.drawPolygon(tip, 3);
  return QIcon(pm);
}

Qt::CursorShape CursorOf(TMouseModus m) {
  switch (m) {
    case TMouseModus::mmEdit: return Qt::PointingHandCursor;
    case TMouseModus::mmRotate:
    case TMouseModus::mmMoveXY: return Qt::SizeAllCursor;
    case TMouseModus::mmMoveZ: return Qt::SizeVerCursor;
    case TMouseModus::mmDefault: break;
  }
  return Qt::ArrowCursor;
}

void SetzeMaterial(cad::TGLMaterialLibrary& lib, const char16_t* name, cad::gl::Color4f farbe, uint8_t glanz) {
  cad::TGLLibMaterial* m = lib.Add(name);
  for (cad::TGLKRMFaceProperties* f : {&m->Front, &m->Back}) {
    // The two spot lights of the drawing are full white, ambient included:
    // a face turned to both receives about 1.2 times the diffuse colour and
    // twice the ambient one. The factors keep such a face below white, so
    // that the member and the plate stay visible on the white background.
    f->Diffuse().Initialize(cad::gl::Color4f{farbe.r * 0.25f, farbe.g * 0.25f, farbe.b * 0.25f, 1});
    f->Ambient().Initialize(cad::gl::Color4f{farbe.r * 0.42f, farbe.g * 0.42f, farbe.b * 0.42f, 1});
    if (glanz > 0) f->Specular().Initialize(cad::gl::Color4f{0.3f, 0.3f, 0.3f, 1});
    f->SetShininess(glanz);
  }
}

// Whether the platform can give the views an OpenGL context: a headless
// platform cannot show an OpenGL widget (though it may make contexts through
// an X display when one is there); elsewhere a first context is made to see.
// That first context loads the OpenGL driver, a good part of a second under
// a software renderer: it is made on a thread of its own as soon as the
// program asks for it (StarteOpenGLPruefung) or the first view exists, while
// the window is built, and the answer is waited for only when a view makes
// its OpenGL area. Started by the program (StarteOpenGLPruefung), on X11
// that context is kept for the views' first pictures off the window
// (ErstesBild) and made ready for them on that thread.
//
// The thread makes and destroys Qt objects, so it must end while the
// application is still there: every view waits for it when it goes, and
// QApplication's destructor waits for it at the latest (a post routine)
// and drops the pictures' context if it is still kept.
// Left to the static's destructor at exit(), the join would come after Qt's
// own globals (and the driver's, for the pictures' context) are gone, and
// the thread would crash there: a program that starts the check itself
// destroys its application before it ends.
struct TPruefung {
  // Whether a context can be made, known once the first one is made.
  std::shared_future<bool> antwort;
  // The thread's end.
  std::shared_future<void> ende;
  std::mutex mutex;
  std::unique_ptr<cad::TPictureContext> bild_kontext;
  // False once the first pictures are made: the context goes then, or with
  // the thread when it is ready only later.
  bool bild_gewollt = true;
};

TPruefung& OpenGLPruefung() {
  static TPruefung pruefung;
  return pruefung;
}

void WarteAufOpenGLPruefung() {
  const TPruefung& pruefung = OpenGLPruefung();
  if (pruefung.ende.valid()) pruefung.ende.wait();
}

void EndeOpenGLPruefung() {
  WarteAufOpenGLPruefung();
  TPruefung& pruefung = OpenGLPruefung();
  const std::lock_guard<std::mutex> lock(pruefung.mutex);
  pruefung.bild_kontext.reset();
}

// bild: the context is also made ready for the views' first pictures (X11
// only), which takes the thread a while longer.
void StartePruefung(bool bild) {
  TPruefung& pruefung = OpenGLPruefung();
  if (pruefung.antwort.valid()) return;
  auto antwort = std::make_shared<std::promise<bool>>();
  pruefung.antwort = antwort->get_future().share();
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    antwort->set_value(false);
    return;
  }
  bild = bild && platform == QLatin1String("xcb");
  pruefung.ende = std::async(std::launch::async, [antwort, bild, gui = QThread::currentThread()] {
                    if (bild) {
                      if (std::unique_ptr<cad::TPictureContext> k = cad::TPictureContext::Create()) {
                        antwort->set_value(true);
                        if (!k->Prepare(kAnsichtSamples)) return;
                        TPruefung& p = OpenGLPruefung();
                        const std::lock_guard<std::mutex> lock(p.mutex);
                        if (!p.bild_gewollt) return;
                        k->HandTo(gui);
                        p.bild_kontext = std::move(k);
                        return;
                      }
                    }
                    QOpenGLContext c;
                    antwort->set_value(c.create());
                  }).share();
  qAddPostRoutine(EndeOpenGLPruefung);
}

// The context made ready for the first pictures; null once they are made
// (VergissBildKontext) or where none could be made ready.
cad::TPictureContext* BildKontext() {
  WarteAufOpenGLPruefung();
  TPruefung& pruefung = OpenGLPruefung();
  const std::lock_guard<std::mutex> lock(pruefung.mutex);
  return pruefung.bild_kontext.get();
}

bool OpenGLVerfuegbar() {
  StartePruefung(false);
  return OpenGLPruefung().antwort.get();
}

}  // namespace

void StarteOpenGLPruefung() { StartePruefung(true); }

void VergissBildKontext() {
  TPruefung& pruefung = OpenGLPruefung();
  const std::lock_guard<std::mutex> lock(pruefung.mutex);
  pruefung.bild_gewollt = false;
  pruefung.bild_kontext.reset();
}

const TGrafikWert* GrafikWert(int32_t id) {
  for (const TGrafikWert& w : kWerte)
    if (w.id == id) return &w;
  return nullptr;
}

double GrafikWertLesen(const design::DesignSnapshotSource& quelle, int32_t id) {
  const double v = FasteningDrawing::AnzeigeWert(quelle.Snapshot(), id);
  return std::isnan(v) ? 0 : v;
}

QString GrafikHinweis(int32_t id, double wert) {
  const TGrafikWert* w = GrafikWert(id);
  if (w == nullptr) return {};
  QString text = Txt(w->text1);
  if (w->text2 != 0) text += QLatin1Char(' ') + Txt(w->text2);
  // The value goes into the literal's place; the translated prefix is never
  // read as a format.
  const QString literal = QString::fromLatin1(w->literal);
  const int at = literal.indexOf(QLatin1Char('%'));
  return text + literal.left(at) + FormatWert(id, wert) + literal.mid(at + 4);
}

QRect HinweisRechteck(QSize groesse, QPoint maus, QRect bereich, QRect bildschirm) {
  // Below and to the right of the pointer, clear of an arrow cursor's body.
  constexpr int kRechts = 2, kUnten = 20, kLinks = 4, kOben = 4;
  QRect platz = bildschirm.isValid() ? bereich.intersected(bildschirm) : bereich;
  if (!platz.isValid()) platz = bildschirm.isValid() ? bildschirm : bereich;
  const int w = groesse.width(), h = groesse.height();
  int x = maus.x() + kRechts;
  int y = maus.y() + kUnten;
  if (x + w > platz.x() + platz.width()) x = maus.x() - kLinks - w;
  if (y + h > platz.y() + platz.height()) y = maus.y() - kOben - h;
  // Still not inside (a narrow view, a pointer at its edge): moved in, the
  // start edge winning where the hint is wider than the space.
  const auto hinein = [](int pos, int laenge, int anfang, int platzLaenge) {
    return std::max(anfang, std::min(pos, anfang + platzLaenge - laenge));
  };
  x = hinein(x, w, platz.x(), platz.width());
  y = hinein(y, h, platz.y(), platz.height());
  // Wider or higher than the view's visible part: at least whole on screen.
  if (bildschirm.isValid()) {
    x = hinein(x, w, bildschirm.x(), bildschirm.width());
    y = hinein(y, h, bildschirm.y(), bildschirm.height());
  }
  return QRect(QPoint(x, y), groesse);
}

void SetzeMaterialien(cad::TCAD_Document& doc) {
  cad::TGLMaterialLibrary lib;
  // The textured materials: the picture's light greys are multiplied into
  // the lit colour, so their colours are a little lighter than the plain ones.
  SetzeMaterial(lib, u"Beton", {0.80f, 0.80f, 0.78f, 1}, 0);
  lib.Find(u"Beton")->Texture = BetonTextur();
  lib.Find(u"Beton")->TextureTile = kBetonKachel;
  SetzeMaterial(lib, u"Metall", {0.62f, 0.67f, 0.76f, 1}, 80);
  lib.Find(u"Metall")->Texture = MetallTextur();
  lib.Find(u"Metall")->TextureTile = kMetallKachel;
  SetzeMaterial(lib, u"Metall_Duebel", {0.80f, 0.78f, 0.70f, 1}, 80);
  SetzeMaterial(lib, u"Metall_Profil", {0.45f, 0.52f, 0.62f, 1}, 80);
  doc.SetMaterialLibrary(&lib);
}

TAnsichtswinkel Ansichtswinkel(TGrafikAnsicht a) {
  switch (a) {
    case TGrafikAnsicht::ga3D: return {60, -30};
    case TGrafikAnsicht::gaOben: return {0, 0};
    case TGrafikAnsicht::gaVorn: return {90, 0};
    case TGrafikAnsicht::gaHinten: return {90, 180};
    case TGrafikAnsicht::gaRechts: return {90, 90};
    case TGrafikAnsicht::gaLinks: return {90, -90};
  }
  return {0, 0};
}

double SetzeKamera(cad::TCadViewCore& view, TGrafikAnsicht a) {
  cad::TCADCamera& cam = view.Camera();
  const bool raum = a == TGrafikAnsicht::ga3D;
  cam.CameraStyle = raum ? cad::TGLCameraStyle::csPerspective : cad::TGLCameraStyle::csOrthogonal;
  cam.Centermode = raum ? cad::TCenterMode::cmPoint : cad::TCenterMode::cmMiddleExtents;
  view.Reset_Matrix();
  const TAnsichtswinkel w = Ansichtswinkel(a);
  view.RotateAxis(kKippachse, w.neigung);
  view.RotateAxis(cad::TArtRotation::rotZ, w.drehung);
  return w.neigung;
}

// ---- creation --------------------------------------------------------------------------------

TFormGrafik::TFormGrafik(design::TFormBackendMain& backend, QWidget* parent) : QWidget(parent), FBackend(backend) {
  setObjectName(QStringLiteral("FormGrafik"));
  setMinimumSize(50, 50);
  FGrafikAnsicht = TGrafikAnsicht::ga3D;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The CAD main form fills the host: drawing mode without buttons or bars.
  // Its OpenGL view comes later (ErstelleAnsicht): until then, and for good
  // where the platform has no OpenGL, the form's white panel stands in for
  // it and the document is drawn without a window.
  StartePruefung(false);
  FMainForm = new cad::TCADMainForm(this);
  layout->addWidget(FMainForm);
  FCADDocument = &FMainForm->PrepareSkizzo();
  FFlaeche = &FMainForm->CADViewPanel();
  FFlaeche->setAutoFillBackground(true);
  Weiss(*FFlaeche);
  cad::TCadViewCore& view = *FCADDocument->View();

  // Camera: perspective, 1500 away, centred on the origin, focal length
  // 1000; four samples per pixel.
  view.Camera().CameraStyle = cad::TGLCameraStyle::csPerspective;
  view.Camera().CameraZDistance = 1500;
  view.Camera().OnGetCenterPoint = [] { return geo::TPoint3D{0, 0, 0}; };
  view.CameraFocallength = 1000;

  SetzeMaterialien(*FCADDocument);
  FCADDocument->CurrentColIndex = 255;

  FZeichnung = std::make_unique<FasteningDrawing>(*FCADDocument, FBackend);
  FZeichnung->SetGrafikAnsicht(FGrafikAnsicht);

  FWinkelX = 0;
  DreheAnsicht(60, -30);

  FCADDocument->FangTool().SetFangStyle(cad::TCADFang_Style::fsRed_and_Bold);
  FCADDocument->OnMouseDown = [this](cad::TMouseButton b, uint32_t shift, int32_t x, int32_t y) {
    DocumentMouseDown(b, shift, x, y);
  };
  FCADDocument->OnMouseUp = [this](cad::TMouseButton b, uint32_t shift, int32_t x, int32_t y) {
    DocumentMouseUp(b, shift, x, y);
  };
  FCADDocument->OnMouseMoving = [this](uint32_t shift, int32_t x, int32_t y) { MouseMoved(shift, x, y); };

  // The in-place edit.
  FEdit = new NumberEdit(this);
  FEdit->setObjectName(QStringLiteral("edtGrafik"));
  FEdit->setVisible(false);
  FEdit->setFixedWidth(65);
  FEdit->SetDecimals(2, true);
  FEdit->installEventFilter(this);
  connect(FEdit, &QLineEdit::textEdited, this, [this] { EditValueChanged(); });
  connect(FEdit, &QLineEdit::returnPressed, this, [this] { EditExit(); });

  // The reset button in the bottom-right corner.
  FResetPanel = new QWidget(this);
  FResetPanel->setObjectName(QStringLiteral("pnlReset"));
  FResetPanel->setAutoFillBackground(true);
  QPalette pal = FResetPanel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  FResetPanel->setPalette(pal);
  FResetButton = new QToolButton(FResetPanel);
  FResetButton->setObjectName(QStringLiteral("btnReset"));
  FResetButton->setAutoRaise(true);
  FResetButton->setCursor(Qt::PointingHandCursor);
  FResetButton->setFocusPolicy(Qt::NoFocus);
  FResetButton->setIcon(ResetIcon());
  FResetButton->setIconSize(QSize(22, 22));
  auto* rl = new QVBoxLayout(FResetPanel);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(FResetButton);
  connect(FResetButton, &QToolButton::clicked, this, [this] { ViewReset(); });

  // The not-to-scale legend in the bottom-left corner.
  FLegendePanel = new QWidget(this);
  FLegendePanel->setObjectName(QStringLiteral("pnlLegende"));
  FLegendePanel->setAutoFillBackground(true);
  FLegendePanel->setPalette(pal);
  FLegendeLabel = new QLabel(FLegendePanel);
  FLegendeLabel->setObjectName(QStringLiteral("lblLegende"));
  auto* ll = new QVBoxLayout(FLegendePanel);
  ll->setContentsMargins(2, 1, 2, 1);
  ll->addWidget(FLegendeLabel);
  FLegendePanel->setVisible(false);

  // The hint of a chain or a load symbol: a window of its own in the
  // toolkit's hint colours, placed by the view so that it is always whole
  // (inside the view's visible part and the screen). The mouse passes
  // through it to the view underneath.
  FHinweisFenster = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
  FHinweisFenster->setObjectName(QStringLiteral("lblHinweis"));
  FHinweisFenster->setAttribute(Qt::WA_TransparentForMouseEvents);
  FHinweisFenster->setAttribute(Qt::WA_ShowWithoutActivating);
  FHinweisFenster->setTextFormat(Qt::PlainText);
  FHinweisFenster->setWordWrap(false);
  FHinweisFenster->setPalette(QToolTip::palette());
  FHinweisFenster->setFont(QToolTip::font());
  FHinweisFenster->setForegroundRole(QPalette::ToolTipText);
  FHinweisFenster->setBackgroundRole(QPalette::ToolTipBase);
  FHinweisFenster->setAutoFillBackground(true);
  FHinweisFenster->setFrameStyle(QFrame::Box | QFrame::Plain);
  FHinweisFenster->setMargin(2);
  FHinweisFenster->hide();
  BeobachteZeichenflaeche();

  LadeSprachStrings();
  FResetPanel->raise();
  FLegendePanel->raise();
}

TFormGrafik::~TFormGrafik() {
  WarteAufOpenGLPruefung();
  if (FCADDocument != nullptr) {
    FCADDocument->OnMouseDown = nullptr;
    FCADDocument->OnMouseUp = nullptr;
    FCADDocument->OnMouseMoving = nullptr;
  }
  if (FEdit != nullptr) FEdit->removeEventFilter(this);
}

bool TFormGrafik::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FEdit && e->type() == QEvent::FocusOut && FEdit->isVisible()) EditExit();
  // The white area took another size: the picture no longer fits it.
  if (watched == FFlaeche && e->type() == QEvent::Resize && FErstesBild && FFlaeche->size() != FErstesBildGroesse) {
    VergissErstesBild();
  }
  // The mouse left the drawing: no hint and no highlight stay behind.
  if (watched == FFlaeche && e->type() == QEvent::Leave &&
      (FMouseModus == TMouseModus::mmDefault || FMouseModus == TMouseModus::mmEdit) && !FEdit->isVisible()) {
    SetMouseModus(TMouseModus::mmDefault);
  }
  return QWidget::eventFilter(watched, e);
}

void TFormGrafik::BeobachteZeichenflaeche() { FFlaeche->installEventFilter(this); }

void TFormGrafik::hideEvent(QHideEvent* e) {
  VersteckeHinweis();
  QWidget::hideEvent(e);
}

// ---- camera ----------------------------------------------------------------------------------

void TFormGrafik::DreheAnsicht(double neigung, double drehung) {
  cad::TCadViewCore& view = *FCADDocument->View();
  const double n = std::clamp(neigung, -FWinkelX, 90 - FWinkelX);
  view.RotateAxis(kKippachse, n);
  FWinkelX += n;
  view.RotateAxis(cad::TArtRotation::rotZ, drehung);
}

void TFormGrafik::SetzeAnsichtswinkel() {
  FCADDocument->View()->Reset_Matrix();
  FWinkelX = 0;
  const TAnsichtswinkel w = Ansichtswinkel(FGrafikAnsicht);
  DreheAnsicht(w.neigung, w.drehung);
}

void TFormGrafik::SetGrafikAnsicht(TGrafikAnsicht a) {
  FGrafikAnsicht = a;
  FZeichnung->SetGrafikAnsicht(a);
  cad::TCADCamera& cam = FCADDocument->View()->Camera();
  const bool raum = a == TGrafikAnsicht::ga3D;
  cam.CameraStyle = raum ? cad::TGLCameraStyle::csPerspective : cad::TGLCameraStyle::csOrthogonal;
  cam.Centermode = raum ? cad::TCenterMode::cmPoint : cad::TCenterMode::cmMiddleExtents;
  SetzeAnsichtswinkel();
}

void TFormGrafik::ZoomVoll() {
  cad::TCadViewCore& view = *FCADDocument->View();
  // The view at its final size, even before its first frame.
  QWidget* gl = GLArea();
  const double r = gl->devicePixelRatioF();
  view.SetViewport(std::max(1, static_cast<int>(std::lround(gl->width() * r))),
                   std::max(1, static_cast<int>(std::lround(gl->height() * r))));
  view.FrameReady();
  FCADDocument->ZoomTool().Zoom_Alles();
  view.Zoom(FGrafikAnsicht == TGrafikAnsicht::ga3D ? 1.3 : 0.95);
  // The extra zoom of the 3D view makes up for the empty corners of the
  // box around a perspective drawing; it never pushes a piece of the
  // drawing (a load symbol, a dimension text) out of the view.
  cad::TCADCamera& cam = view.Camera();
  const double passt = view.ContentFitScale(kFuellung);
  if (passt > 0 && cam.SceneScale > passt) cam.SceneScale = static_cast<float>(passt);
  // The legend in the view's lower left corner stands on white: the drawing
  // is made smaller (about the view's centre) until no piece of it comes
  // within a few pixels of the legend.
  if (FLegendePanel->isVisible()) {
    const QPoint links = gl->mapFrom(this, FLegendePanel->pos());
    const std::vector<std::array<double, 2>> legende{
        {links.x() * r, links.y() * r},
        {(links.x() + FLegendePanel->width()) * r, links.y() * r},
        {links.x() * r, (links.y() + FLegendePanel->height()) * r},
        {(links.x() + FLegendePanel->width()) * r, (links.y() + FLegendePanel->height()) * r}};
    std::vector<geo::TPoint3D> ecken;
    FCADDocument->ContentCorners(ecken);
    const auto beruehrt = [&] {
      for (size_t i = 0; i + 8 <= ecken.size(); i += 8) {
        std::vector<std::array<double, 2>> stueck;
        for (size_t k = i; k < i + 8; ++k) {
          const geo::ScreenPoint p = view.CAD_to_Screen(ecken[k], nullptr);
          stueck.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
        }
        if (HuellenNahe(stueck, legende, kLegendeAbstand * r)) return true;
      }
      return false;
    };
    for (int schritt = 0; schritt < 40 && beruehrt(); ++schritt) cam.SceneScale *= 0.95f;
  }
  FKameraGefuehrt = false;
}

void TFormGrafik::ViewReset() {
  ++FResets;
  SetzeAnsichtswinkel();
  ZoomVoll();
  ZoomVoll();
}

void TFormGrafik::ViewResize() {
  const int w = width(), h = height();
  FResetPanel->setGeometry(w - 36, h - 36, 28, 28);
  FLegendeLabel->adjustSize();
  FLegendePanel->adjustSize();
  FLegendePanel->move(8, h - FLegendePanel->height() - 8);
  ZoomVoll();
  // A smaller view shows the texts smaller: drawn again where one comes
  // out below the least height.
  if (isVisible() && !FNeuaufbauOffen && FCADDocument->View()->ViewerWidth() > 1) {
    const TTexteImBild texte = TexteImBild(*FCADDocument, *FCADDocument->View(), kMindestTexthoehePx);
    if (texte.anzahl > 0 && texte.kleinstePixel < kMindestTexthoehePx) Aktualisieren(false);
  }
}

void TFormGrafik::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ViewResize();
}

bool TFormGrafik::HatAnsicht() const { return FMainForm->View() != nullptr; }

bool TFormGrafik::ErstelleAnsicht() {
  if (HatAnsicht()) return true;
  if (!OpenGLVerfuegbar()) return false;
  // The view stays hidden until ZeigeAnsicht.
  FMainForm->PlaceSkizzoView(false, 0, kAnsichtSamples);
  return true;
}

QSize TFormGrafik::ErstesBildPixel() {
  if (!isVisible() || (HatAnsicht() && FMainForm->View()->isVisible()) || !OpenGLVerfuegbar()) return {};
  return FFlaeche->size() * FFlaeche->devicePixelRatioF();
}

QImage TFormGrafik::ErstesBild() {
  const QSize pixel = ErstesBildPixel();
  if (pixel.isEmpty()) return {};
  // The view's own white and samples, at the size it is shown.
  const double r = FFlaeche->devicePixelRatioF();
  QImage bild = cad::TCadGLWidget::FramePicture(*FCADDocument, pixel, kAnsichtSamples, kAnsichtWeiss, BildKontext());
  if (bild.isNull()) return bild;
  bild.setDevicePixelRatio(r);
  QPalette pal = FFlaeche->palette();
  pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(bild)));
  FFlaeche->setPalette(pal);
  FErstesBild = true;
  FErstesBildGroesse = FFlaeche->size();
  return bild;
}

void TFormGrafik::VergissErstesBild() {
  if (!FErstesBild) return;
  FErstesBild = false;
  Weiss(FMainForm->CADViewPanel());
}

void TFormGrafik::ZeigeAnsicht() {
  if (!isVisible() || !ErstelleAnsicht()) return;
  cad::TCAD_View& v = *FMainForm->View();
  if (v.isVisible()) return;
  // Shown at the panel's size, which its OpenGL area takes when it makes
  // its context: once, at the view's final size.
  v.setGeometry(FMainForm->CADViewPanel().rect());
  cad::TCadGLWidget& gl = v.ClientAreaGL();
  gl.setCursor(FFlaeche->cursor());
  FFlaeche->removeEventFilter(this);
  FFlaeche = &gl;
  BeobachteZeichenflaeche();
  v.show();
  VergissErstesBild();
  FResetPanel->raise();
  FLegendePanel->raise();
  FEdit->raise();
}

void TFormGrafik::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The drawing skipped while the view was hidden is made now, fitted to
  // the view; its OpenGL area is shown once the layouts have given the view
  // its size (after the events this show has posted).
  if (FNeuaufbauOffen) Aktualisieren(FNeuaufbauZoom);
  if (!HatAnsicht() || !FMainForm->View()->isVisible()) QTimer::singleShot(0, this, [this] { ZeigeAnsicht(); });
}

void TFormGrafik::LadeSprachStrings() {
  FResetButton->setToolTip(Txt(kTxtKameraZuruecksetzen));
  FLegendeLabel->setText(QStringLiteral("* ") + Txt(kTxtNichtMassstaeblich));
  FLegendeLabel->adjustSize();
  FLegendePanel->adjustSize();
  FLegendePanel->move(8, height() - FLegendePanel->height() - 8);
}

// ---- rebuild ---------------------------------------------------------------------------------

void TFormGrafik::Neuzeichnen() { GLArea()->update(); }

void TFormGrafik::Aktualisieren(bool zoom) {
  if (!isVisible()) {
    // Drawn when the view is shown again.
    FNeuaufbauOffen = true;
    FNeuaufbauZoom = FNeuaufbauZoom || zoom;
    return;
  }
  FNeuaufbauOffen = false;
  FNeuaufbauZoom = false;
  // A picture of the drawing before this change no longer stands in for it.
  VergissErstesBild();
  ++FRedraws;
  cad::TCadViewCore& view = *FCADDocument->View();
  FLegendePanel->setVisible(false);
  view.BeginUpdate();
  view.Camera().Centermode = cad::TCenterMode::cmPoint;
  struct Ende {
    TFormGrafik* self;
    cad::TCadViewCore& view;
    ~Ende() {
      view.EndUpdate();
      self->Neuzeichnen();
    }
  } ende{this, view};
  FZeichnung->SetMindestTexthoehe(0);
  // The numbers in the user's format, as the input fields show them.
  FZeichnung->SetZahlenformat(platform::UniFormat());
  FZeichnung->ZeichneAlles();
  FAnkerplatteX = FZeichnung->AnkerplatteX();
  FAnkerplatteY = FZeichnung->AnkerplatteY();
  FAnkerplatteZ = FZeichnung->AnkerplatteZ();
  FMontageAbstand = FZeichnung->MontageAbstand();
  if (FZeichnung->LegendeSichtbar()) {
    FLegendePanel->setVisible(true);
    FLegendePanel->raise();
  }
  PlatziereKamera(zoom);
  // The texts are kept apart as the view shows them: drawn once more with
  // the camera that fits the drawing.
  FZeichnung->ZeichneAlles();
  PlatziereKamera(zoom);
  // The texts are drawn in mm, the view's scale follows from the drawing:
  // where a text comes out too low, the drawing is made again with every
  // text at least the height it needs, and placed again (higher texts make
  // the drawing a little larger, so a few rounds may be needed).
  for (int runde = 0; runde < 6; ++runde) {
    const TTexteImBild texte = TexteImBild(*FCADDocument, view, kMindestTexthoehePx);
    if (texte.anzahl == 0 || texte.kleinstePixel >= kMindestTexthoehePx) break;
    FZeichnung->SetMindestTexthoehe(std::max(FZeichnung->MindestTexthoehe(), texte.noetigeHoehe) * 1.05);
    FZeichnung->ZeichneAlles();
    PlatziereKamera(zoom);
  }
  FBackend.AddDebugMessage(u"Grafikanzeige (" + U16(objectName()) + u") aktualisiert", 0);
}

void TFormGrafik::PlatziereKamera(bool zoom) {
  if (zoom || !FKameraGefuehrt) {
    // Until the user moves the camera, every change of the drawing is
    // fitted to the view, so that nothing new is drawn outside it.
    ZoomVoll();
  } else {
    FCADDocument->View()->ReSetCamera(false);
  }
}

void TFormGrafik::Aktualisieren_Ausdruck(TGrafikModus modus) {
  cad::TCadViewCore& view = *FCADDocument->View();
  FLegendePanel->setVisible(false);
  view.BeginUpdate();
  view.Camera().Centermode = cad::TCenterMode::cmMiddleExtents;
  struct Ende {
    TFormGrafik* self;
    cad::TCadViewCore& view;
    ~Ende() {
      view.EndUpdate();
      self->Neuzeichnen();
    }
  } ende{this, view};
  FZeichnung->SetZahlenformat(platform::UniFormat());
  FZeichnung->ZeichneFuerAusdruck(modus);
  FAnkerplatteX = FZeichnung->AnkerplatteX();
  FAnkerplatteY = FZeichnung->AnkerplatteY();
  FAnkerplatteZ = FZeichnung->AnkerplatteZ();
  FMontageAbstand = FZeichnung->MontageAbstand();
  if (FZeichnung->LegendeSichtbar()) FLegendePanel->setVisible(true);
  if (FGrafikAnsicht == TGrafikAnsicht::ga3D) {
    ZoomVoll();
  } else {
    view.Camera().SceneScale = 1.1f;
  }
  FBackend.AddDebugMessage(u"Grafik f\u00fcr Ausdruck (" + U16(objectName()) + u") aktualisiert", 0);
}

// ---- mouse -----------------------------------------------------------------------------------

void TFormGrafik::WaehleAus(int32_t id, bool add) {
  cad::TCAD_FangTool& fang = FCADDocument->FangTool();
  if (!add) return;
  for (int32_t c : {id, -id}) {
    if (fang.SelectedConstr().IndexOf(c) >= 0) continue;
    fang.SelectedConstr().NewItem(c);
    fang.SelectionAdded(c);
  }
}

void TFormGrafik::SetMouseModus(TMouseModus m) {
  FMouseModus = m;
  switch (m) {
    case TMouseModus::mmDefault:
      VersteckeHinweis();
      FHinweis.clear();
      if (!FEdit->isVisible()) {
        FCADDocument->FangTool().DoSelectionConstrCancel();
        FCADDocument->Draw();
      }
      break;
    case TMouseModus::mmEdit:
      if (!FEdit->isVisible() && FConstructionList.Count() > 0) {
        FCADDocument->FangTool().DoSelectionConstrCancel();
        WaehleAus(FConstructionList[0], true);
        FCADDocument->Draw();
      }
      break;
    case TMouseModus::mmRotate:
    case TMouseModus::mmMoveXY:
    case TMouseModus::mmMoveZ: break;
  }
  GLArea()->setCursor(CursorOf(m));
}

void TFormGrafik::DocumentMouseDown(cad::TMouseButton button, uint32_t, int32_t x, int32_t y) {
  // A press ends the hint, as the toolkit's own hints do.
  VersteckeHinweis();
  if (FEdit->isVisible()) EditExit();
  switch (FMouseModus) {
    case TMouseModus::mmDefault:
      if (button == cad::TMouseButton::mbLeft) {
        SetMouseModus(TMouseModus::mmMoveXY);
      } else if (button == cad::TMouseButton::mbRight) {
        if (FGrafikAnsicht == TGrafikAnsicht::ga3D) SetMouseModus(TMouseModus::mmRotate);
      } else {
        SetMouseModus(TMouseModus::mmMoveZ);
      }
      FMouseX = x;
      FMouseY = y;
      break;
    case TMouseModus::mmEdit: {
      if (FConstructionList.Count() == 0) return;
      const int32_t id = FConstructionList[0];
      const TGrafikWert* w = GrafikWert(id);
      if (w == nullptr) return;
      // A thickness the program computes is not the user's to edit.
      if (id == 8 && FBackend.BerechneAnkerplattenDicke()) return;
      FMouseX = x;
      FMouseY = y;
      ZeigeEingabefeld(QString::fromLatin1(w->einheit), GrafikWertLesen(FBackend, id));
      break;
    }
    default: break;
  }
}

void TFormGrafik::DocumentMouseUp(cad::TMouseButton, uint32_t shift, int32_t x, int32_t y) {
  if ((shift & (cad::ssLeft | cad::ssRight | cad::ssMiddle)) != 0 || FMouseModus == TMouseModus::mmEdit) return;
  SetMouseModus(TMouseModus::mmDefault);
  MouseMoved(shift, x, y);
}

void TFormGrafik::MouseMoved(uint32_t, int32_t x, int32_t y) {
  cad::TCadViewCore& view = *FCADDocument->View();
  switch (FMouseModus) {
    case TMouseModus::mmDefault:
    case TMouseModus::mmEdit: {
      const bool gefunden = FCADDocument->FangTool().IsConstructionAtPoint(x, y, &FConstructionList);
      const int32_t id = gefunden ? FConstructionList[0] : 0;
      if (gefunden && id > 0 && GrafikWert(id) != nullptr) {
        ZeigeHinweis(GrafikHinweis(id, GrafikWertLesen(FBackend, id)), x, y);
      } else {
        SetMouseModus(TMouseModus::mmDefault);
      }
      break;
    }
    case TMouseModus::mmRotate:
      DreheAnsicht((FMouseY - y) / 2.0, (FMouseX - x) / 2.0);
      FKameraGefuehrt = true;
      break;
    case TMouseModus::mmMoveXY:
      view.AktPanStartpunkt = {FMouseX, FMouseY};
      view.Pan(x, y);
      FKameraGefuehrt = true;
      break;
    case TMouseModus::mmMoveZ:
      view.Zoom(1 - (FMouseY - y) / 200.0);
      FKameraGefuehrt = true;
      break;
  }
  FMouseX = x;
  FMouseY = y;
}

void TFormGrafik::ZeigeHinweis(const QString& text, int32_t x, int32_t y) {
  if (FEdit->isVisible()) {
    // The open edit is not covered.
    FHinweis = text;
  } else if (text != FHinweis || !FHinweisFenster->isVisible()) {
    FHinweis = text;
    FHinweisFenster->setText(text);
    FHinweisFenster->adjustSize();
    // At the hovered point (view pixels to the screen's), inside the part
    // of the view that the window shows.
    QWidget* gl = GLArea();
    const double r = gl->devicePixelRatioF();
    const QPoint maus = gl->mapToGlobal(QPoint(static_cast<int>(x / r), static_cast<int>(y / r)));
    const QRect ansicht(gl->mapToGlobal(QPoint(0, 0)), gl->size());
    const QRect fenster(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QRect bildschirm = gl->screen() != nullptr ? gl->screen()->availableGeometry() : QRect();
    FHinweisFenster->setGeometry(
        HinweisRechteck(FHinweisFenster->sizeHint(), maus, ansicht.intersected(fenster), bildschirm));
    FHinweisFenster->show();
    FHinweisFenster->raise();
  }
  SetMouseModus(TMouseModus::mmEdit);
}

void TFormGrafik::VersteckeHinweis() {
  if (FHinweisFenster != nullptr) FHinweisFenster->hide();
}

void TFormGrafik::MouseWheel(int delta, const QPoint&) {
  if (FEdit->isVisible()) EditExit();
  FCADDocument->View()->Zoom(1 + delta / 2000.0);
  FKameraGefuehrt = true;
}

// ---- in-place edit ---------------------------------------------------------------------------

void TFormGrafik::ZeigeEingabefeld(const QString& einheit, double wert) {
  if (FConstructionList.Count() == 0) return;
  FEditTag = FConstructionList[0];
  VersteckeHinweis();
  // Centred on the mouse (view pixels to this widget's coordinates).
  QWidget* gl = GLArea();
  const double r = gl->devicePixelRatioF();
  const QPoint p = gl->mapTo(this, QPoint(static_cast<int>(FMouseX / r), static_cast<int>(FMouseY / r)));
  FEdit->adjustSize();
  FEdit->move(p.x() - FEdit->width() / 2, p.y() - FEdit->height() / 2);
  // The edit follows the rule of the page's field it writes to: its
  // decimals and, for a value the design takes in whole units, its step and
  // the hint that says so (a spacing typed as 180.4 mm is designed as 180).
  NumberEdit* ziel = Eingabefeld ? Eingabefeld(FEditTag) : nullptr;
  FEdit->SetDecimals(ziel ? ziel->Decimals() : 2, ziel ? ziel->TrimZeros() : true);
  FEdit->SetRaster(ziel ? ziel->Raster() : 0);
  if (ziel && ziel->HasHint()) {
    FEdit->SetHint([feld = QPointer<NumberEdit>(ziel)] { return feld ? feld->Hint() : QString(); });
  } else {
    FEdit->SetHint(nullptr);
  }
  // Setting the value from code reports no change.
  FEdit->SetSuffix(QLatin1Char(' ') + einheit);
  FEdit->SetValue(wert);
  FEdit->setVisible(true);
  FEdit->raise();
  FEdit->setFocus();
  FEdit->selectAll();
  WaehleAus(FEditTag, true);
  Neuzeichnen();
}

void TFormGrafik::EditValueChanged() {
  if (!Eingabefeld) return;
  NumberEdit* ziel = Eingabefeld(FEditTag);
  if (ziel == nullptr) return;
  double v = 0;
  if (!FEdit->Parse(FEdit->text(), v)) return;
  // As if typed into the page's edit: its own change path runs.
  ziel->setText(ziel->Format(v));
  emit ziel->editingFinished();
  // A number the field rounds to its step is shown with the field's hint at
  // once: the edit closes with Enter, before it would show the rounded value.
  const double raster = FEdit->Raster();
  if (raster > 0 && std::remainder(v, raster) != 0 && FEdit->HasHint()) {
    QToolTip::showText(FEdit->mapToGlobal(QPoint(0, FEdit->height())), FEdit->Hint(), FEdit);
  }
}

void TFormGrafik::EditExit() {
  if (FEditSchliesst) return;
  FEditSchliesst = true;
  FEdit->setVisible(false);
  FEditSchliesst = false;
  FCADDocument->FangTool().DoSelectionConstrCancel();
  FCADDocument->Draw();
}

}  // namespace velta::app
