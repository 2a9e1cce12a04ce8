// Draws archive pages onto any QPaintDevice (a QImage for the preview, a
// QPrinter, a QPdfWriter). Coordinates are scaled from micrometres to device
// pixels; texts are drawn line by line exactly where the layout put them,
// with the fonts the layout measured (hinting off). Pictures come decoded
// from the pages' pictures (page_pictures.h), which the painters of one
// report share.
#pragma once

#include <memory>

#include "report/format/archive.h"
#include "report/page_pictures.h"

class QPainter;
class QPaintDevice;

namespace velta::report {

class PagePainter {
 public:
  // Without pictures given, the painter decodes the archive's own.
  explicit PagePainter(const Archive& archive, std::shared_ptr<const PagePictures> pictures = nullptr);

  // Draws page `index` (from 0) with its top left corner at the painter's
  // current origin, `scale` device pixels per micrometre. A page or picture
  // out of range, or a picture left out, draws nothing.
  void paint(QPainter& painter, int index, double scale);

  const PagePictures& pictures() const { return *pictures_; }

  // Device pixels per micrometre of a device at its resolution.
  static double DeviceScale(const QPaintDevice& device);

 private:
  const Archive& archive_;
  std::shared_ptr<const PagePictures> pictures_;
};

}  // namespace velta::report
