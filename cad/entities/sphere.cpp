/*
 * Draws a sphere about the local origin, leaving its position to the entity's matrix, and supplies
 * its extents and its centre as a snap point. Drawing, extents and snapping all start from that
 * origin, so they agree only while the matrix carries the centre.
 */
#include "cad/entities/sphere.h"

#include <algorithm>
#include <cmath>

#include "cad/entities/entity_list.h"

namespace velta::cad {

TSphere_::TSphere_(const TEntityArgs& a, const geo::TPoint3D& centre, double radius, int32_t segments)
    : TQuadricPoint_(a, 0, centre), FRadius(radius), FSegments(segments) {}

void TSphere_::SetRadius(double v) {
  // The tolerance grows with the radius: between 5000 and 5000 + 1e-9 it is 5e-9, so the change is
  // ignored. Near zero the floor of 1e-12 takes over.
  const double tol = std::max(1e-12, 1e-12 * std::min(std::fabs(v), std::fabs(FRadius)));
  if (std::fabs(v - FRadius) <= tol) return;
  FRadius = v;
  Notify();
}

void TSphere_::SetSegments(int32_t v) {
  if (v == FSegments) return;
  FSegments = v;
  Notify();
}

void TSphere_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  gl::Quadric q;
  SetupQuadric(q, !FPrivateBrush.empty());
  q.Sphere(api, FRadius, FSegments, FSegments);
  api.PopMatrix();
}

void TSphere_::CalcExtents() {
  const geo::TPoint3D c = geo::TransformPoint(geo::Origin3D, GetOCS_WCS());
  // A negative radius would swap the two corners of the box. Centre (10, 0, 0) with radius -3
  // gives x from 7 to 13.
  const double r = std::fabs(FRadius);
  geo::MaxPoint3D(FMaxExtent, {c.x + r, c.y + r, c.z + r});
  geo::MinPoint3D(FMinExtent, {c.x - r, c.y - r, c.z - r});
  SetOption(eoExtentsDirty, false);
}

void TSphere_::AssignEntity(const TCAD_Entity& source) {
  TQuadricPoint_::AssignEntity(source);
  if (const auto* s = dynamic_cast<const TSphere_*>(&source)) {
    FRadius = s->FRadius;
    FSegments = s->FSegments;
  }
}

void TSphere_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (!fci.map_fn) return;
  const int w = fci.Fangrectwidth / 2;
  if (IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) result.EList.push_back(this);
  // The centre is offered whether or not the touch test succeeded; that test decides only about
  // EList.
  if (!SnapModeOn(osNode)) return;
  geo::Matrix m = PickMatrix(fci);
  const geo::ScreenPoint own = fci.map_fn(geo::Origin3D, &m);
  if (Check_closest_vertex(own, p, result, osNode, geo::TransformPoint(geo::Origin3D, WorldMatrix()))) {
    result.Entity = this;
  }
}

void TSphere_::Move_(const geo::TPoint3D& d) {
  SetP1(geo::VectorAdd(Fp1, d));
  NotifyChange(this);
}

TSphere_* AddSphere(TCAD_EntityList& list, uint8_t lw, const geo::TPoint3D& centre, double radius,
                    const geo::TPoint3D& extrusion, uint8_t visibility) {
  const TEntityArgs a = list.CurrentArgs(lw, 1.0, visibility, extrusion, 0, ekSphere);
  auto s = std::make_unique<TSphere_>(a, centre, radius, 32);
  // Taken before the move empties s. The caller gets a plain pointer without ownership, or null
  // when the list does not accept the sphere.
  TSphere_* p = s.get();
  if (!list.AddEntity(std::move(s))) return nullptr;
  return p;
}

}  // namespace velta::cad
