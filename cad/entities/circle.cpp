#include "cad/entities/circle.h"

#include <cmath>

#include "cad/document/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/curves.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

TCircle_::TCircle_(const TEntityArgs& a, double angle, const geo::TPoint3D& center, double radius)
    : TQuadricPoint_(a, angle, center), FRadius(radius), FTopRadius(radius) {
  CalcVirtualPoints();
}

void TCircle_::SetRadius(double v) {
  if (v == FRadius) return;
  FRadius = v;
  Notify();
}

void TCircle_::SetTopRadius(double v) {
  if (v == FTopRadius) return;
  FTopRadius = v;
  Notify();
}

void TCircle_::SetSegments(int32_t v) {
  // Segment counts are kept in a byte: values it cannot hold (256 would
  // become 0 points per circle) fall back to the default.
  const uint8_t s = (v < 1 || v > 255) ? kDefaultSegments : static_cast<uint8_t>(v);
  if (s == FSegments) return;
  FSegments = s;
  Notify();
}

void TCircle_::SetLoops(int32_t v) {
  if (v == FLoops) return;
  FLoops = v;
  Notify();
}

void TCircle_::CalcVirtualPoints() {
  FVirtualPoints.Clear();
  FVirtualPointsTop.Clear();
  if (FEntityKind != ekCircle) return;
  geo::TPointList pts;
  pts.reserve(static_cast<size_t>(FSegments) + 1);
  geo::CirclePoints(FSegments, pts, FRadius);
  FVirtualPoints.SetCapacity(static_cast<int32_t>(pts.size()));
  FVirtualPoints.AddList(pts);
  if (FThickness != 0) {
    pts.clear();
    geo::CirclePointsAt({0, 0, FThickness}, FSegments, pts, FTopRadius);
    FVirtualPointsTop.SetCapacity(static_cast<int32_t>(pts.size()));
    FVirtualPointsTop.AddList(pts);
  }
}

void TCircle_::NotifyChange(CadObject* sender) {
  CalcVirtualPoints();
  TQuadricPoint_::NotifyChange(sender);
}

gl::PolygonMode TCircle_::GetPolygonMode() {
  return (FZQFlag & 1) ? TCAD_Entity::GetPolygonMode() : gl::PolygonMode::Line;
}

void TCircle_::DrawOutline(gl::RenderApi& api, double r) {
  api.Begin(gl::Primitive::LineStrip);
  const double step = 2 * geo::Pi / FSegments;
  for (int i = 0; i < FSegments; ++i) {
    const double a = i * step;
    api.Vertex(r * std::cos(a), r * std::sin(a), 0);
  }
  api.Vertex(r, 0, 0);
  api.End();
}

void TCircle_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  api.PushMatrix();
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    api.PopMatrix();
    return;
  }
  api.MultMatrix(GetOCS_WCS());
  const bool filled = (FZQFlag & 1) != 0, ring = (FZQFlag & 2) != 0;
  const int k = std::max(1, static_cast<int>(std::ceil(std::fabs(FThickness / (2 * geo::Pi * FRadius)))));
  gl::Quadric q;
  if (FThickness == 0) {
    if (!filled) {
      DrawOutline(api, FRadius);
      if (ring) DrawOutline(api, FAngle);
    } else {
      SetupQuadric(q, !FPrivateBrush.empty());
      const double inner = ring ? FAngle : 0.0;
      q.Disk(api, inner, FRadius, FSegments, FLoops);
      ApplyReversedNormalDirection(q);
      q.Disk(api, inner, FRadius, FSegments, FLoops);
    }
  } else if (ring) {
    SetupQuadric(q, false);
    q.Cylinder(api, FRadius, FTopRadius, FThickness, FSegments, k);
    ApplyReversedNormalDirection(q);
    q.Disk(api, FAngle, FRadius, FSegments, k);
    if (FTopRadius > 0) {
      api.PushMatrix();
      api.Translate(0, 0, FThickness);
      if (FThickness > 0) {
        ApplyNormalDirection(q);
      } else {
        ApplyReversedNormalDirection(q);
      }
      q.Disk(api, FAngle, FTopRadius, FSegments, k);
      api.PopMatrix();
    }
    ApplyReversedNormalDirection(q);
    api.PushMatrix();
    if (FThickness < 0) api.Translate(0, 0, -std::fabs(FThickness));
    q.Cylinder(api, FAngle, FAngle, std::fabs(FThickness), FSegments, k);
    api.PopMatrix();
  } else {
    SetupQuadric(q, false);
    if (FThickness > 0) {
      q.Cylinder(api, FRadius, FTopRadius, FThickness, FSegments, k);
    } else {
      api.PushMatrix();
      api.Translate(0, 0, FThickness);
      q.Cylinder(api, FTopRadius, FRadius, -FThickness, FSegments, k);
      api.PopMatrix();
    }
    if (filled) {
      if (FThickness > 0) {
        ApplyReversedNormalDirection(q);
      } else {
        ApplyNormalDirection(q);
      }
      q.Disk(api, 0, FRadius, FSegments, k);
      if (FTopRadius > 0) {
        api.PushMatrix();
        api.Translate(0, 0, FThickness);
        if (FThickness > 0) {
          ApplyNormalDirection(q);
        } else {
          ApplyReversedNormalDirection(q);
        }
        q.Disk(api, 0, FTopRadius, FSegments, k);
        api.PopMatrix();
      }
    }
  }
  api.PopMatrix();
}

