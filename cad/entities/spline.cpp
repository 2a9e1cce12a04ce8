/*
 * Turns control points into a polyline of curve samples that serves drawing, extents and picking.
 * NotifyChange marks the samples dirty, and SplinePoints has ComputePoints renew them at the next
 * read. When there are fit points but no control points, ControlPointsFromFitPoints first derives
 * control points and knots and replaces the fit points with its own extended list. After that the
 * control points exist, so they are not derived again from new fit points unless they are emptied.
 */
#include "cad/entities/spline.h"

#include <cmath>
#include <stdexcept>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/curves.h"
#include "geometry/dense_matrix.h"

namespace velta::cad {

TSpline_::TSpline_(const TEntityArgs& a, const geo::TPoint3D& p3, const geo::TPoint3D& p4, int32_t degree, uint8_t flag)
    : TCAD_Entity([&] {
        TEntityArgs b = a;
        b.Thickness = 0;
        return b;
      }()),
      FP3(p3),
      FP4(p4),
      FSplineFlag(flag),
      FDegree(degree) {}

const geo::TPointList& TSpline_::SplinePoints() {
  if (FPointsDirty) ComputePoints();
  return FSplinePoints;
}

void TSpline_::SetSplinePoints(const geo::TPointList& v) {
  FSplinePoints = v;
  Notify();
}
void TSpline_::SetControlPoints(const geo::TPointList4D& v) {
  FControlPoints = v;
  Notify();
}
void TSpline_::SetFitPoints(const geo::TPointList& v) {
  FFitPoints = v;
  Notify();
}
void TSpline_::SetKnotValue(const geo::TDoubleArray& v) {
  FKnotValue = v;
  Notify();
}

void TSpline_::SetP3(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FP3, 1e-10)) return;
  FP3 = v;
  Notify();
}
void TSpline_::SetP4(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FP4, 1e-10)) return;
  FP4 = v;
  Notify();
}
void TSpline_::SetKnoteTolerance(double v) {
  if (v == FKnoteTolerance) return;
  FKnoteTolerance = v;
  Notify();
}
void TSpline_::SetControlPointsTolerance(double v) {
  if (v == FControlPointsTolerance) return;
  FControlPointsTolerance = v;
  Notify();
}
void TSpline_::SetFitTolerance(double v) {
  if (v == FFitTolerance) return;
  FFitTolerance = v;
  Notify();
}
void TSpline_::SetSplineFlag(uint8_t v) {
  if (v == FSplineFlag) return;
  FSplineFlag = v;
  Notify();
}
void TSpline_::SetDegree(int32_t v) {
  if (v == FDegree) return;
  FDegree = v;
  Notify();
}

void TSpline_::NotifyChange(CadObject* sender) {
  TCAD_Entity::NotifyChange(sender);
  // Set after the base call, so that a recomputation during that call cannot leave the mark
  // cleared.
  FPointsDirty = true;
}

