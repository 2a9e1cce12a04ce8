// Drawing limits, the zoom factors that fit a box into a viewport, the
// page-wise entry pool of the polygon tessellator and the contour collection.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/lists.h"
#include "geometry/types.h"
#include "geometry/utilities.h"

namespace velta::geo {

// One axis range.
class TCAD_ViewDimension {
 public:
  void Init(double amax, double amin) {
    FMax = amax;
    FMin = amin;
  }
  void Assign(const TCAD_ViewDimension& source) { *this = source; }
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetMin(double v) { FMin = v; }
  void SetMax(double v) { FMax = v; }

 private:
  double FMin = 0;
  double FMax = 0;
};

// The drawing limits: three axis ranges.
class TCAD_ViewDimensions {
 public:
  void Init(double xmax, double ymax, double zmax, double xmin, double ymin, double zmin) {
    FXDimension.Init(xmax, xmin);
    FYDimension.Init(ymax, ymin);
    FZDimension.Init(zmax, zmin);
  }
  void Assign(const TCAD_ViewDimensions& source) { *this = source; }
  TCAD_ViewDimension FYDimension;
  TCAD_ViewDimension FXDimension;
  TCAD_ViewDimension FZDimension;
};

// The 8 corners, x fastest, then y, then z.
void ViewDimensionsCornerPoints(const TCAD_ViewDimensions& limits, TPointList& points);

// The view's scale for 100 drawing units per viewport extent; 1 for a box
// without X and Y extent. Z does not take part.
double CalcZoomFactor_Limits(const TCAD_ViewDimensions& limits, int32_t width, int32_t height);
double CalcZoomFactor_Cube(const TCubePoints& cube, int32_t width, int32_t height);
// 0.95 times the factor that fits the projected box into the viewport; 1 for
// a box without X and Y extent.
double CalcZoomFactorProjected_Limits(const TCAD_ViewDimensions& limits, int32_t width, int32_t height, const Matrix& m,
                                      const coord_convert& to_screen);
double CalcZoomFactorProjected_Cube(const TCubePoints& cube, int32_t width, int32_t height, const Matrix& m,
                                    const coord_convert& to_screen);

// Hands out fixed-size entries from pages; entries stay valid until the pool
// is destroyed and are not initialised.
class TVectorPool {
 public:
  // std::invalid_argument unless both sizes are positive.
  TVectorPool(int32_t page_size, int32_t entry_size);
  void GetNewVector(void*& p);
  int32_t PageCount() const { return static_cast<int32_t>(FPages.size()); }

 private:
  size_t FEntrySize;
  size_t FPageSize;
  size_t FArrSize;
  size_t FUsedEntries = 0;
  std::vector<std::unique_ptr<uint8_t[]>> FPages;
};

// One point list per closed contour; the collection owns them.
class TKonturlistcollection {
 public:
  TPoint3DList* NewItem();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TPoint3DList* Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)).get(); }
  void Delete(int32_t i) { FItems.erase(FItems.begin() + i); }
  void Clear() { FItems.clear(); }
  // Points over all contours.
  int32_t CountElements() const;

 private:
  std::vector<std::unique_ptr<TPoint3DList>> FItems;
};

}  // namespace velta::geo
