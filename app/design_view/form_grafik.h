// The design view: one drawing document with its OpenGL view inside a host
// control, drawing the whole fastening from the backend's current values.
// The main window holds two (the 3D view alone, or the plan above the front
// view). The view navigates with the mouse (left drag pans, right drag tilts
// and turns the 3D view, middle drag zooms, the wheel zooms), shows the value
// of a dimension chain or a load symbol as a hint while the mouse rests on
// it, and edits that value in place: every change of the small edit field is
// written into the matching edit of the geometry or loads page, whose own
// change path recalculates and redraws both views; the small edit takes that
// edit's decimals, step and hint (a length the design takes in whole
// millimetres is rounded, and the hint says so as soon as it is typed).
//
// Angles in degrees; mouse positions in view pixels (y from the top); the
// backend holds forces in N and moments in Nmm, the view shows and edits kN
// and kNm.
#pragma once

#include <QLabel>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/design_view/text_im_bild.h"
#include "app/drawing/fastening_drawing.h"
#include "objectstore/numberlist.h"

namespace velta::cad {
class TCADMainForm;
class TCAD_Document;
class TCadViewCore;
enum class TMouseButton : uint8_t;
}  // namespace velta::cad

namespace velta::design {
class TFormBackendMain;
}

namespace velta::app {

class NumberEdit;

enum class TMouseModus { mmDefault, mmEdit, mmRotate, mmMoveXY, mmMoveZ };

// The values the view shows and edits, by construction id (1..10 the
// geometry page, 20..37 the loads page).
struct TGrafikWert {
  int32_t id;
  // Unit shown and edited: "mm", "kN" or "kNm".
  const char* einheit;
  // Text numbers of the hint's prefix (the second is 0, or joined after a blank).
  int32_t text1, text2;
  // The literal after the prefix, with the value's place and form: "%.0n"
  // (integer with thousands separators) or "%.4g".
  const char* literal;
  // Object name of the input page's edit.
  const char* eingabefeld;
};
// Null for an id without a row.
const TGrafikWert* GrafikWert(int32_t id);
// The current value of an id in the unit shown (mm, kN, kNm), from a new
// snapshot of the source (the backend).
double GrafikWertLesen(const design::DesignSnapshotSource& quelle, int32_t id);
// The hint of an id with a value: prefix texts and literal joined, the value
// put in its place in the user's locale.
QString GrafikHinweis(int32_t id, double wert);

// Where a hint of the given size goes for the pointer at `maus` (global
// pixels): below and to the right of the pointer, turned to its left or above
// it where it would leave `bereich` (the part of the view that is on screen),
// and moved inside that part and the screen, so that it is always whole.
QRect HinweisRechteck(QSize groesse, QPoint maus, QRect bereich, QRect bildschirm);

// The smallest height (em, across the reading direction) in view pixels
// that the view keeps every text of the drawing at after a zoom to all.
inline constexpr double kMindestTexthoehePx = 12;

// The standard tilt (about the world X axis) and turn (about the scene's own
// vertical axis) of a view direction.
struct TAnsichtswinkel {
  double neigung, drehung;
};
TAnsichtswinkel Ansichtswinkel(TGrafikAnsicht a);

// The camera of a view direction on a document's view: perspective with the
// origin as centre for the 3D view, orthogonal otherwise; the standard angles
// applied to a reset orientation. Returns the tilt applied.
double SetzeKamera(cad::TCadViewCore& view, TGrafikAnsicht a);

// Starts the check whether the platform gives the design views an OpenGL
// context on a thread of its own (once): it loads the OpenGL driver, which
// takes a good part of a second under a software renderer. The first view
// starts it too; a program starts it as early as it can, so that the driver
// is loaded while its window is built. On X11 the thread then makes a
// context ready for the views' first pictures off the window (ErstesBild).
// The program must destroy its application before it ends (a post routine
// of the application waits for the thread).
void StarteOpenGLPruefung();
// Once the window's first pictures are made: the context made ready for
// them is let go, now or, when the thread has it ready only later, then.
void VergissBildKontext();

// Gives a document the drawing's four materials ("Beton", "Metall",
// "Metall_Duebel", "Metall_Profil").
void SetzeMaterialien(cad::TCAD_Document& doc);

class TFormGrafik : public QWidget {
  Q_OBJECT

 public:
  // The view fills this widget; the backend must outlive it.
  TFormGrafik(design::TFormBackendMain& backend, QWidget* parent = nullptr);
  ~TFormGrafik() override;

  cad::TCAD_Document* CADDocument() const { return FCADDocument; }
  // The embedded CAD main form, which owns the document.
  cad::TCADMainForm* CADMainForm() const { return FMainForm; }
  // The area the mouse positions refer to: the OpenGL view, or the white
  // panel standing in for it before the view exists and where the platform
  // offers no OpenGL.
  QWidget* Zeichenflaeche() const { return FFlaeche; }
  // Makes the OpenGL view, hidden (once; the view form does it itself when
  // it is first shown). The toolkit makes a window anew when it receives
  // its first OpenGL view, so the main window asks for it before its own
  // window is made. False where the platform offers no OpenGL (a white area
  // stays).
  bool ErstelleAnsicht();
  bool HatAnsicht() const;
  // Shows the OpenGL view in place of the white area while the view form
  // is visible (made first when needed): its context is made then, at the
  // view's size.
  void ZeigeAnsicht();
  // Draws the frame the OpenGL view will show first, before the view has its
  // context: off the window, the way the view draws (its format and
  // samples, its size, camera and white), and returns it. The white area
  // shows it until the view is shown or the drawing is made anew. A null
  // picture once the view is shown, while the view form is hidden or where
  // the platform offers no OpenGL.
  QImage ErstesBild();
  // The size in pixels of the frame ErstesBild draws now; empty where it
  // draws none.
  QSize ErstesBildPixel();
  FasteningDrawing& Zeichnung() const { return *FZeichnung; }

