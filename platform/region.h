// Integer rectangle sets. A rectangle covers the half-open cells
// [left, right) x [top, bottom); a rectangle with right <= left or
// bottom <= top after ordering its corners is empty. Union, intersection and
// difference are exact; the area is a 64-bit integer (a band of a large plate
// on a fine grid easily exceeds 2^31).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace velta::platform {

struct IntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const IntRect&) const = default;
};

class RectRegion {
 public:
  RectRegion() = default;
  // Corners in any order: they are sorted first, as a region made from two
  // points does.
  explicit RectRegion(const IntRect& r);
  RectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : RectRegion(IntRect{left, top, right, bottom}) {}

  bool IsEmpty() const { return bands_.empty(); }
  int64_t Area() const;
  // The smallest rectangle holding the region; all zero when empty.
  IntRect Bounds() const;
  bool Contains(int32_t x, int32_t y) const;
  // Disjoint rectangles covering the region, in rows from top to bottom.
  std::vector<IntRect> Rects() const;

  RectRegion Union(const RectRegion& other) const;
  RectRegion Intersect(const RectRegion& other) const;
  RectRegion Subtract(const RectRegion& other) const;
  RectRegion Xor(const RectRegion& other) const;

  RectRegion& operator|=(const RectRegion& o) { return *this = Union(o); }
  RectRegion& operator&=(const RectRegion& o) { return *this = Intersect(o); }
  RectRegion& operator-=(const RectRegion& o) { return *this = Subtract(o); }

  // Regions are kept in one canonical form, so equal sets compare equal.
  bool operator==(const RectRegion&) const = default;

 private:
  using Span = std::pair<int32_t, int32_t>;  // [first, second)
  struct Band {
    int32_t top;
    int32_t bottom;
    std::vector<Span> spans;
    bool operator==(const Band&) const = default;
  };
  template <typename Op>
  RectRegion Combine(const RectRegion& other, Op op) const;

  std::vector<Band> bands_;
};

struct PointD {
  double x = 0;
  double y = 0;
};

// Even-odd rule: whether (x, y) lies inside the closed polygon through the
// given corners (the last corner joins the first).
bool PointInPolygonEvenOdd(double x, double y, std::span<const PointD> polygon);

}  // namespace velta::platform
