/*
 * Works out the scale at which a box fills a viewport, and provides two owning containers: a pool
 * of fixed-size entries and a list of contours. The plain factors compare the X and Y extents with
 * the viewport's sides; the projected ones first send the eight corners through the caller's
 * to_screen and measure the rectangle they cover. The limits and cube variants differ only in
 * where extents and corners come from. Both containers hold their blocks through unique_ptr, so
 * pointers they hand out survive growth.
 */
#include "geometry/view_extents.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velta::geo {

void ViewDimensionsCornerPoints(const TCAD_ViewDimensions& l, TPointList& points) {
  points = CubeCornerPoints({l.FXDimension.Min(), l.FYDimension.Min(), l.FZDimension.Min()},
                            {l.FXDimension.Max(), l.FYDimension.Max(), l.FZDimension.Max()});
}

namespace {

// Both extents must vanish; a box that is flat along one axis still gets a factor from the other.
bool Empty(double dx, double dy) { return std::fabs(dx) <= 1e-16 && std::fabs(dy) <= 1e-16; }

double ZoomFactor(double dx, double dy, int32_t width, int32_t height) {
  if (Empty(dx, dy)) return 1;
  const double w = width, h = height;
  // X decides when the box is relatively wider than the viewport, otherwise Y; 100 refers to the
  // longer viewport side. A 10 x 10 box in 200 x 100: 200 < 100 is false, so Y decides and gives
  // 100 / (2 * 10) = 5. With dy = 0 the quotient is infinite and X decides, so the zero extent is
  // not divided by.
  if (w < dx * h / dy) return w / h > 1 ? 100 / dx : 100 / ((h / w) * dx);
  return w / h > 1 ? 100 / ((w / h) * dy) : 100 / dy;
}

double ProjectedZoom(const TPointList& corners, int32_t width, int32_t height, const Matrix& m,
                     const coord_convert& to_screen) {
  // to_screen takes a pointer to a mutable matrix, so it gets a copy and the caller's m stays as
  // it is.
  Matrix copy = m;
  int64_t min_x = 2147483647, min_y = 2147483647, max_x = -2147483647, max_y = -2147483647;
  for (const TPoint3D& c : corners) {
    const ScreenPoint s = to_screen(c, &copy);
    min_x = std::min<int64_t>(min_x, s.X);
    min_y = std::min<int64_t>(min_y, s.Y);
    max_x = std::max<int64_t>(max_x, s.X);
    max_y = std::max<int64_t>(max_y, s.Y);
  }
  // A rectangle without extent along an axis counts as one pixel there, which avoids a division by
  // zero. For 800 x 600 and a projected rectangle of 400 x 600, sx is 2 and sy is 1, so the result
  // is 0.95.
  const double sy = max_y == min_y ? height : height / static_cast<double>(max_y - min_y);
  const double sx = max_x == min_x ? width : width / static_cast<double>(max_x - min_x);
  return 0.95 * std::fabs(std::min(sx, sy));
}

}  // namespace

double CalcZoomFactor_Limits(const TCAD_ViewDimensions& l, int32_t width, int32_t height) {
  return ZoomFactor(l.FXDimension.Max() - l.FXDimension.Min(), l.FYDimension.Max() - l.FYDimension.Min(), width,
                    height);
}

double CalcZoomFactor_Cube(const TCubePoints& cube, int32_t width, int32_t height) {
  return ZoomFactor(cube.MaxX() - cube.MinX(), cube.MaxY() - cube.MinY(), width, height);
}

double CalcZoomFactorProjected_Limits(const TCAD_ViewDimensions& l, int32_t width, int32_t height, const Matrix& m,
                                      const coord_convert& to_screen) {
  if (Empty(l.FXDimension.Max() - l.FXDimension.Min(), l.FYDimension.Max() - l.FYDimension.Min())) return 1;
  TPointList corners;
  ViewDimensionsCornerPoints(l, corners);
  return ProjectedZoom(corners, width, height, m, to_screen);
}

double CalcZoomFactorProjected_Cube(const TCubePoints& cube, int32_t width, int32_t height, const Matrix& m,
                                    const coord_convert& to_screen) {
  if (Empty(cube.MaxX() - cube.MinX(), cube.MaxY() - cube.MinY())) return 1;
  TPointList corners;
  for (int32_t i = 0; i < 8; ++i) corners.push_back(cube.GetCorner(i));
  return ProjectedZoom(corners, width, height, m, to_screen);
}

TVectorPool::TVectorPool(int32_t page_size, int32_t entry_size) {
  if (page_size <= 0 || entry_size <= 0)
    throw std::invalid_argument("a vector pool needs a positive page size and entry size");
  FPageSize = static_cast<size_t>(page_size);
  FEntrySize = static_cast<size_t>(entry_size);
  FArrSize = FPageSize * FEntrySize;  // at most (2^31)^2: fits in 64 bits
  FPages.push_back(std::make_unique<uint8_t[]>(FArrSize));
}

void TVectorPool::GetNewVector(void*& p) {
  // FUsedEntries counts within the last page only. It is reset after the new page exists, so a
  // failed allocation leaves the pool full and the next call tries again. With a page size of 2
  // the third call opens the second page.
  if (FUsedEntries >= FPageSize) {
    FPages.push_back(std::make_unique<uint8_t[]>(FArrSize));
    FUsedEntries = 0;
  }
  p = FPages.back().get() + FUsedEntries * FEntrySize;
  ++FUsedEntries;
}

// The pointer is borrowed: it stays valid while other items are added, until this item is deleted
// or the collection cleared or destroyed.
TPoint3DList* TKonturlistcollection::NewItem() {
  FItems.push_back(std::make_unique<TPoint3DList>());
  return FItems.back().get();
}

int32_t TKonturlistcollection::CountElements() const {
  int32_t n = 0;
  for (const auto& c : FItems) n += c->Count();
  return n;
}

}  // namespace velta::geo
