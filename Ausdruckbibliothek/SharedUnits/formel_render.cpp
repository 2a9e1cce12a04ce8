/*
 * Turns a formula string into pixels in two passes over a tree: measuring its box, then drawing
 * into an image of just that size. Both passes paint on images made by one helper, so they share
 * one resolution and the measured box fits the drawn formula.
 */
#include "formel_render.h"

#include "Ausdruckbibliothek/SharedUnits/formel_baum.h"

#include <QPainter>

#include <cmath>

namespace velta::print {

namespace {
constexpr int kDotsPerMetre = static_cast<int>(kFormelDpi / 0.0254 + 0.5);

QImage Blank(QSize size) {
  // A zero width or height would give a null image, which no painter can open, hence at least 1 x
  // 1. The resolution set next turns point sizes into pixels: 10 pt at 600 dpi is about 83 pixels.
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  img.setDotsPerMeterX(kDotsPerMetre);
  img.setDotsPerMeterY(kDotsPerMetre);
  img.fill(Qt::transparent);
  return img;
}

TFormelBaum Build(const std::u16string& formel, const FormelOptions& o) {
  TFormelBaum tree;
  tree.Init(formel, o.font, QPoint(0, 0), o.greekSymbols, ClampScriptSize(o.subScriptSize),
            ClampScriptSize(o.supScriptSize));
  return tree;
}
}  // namespace

QSize MeasureFormel(const std::u16string& formel, const FormelOptions& options) {
  if (formel.empty()) return {};
  QImage probe = Blank(QSize(1, 1));
  QPainter painter(&probe);
  TFormelBaum tree = Build(formel, options);
  return tree.GetGroesse(painter).size();
}

QImage RenderFormel(const std::u16string& formel, const FormelOptions& options) {
  if (formel.empty()) return {};
  // One tree: measured on a probe of the picture's resolution, then drawn.
  TFormelBaum tree = Build(formel, options);
  QSize size;
  {
    QImage probe = Blank(QSize(1, 1));
    QPainter painter(&probe);
    size = tree.GetGroesse(painter).size();
  }
  QImage img = Blank(size);
  QPainter painter(&img);
  painter.setPen(QPen(Qt::black, 1));
  tree.DrawBaum(painter, options.drawSizeRects);
  return img;
}

}  // namespace velta::print