// Adds one fit point per turn and solves again; FFitPoints must not be empty. It starts from the
// first point twice, four equal control points and eight zero knots. From there m fit points go
// with m + 2 control points and m + 6 knots, so n given points end as n + 1. The members are
// written last, and an exception leaves them as they were.
void TSpline_::ControlPointsFromFitPoints() {
  const geo::TPointList f = FFitPoints;
  const size_t n = f.size();
  geo::TPointList fit{f[0], f[0]};
  geo::TPointList4D cp(4, geo::Point3DTo4D(f[0], 1));
  geo::TDoubleArray knots(8, 0.0);
  geo::TPointList4D refitted;
  for (size_t k = 1; k < n; ++k) {
    const size_t m = fit.size(), a = cp.size();
    geo::TPointList nf(m + 1);
    for (size_t i = 0; i + 1 < m; ++i) nf[i] = fit[i];
    nf[m] = f[k];
    const geo::TPoint3D d = geo::VectorSubtract(fit[m - 2], f[k]);
    const double len = std::hypot(d.x, d.y, d.z);
    geo::TPoint3D shifted = f[k];
    // Replaces the former end entry with a point just short of the new end, moved by 1/100000 in x
    // and y but not in z. With (0, 0, 0) before it and f[k] = (10, 0, 0), d is (-10, 0, 0) and x
    // becomes 9.99999. If the two points coincide, len is 0 and dividing by it would give NaN.
    if (len > 0) shifted = {f[k].x + d.x / len / 100000, f[k].y + d.y / len / 100000, f[k].z};
    nf[m - 1] = shifted;
    geo::TPointList4D nc(a + 1);
    for (size_t i = 0; i < a; ++i) nc[i] = cp[i];
    nc[a] = geo::Point3DTo4D(f[k], 1);
    geo::TDoubleArray kn(m + 7, 0.0);
    // After four zeros the knots grow by chord length, and the last four lie 1 above the knot
    // before them. For m = 2 and x values 0, 9.99999 and 10, the nine knots are 0 four times,
    // 9.99999, then 10.99999 four times.
    for (size_t i = 0; i + 2 <= m; ++i) kn[i + 4] = kn[i + 3] + geo::Distance3D(nf[i], nf[i + 1]);
    for (size_t i = m + 3; i <= m + 6; ++i) kn[i] = kn[m + 2] + 1;
    geo::FitPointsToControlPoints(nc, nf, kn, geo::Origin3D, geo::Origin3D, refitted);
    fit = nf;
    cp = refitted;
    knots = kn;
  }
  if (FSplineFlag == 1 && fit.size() >= 2) {
    const size_t nn = fit.size();
    // Closing puts the first fit point onto the last; the final four knots then follow at the last
    // chord's length instead of 1.
    fit.front() = fit.back();
    cp.back() = geo::Point3DTo4D(fit.front(), 1);
    knots[nn + 2] = knots[nn + 1] + geo::Distance3D(fit[nn - 2], fit[nn - 1]);
    knots[nn + 3] = knots[nn + 4] = knots[nn + 5] = knots[nn + 2];
  }
  // The solves in the loop pass zero vectors; the tangents enter here.
  geo::FitPointsToControlPoints(cp, fit, knots, FP3, FP4, refitted);
  FFitPoints = fit;
  FControlPoints = refitted;
  FKnotValue = knots;
}

void TSpline_::ComputePoints() {
  FSplinePoints.clear();
  geo::TPoint3DList result;
  try {
    if (FControlPoints.empty() && !FFitPoints.empty()) ControlPointsFromFitPoints();
    if (FControlPoints.size() > 2) {
      geo::NurbsCurvePoints(FFitPoints, FControlPoints, FKnotValue, result, kTolerance, FDegree);
    }
  } catch (const std::exception&) {
    // Knots too short for the control points or an invalid degree: the
    // curve has no points.
    result.Clear();
  }
  FSplinePoints = result.ToPointList();
  // Cleared after a failure too, so unusable knots are not tried again at every read, only after
  // the next change.
  FPointsDirty = false;
}

bool TSpline_::calcDeBoor() {
  if (FFitPoints.empty()) return false;
  const size_t last = FFitPoints.size() - 1;
  // Control points 0 .. L+1 are written, knots up to L+3 read.
  if (FControlPoints.size() < last + 2 || FKnotValue.size() < last + 4) return false;
  geo::TPointList4D result;
  try {
    geo::FitPointsToControlPoints(FControlPoints, FFitPoints, FKnotValue, FP3, FP4, result);
  } catch (const std::exception&) {
    return false;
  }
  FPointsDirty = true;
  SplinePoints();
  return true;
}

void TSpline_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  api.PushMatrix();
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
  } else {
    api.MultMatrix(GetOCS_WCS());
    api.Begin(gl::Primitive::LineStrip);
    for (const auto& p : FSplinePoints) api.Vertex(p);
    api.End();
  }
  api.PopMatrix();
}

