// Draws archive pages onto any QPaintDevice (a QImage for the preview, a
// QPrinter, a QPdfWriter). Coordinates are scaled from micrometres to device
// pixels; texts are drawn line by line exactly where the layout put them,
// with the fonts the layout measured (hinting off). Pictures are decoded once
// per painter.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "report/format/archive.h"

class QPainter;
class QPaintDevice;

namespace velta::report {

class PagePainter {
 public:
  explicit PagePainter(const Archive& archive);

  // Draws page `index` (from 0) with its top left corner at the painter's
  // current origin, `scale` device pixels per micrometre. A page or picture
  // out of range, or a picture that does not decode, draws nothing.
  void paint(QPainter& painter, int index, double scale);

  // Device pixels per micrometre of a device at its resolution.
  static double DeviceScale(const QPaintDevice& device);

 private:
  const QImage& picture(uint32_t index);

  const Archive& archive_;
  std::vector<QImage> decoded_;
  std::vector<bool> tried_;
};

}  // namespace velta::report
