#include "calc/frame/group_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "calc/frame/calc_error.h"
#include "calc/plate/aputils.h"
#include "platform/numeric.h"

namespace velta::calc {

using platform::RectRegion;

namespace {

// Edge lines further out than this are clamped: no square can reach them,
// and the clamp keeps the grid coordinates inside 32 bits.
constexpr double kGridLimit = 1073741824.0;  // 2^30

int32_t ClampedGridCoord(double v) {
  if (std::isnan(v)) return 0;
  return GridCoord(std::clamp(v, -kGridLimit, kGridLimit));
}

// Ceil(v) without the library call, for the integer distances below: the
// same value for every double, except that it may answer +0 where Ceil
// answers -0.
double CeilValue(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return std::ceil(v);  // 2^52: integral or not finite
  const double t = static_cast<double>(static_cast<int64_t>(v));  // towards zero
  return t < v ? t + 1.0 : t;
}

// |Ceil(v)| as a distance, kMaxInt when it does not fit.
int32_t CeilDistance(double v) {
  double d = std::fabs(CeilValue(v));
  if (!(d < 2147483647.0)) return kMaxInt;
  return static_cast<int32_t>(d);
}

// Ceil(v) for a non-negative distance, kMaxInt when it does not fit.
int32_t CeilToDistance(double v) {
  double d = CeilValue(v);
  if (!(d < 2147483647.0)) return kMaxInt;
  return static_cast<int32_t>(d);
}

bool Valid(const GroupData& g, int i) { return !g.anchors.empty() && i >= 0 && i < kMaxCombinations; }

// Corners sorted: left <= right, top <= bottom (grid units).
platform::IntRect Sorted(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

platform::IntRect SquareRect(Point2 p, double s) {
  return Sorted(GridCoord(100.0 * p.x - 50.0 * s), GridCoord(100.0 * p.y + 50.0 * s), GridCoord(100.0 * p.x + 50.0 * s),
                GridCoord(100.0 * p.y - 50.0 * s));
}

platform::IntRect EdgeRect(const GroupData& g) {
  const Point2 first = g.anchors.front().pos;
  const Point2 last = g.anchors.back().pos;
  return Sorted(ClampedGridCoord(100.0 * first.x - 100.0 * g.c[0]), ClampedGridCoord(100.0 * first.y + 100.0 * g.c[3]),
                ClampedGridCoord(100.0 * last.x + 100.0 * g.c[1]), ClampedGridCoord(100.0 * last.y - 100.0 * g.c[2]));
}

// The common part of two sorted rectangles; empty when right <= left or
// bottom <= top.
platform::IntRect Clip(const platform::IntRect& a, const platform::IntRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const platform::IntRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The area of the union of non-empty half-open rectangles, exact: a sweep
// over the strips between consecutive left and right edges, adding the
// covered height of each strip times its width. The same value as the area
// of the region built from the rectangles, without building it. The
// rectangles are sorted by top and bottom first (in place), so that the spans
// covering a strip come in order; xs holds twice and spans as many entries of
// scratch space as there are rectangles (views, so that checked builds
// stop at an index beyond them).
int64_t UnionArea(std::span<platform::IntRect> rects, std::span<int32_t> xs,
                  std::span<std::pair<int32_t, int32_t>> spans) {
  const size_t n = rects.size();
  if (n == 0) return 0;
  size_t nx = 0;
  for (size_t r = 0; r < n; ++r) {
    xs[nx++] = rects[r].left;
    xs[nx++] = rects[r].right;
  }
  std::sort(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(nx));
  nx = static_cast<size_t>(std::unique(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(nx)) - xs.begin());
  std::sort(rects.begin(), rects.end(), [](const platform::IntRect& a, const platform::IntRect& b) {
    return a.top != b.top ? a.top < b.top : a.bottom < b.bottom;
  });
  unsigned __int128 total = 0;
  for (size_t k = 0; k + 1 < nx; ++k) {
    const int32_t x0 = xs[k], x1 = xs[k + 1];
    size_t ns = 0;
    for (size_t r = 0; r < n; ++r) {
      if (rects[r].left <= x0 && rects[r].right >= x1) spans[ns++] = {rects[r].top, rects[r].bottom};
    }
    if (ns == 0) continue;
    uint64_t height = 0;
    int64_t top = spans[0].first, bottom = spans[0].second;
    for (size_t j = 0; j < ns; ++j) {
      const auto [t, b] = spans[j];
      if (t > bottom) {
        height += static_cast<uint64_t>(bottom - top);
        top = t;
        bottom = b;
      } else if (b > bottom) {
        bottom = b;
      }
    }
    height += static_cast<uint64_t>(bottom - top);
    total += static_cast<unsigned __int128>(height) * static_cast<uint64_t>(int64_t{x1} - x0);
  }
  if (total > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) {
    throw std::overflow_error("region area exceeds the 64-bit range");
  }
  return static_cast<int64_t>(total);
}

// Rectangles collected on the stack up to a group of kSmallGroup anchors, on
// the heap beyond.
constexpr size_t kSmallGroup = 16;

class RectSet {
 public:
  explicit RectSet(size_t capacity) {
    if (capacity > kSmallGroup) {
      heap_rects_.resize(capacity);
      heap_xs_.resize(2 * capacity);
      heap_spans_.resize(capacity);
      rects_ = heap_rects_;
      xs_ = heap_xs_;
      spans_ = heap_spans_;
    } else {
      rects_ = rects_.first(capacity);
      xs_ = xs_.first(2 * capacity);
      spans_ = spans_.first(capacity);
    }
  }
  RectSet(const RectSet&) = delete;
  RectSet& operator=(const RectSet&) = delete;
  void Add(const platform::IntRect& r) { rects_[n_++] = r; }
  int64_t Area() { return UnionArea(rects_.first(n_), xs_, spans_); }

 private:
  platform::IntRect small_rects_[kSmallGroup];
  int32_t small_xs_[2 * kSmallGroup];
  std::pair<int32_t, int32_t> small_spans_[kSmallGroup];
  std::vector<platform::IntRect> heap_rects_;
  std::vector<int32_t> heap_xs_;
  std::vector<std::pair<int32_t, int32_t>> heap_spans_;
  std::span<platform::IntRect> rects_{small_rects_};
  std::span<int32_t> xs_{small_xs_};
  std::span<std::pair<int32_t, int32_t>> spans_{small_spans_};
  size_t n_ = 0;
};

// Half-open intervals on one axis, on the stack up to kSmallGroup of them;
// Length() is the length of their union.
class IntervalSet {
 public:
  explicit IntervalSet(size_t capacity) {
    if (capacity > kSmallGroup) {
      heap_.resize(capacity);
      items_ = heap_;
    } else {
      items_ = items_.first(capacity);
    }
  }
  IntervalSet(const IntervalSet&) = delete;
  IntervalSet& operator=(const IntervalSet&) = delete;
  void Add(int32_t lo, int32_t hi) { items_[n_++] = {lo, hi}; }
  int64_t Length() {
    if (n_ == 0) return 0;
    std::sort(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n_));
    int64_t total = 0, lo = items_[0].first, hi = items_[0].second;
    for (size_t j = 1; j < n_; ++j) {
      if (items_[j].first > hi) {
        total += hi - lo;
        lo = items_[j].first;
        hi = items_[j].second;
      } else if (items_[j].second > hi) {
        hi = items_[j].second;
      }
    }
    return total + (hi - lo);
  }

 private:
  std::pair<int32_t, int32_t> small_[kSmallGroup];
  std::vector<std::pair<int32_t, int32_t>> heap_;
  std::span<std::pair<int32_t, int32_t>> items_{small_};
  size_t n_ = 0;
};

// Squares cut at the edges one by one: the union of the cut squares is the
// union of the squares cut at the edges.
template <typename Select>
double SquaresArea(const GroupData& g, int i, double s, Select select) {
  if (!Valid(g, i)) return 0.0;
  const platform::IntRect edges = EdgeRect(g);
  RectSet cuts(g.anchors.size());
  for (const AnchorData& a : g.anchors) {
    if (!select(a.f[i])) continue;
    const platform::IntRect cut = Clip(SquareRect(a.pos, s), edges);
    if (!IsEmpty(cut)) cuts.Add(cut);
  }
  return static_cast<double>(cuts.Area()) * 1e-6;
}

template <typename Select>
NearEdges NearEdgesOf(const GroupData& g, int i, double limit, Select select, bool inclusive) {
  NearEdges out;
  if (!Valid(g, i)) return out;
  const Point2 first = g.anchors.front().pos;
  const Point2 last = g.anchors.back().pos;
  std::array<int32_t, 4> dmin{kMaxInt, kMaxInt, kMaxInt, kMaxInt};
  for (const AnchorData& a : g.anchors) {
    if (!select(a.f[i])) continue;
    const double x = a.pos.x, y = a.pos.y;
    dmin[0] = std::min(dmin[0], CeilDistance(first.x - g.c[0] - x));
    dmin[1] = std::min(dmin[1], CeilDistance(g.c[1] + last.x - x));
    dmin[2] = std::min(dmin[2], CeilDistance(last.y - g.c[2] - y));
    dmin[3] = std::min(dmin[3], CeilDistance(g.c[3] + first.y - y));
  }
  for (int32_t d : dmin) {
    bool near = inclusive ? d <= limit : d < limit;
    if (near) {
      ++out.count;
      out.cmax = std::max(out.cmax, d);
    }
  }
  return out;
}

// The smallest Ceil(c + |coordinate - reference|) over the selected anchors
// (c the edge distance, x or y against the first or the last anchor). The
// sum and Ceil never decrease as the offset grows, so the smallest offset
// gives the smallest distance; kMaxInt when no anchor is selected.
template <typename Select>
int32_t EdgeDistanceOf(const GroupData& g, int i, int k, Select select) {
  if (!Valid(g, i) || k < 0 || k > 3) return kMaxInt;
  if (g.c[k] > kNoEdgeAbove) return kMaxInt;
  const bool alongX = k == kEdgeLeft || k == kEdgeRight;
  const Point2 ref = (k == kEdgeLeft || k == kEdgeTop) ? g.anchors.front().pos : g.anchors.back().pos;
  const double r = alongX ? ref.x : ref.y;
  bool any = false;
  double offset = 0;
  for (size_t n = 0; n < g.anchors.size(); ++n) {
    if (!select(g.anchors[n])) continue;
    const Point2 p = g.anchors[n].pos;
    const double o = std::fabs((alongX ? p.x : p.y) - r);
    if (std::isnan(o)) continue;  // its distance would be kMaxInt, which never wins
    if (!any || o < offset) offset = o;
    any = true;
  }
  return any ? CeilToDistance(g.c[k] + offset) : kMaxInt;
}

// BelastetRand for an anchor of a valid combination.
bool LoadsEdge(const AnchorData& a, int k, int i) {
  const double vy = ShearY(a, i), vz = ShearZ(a, i);
  switch (k) {
    case kEdgeLeft: return vy < 0 || vz != 0;
    case kEdgeRight: return vy > 0 || vz != 0;
    case kEdgeBottom: return vy != 0 || vz < 0;
    case kEdgeTop: return vy != 0 || vz > 0;
    default: return false;
  }
}

// The sums of the shear towards edge k: the component towards the edge over
// all anchors, the parallel component over the anchors the pattern admits
// for that edge. Also the moments of the summed shares.
struct ShearSums {
  double fy = 0, fz = 0, my = 0, mz = 0;  // my = sum(share_y * y), mz = sum(share_z * x)
};

ShearSums SumShear(const GroupData& g, int i, int k) {
  ShearSums s;
  if (!Valid(g, i) || k < 0 || k > 3) return s;
  for (const AnchorData& a : g.anchors) {
    const double vy = ShearY(a, i), vz = ShearZ(a, i);
    double sy = 0, sz = 0;
    switch (k) {
      case kEdgeLeft:
        sy = std::min(vy, 0.0);
        sz = a.admitted[k] ? vz : 0.0;
        break;
      case kEdgeRight:
        sy = std::max(vy, 0.0);
        sz = a.admitted[k] ? vz : 0.0;
        break;
      case kEdgeBottom:
        sz = std::min(vz, 0.0);
        sy = a.admitted[k] ? vy : 0.0;
        break;
      default:
        sz = std::max(vz, 0.0);
        sy = a.admitted[k] ? vy : 0.0;
        break;
    }
    s.fy += sy;
    s.fz += sz;
    s.my += sy * a.pos.y;
    s.mz += sz * a.pos.x;
  }
  return s;
}

}  // namespace

int32_t GridCoordOutside(double hundredthsOfMm) {
  CheckFinite(hundredthsOfMm, "grid coordinate of a projected area");
  try {
    return platform::RoundToInt32(hundredthsOfMm, "grid coordinate");
  } catch (const platform::ConversionError&) {
    throw ECalculationError("calculation error: an anchor or an edge lies outside the grid of the projected areas");
  }
}

double RegionAreaCm2(const RectRegion& r) { return static_cast<double>(r.Area()) * 1e-6; }

double CalcAcN(const GroupData& g, int i, double s) {
  return SquaresArea(g, i, s, [](const AnchorLoads& f) { return f.n > 0; });
}

double CalcAcNPryout(const GroupData& g, int i, double s) {
  return SquaresArea(g, i, s, [](const AnchorLoads& f) { return f.v > 0; });
}

double CalcAcNSingleAnchor(const GroupData& g, size_t a, double s) {
  if (a >= g.anchors.size()) return 0.0;
  const Point2 pa = g.anchors[a].pos;
  // The square cut at the edges first; the strips only matter inside it.
  const platform::IntRect box = Clip(SquareRect(pa, s), EdgeRect(g));
  if (IsEmpty(box)) return 0.0;
  // The square less the union of the strips inside it. A strip towards a
  // neighbour in the same row spans the square's height (it is built on the
  // same y), one towards a neighbour in the same column its width, so both
  // kinds cut the box to full height or width: the rest is the box's width
  // less the row strips times its height less the column strips.
  IntervalSet rowCuts(g.anchors.size()), columnCuts(g.anchors.size());
  auto subtract = [&](IntervalSet& cuts, bool across, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const platform::IntRect strip = Clip(Sorted(x1, y1, x2, y2), box);
    if (IsEmpty(strip)) return;
    if (across) {
      cuts.Add(strip.left, strip.right);
    } else {
      cuts.Add(strip.top, strip.bottom);
    }
  };
  for (size_t b = 0; b < g.anchors.size(); ++b) {
    if (b == a) continue;
    const Point2 pb = g.anchors[b].pos;
    if (pb.x != pa.x && pb.y == pa.y) {
      const double f = std::fabs(pa.x - pb.x);
      subtract(rowCuts, true, GridCoord(100.0 * pb.x - 50.0 * f), GridCoord(100.0 * pb.y + 50.0 * s),
               GridCoord(100.0 * pb.x + 50.0 * f), GridCoord(100.0 * pb.y - 50.0 * s));
    } else if (pb.x == pa.x) {
      const double f = std::fabs(pa.y - pb.y);
      subtract(columnCuts, false, GridCoord(100.0 * pb.x - 50.0 * s), GridCoord(100.0 * pb.y + 50.0 * f),
               GridCoord(100.0 * pb.x + 50.0 * s), GridCoord(100.0 * pb.y - 50.0 * f));
    }
  }
  const int64_t width = int64_t{box.right} - box.left, height = int64_t{box.bottom} - box.top;
  if (static_cast<unsigned __int128>(width) * static_cast<uint64_t>(height) >
      static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) {
    throw std::overflow_error("region area exceeds the 64-bit range");
  }
  const int64_t rest = (width - rowCuts.Length()) * (height - columnCuts.Length());
  return static_cast<double>(rest) * 1e-6;
}

Point2 AusdehnungQuerkraftDuebel(const GroupData& g, int i) {
  if (!Valid(g, i)) return {};
  double minx = 2147483647.0, maxx = -2147483647.0, miny = 2147483647.0, maxy = -2147483647.0;
  bool any = false;
  for (const AnchorData& a : g.anchors) {
    if (a.f[i].v == 0) continue;
    any = true;
    minx = std::min(minx, a.pos.x);
    maxx = std::max(maxx, a.pos.x);
    miny = std::min(miny, a.pos.y);
    maxy = std::max(maxy, a.pos.y);
  }
  if (!any) return {};
  return {maxx - minx, maxy - miny};
}

namespace {

bool In(int32_t typ, std::initializer_list<int32_t> codes) {
  return std::find(codes.begin(), codes.end(), typ) != codes.end();
}

}  // namespace

double CalcAcV(const GroupData& g, int i, int k, double c1, int32_t cL, int32_t cR, int32_t cB, int32_t cT) {
  if (k < 0 || k > 3) return 0.0;
  const double f = 1.5 * c1;
  double side1, side2;
  if (k <= 1) {
    side1 = std::min(f, static_cast<double>(cT));
    side2 = std::min(f, static_cast<double>(cB));
  } else {
    side1 = std::min(f, static_cast<double>(cR));
    side2 = std::min(f, static_cast<double>(cL));
  }
  const Point2 ext = AusdehnungQuerkraftDuebel(g, i);
  const int32_t t = g.typ;
  double spacing = 0;
  if (k <= 1) {
    const double ey = ext.y;
    if (In(t, {5, 7, 16, 27, 28, 37, 38, 47, 48, 57, 58, 67, 68, 77, 78, 110, 120, 130, 140, 150, 160, 170})) {
      spacing = std::min(ey, 6.0 * c1);
    } else if (In(t, {6, 13, 23, 33, 43, 53, 63, 73})) {
      bool allSlotted = true;
      for (int n = 1; n <= 4; ++n) allSlotted = allSlotted && (g.SlotH(n) || g.SlotV(n));
      spacing = allSlotted ? 0.0 : std::min(ey, 3.0 * c1);
    } else if (In(t, {3, 8, 12, 17, 22, 29, 32, 39, 42, 49, 52, 59, 62, 69, 72, 79})) {
      spacing = std::min(ey, 3.0 * c1);
    } else if (In(t, {111, 121, 131, 141, 151, 161, 171})) {
      spacing = std::min(ey, 9.0 * c1);
    } else if (t == 100) {
      side2 = std::min(side2, 0.5 * g.b1);
    }
  } else {
    const double ex = ext.x;
    const double b1Term = std::min(static_cast<double>(g.b1), 3.0 * c1);
    if (In(t, {2, 6, 7, 11, 13, 16, 21, 23, 28, 31, 33, 38, 41, 43, 48, 51, 53, 58, 61, 63, 68, 71, 73, 78})) {
      spacing = std::min(ex, 3.0 * c1);
    } else if (In(t, {4, 8, 17, 26, 29, 36, 39, 46, 49, 56, 59, 66, 69, 76, 79, 110, 120, 130, 140, 150, 160, 170})) {
      spacing = std::min(ex, 6.0 * c1);
    } else if (In(t, {111, 121, 131, 141, 151, 161, 171})) {
      spacing = std::min(ex, 9.0 * c1);
    } else if (t == 14 || t == 24) {
      if (k == kEdgeBottom) {
        spacing = (g.SlotV(2) && g.SlotV(3)) ? 0.0 : b1Term;
      } else {
        spacing = g.SlotV(1) ? b1Term : 0.0;
      }
    } else if (t == 15 || t == 25) {
      if (k == kEdgeBottom) {
        spacing = g.SlotV(3) ? b1Term : 0.0;
      } else {
        spacing = (g.SlotV(1) && g.SlotV(2)) ? 0.0 : b1Term;
      }
    } else if (t == 100) {
      side1 = std::min(side1, 0.5 * g.d1);
    }
  }
  const double width = side1 + spacing + side2;
  const double depth = std::min(f, static_cast<double>(g.dicke));
  return width * depth * 0.01;
}

NearEdges AnzahlNaheRaender(const GroupData& g, int i, double limit) {
  return NearEdgesOf(
      g, i, limit, [](const AnchorLoads& f) { return f.n > 0; }, true);
}

NearEdges AnzahlNaheRaenderQuer(const GroupData& g, int i, double limit) {
  return NearEdgesOf(
      g, i, limit, [](const AnchorLoads& f) { return f.v > 0; }, false);
}

int32_t RandabstandN(const GroupData& g, int i, int k) {
  return EdgeDistanceOf(g, i, k, [&](const AnchorData& a) { return !IsZero(a.f[i].n); });
}

int32_t RandabstandV(const GroupData& g, int i, int k) {
  return EdgeDistanceOf(g, i, k, [&](const AnchorData& a) { return LoadsEdge(a, k, i); });
}

int32_t SeitenabstandV(const GroupData& g, int i, int side, int k) {
  return EdgeDistanceOf(g, i, side, [&](const AnchorData& a) { return LoadsEdge(a, k, i); });
}

bool BelastetRand(const GroupData& g, int k, size_t a, int i) {
  if (a >= g.anchors.size() || i < 0 || i >= kMaxCombinations) return false;
  return LoadsEdge(g.anchors[a], k, i);
}

namespace {

// Kinds of cached areas.
constexpr uint32_t kKindCone = 1;
constexpr uint32_t kKindPryout = 2;

}  // namespace

template <typename Select, typename Compute>
double AreaCache::Lookup(uint32_t kind, const GroupData& g, int i, double s, Select select, Compute compute) {
  const size_t n = g.anchors.size();
  const size_t words = (n + 63) / 64;
  selection_.assign(words, 0);
  for (size_t a = 0; a < n; ++a) {
    if (select(g.anchors[a].f[i])) selection_[a / 64] |= 1ull << (a % 64);
  }
  for (const Entry& e : entries_) {
    if (e.kind == kind && e.s == s && e.words == words &&
        std::ranges::equal(selection_, std::span<const uint64_t>(pool_).subspan(e.first, e.words))) {
      return e.area;
    }
  }
  const double area = compute();
  entries_.push_back({kind, static_cast<uint32_t>(words), pool_.size(), s, area});
  pool_.insert(pool_.end(), selection_.begin(), selection_.end());
  return area;
}

double AreaCache::CalcAcN(const GroupData& g, int i, double s) {
  if (!Valid(g, i)) return calc::CalcAcN(g, i, s);
  return Lookup(
      kKindCone, g, i, s, [](const AnchorLoads& f) { return f.n > 0; }, [&] { return calc::CalcAcN(g, i, s); });
}

double AreaCache::CalcAcNPryout(const GroupData& g, int i, double s) {
  if (!Valid(g, i)) return calc::CalcAcNPryout(g, i, s);
  return Lookup(
      kKindPryout, g, i, s, [](const AnchorLoads& f) { return f.v > 0; }, [&] { return calc::CalcAcNPryout(g, i, s); });
}

double AreaCache::CalcAcNSingleAnchor(const GroupData& g, size_t a, double s) {
  if (a >= g.anchors.size()) return calc::CalcAcNSingleAnchor(g, a, s);
  auto set = std::find_if(singles_.begin(), singles_.end(), [s](const Singles& e) { return e.s == s; });
  if (set == singles_.end()) {
    singles_.push_back({s, {}, {}});
    set = singles_.end() - 1;
  }
  if (set->area.size() < g.anchors.size()) {
    set->area.resize(g.anchors.size(), 0.0);
    set->known.resize(g.anchors.size(), false);
  }
  if (set->known[a]) return set->area[a];
  const double area = calc::CalcAcNSingleAnchor(g, a, s);
  set->area[a] = area;
  set->known[a] = true;
  return area;
}

EdgeShear QuerlastZumRand(const GroupData& g, int i, int k) {
  const ShearSums s = SumShear(g, i, k);
  EdgeShear out;
  out.v = std::sqrt(s.fy * s.fy + s.fz * s.fz);
  static constexpr std::array<double, 4> kOffset{180.0, 0.0, 90.0, 270.0};
  double angle = VectorAngle2D(geo::TPoint2D{s.fy, s.fz}) + ((k >= 0 && k <= 3) ? kOffset[k] : 0.0);
  if (angle < 0) angle += 360.0;
  if (angle >= 360.0) angle -= 360.0;
  if (angle > 180.0) angle = 360.0 - angle;
  out.alpha = angle;
  return out;
}

ShearAction QuerlastAngriffspunkt(const GroupData& g, int i, int k) {
  const ShearSums s = SumShear(g, i, k);
  ShearAction out;
  out.fy = s.fy;
  out.fz = s.fz;
  out.px = IsZero(s.fz) ? 0.0 : s.mz / s.fz;
  out.py = IsZero(s.fy) ? 0.0 : s.my / s.fy;
  return out;
}

Point2 SchwerpunktQuerkraftDuebel(const GroupData& g, int i, int k) {
  if (!Valid(g, i)) return {};
  double sx = 0, sy = 0;
  int n = 0;
  for (const AnchorData& a : g.anchors) {
    if (IsZero(a.f[i].v)) continue;
    if (k >= 0 && k <= 3 && !a.admitted[k]) continue;
    sx += a.pos.x;
    sy += a.pos.y;
    ++n;
  }
  if (n == 0) return {};
  return {sx / n, sy / n};
}

double PsiecV(const GroupData& g, int i, int k, double c1) {
  if (k < 0 || k > 3) return 1.0;
  const ShearAction act = QuerlastAngriffspunkt(g, i, k);
  double ev = 0;
  if (!(IsZero(act.fy) && IsZero(act.fz))) {
    const Point2 c = SchwerpunktQuerkraftDuebel(g, i, k);
    ev = std::fabs(act.fz * (c.x - act.px) - act.fy * (c.y - act.py)) / std::sqrt(act.fy * act.fy + act.fz * act.fz);
  }
  const double psi = 1.0 / (1.0 + 2.0 * ev / (3.0 * c1));
  return CheckFinite(std::min(1.0, psi), "psi_ec,V");
}

double MaxZugkraft(const GroupData& g, int combinations) {
  double m = 0;
  const int n = std::clamp(combinations, 0, kMaxCombinations);
  for (const AnchorData& a : g.anchors) {
    for (int j = 0; j < n; ++j) m = std::max(m, a.f[j].n);
  }
  return m;
}

double MaxQuerkraft(const GroupData& g, int combinations) {
  double m = 0;
  const int n = std::clamp(combinations, 0, kMaxCombinations);
  for (const AnchorData& a : g.anchors) {
    for (int j = 0; j < n; ++j) m = std::max(m, std::fabs(a.f[j].v));
  }
  return m;
}

double SummeZugkraft(const GroupData& g, int i) {
  if (!Valid(g, i)) return 0.0;
  double sum = 0;
  for (const AnchorData& a : g.anchors) sum += a.f[i].n;
  return sum;
}

Point2 SchwerpunktZugkraft(const GroupData& g, int i) {
  const double sum = SummeZugkraft(g, i);
  if (std::fabs(sum) <= 1e-8) return {};
  double sx = 0, sy = 0;
  for (const AnchorData& a : g.anchors) {
    sx += a.pos.x * a.f[i].n;
    sy += a.pos.y * a.f[i].n;
  }
  return {sx / sum, sy / sum};
}

Point2 SchwerpunktZugduebel(const GroupData& g, int i) {
  if (!Valid(g, i)) return {};
  double sx = 0, sy = 0;
  int n = 0;
  for (const AnchorData& a : g.anchors) {
    if (!(a.f[i].n > 0)) continue;
    sx += a.pos.x;
    sy += a.pos.y;
    ++n;
  }
  if (n == 0) return {};
  return {sx / n, sy / n};
}

double MaxAchsAbstand(const GroupData& g, double limit) {
  if (g.singleAnchor) return limit;
  double best = 0;
  for (size_t n = 0; n < g.spacings.size(); ++n) {
    if (g.spacingValid[n] && g.spacings[n] < limit) best = std::max(best, double(g.spacings[n]));
  }
  return best == 0 ? limit : best;
}

double ReducedEdgeDistance(const GroupData& g, int32_t c, double side1, double side2, double scrn) {
  const double cd = c;
  if (!(side1 < 1.5 * cd && side2 < 1.5 * cd && g.dicke < 1.5 * cd)) return cd;
  const double spacing = g.singleAnchor ? 0.0 : MaxAchsAbstand(g, scrn);
  const double reduced =
      platform::RoundHalfEven(std::max({std::max(side1, side2) / 1.5, g.dicke / 1.5, spacing / 3.0}));
  return std::min(reduced, cd);
}

bool HatTorsion(const GroupData& g, int i) {
  if (!Valid(g, i)) return false;
  for (const AnchorData& a : g.anchors) {
    if (std::fabs(a.f[i].ty) > 1e-8 || std::fabs(a.f[i].tz) > 1e-8) return true;
  }
  return false;
}

}  // namespace velta::calc
