/*
 * Arranges the drawing area, buttons and scroll bars, and turns clicks and bar moves into calls on
 * the document's tools and view. Control runs both ways: Scrolled shifts the view when a bar
 * moves, and ReSet_ScrollParams sets the bars from where the drawing lies after a click, a slider
 * release or a new layout. FScrollLocked keeps the second direction from setting off the first.
 * SetScrollsVisible goes through SetVisibleZoomButtons, which ends in LayoutChildren, so strips
 * and drawing area are fitted again after either call.
 */
#include "cad/qt/cad_view_widget.h"

#include <QStyle>

#include <algorithm>
#include <cmath>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_tools.h"
#include "cad/qt/cad_gl_widget.h"

namespace velta::cad {

namespace {
// The position in this table is the button's index and its bit in the visibility mask. Text before
// the bar character becomes the tool tip, the rest the status tip; an entry without one, like the
// last two, gets an empty status tip.
constexpr const char* kHints[9] = {
    "Zoom Alles|Komplette Zeichnung anzeigen",
    "Zoom Vorher|Wiederherstellung des letzten Zoomfaktors",
    "Zoom Fenster|Darstellung eines wählbaren Bereiches",
    "Zoom größer|Vergrößerung der Ansicht",
    "Zoom kleiner|Verkleinerung der Ansicht",
    "Pan|Verschiebung des Anzeigebereiches",
    "Rotation|Rotation um X-,Y- und Z-Achse",
    "Zoom Original",
    "Zoom Ankerplatte",
};
constexpr int kButtonStep = 15;
}  // namespace

TCAD_View::TCAD_View(TCAD_Document& document, QWidget* parent) : QWidget(parent), FDocument(document) {
  FGL = new TCadGLWidget(document, this);
  FBottom = new QWidget(this);
  FRight = new QWidget(this);
  FScrollUnten = new QScrollBar(Qt::Horizontal, FBottom);
  FScrollRechts = new QScrollBar(Qt::Vertical, FRight);
  // Done before the signals are connected, so these values do not reach Scrolled. The 500 must
  // agree with the starting values of FLastUnten and FLastRechts, from which the first move is
  // measured.
  for (QScrollBar* b : {FScrollUnten, FScrollRechts}) {
    b->setRange(0, 1000);
    b->setValue(500);
    b->setPageStep(917);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(FScrollUnten, &QScrollBar::valueChanged, this, [this](int v) { Scrolled(true, v); });
  connect(FScrollRechts, &QScrollBar::valueChanged, this, [this](int v) { Scrolled(false, v); });
  // Scrolled leaves the bars where the user puts them; they are matched to the drawing again when
  // the slider is let go.
  connect(FScrollUnten, &QScrollBar::sliderReleased, this, [this] { ReSet_ScrollParams(); });
  connect(FScrollRechts, &QScrollBar::sliderReleased, this, [this] { ReSet_ScrollParams(); });
  for (int i = 0; i < 9; ++i) {
    auto* b = new QToolButton(FBottom);
    const QString hint = QString::fromUtf8(kHints[i]);
    b->setToolTip(hint.section('|', 0, 0));
    b->setStatusTip(hint.section('|', 1));
    // The zoom window, pan and rotate buttons stay down until clicked again.
    b->setCheckable(i == 2 || i == 5 || i == 6);
    connect(b, &QToolButton::clicked, this, [this, i] { ButtonClicked(i); });
    FButtons[static_cast<size_t>(i)] = b;
  }
  // Must come last: it walks through the nine buttons and lays out the children created above.
  SetVisibleZoomButtons(FMask);
}

TCAD_View::~TCAD_View() = default;

void TCAD_View::ButtonClicked(int index) {
  TCadViewCore* v = FDocument.View();
  if (v == nullptr) return;
  switch (index) {
    case 0: FDocument.DoCADViewZoomAllesClick(); break;
    case 1: FDocument.DoCADViewZoomVorherClick(); break;
    case 2:
      v->StoreView();
      FDocument.DoCADViewCancelZoom();
      // Qt toggles a checkable button before it emits clicked, so this is the new state. A second
      // click finds the button up and just leaves the tool cancelled.
      if (FButtons[2]->isChecked()) FDocument.DoCADViewZoomFensterClick();
      break;
    case 3: FDocument.DoCADViewZoomGroesserClick(); break;
    case 4: FDocument.DoCADViewZoomKleinerClick(); break;
    case 5:
      v->StoreView();
      FDocument.DoCADViewCancelZoom();
      if (FButtons[5]->isChecked()) FDocument.DoCADViewPanClick();
      break;
    case 6:
      v->StoreView();
      FDocument.DoCADViewCancelZoom();
      FDocument.DoCADViewRotateClick(FButtons[6]->isChecked());
      break;
    case 7:
      v->StoreView();
      FDocument.DoCADViewZoomOriginClick();
      break;
    case 8:
      if (OnZoomSpecialBtnClick) OnZoomSpecialBtnClick();
      break;
    default: break;
  }
  // The toggle buttons follow the tools' state.
  FButtons[2]->setChecked(FDocument.ZoomTool().FensterButtonDown);
  // setChecked does not emit clicked, so following the tools here does not enter ButtonClicked
  // again.
  FButtons[5]->setChecked(FDocument.ZoomTool().PanButtonDown);
  FButtons[6]->setChecked(FDocument.ZoomTool().RotateButtonDown);
  ReSet_ScrollParams();
}

// Asks isHidden, the button's own flag, rather than isVisible, which would be false for each
// button while the window is not on screen.
int32_t TCAD_View::VisibleZoomButtons() const {
  int32_t mask = 0;
  for (int i = 0; i < 9; ++i)
    if (!FButtons[static_cast<size_t>(i)]->isHidden()) mask |= 1 << i;
  return mask;
}

void TCAD_View::SetVisibleZoomButtons(int32_t mask) {
  FMask = mask;
  int n = 0;
  for (int i = 0; i < 9; ++i) {
    QToolButton* b = FButtons[static_cast<size_t>(i)];
    const bool on = (mask & (1 << i)) != 0;
    b->setHidden(!on);
    if (on) b->move(n++ * kButtonStep, 0);
  }
  // The bottom strip carries both buttons and horizontal bar, so it stays as long as either is
  // wanted.
  FBottom->setHidden(!(FScrollsVisible || mask > 0));
  // n now counts the visible buttons: with two of them the bar starts at (2 + 1) * 19 = 57.
  // LayoutChildren keeps this x and sets just the width, so the move has to come first.
  FScrollUnten->move((n + 1) * 19, 0);
  LayoutChildren();
}

void TCAD_View::SetScrollsVisible(bool v) {
  FScrollsVisible = v;
  FScrollUnten->setHidden(!v);
  FScrollRechts->setHidden(!v);
  FRight->setHidden(!v);
  // Passes the kept mask again to update the bottom strip and the layout; the choice of buttons
  // does not change.
  SetVisibleZoomButtons(FMask);
}

gl::WinColor TCAD_View::ClientAreaColor() const { return FGL->ClientAreaColor(); }
void TCAD_View::SetClientAreaColor(gl::WinColor c) { FGL->SetClientAreaColor(c); }

void TCAD_View::resizeEvent(QResizeEvent*) { LayoutChildren(); }

void TCAD_View::LayoutChildren() {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A hidden strip counts as zero and leaves its room to the drawing area. The max calls below
  // keep sizes from going negative when the widget is smaller than a strip, as at 0 by 0.
  const int rw = FRight->isHidden() ? 0 : extent;
  const int bh = FBottom->isHidden() ? 0 : extent;
  FGL->setGeometry(0, 0, std::max(0, width() - rw), std::max(0, height() - bh));
  FRight->setGeometry(width() - rw, 0, rw, std::max(0, height() - bh));
  FScrollRechts->setGeometry(0, 0, rw, FRight->height());
  FBottom->setGeometry(0, height() - bh, width(), bh);
  for (QToolButton* b : FButtons) b->resize(kButtonStep, bh);
  FScrollUnten->setGeometry(FScrollUnten->x(), 0, std::max(0, FBottom->width() - rw - FScrollUnten->x()), bh);
  // The arcball follows the drawing area: 320 by 240 pixels give radii of 160 and 120.
  if (FDocument.View()) {
    FDocument.View()->Camera().Arcball().SetXRadius(static_cast<float>(FGL->width()) / 2);
    FDocument.View()->Camera().Arcball().SetYRadius(static_cast<float>(FGL->height()) / 2);
  }
  ReSet_ScrollParams();
}

// Moves the bars but not the drawing: the lock makes Scrolled return before it stores the values,
// so the last positions are set here by hand.
void TCAD_View::CenterPicture() {
  FScrollLocked = true;
  FScrollUnten->setValue(500);
  FScrollRechts->setValue(500);
  FLastUnten = FLastRechts = 500;
  FScrollLocked = false;
}

void TCAD_View::Scrolled(bool horizontal, int value) {
  if (FScrollLocked) return;
  TCadViewCore* v = FDocument.View();
  const int delta = horizontal ? value - FLastUnten : value - FLastRechts;
  (horizontal ? FLastUnten : FLastRechts) = value;
  // The new position is already stored, so a move that cannot be carried out is dropped and not
  // added to the next one.
  if (v == nullptr || delta == 0 || !v->UpdateLimit) return;
  geo::TCAD_ViewDimensions l;
  if (!v->UpdateLimit(l, true)) return;
  if (horizontal) {
    // The bar's 1000 steps stand for the whole extent. With an extent of 2000, 50 steps to the
    // right give dx = -100 and Move(100, 0, 0); 50 steps down give Move(0, -100, 0), as dy is
    // passed on without the second minus.
    const double dx = -delta * (l.FXDimension.Max() - l.FXDimension.Min()) / 1000;
    v->Move(-dx, 0, 0);
  } else {
    const double dy = -delta * (l.FYDimension.Max() - l.FYDimension.Min()) / 1000;
    v->Move(0, dy, 0);
  }
  v->Invalidate();
}

void TCAD_View::ReSet_ScrollParams() {
  TCadViewCore* v = FDocument.View();
  if (v == nullptr || !v->UpdateLimit || !FScrollsVisible) return;
  FScrollLocked = true;
  try {
    geo::TCAD_ViewDimensions l;
    if (v->UpdateLimit(l, false)) {
      geo::TPointList corners;
      geo::ViewDimensionsCornerPoints(l, corners);
      const int w = v->ViewerWidth(), h = v->ViewerHeight();
      // Starting from the centre keeps it inside the extents even when the drawing lies wholly to
      // one side, so the positions computed below stay within 0 to 1000.
      int minx = w / 2, maxx = w / 2, miny = h / 2, maxy = h / 2;
      for (const geo::TPoint3D& c : corners) {
        const geo::ScreenPoint s = v->CAD_to_Screen(c, nullptr);
        minx = std::min(minx, s.X), maxx = std::max(maxx, s.X);
        miny = std::min(miny, s.Y), maxy = std::max(maxy, s.Y);
      }
      // A bar is needed once the drawing leaves the middle 80 percent: at a width of 1000,
      // anything left of 100 or right of 900.
      const bool hx = minx >= 0.1 * w && maxx <= 0.9 * w;
      const bool hy = miny >= 0.1 * h && maxy <= 0.9 * h;
      FScrollUnten->setHidden(hx);
      FScrollRechts->setHidden(hy);
      FRight->setHidden(hy);
      if (!hx) {
        const double range = std::max(1e-10, static_cast<double>(maxx - minx));
        // For w = 1000 and a drawing from 0 to 2000, 1500 of 2000 lie right of the centre, giving
        // 1000 - 750 = 250.
        FLastUnten = 1000 - static_cast<int>(std::nearbyint(1000.0 * (maxx - w / 2) / range));
        FScrollUnten->setValue(FLastUnten);
      }
      if (!hy && maxy != miny) {
        FLastRechts = 1000 - static_cast<int>(std::nearbyint(1000.0 * (maxy - h / 2) / (maxy - miny)));
        FScrollRechts->setValue(FLastRechts);
      }
    }
  } catch (...) {
    // A position that cannot be computed stays as it was.
  }
  // Reached after an exception too, since the handler swallows it; left locked, the bars would no
  // longer move the drawing.
  FScrollLocked = false;
}

}  // namespace velta::cad
