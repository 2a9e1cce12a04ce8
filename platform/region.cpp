/*
 * Holds a set of integer cells as horizontal bands, sorted from top to bottom, each with sorted
 * spans that neither overlap nor touch. The set operations go through Combine, which cuts both
 * operands into strips at their band edges and hands each strip to CombineSpans with a yes/no
 * rule. Bands without spans are not stored and equal neighbours are merged, so one set has one
 * form, on which the queries and the comparison rely. The polygon test at the end stands apart and
 * works on doubles.
 */
#include "platform/region.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velta::platform {

// The corners (5, 0, 2, 3) give the band 0 to 3 with the span 2 to 5. A rectangle without width or
// height stores no band, which keeps IsEmpty exact.
RectRegion::RectRegion(const IntRect& r) {
  const int32_t l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
  const int32_t t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
  if (l < rt && t < b) bands_.push_back(Band{t, b, {Span{l, rt}}});
}

int64_t RectRegion::Area() const {
  // Each band's area fits in 64 bits only for sane coordinates; check.
  unsigned __int128 total = 0;
  for (const Band& band : bands_) {
    uint64_t width = 0;
    // Widened before subtracting: a span over the whole int32 range is 4294967295 wide, too much
    // for 32 signed bits.
    for (const Span& s : band.spans) width += static_cast<uint64_t>(int64_t{s.second} - s.first);
    total += static_cast<unsigned __int128>(width) * static_cast<uint64_t>(int64_t{band.bottom} - band.top);
  }
  // A square over the whole int32 range has about 1.8e19 cells, while int64 ends near 9.2e18.
  if (total > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) {
    throw std::overflow_error("region area exceeds the 64-bit range");
  }
  return static_cast<int64_t>(total);
}

IntRect RectRegion::Bounds() const {
  if (bands_.empty()) return {};
  IntRect r{std::numeric_limits<int32_t>::max(), bands_.front().top, std::numeric_limits<int32_t>::min(),
            bands_.back().bottom};
  // Left and right need a look at every band, but only at its outer spans. front() and back() rely
  // on no band being stored without spans.
  for (const Band& band : bands_) {
    r.left = std::min(r.left, band.spans.front().first);
    r.right = std::max(r.right, band.spans.back().second);
  }
  return r;
}

bool RectRegion::Contains(int32_t x, int32_t y) const {
  for (const Band& band : bands_) {
    // Bands are sorted, so once y lies above one, no later band can hold it.
    if (y < band.top) return false;
    if (y >= band.bottom) continue;
    for (const Span& s : band.spans) {
      if (x < s.first) return false;
      if (x < s.second) return true;
    }
    return false;
  }
  return false;
}

std::vector<IntRect> RectRegion::Rects() const {
  std::vector<IntRect> out;
  for (const Band& band : bands_)
    for (const Span& s : band.spans) out.push_back(IntRect{s.first, band.top, s.second, band.bottom});
  return out;
}

