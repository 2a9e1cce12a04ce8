/*
 * Draws, measures, moves and picks a segment between two object-space points, and a ray that keeps
 * a unit direction where the segment keeps its second point. Both BuildList methods either hand
 * over to the linetype expansion or end in the shared DrawSegment. Picking projects the end points
 * through PickMatrix and map_fn: ClosestVertex first asks IsTouchRect3D, then offers snap points
 * to the shared result. Changed points are reported by notification, and CalcExtents later turns
 * them into world extents.
 */
#include "cad/entities/line.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"

namespace velta::cad {

namespace {

// A zero vector comes back as zero, which avoids a division by zero; (3, 0, 4) has length 5 and
// gives (0.6, 0, 0.8).
geo::TPoint3D Normalised(const geo::TPoint3D& v) {
  const double len = geo::VectorLength(v);
  return len > 0 ? geo::VectorScale(v, 1.0 / len) : geo::TPoint3D{0, 0, 0};
}

}  // namespace

TLine_::TLine_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& p2)
    : TCAD_Entity(a), Fp1(p1), Fp2(p2) {}

void TLine_::SetP1(const geo::TPoint3D& p) {
  // A point equal to the old one within 1e-10 is neither stored nor reported.
  if (geo::PointsEqual(p, Fp1, 1e-10)) return;
  Fp1 = p;
  Notify();
}

void TLine_::SetP2(const geo::TPoint3D& p) {
  if (geo::PointsEqual(p, Fp2, 1e-10)) return;
  Fp2 = p;
  Notify();
}

void TLine_::DrawSegment(gl::RenderApi& api, const geo::TPoint3D& a, const geo::TPoint3D& b) {
  const geo::Matrix& m = GetOCS_WCS();
  if (std::fabs(FThickness) == 0) {
    // A separate segment: consecutive lines are drawn in one batch. A line
    // (unlike a ray or a construction line) always stands in world
    // coordinates.
    const bool placed = FEntityKind != ekLine;
    if (placed) {
      api.PushMatrix();
      api.MultMatrix(m);
    }
    api.Begin(gl::Primitive::Lines);
    api.Vertex(a);
    api.Vertex(b);
    api.End();
    if (placed) api.PopMatrix();
    return;
  }
  api.PushMatrix();
  api.MultMatrix(m);
  api.Begin(gl::Primitive::LineStrip);
  api.Vertex(a);
  api.Vertex(b);
  // Zero thickness has returned above. The five vertices a, b, b+up, a+up, a close the wall's
  // outline; a negative thickness puts it on the other side.
  if (std::fabs(FThickness) > 0) {
    const geo::TPoint3D up = geo::VectorScale(FExtrusion, FThickness);
    api.Vertex(geo::VectorAdd(b, up));
    api.Vertex(geo::VectorAdd(a, up));
    api.Vertex(a);
  }
  api.End();
  api.PopMatrix();
}

void TLine_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  // The expansion does the whole drawing, so the return keeps a solid line from being laid over
  // the pattern.
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    return;
  }
  DrawSegment(*rci.gl, Fp1, Fp2);
}

void TLine_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  std::vector<geo::TPoint3D> pts = {Fp1, Fp2};
  if (FThickness != 0) {
    const geo::TPoint3D up = geo::VectorScale(FExtrusion, FThickness);
    pts.push_back(geo::VectorAdd(Fp1, up));
    pts.push_back(geo::VectorAdd(Fp2, up));
  }
  // The corners are raised in object space first and transformed afterwards. The box is only
  // widened here, so old extents must be reset beforehand.
  for (const auto& p : pts) {
    const geo::TPoint3D w = geo::TransformPoint(p, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  SetOption(eoExtentsDirty, false);
}

void TLine_::AssignEntity(const TCAD_Entity& source) {
  TCAD_Entity::AssignEntity(source);
  if (const auto* l = dynamic_cast<const TLine_*>(&source)) {
    SetP1(l->Fp1);
    SetP2(l->Fp2);
  }
}

void TLine_::Move_(const geo::TPoint3D& d) {
  // Written directly, not through the setters, so that moving both ends sends one notification.
  Fp1 = geo::VectorAdd(Fp1, d);
  Fp2 = geo::VectorAdd(Fp2, d);
  NotifyChange(this);
}

bool TLine_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  if (geo::LineIntersectsRect(fci.map_fn(Fp1, &m), fci.map_fn(Fp2, &m), r1, r2)) return true;
  if (FThickness > 0) {
    const geo::TPoint3D up = geo::VectorScale(FExtrusion, FThickness);
    return geo::LineIntersectsRect(fci.map_fn(geo::VectorAdd(Fp1, up), &m), fci.map_fn(geo::VectorAdd(Fp2, up), &m), r1,
                                   r2);
  }
  return false;
}

bool TLine_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::Matrix m = PickMatrix(fci);
  return geo::PointInScreenRect(fci.map_fn(Fp1, &m), r1, r2) && geo::PointInScreenRect(fci.map_fn(Fp2, &m), r1, r2);
}

void TLine_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (fci.ExcludeEntity == this) return;
  // Half the width on either side of the cursor: width 10 at (100, 100) gives the corners (105,
  // 95) and (95, 105).
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) return;
  // A touched line is listed even if none of its snap points wins; result.Entity changes only when
  // Check_closest_vertex accepts one.
  result.EList.push_back(this);
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& local, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(local, &m), p, result, bit, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  };
  if (SnapModeOn(osEndPoint)) {
    offer(Fp1, osEndPoint);
    offer(Fp2, osEndPoint);
  }
  if (SnapModeOn(osMidPoint)) offer(geo::MidPoint(Fp1, Fp2), osMidPoint);
  if (SnapModeOn(osPerpendicular) && fci.P != nullptr) {
    const geo::TPoint3D a = geo::TransformPoint(Fp1, world), b = geo::TransformPoint(Fp2, world);
    geo::TPoint3D foot;
    geo::ProjectPointOnLine(*fci.P, a, b, foot);
    if (geo::Distance3D(a, b) >= geo::Distance3D(foot, a)) {
      geo::Matrix identity = geo::UnitMatrix;
      // The foot is already a world point, so it is projected with fci.OCS or the identity, not
      // with m, which serves the local points.
      geo::Matrix to_screen = fci.OCS ? *fci.OCS : identity;
      if (Check_closest_vertex(fci.map_fn(foot, &to_screen), p, result, osPerpendicular, foot)) result.Entity = this;
    }
  }
}

TRay_::TRay_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& direction)
    : TLine_(a, p1, Normalised(direction)) {}

void TRay_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  // Fp2 is a direction here: P1 (1, 0, 0), direction (0, 1, 0) and Length 50 end at (1, 50, 0).
  // Length notifies nobody, so CalculatedP2 catches up at the next build.
  FCalculatedP2 = geo::VectorAdd(Fp1, geo::VectorScale(Fp2, Length));
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    return;
  }
  DrawSegment(*rci.gl, Fp1, FCalculatedP2);
}

void TRay_::CalcExtents() {
  // Only the start point counts, because Fp2 is not a position.
  const geo::TPoint3D w = geo::TransformPoint(Fp1, GetOCS_WCS());
  geo::MaxPoint3D(FMaxExtent, w);
  geo::MinPoint3D(FMinExtent, w);
  SetOption(eoExtentsDirty, false);
}

void TRay_::Move_(const geo::TPoint3D& d) {
  // The direction must stay as it is, so Fp2 is not shifted.
  SetP1(geo::VectorAdd(Fp1, d));
  NotifyChange(this);
}

}  // namespace velta::cad
