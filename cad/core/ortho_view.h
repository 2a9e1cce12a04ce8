// A view without a window for tests and pictures: an orthographic box of
// the XY plane on a render target of fixed pixel size, looking down -Z.
#pragma once

#include <cmath>

#include "cad/core/cad_view_port.h"
#include "geometry/utilities.h"

namespace velta::cad::headless {

class OrthoView : public CadViewPort {
 public:
  OrthoView(int width, int height, double left, double right, double bottom, double top)
      : width_(width), height_(height), left_(left), right_(right), bottom_(bottom), top_(top) {}

  // The pixel that covers the point (x from the left, y from the top).
  geo::ScreenPoint CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix* m) const override {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    const double x = (w.x - left_) / (right_ - left_) * width_;
    const double y = (top_ - w.y) / (top_ - bottom_) * height_;
    return {static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
  }
  int ViewerWidth() const override { return width_; }
  int ViewerHeight() const override { return height_; }
  // The eye looks down -Z from far above the middle of the box.
  bool EyePosition(geo::TPoint3D& position, geo::TPoint3D& direction) const override {
    position = {(left_ + right_) / 2, (bottom_ + top_) / 2, 1e6};
    direction = {0, 0, -1};
    return true;
  }
  double Left() const { return left_; }
  double Right() const { return right_; }
  double Bottom() const { return bottom_; }
  double Top() const { return top_; }

 private:
  int width_, height_;
  double left_, right_, bottom_, top_;
};

}  // namespace velta::cad::headless