  TGrafikAnsicht GrafikAnsicht() const { return FGrafikAnsicht; }
  void SetGrafikAnsicht(TGrafikAnsicht a);

  // Rebuilds the drawing for the screen; with zoom, or as long as the user
  // has not moved the camera since the last zoom to all, it zooms to all,
  // else it only places the camera at the drawing's limits. While the view
  // is hidden nothing is drawn: the rebuild is made when it is shown again.
  // Where a text comes out lower than kMindestTexthoehePx, the drawing is
  // made again with its texts that much higher (and placed again).
  void Aktualisieren(bool zoom);
  // A rebuild is waiting for the view to be shown.
  bool NeuaufbauOffen() const { return FNeuaufbauOffen; }
  // The user has moved the camera (pan, tilt, zoom) since the last zoom to all.
  bool KameraGefuehrt() const { return FKameraGefuehrt; }
  // Rebuilds the drawing for a report picture (also while hidden).
  void Aktualisieren_Ausdruck(TGrafikModus modus);
  void ZoomVoll();
  void ViewReset();
  void ViewResize();
  void LadeSprachStrings();
  // Tilt increment (clamped so that the total tilt stays within 0..90) and
  // turn about the scene's vertical axis.
  void DreheAnsicht(double neigung, double drehung);
  void SetzeAnsichtswinkel();

  // Mouse (view pixels). shift: the CAD library's shift bits.
  void SetMouseModus(TMouseModus m);
  void DocumentMouseDown(cad::TMouseButton button, uint32_t shift, int32_t x, int32_t y);
  void DocumentMouseUp(cad::TMouseButton button, uint32_t shift, int32_t x, int32_t y);
  void MouseMoved(uint32_t shift, int32_t x, int32_t y);
  // A wheel turn (angle delta, 120 per notch) over the view.
  void MouseWheel(int delta, const QPoint& pos);

  // The in-place edit at the mouse for the first id found under it.
  void ZeigeEingabefeld(const QString& einheit, double wert);
  void EditValueChanged();
  void EditExit();

  // Finds the input page's edit of a value id (set by the main window).
  std::function<NumberEdit*(int32_t id)> Eingabefeld;

  TMouseModus MouseModus() const { return FMouseModus; }
  double WinkelX() const { return FWinkelX; }
  const QString& Hinweis() const { return FHinweis; }
  // The hint's window while it shows (hidden otherwise).
  QLabel* HinweisFenster() const { return FHinweisFenster; }
  const store::TIntegerList& ConstructionList() const { return FConstructionList; }
  NumberEdit* Edit() const { return FEdit; }
  QWidget* LegendePanel() const { return FLegendePanel; }
  QLabel* LegendeLabel() const { return FLegendeLabel; }
  QToolButton* ResetButton() const { return FResetButton; }
  double AnkerplatteX() const { return FAnkerplatteX; }
  double AnkerplatteY() const { return FAnkerplatteY; }
  double AnkerplatteZ() const { return FAnkerplatteZ; }
  double MontageAbstand() const { return FMontageAbstand; }
  // Rebuilds done and camera resets asked for so far.
  int RedrawCount() const { return FRedraws; }
  int ResetCount() const { return FResets; }
  // The value id the in-place edit writes to.
  int32_t EditTag() const { return FEditTag; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The white area shows white again: the view or a new drawing replaces
  // the first frame's picture.
  void VergissErstesBild();
  void ZeigeHinweis(const QString& text, int32_t x, int32_t y);
  // The camera after a rebuild: zoomed to all, or only placed at the limits.
  void PlatziereKamera(bool zoom);
  void VersteckeHinweis();
  void BeobachteZeichenflaeche();
  void WaehleAus(int32_t id, bool add);
  void Neuzeichnen();
  QWidget* GLArea() const { return FFlaeche; }

  design::TFormBackendMain& FBackend;
  cad::TCADMainForm* FMainForm = nullptr;
  cad::TCAD_Document* FCADDocument = nullptr;
  QWidget* FFlaeche = nullptr;
  std::unique_ptr<FasteningDrawing> FZeichnung;
  NumberEdit* FEdit = nullptr;
  QWidget* FResetPanel = nullptr;
  QToolButton* FResetButton = nullptr;
  QWidget* FLegendePanel = nullptr;
  QLabel* FLegendeLabel = nullptr;
  QLabel* FHinweisFenster = nullptr;
  TMouseModus FMouseModus = TMouseModus::mmDefault;
  int32_t FMouseX = 0, FMouseY = 0;
  double FWinkelX = 0;
  store::TIntegerList FConstructionList;
  double FAnkerplatteX = 0, FAnkerplatteY = 0, FAnkerplatteZ = 3, FMontageAbstand = 0;
  TGrafikAnsicht FGrafikAnsicht = TGrafikAnsicht::ga3D;
  QString FHinweis;
  int32_t FEditTag = 0;
  bool FEditSchliesst = false;
  bool FNeuaufbauOffen = false;
  bool FNeuaufbauZoom = false;
  bool FKameraGefuehrt = false;
  // The white area shows the view's first frame (ErstesBild).
  bool FErstesBild = false;
  QSize FErstesBildGroesse;
  int FRedraws = 0;
  int FResets = 0;
};

}  // namespace velta::app
