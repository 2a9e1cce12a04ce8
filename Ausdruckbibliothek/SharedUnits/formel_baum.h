// Formula tree: one node per scanned level of the formula markup. The tree
// measures every node (a box in device pixels, origin top-left, no baseline)
// and then draws it with QPainter.
#pragma once

#include "Ausdruckbibliothek/SharedUnits/formel_parser.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace velta::print {

class TFormelKnoten {
 public:
  TFormelKnoten(const std::u16string& formel, const std::vector<std::u16string>& tags, bool greekSymbols,
                double subScriptSize, double supScriptSize);

  // Measures the node and its children at fontSize points with the
  // painter's font family; stores and returns the box (0, 0, width, height).
  QRect GetGroesse(QPainter& canvas, int fontSize);
  // Draws the node with its box's top-left corner at position. Measuring
  // must have run before.
  void DrawKnoten(QPainter& canvas, QPoint position, bool drawSizeRects) const;

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  const std::u16string& Operator() const { return fOperator; }
  const TFormelKnoten* LinkesKind() const { return fLeft.get(); }
  const TFormelKnoten* RechtesKind() const { return fRight.get(); }
  int FontSize() const { return fFontSize; }

 private:
  void SetSize(QPainter& canvas, int size) const;
  bool TextBox(QPainter& canvas, int& w, int& h) const;
  bool HasGreek() const;
  void DrawText(QPainter& canvas, QPoint& at, const std::u16string& text, bool glyphPath) const;
  void DrawBracket(QPainter& canvas, QPoint p, bool drawSizeRects) const;
  void DrawNRoot(QPainter& canvas, QPoint p, bool drawSizeRects) const;
  void DrawInfixCentred(QPainter& canvas, QPoint at, const std::u16string& glyph, bool glyphPath,
                        bool drawSizeRects) const;

  TFormelParser fFormelParser;
  int fFontSize = 0;
  std::u16string fOperator;
  int fWidth = 0;
  int fHeight = 0;
  std::unique_ptr<TFormelKnoten> fLeft;
  std::unique_ptr<TFormelKnoten> fRight;
  bool fGreekSymbols = false;
  double fSubScriptSize = 0.6;
  double fSupScriptSize = 0.6;
};

class TFormelBaum {
 public:
  void Init(const std::u16string& formel, const QFont& font, QPoint startPoint, bool greekSymbols, double subScriptSize,
            double supScriptSize);
  QRect GetGroesse(QPainter& canvas);
  // Draws the formula at the start point in the font's colour; disabled, it
  // is drawn embossed: first in the highlight colour one pixel right of and
  // below the start point, then in the shadow colour at it.
  void DrawBaum(QPainter& canvas, bool drawSizeRects, bool enabled = true, QColor colour = QColor(Qt::black)) const;
  const TFormelKnoten* Wurzel() const { return fWurzel.get(); }

 private:
  std::unique_ptr<TFormelKnoten> fWurzel;
  QFont fFont;
  QPoint fStartPoint;
};

// The button shades of the disabled look.
inline const QColor kBtnHighlight(0xFF, 0xFF, 0xFF);
inline const QColor kBtnShadow(0xA0, 0xA0, 0xA0);

// Limits a sub- or superscript factor to [0, 1].
double ClampScriptSize(double value);

}  // namespace velta::print
