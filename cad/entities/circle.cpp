/*
 * Keeps a circle's radii and tessellation counts, draws it flat or as a cylinder, cone or ring,
 * and answers picking and snapping. A value change goes through Notify, while NotifyChange marks
 * the outline stale; the two outline lists are then rebuilt on the next read, not at once. Touch
 * and inside tests project those lists to the screen and work on the projected points, whereas
 * drawing goes straight from the radii and never reads them. Code that needs the outline must
 * therefore use the accessors and not the list fields, which may still hold the old shape.
 */
#include "cad/entities/circle.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/curves.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

// Both radii start equal, so a thickness added later gives a straight cylinder. The virtual call
// in the body reaches this class's version even while a derived object is being built, because the
// derived part does not exist yet.
TCircle_::TCircle_(const TEntityArgs& a, double angle, const geo::TPoint3D& center, double radius)
    : TQuadricPoint_(a, angle, center), FRadius(radius), FTopRadius(radius) {
  CalcVirtualPoints();
}

// The top radius does not follow: a circle made with radius 5 and then set to 3 becomes a cone
// from 3 to 5 once it has a thickness.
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
  // Compared after the fallback, so asking for 300 on a circle that already has 32 segments sends
  // no notification.
  if (s == FSegments) return;
  FSegments = s;
  Notify();
}

// Only the flat filled disk in BuildList is divided by this count; the caps of a thick circle use
// the stack count computed there.
void TCircle_::SetLoops(int32_t v) {
  if (v == FLoops) return;
  FLoops = v;
  Notify();
}

// Other kinds leave the flag as it is, so the accessors do not overwrite lists that a derived
// class has filled itself.
void TCircle_::CalcVirtualPoints() {
  if (FEntityKind != ekCircle) return;
  FPointsDirty = true;
}

// Const because it runs inside the const accessors; the lists and the flag are mutable for this.
// Both lists are emptied first, so the top one stays empty when the thickness is zero.
void TCircle_::MakeCirclePoints() const {
  FPointsDirty = false;
  FVirtualPoints.Clear();
  FVirtualPointsTop.Clear();
  const geo::TPointList& unit = geo::UnitCirclePoints(FSegments);
  const auto n = static_cast<int32_t>(unit.size());
  FVirtualPoints.SetCapacity(n);
  for (const geo::TPoint3D& u : unit) FVirtualPoints.Add({FRadius * u.x, FRadius * u.y, 0});
  if (FThickness != 0) {
    FVirtualPointsTop.SetCapacity(n);
    for (const geo::TPoint3D& u : unit) FVirtualPointsTop.Add({FTopRadius * u.x, FTopRadius * u.y, FThickness});
  }
}

const geo::TPoint3DList& TCircle_::VirtualPoints() const {
  if (FPointsDirty) MakeCirclePoints();
  return FVirtualPoints;
}

// Either accessor rebuilds both lists, so bottom and top always come from the same radii,
// thickness and segment count.
const geo::TPoint3DList& TCircle_::VirtualPointsTop() const {
  if (FPointsDirty) MakeCirclePoints();
  return FVirtualPointsTop;
}

// The outline is marked stale before the change is passed on, so whatever reads it during the
// inherited handling already gets the new shape.
void TCircle_::NotifyChange(CadObject* sender) {
  CalcVirtualPoints();
  TQuadricPoint_::NotifyChange(sender);
}

// Without the fill bit the faces are drawn as lines, so an unfilled cylinder shows as a wire
// frame.
gl::PolygonMode TCircle_::GetPolygonMode() {
  return (FZQFlag & 1) ? TCAD_Entity::GetPolygonMode() : gl::PolygonMode::Line;
}

