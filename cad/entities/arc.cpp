/*
 * Builds, draws and picks circular arcs and ellipses, and adds them to an entity list. Both shapes
 * are tessellated in object coordinates into a base point list and a raised one, which drawing,
 * extents and end point snaps then read. The ellipse derives from the arc and reuses its drawing,
 * extents and part of its snapping, while the inherited radius holds its axis ratio. The entity
 * kind decides which class fills the point lists, because constructors of base classes run before
 * the derived fields exist. Drawing uses the range from DrawnRange, whereas snapping uses the one
 * from SnapRange.
 */
#include "cad/entities/arc.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/curves.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

namespace {

constexpr double kTwoPi = 2 * geo::Pi;

// An entity without a parent list is not a hatch edge and so counts as counter-clockwise. In a
// hatch list a flag of 0 or 1 gives true and a flag of 128 or 129 gives false.
bool InHatchClockwise(const TCAD_Entity& e) {
  const TCAD_EntityList* l = e.ParentEntityList();
  return l != nullptr && l->ListType == TEntityListType::eltHatchlist && (e.ZQFlag() & 128) == 0;
}

std::vector<geo::ScreenPoint> ProjectPoints(const geo::TPoint3DList& pts, const TFangContextInfo& fci,
                                            const geo::Matrix& m) {
  std::vector<geo::ScreenPoint> out;
  // map_fn takes a pointer to a matrix it may write to, so it gets a local copy. Callers must have
  // checked that map_fn is set.
  geo::Matrix mm = m;
  for (int32_t i = 0; i < pts.Count(); ++i) out.push_back(fci.map_fn(pts[i], &mm));
  return out;
}

geo::TPointList ToPolygon(std::initializer_list<geo::ScreenPoint> pts) {
  geo::TPointList poly;
  for (const auto& s : pts) poly.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
  return poly;
}

}  // namespace

// --- arc ----------------------------------------------------------------------

TArc_::TArc_(const TEntityArgs& a, double angle, double end_angle, const geo::TPoint3D& center, double radius)
    : TCircle_(a, angle, center, radius), FEndAngle(end_angle) {
  // Inside a constructor this call reaches the arc's own version even when an ellipse is being
  // built; the kind test there then makes it return without points.
  CalcVirtualPoints();
}

void TArc_::SetEndAngle(double v) {
  if (v == FEndAngle) return;
  FEndAngle = v;
  Notify();
}

// Mirrors the angles for a clockwise edge, which also swaps the ends so that s stays below e. An
// edge from 0 to pi/2 is tessellated from 3 pi/2 to 2 pi.
void TArc_::DrawnRange(double& s, double& e) const {
  if (InHatchClockwise(*this)) {
    s = kTwoPi - FEndAngle;
    e = kTwoPi - FAngle;
  } else {
    s = FAngle;
    e = FEndAngle;
  }
}

// Keeps the range ascending across the zero direction, so a plain comparison can test an angle. An
// arc from 350 to 10 degrees becomes 350 to 370, and equal angles become a full turn.
void TArc_::SnapRange(double& s, double& e) const {
  s = NormalizeAngle(FAngle);
  e = NormalizeAngle(FEndAngle);
  if (e <= s) e += kTwoPi;
}

void TArc_::CalcVirtualPoints() {
  // The circle's constructor runs this before the end angle is known: only
  // the arc's own kind computes points here.
  if (FEntityKind != ekArc) return;
  FVirtualPoints.Clear();
  FVirtualPointsTop.Clear();
  double s, e;
  DrawnRange(s, e);
  geo::TPointList pts;
  geo::ArcPoints(Segments(), pts, FRadius, s, e);
  FVirtualPoints.AddList(pts);
  pts.clear();
  // The raised copy is computed whatever the thickness is; the readers of the top list test
  // FThickness themselves.
  geo::ArcPointsAt({0, 0, FThickness}, Segments(), pts, FRadius, s, e);
  FVirtualPointsTop.AddList(pts);
}

// Compares the normalised angles, so 0 and 2 pi count as closed, and so do two equal angles. The
// tolerance grows with the smaller angle but never falls below 1e-12, which keeps it usable when
// one angle is 0.
bool TArc_::IsClosed() const {
  const double a = NormalizeAngle(FAngle), b = NormalizeAngle(FEndAngle);
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= tol;
}

void TArc_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  api.PushMatrix();
  // This path starts before the object matrix is multiplied in, and it must pop the matrix itself
  // because it returns early.
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
    api.PopMatrix();
    return;
  }
  api.MultMatrix(GetOCS_WCS());
  const geo::TPoint3DList& pts = VirtualPoints();
  api.Begin(gl::Primitive::LineStrip);
  for (int32_t i = 0; i < pts.Count(); ++i) api.Vertex(pts[i]);
  api.End();
  if (FThickness != 0) {
    // The bound j + 1 < Count skips an empty or one-point list.
    for (int32_t j = 0; j + 1 < pts.Count(); ++j) {
      DrawStackedThickSegment(api, pts[j], pts[j + 1], true);
      DrawStackedThickSegment(api, pts[j], pts[j + 1], false);
    }
  }
  api.PopMatrix();
}