namespace {

// Combines two sorted lists of disjoint, non-touching spans cell by cell.
template <typename Op>
void CombineSpans(const std::vector<std::pair<int32_t, int32_t>>& a, const std::vector<std::pair<int32_t, int32_t>>& b,
                  Op op, std::vector<std::pair<int32_t, int32_t>>& out) {
  out.clear();
  size_t i = 0, j = 0;
  // Walk the union of all span boundaries from left to right.
  bool have_x = false;
  int32_t x = 0;
  // Looking at the current span of each list is enough: spans ending at or before x are skipped
  // first, and later spans start further right.
  auto next_boundary = [&](int32_t after, int32_t& result) {
    bool found = false;
    auto consider = [&](int32_t v) {
      if (v > after && (!found || v < result)) {
        result = v;
        found = true;
      }
    };
    if (i < a.size()) {
      consider(a[i].first);
      consider(a[i].second);
    }
    if (j < b.size()) {
      consider(b[j].first);
      consider(b[j].second);
    }
    return found;
  };
  // Start at the smallest boundary.
  {
    int32_t first = 0;
    bool found = false;
    if (!a.empty()) {
      first = a.front().first;
      found = true;
    }
    if (!b.empty() && (!found || b.front().first < first)) {
      first = b.front().first;
      found = true;
    }
    if (!found) return;
    x = first;
    have_x = true;
  }
  while (have_x) {
    while (i < a.size() && a[i].second <= x) ++i;
    while (j < b.size() && b[j].second <= x) ++j;
    int32_t nx = 0;
    if (!next_boundary(x, nx)) break;
    const bool in_a = i < a.size() && a[i].first <= x;
    const bool in_b = j < b.size() && b[j].first <= x;
    // Xor of [0, 10) and [5, 15) visits the cells 0-5, 5-10 and 10-15 and keeps the first and the
    // last. The rule must give false for (false, false), or gaps between spans would be filled.
    if (op(in_a, in_b)) {
      if (!out.empty() && out.back().second == x) {
        out.back().second = nx;
      } else {
        out.emplace_back(x, nx);
      }
    }
    x = nx;
  }
}

}  // namespace

// For the union of the squares 0 to 10 and 5 to 15 the edges are 0, 5, 10, 15, giving three bands
// with the spans [0, 10), [0, 15) and [5, 15). The result is built apart from both operands, so a
// region may be combined with itself.
template <typename Op>
RectRegion RectRegion::Combine(const RectRegion& other, Op op) const {
  RectRegion result;
  const std::vector<Band>& A = bands_;
  const std::vector<Band>& B = other.bands_;
  static const std::vector<Span> kNone;
  // All horizontal boundaries of both regions, in order.
  std::vector<int32_t> ys;
  ys.reserve(2 * (A.size() + B.size()));
  for (const Band& band : A) {
    ys.push_back(band.top);
    ys.push_back(band.bottom);
  }
  for (const Band& band : B) {
    ys.push_back(band.top);
    ys.push_back(band.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  size_t ia = 0, ib = 0;
  std::vector<Span> spans;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int32_t y0 = ys[k], y1 = ys[k + 1];
    while (ia < A.size() && A[ia].bottom <= y0) ++ia;
    while (ib < B.size() && B[ib].bottom <= y0) ++ib;
    const std::vector<Span>& sa = (ia < A.size() && A[ia].top <= y0) ? A[ia].spans : kNone;
    const std::vector<Span>& sb = (ib < B.size() && B[ib].top <= y0) ? B[ib].spans : kNone;
    CombineSpans(sa, sb, op, spans);
    if (spans.empty()) continue;
    std::vector<Band>& out = result.bands_;
    if (!out.empty() && out.back().bottom == y0 && out.back().spans == spans) {
      out.back().bottom = y1;  // same spans right below: one band
    } else {
      out.push_back(Band{y0, y1, spans});
    }
  }
  return result;
}

RectRegion RectRegion::Union(const RectRegion& o) const {
  return Combine(o, [](bool a, bool b) { return a || b; });
}
RectRegion RectRegion::Intersect(const RectRegion& o) const {
  return Combine(o, [](bool a, bool b) { return a && b; });
}
RectRegion RectRegion::Subtract(const RectRegion& o) const {
  return Combine(o, [](bool a, bool b) { return a && !b; });
}
RectRegion RectRegion::Xor(const RectRegion& o) const {
  return Combine(o, [](bool a, bool b) { return a != b; });
}

bool PointInPolygonEvenOdd(double x, double y, std::span<const PointD> poly) {
  bool inside = false;
  const size_t n = poly.size();
  if (n < 3) return false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const PointD& a = poly[i];
    const PointD& b = poly[j];
    // The strict comparison on both ends counts a shared corner for one side only, and it skips
    // horizontal edges, so the division below never sees b.y equal to a.y.
    if ((a.y > y) != (b.y > y)) {
      const double cross = (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x;
      if (x < cross) inside = !inside;
    }
  }
  return inside;
}

}  // namespace velta::platform