void TCircle_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  auto widen = [&](double x, double y, double z) {
    const geo::TPoint3D w = geo::TransformPoint({x, y, z}, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  };
  for (double sx : {-1.0, 1.0}) {
    for (double sy : {-1.0, 1.0}) {
      widen(sx * FRadius, sy * FRadius, 0);
      if (FThickness != 0) widen(sx * FTopRadius, sy * FTopRadius, FThickness);
    }
  }
  SetOption(eoExtentsDirty, false);
}

void TCircle_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* c = dynamic_cast<const TCircle_*>(&source)) {
    SetRadius(c->FRadius);
    SetTopRadius(c->FTopRadius);
    SetSegments(c->FSegments);
    SetLoops(c->FLoops);
  }
  TPoint_::AssignEntity(source);
  NotifyChange(this);
}

void TCircle_::Move_(const geo::TPoint3D& d) {
  geo::TPoint3D w, o;
  geo::OcsToWcs(FExtrusion, Fp1, w);
  geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(w, d), o);
  Fp1 = o;
  NotifyChange(this);
}

std::vector<geo::ScreenPoint> TCircle_::Project(const geo::TPoint3DList& pts, const TFangContextInfo& fci) {
  geo::Matrix m = PickMatrix(fci);
  std::vector<geo::ScreenPoint> out;
  out.reserve(static_cast<size_t>(pts.Count()) + 1);
  for (int32_t i = 0; i < pts.Count(); ++i) out.push_back(fci.map_fn(pts[i], &m));
  return out;
}

bool TCircle_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  std::vector<geo::ScreenPoint> bottom = Project(FVirtualPoints, fci);
  if (bottom.empty()) return false;
  auto chain = [&](std::vector<geo::ScreenPoint> pts) {
    if (IsClosed()) pts.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
      if (geo::LineIntersectsRect(pts[i - 1], pts[i], r1, r2)) return true;
    }
    return false;
  };
  if (chain(bottom)) return true;
  if (FThickness == 0) return false;
  std::vector<geo::ScreenPoint> top = Project(FVirtualPointsTop, fci);
  for (size_t i = 0; i + 1 < bottom.size() && i < top.size(); ++i) {
    if (geo::LineIntersectsRect(bottom[i], top[i], r1, r2)) return true;
  }
  return !top.empty() && chain(top);
}

bool TCircle_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  bool inside = true;
  for (const auto& sp : Project(FVirtualPoints, fci)) inside = geo::PointInScreenRect(sp, r1, r2) && inside;
  if (FThickness != 0) {
    for (const auto& sp : Project(FVirtualPointsTop, fci)) inside = geo::PointInScreenRect(sp, r1, r2) && inside;
  }
  return inside;
}

bool TCircle_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn) return false;
  auto to_polygon = [](const std::vector<geo::ScreenPoint>& pts) {
    geo::TPointList poly;
    for (const auto& s : pts) poly.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
    return poly;
  };
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  const std::vector<geo::ScreenPoint> bottom = Project(FVirtualPoints, fci);
  if (bottom.size() >= 3 && geo::PointInPolygon(q, to_polygon(bottom))) return true;
  if (FThickness == 0) return false;
  const std::vector<geo::ScreenPoint> top = Project(FVirtualPointsTop, fci);
  if (top.size() >= 3 && geo::PointInPolygon(q, to_polygon(top))) return true;
  const size_t n = std::min(bottom.size(), top.size());
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    if (geo::PointInPolygon(q, to_polygon({bottom[i], bottom[j], top[j], top[i]}))) return true;
  }
  return false;
}

void TCircle_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (fci.ExcludeEntity == this || !fci.map_fn) return;
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w}) && !Is_Point_Inside_Object3D(p, fci)) return;
  result.EList.push_back(this);
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& local, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(local, &m), p, result, bit, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  };
  const bool thick = std::fabs(FThickness) > 1e-8;
  if (SnapModeOn(osCenter)) {
    offer({0, 0, 0}, osCenter);
    if (thick) offer({0, 0, FThickness}, osCenter);
  }
  if (SnapModeOn(osQuadrant)) {
    for (int i = 0; i < 4; ++i) {
      const double a = i * geo::Pi / 2;
      offer({FRadius * std::cos(a), FRadius * std::sin(a), 0}, osQuadrant);
      if (thick) offer({FTopRadius * std::cos(a), FTopRadius * std::sin(a), FThickness}, osQuadrant);
    }
  }
  TCAD_DocumentBase* doc = Document();
  if (SnapModeOn(osPerpendicular) && doc != nullptr) {
    const geo::TPoint3D c = geo::TransformPoint(geo::Origin3D, world);
    const double angle = geo::VectorAngleXY(geo::VectorSubtract(doc->Fang().LastPoint, c));
    offer(geo::PolarPointDeg(geo::Origin3D, FRadius, angle), osPerpendicular);
  }
}

}  // namespace velta::cad