// Only widens the stored extents, so old values have to be reset beforehand. Without points it
// returns early and leaves the extents marked dirty.
void TArc_::CalcExtents() {
  const geo::TPoint3DList& pts = VirtualPoints();
  if (pts.Count() == 0) return;
  const geo::Matrix& m = GetOCS_WCS();
  auto widen = [&](const geo::TPoint3DList& l) {
    for (int32_t i = 0; i < l.Count(); ++i) {
      const geo::TPoint3D w = geo::TransformPoint(l[i], m);
      geo::MaxPoint3D(FMaxExtent, w);
      geo::MinPoint3D(FMinExtent, w);
    }
  };
  widen(pts);
  if (FThickness != 0) widen(VirtualPointsTop());
  SetOption(eoExtentsDirty, false);
}

void TArc_::AssignEntity(const TCAD_Entity& source) {
  // A source that is not an arc leaves the end angle as it is; the base class copies what it can.
  if (const auto* a = dynamic_cast<const TArc_*>(&source)) SetEndAngle(a->FEndAngle);
  TCircle_::AssignEntity(source);
  NotifyChange(this);
}

void TArc_::Move_(const geo::TPoint3D& d) {
  TCircle_::Move_(d);
  NotifyChange(this);
}

// A closed arc is picked like a circle. An open one has no inside, only the wall that its
// thickness raises, so without thickness the answer is false. Each wall piece is tested as a
// projected quadrilateral.
bool TArc_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (IsClosed()) return TCircle_::Is_Point_Inside_Object3D(p, fci);
  if (FThickness == 0 || !fci.map_fn) return false;
  const geo::Matrix m = PickMatrix(fci);
  const auto bottom = ProjectPoints(VirtualPoints(), fci, m);
  const auto top = ProjectPoints(VirtualPointsTop(), fci, m);
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  const size_t n = std::min(bottom.size(), top.size());
  for (size_t i = 0; i + 1 < n; ++i) {
    // The corners go along the bottom and back along the top, so the outline does not cross
    // itself.
    if (geo::PointInPolygon(q, ToPolygon({bottom[i], bottom[i + 1], top[i + 1], top[i]}))) return true;
  }
  return false;
}

// The candidate is compared on screen through the pick matrix but handed over in world
// coordinates. This entity is recorded as the owner only when the candidate was accepted.
void TArc_::OfferWithRaised(const geo::TPoint3D& local, int32_t bit, geo::ScreenPoint p, const TFangContextInfo& fci,
                            TFangResult& result) {
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& q) {
    if (Check_closest_vertex(fci.map_fn(q, &m), p, result, bit, geo::TransformPoint(q, world))) result.Entity = this;
  };
  offer(local);
  if (std::fabs(FThickness) > 1e-8) offer({local.x, local.y, local.z + FThickness});
}

void TArc_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  // An arc with no sweep between its raw angles offers nothing; 0 to 2 pi passes this test.
  if (std::fabs(FAngle - FEndAngle) <= 1e-16 || !fci.map_fn) return;
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w}) && !Is_Point_Inside_Object3D(p, fci)) return;
  // The entity is listed as hit even if no snap mode is on.
  result.EList.push_back(this);
  const geo::TPoint3DList& pts = VirtualPoints();
  if (SnapModeOn(osEndPoint) && pts.Count() > 1) {
    OfferWithRaised(pts.First(), osEndPoint, p, fci, result);
    OfferWithRaised(pts.Last(), osEndPoint, p, fci, result);
  }
  if (SnapModeOn(osCenter)) OfferWithRaised(geo::Origin3D, osCenter, p, fci, result);
  // The ellipse calls this method for its end points and centre; the snaps below need a true
  // radius, which it does not have.
  if (FEntityKind != ekArc) return;
  double s, e;
  SnapRange(s, e);
  if (SnapModeOn(osMidPoint)) {
    // The middle of the counter-clockwise sweep, in radians.
    const double mid = s + (e - s) / 2;
    OfferWithRaised({FRadius * std::cos(mid), FRadius * std::sin(mid), 0}, osMidPoint, p, fci, result);
  }
  if (SnapModeOn(osQuadrant)) {
    // Eight quarter turns are needed because e can reach almost 4 pi. For 350 to 370 degrees only
    // k = 4, at 360 degrees, matches.
    for (int k = 0; k < 8; ++k) {
      const double a = k * geo::Pi / 2;
      if (s <= a && a < e)
        OfferWithRaised({FRadius * std::cos(a), FRadius * std::sin(a), 0}, osQuadrant, p, fci, result);
    }
  }
  TCAD_DocumentBase* doc = Document();
  if (SnapModeOn(osPerpendicular) && doc != nullptr) {
    const geo::TPoint3D c = geo::TransformPoint(geo::Origin3D, WorldMatrix());
    const double d = geo::VectorAngleXY(geo::VectorSubtract(doc->Fang().LastPoint, c));
    const double r = d * 0.017453292519943295;
    // The direction is tried again one turn later: on an arc from 350 to 370 degrees, 5 degrees
    // fails but 365 matches. The snap point lies where the line from the centre towards the last
    // point meets the circle.
    for (double v : {r, r + kTwoPi}) {
      if (s <= v && v < e)
        OfferWithRaised(geo::PolarPointDeg(geo::Origin3D, FRadius, d), osPerpendicular, p, fci, result);
    }
  }
}

