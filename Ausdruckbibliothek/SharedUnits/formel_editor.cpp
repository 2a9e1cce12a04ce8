/*
 * Keeps the properties of one formula and turns them into a picture: Render measures the formula,
 * finds its corner in the client area, rebuilds the tree with that corner and draws it. With
 * Scaled on, Render changes the stored font and calls itself until the size settles; with AutoSize
 * on, it takes the measured box as the client area. The setters keep these two modes from being on
 * together.
 */
#include "Ausdruckbibliothek/SharedUnits/formel_editor.h"

#include <QPainter>

#include <cmath>

namespace velta::print {

namespace {
int Trunc(double x) { return static_cast<int>(std::trunc(x)); }
// Must use the same fallback as TFormelBaum::GetGroesse, or scaling would start from a size that
// was not the one measured.
int SizeOf(const QFont& f) { return f.pointSize() > 0 ? f.pointSize() : 10; }
}  // namespace

TFormelEditor::TFormelEditor() { fLastFontSize = SizeOf(fFont); }

void TFormelEditor::SetFormel(const std::u16string& formel) {
  if (formel == fFormel) return;
  fFormel = formel;
  Changed();
}

void TFormelEditor::SetAlignment(THorzAlignment a) {
  fAlignment = a;
  Changed();
}

void TFormelEditor::SetVerticalAlignment(TVertAlignment a) {
  fVerticalAlignment = a;
  Changed();
}

void TFormelEditor::SetAutoSize(bool v) {
  fAutoSize = v;
  if (v) fScaled = false;
  Changed();
}

void TFormelEditor::SetScaled(bool v) {
  fScaled = v;
  if (v) fAutoSize = false;
  Changed();
}

void TFormelEditor::SetGreekSymbols(bool v) {
  fGreekSymbols = v;
  Changed();
}

void TFormelEditor::SetDrawSizeRects(bool v) {
  fDrawSizeRects = v;
  Changed();
}

void TFormelEditor::SetSubscriptSize(double v) {
  if (v == fSubScriptSize) return;
  fSubScriptSize = ClampScriptSize(v);
  Changed();
}

void TFormelEditor::SetSupscriptSize(double v) {
  if (v == fSupScriptSize) return;
  fSupScriptSize = ClampScriptSize(v);
  Changed();
}

void TFormelEditor::SetEnabled(bool v) {
  fEnabled = v;
  Changed();
}

void TFormelEditor::SetFont(const QFont& font) {
  fFont = font;
  Changed();
}

void TFormelEditor::SetColor(QColor c) {
  fColor = c;
  Changed();
}

void TFormelEditor::SetBounds(int width, int height) {
  fWidth = std::max(0, width);
  fHeight = std::max(0, height);
  Changed();
}

// Every render rebuilds the tree from the current properties, so a change
// takes effect with the next Paint or RenderFormel; there is no window to
// invalidate.
void TFormelEditor::Changed() {}

QPoint TFormelEditor::StartPunkt(int w, int h) const {
  const int W = fWidth, H = fHeight;
  int x = 0, y = 0;
  switch (fAlignment) {
    case THorzAlignment::Left: x = 0; break;
    case THorzAlignment::Right: x = W - w - 1; break;
    // The middle is built from truncated thirds: a width of 105 gives 35 + 17 = 52, so a formula
    // 40 wide starts at 52 - 20 - 1 = 31. A formula larger than the area gets a negative start.
    case THorzAlignment::Center: x = Trunc(W / 3.0) + Trunc(W / 3.0) / 2 - w / 2 - 1; break;
  }
  switch (fVerticalAlignment) {
    case TVertAlignment::Top: y = 0; break;
    case TVertAlignment::Bottom: y = H - h - 1; break;
    case TVertAlignment::Center: y = Trunc(H / 3.0) + Trunc(H / 3.0) / 2 - h / 2; break;
  }
  return {x, y};
}

int TFormelEditor::FitFontSize(int w, int h, int s) const {
  const int W = fWidth, H = fHeight;
  if (h <= 0) return s;  // nothing to fit
  int fitted = h;
  if (w != 0) {
    // The aspect ratio turns the width limit into a height limit. A box of 40 x 20 in an area of
    // 105 x 105 has ratio 2 and may be 52 high, so size 10 becomes 10 * 52 / 20 = 26.
    const double q = static_cast<double>(w) / h;
    if (h < w) {
      fitted = std::min(Trunc(W / q), H);
    } else {
      fitted = H;
      if (Trunc(q * H) > W) fitted = Trunc(W / q);
    }
  }
  // Growth below 10 percent or a shrink of one pixel keeps the size, so rounding does not trigger
  // another round.
  if (static_cast<double>(fitted) / h < 1.1 && fitted - h > -1.1) return s;
  return s == 0 ? 1 : s * fitted / h;
}

QRect TFormelEditor::GetRect(QPainter* canvas) {
  if (fFormel.empty() || !canvas) return {};
  fFormelBaum.Init(fFormel, fFont, QPoint(0, 0), fGreekSymbols, fSubScriptSize, fSupScriptSize);
  return fFormelBaum.GetGroesse(*canvas);
}

void TFormelEditor::RenderFormel(QPainter* canvas) { Render(canvas, 0); }

void TFormelEditor::Render(QPainter* canvas, int depth) {
  if (fFormel.empty() || !canvas) return;
  const QRect box = GetRect(canvas);
  fStartPunkt = StartPunkt(box.width(), box.height());
  // The start point enters the tree through Init, and the new nodes have no sizes yet, so they are
  // measured a second time.
  fFormelBaum.Init(fFormel, fFont, fStartPunkt, fGreekSymbols, fSubScriptSize, fSupScriptSize);
  fFormelBaum.GetGroesse(*canvas);
  if (fScaled) {
    const int current = SizeOf(fFont);
    const int fitted = FitFontSize(box.width(), box.height(), current);
    // The font change repaints; the size before it stops a swing back.
    if (fitted != current && fitted != fLastFontSize && depth < 8) {
      fLastFontSize = current;
      fFont.setPointSize(std::max(1, fitted));
      Render(canvas, depth + 1);
      return;
    }
  } else if (fAutoSize) {
    fWidth = box.width();
    fHeight = box.height();
  }
  fFormelBaum.DrawBaum(*canvas, fDrawSizeRects, fEnabled, QColor(Qt::black));
}

QImage TFormelEditor::Paint(int dots_per_metre) {
  // A QImage without width or height is null and cannot be painted on, hence at least one pixel
  // each way.
  QImage image(std::max(1, fWidth), std::max(1, fHeight), QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(fColor);
  QPainter p(&image);
  p.setBrush(Qt::NoBrush);
  RenderFormel(&p);
  return image;
}

}  // namespace velta::print
