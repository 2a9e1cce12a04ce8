// Typesets one formula into a picture: the formula control used without a
// window, as the report preparation needs it.
#pragma once

#include <QFont>
#include <QImage>

#include <string>

namespace velta::print {

struct FormelOptions {
  QFont font = QFont(QStringLiteral("Arial"), 10);
  bool greekSymbols = false;
  bool drawSizeRects = false;
  double subScriptSize = 0.6;  // limited to [0, 1]
  double supScriptSize = 0.6;  // limited to [0, 1]
};

// Resolution of formula pictures; the picture keeps its physical size.
constexpr int kFormelDpi = 600;

// Measures the formula (width and height in pixels at kFormelDpi); empty for
// an empty formula.
QSize MeasureFormel(const std::u16string& formel, const FormelOptions& options = {});

// Renders the formula, left aligned and sized to its box, onto a transparent
// image at kFormelDpi. A null image for an empty formula.
QImage RenderFormel(const std::u16string& formel, const FormelOptions& options = {});

}  // namespace velta::print
