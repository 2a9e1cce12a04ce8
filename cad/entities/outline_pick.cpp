/*
 * Computes the extents of an outline and tests it against a screen point or rectangle, using the
 * points and closed flag a derived class supplies. The pick tests share one path: the outline is
 * projected to screen points at its own height, and again raised when it has a thickness, and
 * plain 2D tests then run on the result. Without a map_fn they answer false before projecting.
 */
#include "cad/entities/outline_pick.h"

#include "geometry/utilities.h"

namespace velta::cad {

namespace {

geo::TPointList AsPolygon(const std::vector<geo::ScreenPoint>& pts) {
  geo::TPointList out;
  out.reserve(pts.size());
  for (const auto& s : pts) out.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
  return out;
}

}  // namespace

void TOutlineEntity::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  auto widen = [&](const geo::TPoint3D& p) {
    const geo::TPoint3D w = geo::TransformPoint(p, m);
    // The box only grows here. Thickness is added to z before the transform, so the raised copy
    // follows the entity's own axis rather than world Z.
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  };
  for (const geo::TPoint3D& p : OutlinePoints()) {
    widen(p);
    if (FThickness != 0) widen({p.x, p.y, p.z + FThickness});
  }
  SetOption(eoExtentsDirty, false);
}

std::vector<geo::ScreenPoint> TOutlineEntity::Project(const geo::TPointList& pts, const TFangContextInfo& fci,
                                                      double dz) {
  geo::Matrix m = PickMatrix(fci);
  std::vector<geo::ScreenPoint> out;
  out.reserve(pts.size());
  for (const geo::TPoint3D& p : pts) out.push_back(fci.map_fn({p.x, p.y, p.z + dz}, &m));
  return out;
}

TOutlineEntity::Projected TOutlineEntity::ProjectOutline(const TFangContextInfo& fci) {
  Projected o;
  o.base = Project(OutlinePoints(), fci, 0);
  // An empty top is how the callers recognise an outline without thickness, by comparing its size
  // with base.
  if (FThickness != 0) o.top = Project(OutlinePoints(), fci, FThickness);
  return o;
}

bool TOutlineEntity::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn || OutlinePoints().size() < 2) return false;
  const Projected o = ProjectOutline(fci);
  const bool thick = o.top.size() == o.base.size();
  auto side = [&](size_t i, size_t j) {
    if (geo::LineIntersectsRect(o.base[i], o.base[j], r1, r2)) return true;
    if (!thick) return false;
    return geo::LineIntersectsRect(o.top[i], o.top[j], r1, r2) || geo::LineIntersectsRect(o.base[i], o.top[i], r1, r2);
  };
  for (size_t i = 0; i + 1 < o.base.size(); ++i) {
    if (side(i, i + 1)) return true;
  }
  // The size check above keeps size() - 1 from wrapping. With four points the loop tests sides
  // 0-1, 1-2 and 2-3, and this adds 3-0.
  return OutlineClosed() && side(o.base.size() - 1, 0);
}

bool TOutlineEntity::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint lo, hi;
  // The corners may come in either order, so they are sorted into lo and hi first.
  geo::NormalizeScreenRect(r1, r2, lo, hi);
  const geo::TPoint2D mn{static_cast<double>(lo.X), static_cast<double>(lo.Y)};
  const geo::TPoint2D mx{static_cast<double>(hi.X), static_cast<double>(hi.Y)};
  for (const geo::ScreenPoint& s : ProjectOutline(fci).base) {
    if (!geo::PointInRect2D({static_cast<double>(s.X), static_cast<double>(s.Y)}, mn, mx)) return false;
  }
  return true;
}

bool TOutlineEntity::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn || !OutlineClosed() || OutlinePoints().size() < 3) return false;
  const Projected o = ProjectOutline(fci);
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  if (geo::PointInPolygon(q, AsPolygon(o.base))) return true;
  if (o.top.size() != o.base.size()) return false;
  if (geo::PointInPolygon(q, AsPolygon(o.top))) return true;
  const size_t n = o.base.size();
  for (size_t a = 0; a < n; ++a) {
    const size_t c = (a + 1) % n;
    // The wall's corners go round its edge, base a, base c, top c, top a; swapping the last two
    // would make the quad cross itself. With n = 4 the last wall joins points 3 and 0.
    if (geo::PointInPolygon(q, AsPolygon({o.base[a], o.base[c], o.top[c], o.top[a]}))) return true;
  }
  return false;
}

}  // namespace velta::cad