void TSpline_::CalcExtents() {
  const geo::TPointList& pts = SplinePoints();
  const geo::Matrix& m = GetOCS_WCS();
  for (const auto& p : pts) {
    const geo::TPoint3D w = geo::TransformPoint(p, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  // A spline without points has no box yet, so its extents stay dirty.
  if (!pts.empty()) SetOption(eoExtentsDirty, false);
  TCAD_DocumentBase* doc = Document();
  if (doc != nullptr && doc->Globals().SPLFrame == 1) {
    for (const auto& c : FControlPoints) {
      geo::MaxPoint3D(FMaxExtent, {c.x, c.y, c.z});
      geo::MinPoint3D(FMinExtent, {c.x, c.y, c.z});
    }
  }
}

void TSpline_::AssignEntity(const TCAD_Entity& source) {
  TCAD_Entity::AssignEntity(source);
  auto* s = dynamic_cast<const TSpline_*>(&source);
  if (s == nullptr) return;
  // Must come before the other copies: reading the source may recompute it and so rewrite its
  // control points, fit points and knots. The const_cast is there for that recomputation.
  FSplinePoints = const_cast<TSpline_*>(s)->SplinePoints();
  FControlPoints = s->FControlPoints;
  FFitPoints = s->FFitPoints;
  FP3 = s->FP3;
  FP4 = s->FP4;
  FSplineFlag = s->FSplineFlag;
  FDegree = s->FDegree;
  FKnotValue = s->FKnotValue;
  FKnoteTolerance = s->FKnoteTolerance;
  FControlPointsTolerance = s->FControlPointsTolerance;
  FFitTolerance = s->FFitTolerance;
}

std::vector<geo::ScreenPoint> TSpline_::Project(const TFangContextInfo& fci) {
  geo::Matrix m = PickMatrix(fci);
  std::vector<geo::ScreenPoint> out;
  for (const auto& p : SplinePoints()) out.push_back(fci.map_fn(p, &m));
  return out;
}

bool TSpline_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  std::vector<geo::ScreenPoint> pts = Project(fci);
  if (pts.size() < 2) return false;
  if (Closed()) pts.push_back(pts.front());
  // Segments are tested, not samples, so a curve that crosses the rectangle between two samples
  // still counts.
  for (size_t i = 1; i < pts.size(); ++i) {
    if (geo::LineIntersectsRect(pts[i - 1], pts[i], r1, r2)) return true;
  }
  return false;
}

bool TSpline_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  for (const auto& s : Project(fci)) {
    if (!geo::PointInScreenRect(s, r1, r2)) return false;
  }
  return true;
}

bool TSpline_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!Closed() || !fci.map_fn) return false;
  geo::TPointList poly;
  for (const auto& s : Project(fci)) poly.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
  return poly.size() >= 3 && geo::PointInPolygon({static_cast<double>(p.X), static_cast<double>(p.Y), 0}, poly);
}

void TSpline_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  if (!fci.map_fn) return;
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) return;
  result.EList.push_back(this);
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& q, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(q, &m), p, result, bit, geo::TransformPoint(q, world))) result.Entity = this;
  };
  // The touch test has read the curve through SplinePoints, so FSplinePoints is current from here
  // on.
  if (SnapModeOn(osEndPoint)) {
    const int32_t n = static_cast<int32_t>(FControlPoints.size());
    if (n >= 2) {
      // The outer control points; a spline with fewer offers the ends of its
      // curve instead.
      for (int32_t i : {0, 1, n - 2, n - 1}) {
        const geo::TPoint4D& c = FControlPoints[static_cast<size_t>(i)];
        offer({c.x, c.y, c.z}, osEndPoint);
      }
    } else if (!FSplinePoints.empty()) {
      offer(FSplinePoints.front(), osEndPoint);
      offer(FSplinePoints.back(), osEndPoint);
    }
  }
  // This is the middle sample by count, not by length: index 50 of 101 points.
  if (SnapModeOn(osMidPoint) && !FSplinePoints.empty()) offer(FSplinePoints[FSplinePoints.size() / 2], osMidPoint);
}

void TSpline_::Move_(const geo::TPoint3D& d) {
  // Brings the samples up to date first, which also derives any control points still due from the
  // fit points, so that all three lists shift together. Weights, knots and tangents do not change
  // under a translation.
  SplinePoints();
  for (auto& p : FSplinePoints) p = geo::VectorAdd(p, d);
  for (auto& c : FControlPoints) c.x += d.x, c.y += d.y, c.z += d.z;
  for (auto& p : FFitPoints) p = geo::VectorAdd(p, d);
  NotifyChange(this);
}

}  // namespace velta::cad
