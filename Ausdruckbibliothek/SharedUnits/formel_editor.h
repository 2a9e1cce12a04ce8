// The formula control without a window: one formula string typeset by the
// formula tree inside a client area of a given size. It can size itself to
// the formula (AutoSize) or scale its font so that the formula fits
// (Scaled), and renders onto any painter. The report preparation uses it to
// make formula pictures; a host with a window paints Paint()'s picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <string>

#include "Ausdruckbibliothek/SharedUnits/formel_baum.h"

class QPainter;

namespace velta::print {

class TFormelEditor {
 public:
  enum class THorzAlignment { Left, Right, Center };
  enum class TVertAlignment { Top, Bottom, Center };

  TFormelEditor();

  const std::u16string& Formel() const { return fFormel; }
  void SetFormel(const std::u16string& formel);
  THorzAlignment Alignment() const { return fAlignment; }
  void SetAlignment(THorzAlignment a);
  TVertAlignment VerticalAlignment() const { return fVerticalAlignment; }
  void SetVerticalAlignment(TVertAlignment a);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);  // true switches Scaled off
  bool Scaled() const { return fScaled; }
  void SetScaled(bool v);  // true switches AutoSize off
  bool GreekSymbols() const { return fGreekSymbols; }
  void SetGreekSymbols(bool v);
  bool DrawSizeRects() const { return fDrawSizeRects; }
  void SetDrawSizeRects(bool v);
  double SubscriptSize() const { return fSubScriptSize; }
  void SetSubscriptSize(double v);  // limited to [0, 1]
  double SupscriptSize() const { return fSupScriptSize; }
  void SetSupscriptSize(double v);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool v);
  // The control's font; the formula is drawn with a copy of it.
  const QFont& Font() const { return fFont; }
  void SetFont(const QFont& font);
  QColor Color() const { return fColor; }
  void SetColor(QColor c);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  void SetBounds(int width, int height);
  int LastFontSize() const { return fLastFontSize; }

  // Typesets the formula onto the painter (nothing for an empty formula).
  void RenderFormel(QPainter* canvas);
  // The formula's box measured with the painter's device (empty for an
  // empty formula or no painter).
  QRect GetRect(QPainter* canvas);
  // The client area painted: background colour, then the formula, on an
  // image of the device's resolution.
  QImage Paint(int dots_per_metre = 3780);

  // Top-left corner of the formula in the client area for a formula box w x h.
  QPoint StartPunkt(int w, int h) const;
  // The font size at which a formula measured w x h at size s fits the
  // client area.
  int FitFontSize(int w, int h, int s) const;

 private:
  void Changed();
  void Render(QPainter* canvas, int depth);

  std::u16string fFormel = u"Formel";
  QFont fFont;
  QColor fColor = QColor(Qt::white);
  THorzAlignment fAlignment = THorzAlignment::Center;
  TVertAlignment fVerticalAlignment = TVertAlignment::Center;
  bool fAutoSize = false;
  bool fScaled = false;
  bool fGreekSymbols = false;
  bool fDrawSizeRects = false;
  bool fEnabled = true;
  double fSubScriptSize = 0.6;
  double fSupScriptSize = 0.6;
  QPoint fStartPunkt;
  int fLastFontSize = 0;
  int fWidth = 105;
  int fHeight = 105;
  TFormelBaum fFormelBaum;
};

}  // namespace velta::print