void TCircle_::DrawOutlineSegments(gl::RenderApi& api, const geo::Matrix& m, double r) {
  const geo::TPointList& unit = geo::UnitCirclePoints(FSegments);
  // Places a local point with z = 0, which is why the third matrix row is left out. Points are row
  // vectors and the translation stands in row 3.
  auto place = [&](double x, double y) {
    return geo::TPoint3D{x * m.val[0][0] + y * m.val[1][0] + m.val[3][0],
                         x * m.val[0][1] + y * m.val[1][1] + m.val[3][1],
                         x * m.val[0][2] + y * m.val[1][2] + m.val[3][2]};
  };
  api.Begin(gl::Primitive::Lines);
  geo::TPoint3D first = place(r, 0), previous = first;
  // Each pass emits one full segment and the two vertices after the loop close the ring: with 32
  // segments, 31 here plus 1 gives 32 lines and 64 vertices.
  for (int i = 1; i < FSegments; ++i) {
    const geo::TPoint3D p = place(r * unit[i].x, r * unit[i].y);
    api.Vertex(previous);
    api.Vertex(p);
    previous = p;
  }
  api.Vertex(previous);
  api.Vertex(first);
  api.End();
}

void TCircle_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  if (UsesLinetypeExpansion(lt)) {
    // The push and pop keep matrix changes made while drawing the pattern away from whatever is
    // drawn next.
    api.PushMatrix();
    DrawWithLinetype(lt, rci, pds);
    api.PopMatrix();
    return;
  }
  const bool filled = (FZQFlag & 1) != 0, ring = (FZQFlag & 2) != 0;
  if (FThickness == 0 && !filled) {
    const geo::Matrix& m = GetOCS_WCS();
    DrawOutlineSegments(api, m, FRadius);
    if (ring) DrawOutlineSegments(api, m, FAngle);
    return;
  }
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  // Number of stacks along the height, about one per circumference and at least 1. Radius 1 and
  // thickness 20 give 20 / 6.28 = 3.18, so 4 stacks.
  const int k = std::max(1, static_cast<int>(std::ceil(std::fabs(FThickness / (2 * geo::Pi * FRadius)))));
  gl::Quadric q;
  if (FThickness == 0) {
    SetupQuadric(q, !FPrivateBrush.empty());
    const double inner = ring ? FAngle : 0.0;
    // The disk is drawn twice, the second time with the normals reversed, so that both sides have
    // a lit face.
    q.Disk(api, inner, FRadius, FSegments, FLoops);
    ApplyReversedNormalDirection(q);
    q.Disk(api, inner, FRadius, FSegments, FLoops);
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
    // The inner wall is seen from the hole, so its normals are reversed to point at the axis.
    ApplyReversedNormalDirection(q);
    api.PushMatrix();
    // The wall is built upwards with a positive height. For a negative thickness it therefore
    // starts at the lower end and finishes at z = 0.
    if (FThickness < 0) api.Translate(0, 0, -std::fabs(FThickness));
    q.Cylinder(api, FAngle, FAngle, std::fabs(FThickness), FSegments, k);
    api.PopMatrix();
  } else {
    SetupQuadric(q, false);
    if (FThickness > 0) {
      q.Cylinder(api, FRadius, FTopRadius, FThickness, FSegments, k);
    } else {
      // A negative thickness is drawn from its lower end up, with the radii swapped: thickness -4
      // moves to z = -4 and rises by 4 from the top radius back to the base radius.
      api.PushMatrix();
      api.Translate(0, 0, FThickness);
      q.Cylinder(api, FTopRadius, FRadius, -FThickness, FSegments, k);
      api.PopMatrix();
    }
    if (filled) {
      // The cap at z = 0 is the lower end for a positive thickness and the upper end for a
      // negative one, so its normal flips with the sign. The other cap does the opposite.
      if (FThickness > 0) {
        ApplyReversedNormalDirection(q);
      } else {
        ApplyNormalDirection(q);
      }
      q.Disk(api, 0, FRadius, FSegments, k);
      // A cone that ends in a point has no second cap.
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
  // The corners of the square around each circle are transformed, not the circle itself. The box
  // contains the circle but may be larger: radius 5 turned by 45 degrees in its plane reaches
  // 7.07. Existing extents are only widened here.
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
  // Sent even if the setters found nothing different, since the inherited copy may have changed
  // the position or thickness the outline depends on.
  NotifyChange(this);
}

// The displacement is in world coordinates but the centre is stored in the system given by the
// extrusion, so it is converted to world, moved and converted back.
void TCircle_::Move_(const geo::TPoint3D& d) {
  geo::TPoint3D w, o;
  geo::OcsToWcs(FExtrusion, Fp1, w);
  geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(w, d), o);
  Fp1 = o;
  NotifyChange(this);
}