// --- ellipse -------------------------------------------------------------------

TEllipse_::TEllipse_(const TEntityArgs& a, double angle, double end_angle, const geo::TPoint3D& center,
                     const geo::TPoint3D& major_axis, double ratio)
    : TArc_(a, angle, end_angle, center, ratio), Fp2(major_axis) {
  // The base constructors ran before Fp2 was set and computed nothing for this kind, so the points
  // are made here.
  CalcVirtualPoints();
}

void TEllipse_::SetP2(const geo::TPoint3D& p) {
  if (geo::PointsEqual(p, Fp2, 1e-10)) return;
  Fp2 = p;
  Notify();
}

void TEllipse_::CalcVirtualPoints() {
  if (FEntityKind != ekEllipse) return;
  FVirtualPoints.Clear();
  FVirtualPointsTop.Clear();
  double s, e;
  DrawnRange(s, e);
  geo::TPoint3D axis;
  // Fp2 is a world direction, while the points are kept in object coordinates, so it is converted
  // with the extrusion first.
  geo::WcsToOcsGL(FExtrusion, Fp2, axis);
  geo::TPointList pts;
  geo::EllipseArcPoints(axis, pts, FRadius, s, e);
  FVirtualPoints.AddList(pts);
  // Unlike for the arc, the top list stays empty when there is no thickness.
  if (FThickness != 0) {
    for (auto& q : pts) q.z += FThickness;
    FVirtualPointsTop.AddList(pts);
  }
}

geo::TPoint3D TEllipse_::PointAtParameter(double t) const {
  geo::TPoint3D a;
  geo::WcsToOcsGL(FExtrusion, Fp2, a);
  // The minor axis is the major axis turned by 90 degrees and scaled by the ratio. With major axis
  // (10, 0) and ratio 0.5 it is (0, 5), which is also the point at t = pi/2.
  const geo::TPoint3D b{-a.y * FRadius, a.x * FRadius, 0};
  return {a.x * std::cos(t) + b.x * std::sin(t), a.y * std::cos(t) + b.y * std::sin(t), 0};
}

void TEllipse_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* e = dynamic_cast<const TEllipse_*>(&source)) SetP2(e->Fp2);
  TArc_::AssignEntity(source);
  NotifyChange(this);
}

void TEllipse_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (std::fabs(FAngle - FEndAngle) <= 1e-16 || !fci.map_fn) return;
  TArc_::ClosestVertex(p, fci, result);
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) return;
  result.EList.push_back(this);
  double s, e;
  SnapRange(s, e);
  // Half way is measured in the parameter, not along the curve.
  if (SnapModeOn(osMidPoint)) OfferWithRaised(PointAtParameter(s + (e - s) / 2), osMidPoint, p, fci, result);
  if (SnapModeOn(osQuadrant)) {
    // The ends of the axes inside the parameter range.
    for (int k = 0; k < 8; ++k) {
      const double t = k * geo::Pi / 2;
      // Both ends are included here, so a range from 0 to 2 pi matches k = 0 to 4.
      if (s <= t && t <= e) OfferWithRaised(PointAtParameter(t), osQuadrant, p, fci, result);
    }
  }
}

}  // namespace velta::cad

namespace velta::cad {

TArc_* TCAD_EntityList::AddArc(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                               double thickness, double angle, double end_angle, const geo::TPoint3D& p1,
                               double radius) {
  // The bracket lasts until the return, so the arc is made and added inside it. The kind ekArc
  // must be passed, or the arc computes no points.
  WriteBracket w(*this);
  return AddMade(std::make_unique<TArc_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekArc), angle,
                                         end_angle, p1, radius));
}

TEllipse_* TCAD_EntityList::AddEllipse(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                       double thickness, double angle, double end_angle, const geo::TPoint3D& p1,
                                       const geo::TPoint3D& p2, double ratio) {
  WriteBracket w(*this);
  // The list receives the entity through a unique_ptr and the caller gets a plain pointer. The
  // kind ekEllipse is what lets the ellipse compute its points.
  return AddMade(std::make_unique<TEllipse_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekEllipse), angle,
                                             end_angle, p1, p2, ratio));
}

}  // namespace velta::cad