// Keeps count and order, so the callers can pair bottom and top points by index.
std::vector<geo::ScreenPoint> TCircle_::Project(const geo::TPoint3DList& pts, const TFangContextInfo& fci) {
  geo::Matrix m = PickMatrix(fci);
  std::vector<geo::ScreenPoint> out;
  out.reserve(static_cast<size_t>(pts.Count()) + 1);
  for (int32_t i = 0; i < pts.Count(); ++i) out.push_back(fci.map_fn(pts[i], &m));
  return out;
}

bool TCircle_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  std::vector<geo::ScreenPoint> bottom = Project(VirtualPoints(), fci);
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
  std::vector<geo::ScreenPoint> top = Project(VirtualPointsTop(), fci);
  // Side edges between the two outlines. The last bottom point of a circle repeats the first, so
  // its edge has been tested already.
  for (size_t i = 0; i + 1 < bottom.size() && i < top.size(); ++i) {
    if (geo::LineIntersectsRect(bottom[i], top[i], r1, r2)) return true;
  }
  return !top.empty() && chain(top);
}

bool TCircle_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  bool inside = true;
  for (const auto& sp : Project(VirtualPoints(), fci)) inside = geo::PointInScreenRect(sp, r1, r2) && inside;
  if (FThickness != 0) {
    for (const auto& sp : Project(VirtualPointsTop(), fci)) inside = geo::PointInScreenRect(sp, r1, r2) && inside;
  }
  return inside;
}

// Tests the bottom face, the top face and then each side quad on the screen; together they cover
// the whole silhouette of the solid.
bool TCircle_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn) return false;
  auto to_polygon = [](const std::vector<geo::ScreenPoint>& pts) {
    geo::TPointList poly;
    for (const auto& s : pts) poly.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
    return poly;
  };
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  const std::vector<geo::ScreenPoint> bottom = Project(VirtualPoints(), fci);
  if (bottom.size() >= 3 && geo::PointInPolygon(q, to_polygon(bottom))) return true;
  if (FThickness == 0) return false;
  const std::vector<geo::ScreenPoint> top = Project(VirtualPointsTop(), fci);
  if (top.size() >= 3 && geo::PointInPolygon(q, to_polygon(top))) return true;
  const size_t n = std::min(bottom.size(), top.size());
  for (size_t i = 0; i < n; ++i) {
    // The index wraps to close the side. With the 33 points of a 32 segment circle, the last quad
    // joins point 32 to point 0, which coincide, and has no width.
    const size_t j = (i + 1) % n;
    if (geo::PointInPolygon(q, to_polygon({bottom[i], bottom[j], top[j], top[i]}))) return true;
  }
  return false;
}

void TCircle_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (fci.ExcludeEntity == this || !fci.map_fn) return;
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w}) && !Is_Point_Inside_Object3D(p, fci)) return;
  // The entity is listed as soon as it is hit, even if no snap mode is on; result.Entity is set
  // only when a snap point is accepted.
  result.EList.push_back(this);
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  // Each candidate is mapped to the screen for the distance check and to world coordinates for the
  // reported point.
  auto offer = [&](const geo::TPoint3D& local, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(local, &m), p, result, bit, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  };
  // Below this height the top candidates would fall on the bottom ones.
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
  // Depends on the last point kept by the document, so without a document this snap is left out.
  if (SnapModeOn(osPerpendicular) && doc != nullptr) {
    const geo::TPoint3D c = geo::TransformPoint(geo::Origin3D, world);
    const double angle = geo::VectorAngleXY(geo::VectorSubtract(doc->Fang().LastPoint, c));
    offer(geo::PolarPointDeg(geo::Origin3D, FRadius, angle), osPerpendicular);
  }
}

}  // namespace velta::cad
