/*
 * Draws and picks two solid arrows: a straight one along its local z axis and a round one whose
 * shaft follows a circle in the local XY plane. BuildList emits surfaces, while the touch tests
 * rebuild the shapes as wire edges, project them and compare them with a screen rectangle. The
 * setters store a value and send notifications only if it changed. For the round arrow the
 * notification also rebuilds the shaft nodes that BuildList reads, so a shape change has to pass
 * through NotifyChange or CalcNodes before it is drawn.
 */
#include "cad/entities/arrow.h"

#include <algorithm>
#include <cmath>

#include "cad/gl/quadric.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

namespace {

using Segment = std::pair<geo::TPoint3D, geo::TPoint3D>;

// The edges of the quadrics as they are drawn (a point at angle a and radius
// r lies at (r sin a, r cos a, z)), for the hit tests.
void CylinderEdges(double base, double top, double height, int slices, int stacks, std::vector<Segment>& out) {
  // Too small counts yield no edges at all, which also keeps the divisions below away from zero.
  if (slices < 2 || stacks < 1) return;
  auto at = [&](int i, int k) {
    const double a = 2 * geo::Pi * i / slices;
    // The radius runs linearly from base to top, so a top of 0 gives a cone: base 4 with two
    // stacks has rings of radius 4, 2 and 0.
    const double r = base + (top - base) * k / stacks;
    return geo::TPoint3D{r * std::sin(a), r * std::cos(a), height * k / stacks};
  };
  // There is one ring more than there are stacks, and the last ring has no lengthwise edges. With
  // 8 slices and 2 stacks this gives 24 ring edges and 16 lengthwise ones.
  for (int k = 0; k <= stacks; ++k) {
    for (int i = 0; i < slices; ++i) {
      out.emplace_back(at(i, k), at(i + 1, k));
      if (k < stacks) out.emplace_back(at(i, k), at(i, k + 1));
    }
  }
}

// Works like a cylinder squeezed flat: loops + 1 concentric rings joined by spokes. With an inner
// radius of 0 the first ring shrinks to the centre point.
void DiskEdges(double inner, double outer, int slices, int loops, std::vector<Segment>& out) {
  if (slices < 2 || loops < 1) return;
  auto at = [&](int i, int k) {
    const double a = 2 * geo::Pi * i / slices;
    const double r = inner + (outer - inner) * k / loops;
    return geo::TPoint3D{r * std::sin(a), r * std::cos(a), 0};
  };
  for (int k = 0; k <= loops; ++k) {
    for (int i = 0; i < slices; ++i) {
      out.emplace_back(at(i, k), at(i + 1, k));
      if (k < loops) out.emplace_back(at(i, k), at(i, k + 1));
    }
  }
}

// A tube of radius tube around the arc of radius arc in the XY plane from
// start to end (degrees, counter-clockwise).
void TorusArcEdges(int divisions, double start_deg, double end_deg, double tube, double arc,
                   std::vector<Segment>& out) {
  if (divisions < 2) return;
  double sweep = end_deg - start_deg;
  // An arc that passes the zero direction gets its missing turn: from 350 to 10 degrees, -340
  // becomes 20.
  if (sweep < 0) sweep += 360;
  // Takes the share of the divisions that falls on the sweep, rounded up: 36 divisions over 20
  // degrees give 2 steps. The minimum of 1 keeps a sweep of 0 from dividing by zero in the lambda.
  const int along = std::max(1, static_cast<int>(std::ceil(divisions * sweep / 360)));
  auto at = [&](int i, int j) {
    const double u = (start_deg + sweep * i / along) * geo::Pi / 180;
    const double v = 2 * geo::Pi * j / divisions;
    // The tube angle v moves the point nearer to or further from the ring's centre, from arc +
    // tube at v = 0 to arc - tube at half a turn.
    const double r = arc + tube * std::cos(v);
    return geo::TPoint3D{r * std::cos(u), r * std::sin(u), tube * std::sin(v)};
  };
  // Runs up to and including along, so that both end rings are present; the last one has no edges
  // leading onwards.
  for (int i = 0; i <= along; ++i) {
    for (int j = 0; j < divisions; ++j) {
      out.emplace_back(at(i, j), at(i, j + 1));
      if (i < along) out.emplace_back(at(i, j), at(i + 1, j));
    }
  }
}

// One edge that meets the rectangle is enough, and an empty list touches nothing. The matrix is
// taken by value because map_fn wants a pointer to one it may change.
bool EdgesTouch(const std::vector<Segment>& edges, const TFangContextInfo& fci, geo::Matrix m, geo::ScreenPoint r1,
                geo::ScreenPoint r2) {
  for (const Segment& s : edges) {
    if (geo::LineIntersectsRect(fci.map_fn(s.first, &m), fci.map_fn(s.second, &m), r1, r2)) return true;
  }
  return false;
}

// The opposite rule to EdgesTouch: the first edge that is not inside decides, and an empty list
// counts as inside.
bool EdgesInside(const std::vector<Segment>& edges, const TFangContextInfo& fci, geo::Matrix m, geo::ScreenPoint r1,
                 geo::ScreenPoint r2) {
  for (const Segment& s : edges) {
    if (!geo::LineInsideRect(fci.map_fn(s.first, &m), fci.map_fn(s.second, &m), r1, r2)) return false;
  }
  return true;
}

// The pick square around p, top-left and bottom-right.
std::pair<geo::ScreenPoint, geo::ScreenPoint> PickSquare(geo::ScreenPoint p, const TFangContextInfo& fci) {
  // The halving is in whole pixels: widths of 10 and 11 both give 5 pixels to each side.
  const int w = fci.Fangrectwidth / 2;
  return {{p.X - w, p.Y - w}, {p.X + w, p.Y + w}};
}

// Called with an arc's angle plus 90, this gives the direction of counter-clockwise travel at that
// angle.
geo::TPoint3D UnitAt(double deg) {
  const double a = deg * geo::Pi / 180;
  return {std::cos(a), std::sin(a), 0};
}

// Reports whether the value differed, so that setters can skip the notifications for an unchanged
// one.
template <typename T>
bool Store(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

// --- straight arrow -------------------------------------------------------------

TArrow_::TArrow_(const TEntityArgs& a, int32_t segments, double length_schaft, double radius_schaft,
                 double radius_spitze, double length_spitze, const geo::TPoint3D& p1)
    : TQuadricPoint_(
          [&] {
            // The base must be initialised with a thickness of 1 whatever the caller passed; the
            // arguments are const, so a copy is changed.
            TEntityArgs b = a;
            b.Thickness = 1.0;
            return b;
          }(),
          0, p1),
      FLengthSchaft(length_schaft),
      FLengthSpitze(length_spitze),
      FRadiusSchaft(radius_schaft),
      FRadiusSpitze(radius_spitze),
      FSegments(segments),
      FStacks(segments),
      FLoops(segments) {}

// Runs after the field has been written, so listeners read the new value.
void TArrow_::Changed() {
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

void TArrow_::SetLengthSchaft(double v) {
  if (Store(FLengthSchaft, v)) Changed();
}
void TArrow_::SetLengthSpitze(double v) {
  if (Store(FLengthSpitze, v)) Changed();
}
void TArrow_::SetRadiusSchaft(double v) {
  if (Store(FRadiusSchaft, v)) Changed();
}
void TArrow_::SetRadiusSpitze(double v) {
  if (Store(FRadiusSpitze, v)) Changed();
}
void TArrow_::SetSegments(int32_t v) {
  if (Store(FSegments, v)) Changed();
}
// The constructor sets stacks and loops to the segment count; from then on the three change
// independently.
void TArrow_::SetStacks(int32_t v) {
  if (Store(FStacks, v)) Changed();
}
void TArrow_::SetLoops(int32_t v) {
  if (Store(FLoops, v)) Changed();
}

void TArrow_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  gl::Quadric q;
  SetupQuadric(q, !FPrivateBrush.empty());
  api.PushMatrix();
  // Puts the origin at the end of the shaft, where the tip begins. The inner push and pop undo
  // this before the shaft is drawn.
  api.Translate(0, 0, FLengthSchaft);
  q.Cylinder(api, FRadiusSpitze, 0, FLengthSpitze, FSegments, FStacks);
  // The ring between shaft and tip radius looks back along the shaft, against the cone's axis, so
  // its normals are reversed.
  ApplyReversedNormalDirection(q);
  q.Disk(api, FRadiusSchaft, FRadiusSpitze, FSegments, FLoops);
  api.PopMatrix();
  api.PushMatrix();
  // The same quadric serves all four parts and still has reversed normals from the ring, so the
  // direction must be restored before the shaft.
  ApplyNormalDirection(q);
  q.Cylinder(api, FRadiusSchaft, FRadiusSchaft, FLengthSchaft, FSegments, FStacks);
  ApplyReversedNormalDirection(q);
  // Closes the shaft at z = 0, facing away from the tip.
  q.Disk(api, 0, FRadiusSchaft, FSegments, FLoops);
  api.PopMatrix();
  api.PopMatrix();
}

// Transforms the eight corners of a box around the axis, because the object matrix may rotate it.
// With shaft length 10, tip length 4 and tip radius 2 the box spans -2 to 2 in x and y and 0 to 14
// in z. The extents are only widened, never reset here.
void TArrow_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  const double r = FRadiusSpitze;
  for (double z : {0.0, FLengthSchaft + FLengthSpitze}) {
    for (double sx : {-1.0, 1.0}) {
      for (double sy : {-1.0, 1.0}) {
        const geo::TPoint3D w = geo::TransformPoint({sx * r, sy * r, z}, m);
        geo::MaxPoint3D(FMaxExtent, w);
        geo::MinPoint3D(FMinExtent, w);
      }
    }
  }
  SetOption(eoExtentsDirty, false);
}

void TArrow_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* s = dynamic_cast<const TArrow_*>(&source)) {
    // Written straight to the fields, so no setter sends a notification while the copy is half
    // done.
    FLengthSchaft = s->FLengthSchaft;
    FLengthSpitze = s->FLengthSpitze;
    FRadiusSchaft = s->FRadiusSchaft;
    FRadiusSpitze = s->FRadiusSpitze;
    FSegments = s->FSegments;
    FStacks = s->FStacks;
    FLoops = s->FLoops;
  }
  TPoint_::AssignEntity(source);
}

// Tests the shaft, its end disk, the cone and the ring under it in that order, and stops at the
// first part that is touched. The counts are the ones BuildList uses, so the edges follow the
// drawn facets.
bool TArrow_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  const geo::Matrix m = PickMatrix(fci);
  std::vector<Segment> e;
  CylinderEdges(FRadiusSchaft, FRadiusSchaft, FLengthSchaft, FSegments, FStacks, e);
  if (EdgesTouch(e, fci, m, r1, r2)) return true;
  e.clear();
  DiskEdges(0, FRadiusSchaft, FSegments, FLoops, e);
  if (EdgesTouch(e, fci, m, r1, r2)) return true;
  // The left matrix is applied first: points are shifted to the end of the shaft and then go
  // through the pick matrix.
  const geo::Matrix tip = geo::MatrixMultiply(geo::TranslationMatrix({0, 0, FLengthSchaft}), m);
  e.clear();
  CylinderEdges(FRadiusSpitze, 0, FLengthSpitze, FSegments, FStacks, e);
  if (EdgesTouch(e, fci, tip, r1, r2)) return true;
  e.clear();
  DiskEdges(FRadiusSchaft, FRadiusSpitze, FSegments, FLoops, e);
  return EdgesTouch(e, fci, tip, r1, r2);
}

bool TArrow_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  const geo::Matrix m = PickMatrix(fci);
  std::vector<Segment> e;
  // Shaft and end disk share one matrix, so their edges are gathered in one list; the tip parts
  // need the shifted matrix and a second list.
  CylinderEdges(FRadiusSchaft, FRadiusSchaft, FLengthSchaft, FSegments, FStacks, e);
  DiskEdges(0, FRadiusSchaft, FSegments, FLoops, e);
  if (!EdgesInside(e, fci, m, r1, r2)) return false;
  const geo::Matrix tip = geo::MatrixMultiply(geo::TranslationMatrix({0, 0, FLengthSchaft}), m);
  e.clear();
  CylinderEdges(FRadiusSpitze, 0, FLengthSpitze, FSegments, FStacks, e);
  DiskEdges(FRadiusSchaft, FRadiusSpitze, FSegments, FLoops, e);
  return EdgesInside(e, fci, tip, r1, r2);
}

// Only reports the arrow as hit; it offers no snap points of its own.
void TArrow_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const auto [a, b] = PickSquare(p, fci);
  if (IsTouchRect3D(fci, a, b)) result.EList.push_back(this);
}

void TArrow_::Move_(const geo::TPoint3D& d) {
  // With the extrusion along z, object and world axes agree, so the base class can move the point
  // directly.
  if (geo::PointsEqual(FExtrusion, geo::ZAxis3D, 1e-10)) {
    TPoint_::Move_(d);
    return;
  }
  geo::TPoint3D w, o;
  // Fp1 is kept in object coordinates while d is a world vector. The point is therefore taken to
  // world, moved there and converted back before it is stored.
  geo::OcsToWcs(FExtrusion, Fp1, w);
  geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(w, d), o);
  SetP1(o);
  NotifyChange(this);
}

// --- round arrow ----------------------------------------------------------------

TRoundArrow_::TRoundArrow_(const TEntityArgs& a, int32_t segments, double start_angle, double end_angle, double radius,
                           double radius_schaft, double radius_spitze, double length_spitze, const geo::TPoint3D& p1)
    : TPoint_(
          [&] {
            // The shaft and tip radii give this arrow its body, so the base always gets a
            // thickness of 0.
            TEntityArgs b = a;
            b.Thickness = 0;
            return b;
          }(),
          0, p1),
      FStartAngle(start_angle),
      FLengthSpitze(length_spitze),
      FEndAngle(end_angle),
      FRadius(radius),
      FRadiusSchaft(radius_schaft),
      FRadiusSpitze(radius_spitze),
      FSegments(segments) {}

void TRoundArrow_::Changed() {
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

void TRoundArrow_::SetSchaftStartAngle(double v) {
  if (Store(FStartAngle, v)) Changed();
}
void TRoundArrow_::SetSchaftEndAngle(double v) {
  if (Store(FEndAngle, v)) Changed();
}
void TRoundArrow_::SetLengthSpitze(double v) {
  if (Store(FLengthSpitze, v)) Changed();
}
void TRoundArrow_::SetRadius(double v) {
  if (Store(FRadius, v)) Changed();
}
void TRoundArrow_::SetRadiusSchaft(double v) {
  if (Store(FRadiusSchaft, v)) Changed();
}
void TRoundArrow_::SetRadiusSpitze(double v) {
  if (Store(FRadiusSpitze, v)) Changed();
}
void TRoundArrow_::SetSegments(int32_t v) {
  if (Store(FSegments, v)) Changed();
}

// Each notification rebuilds the nodes, after the base class has done its part. Changed goes
// through here, which keeps the nodes in step with angles, radius and segment count. The
// constructor does not fill them itself.
void TRoundArrow_::NotifyChange(CadObject* sender) {
  TPoint_::NotifyChange(sender);
  CalcNodes();
}

// The sweep in radians, counter-clockwise from start to end. From 300 to 60 degrees the end is
// raised by one turn, giving 120 degrees; equal angles give 0.
double TRoundArrow_::Sweep() const {
  const double s = FStartAngle * geo::Pi / 180, e = FEndAngle * geo::Pi / 180;
  return FEndAngle >= FStartAngle ? e - s : e + 2 * geo::Pi - s;
}

// Spreads the nodes evenly over the sweep, with one on each end. The segment count stands for a
// full circle: 32 segments over 90 degrees give 8 nodes. Too few nodes leave the list empty, and
// BuildList then draws nothing.
void TRoundArrow_::CalcNodes() {
  FNodes.clear();
  const double sweep = Sweep();
  // Rounded to the nearest node count, halves to even.
  const double n = std::nearbyint(sweep / (2 * geo::Pi) * FSegments);
  // One node has no step between nodes: the arrow then has no shaft at all.
  if (!(n >= 2)) return;
  const double s = FStartAngle * geo::Pi / 180;
  // There is one step fewer than there are nodes, so the last node falls on the end angle: 8 nodes
  // over 90 degrees are about 12.86 degrees apart. The test above keeps the divisor at 1 or more.
  const double step = sweep / (n - 1);
  for (int f = 0; f < static_cast<int>(n); ++f) {
    FNodes.push_back({FRadius * std::cos(s + f * step), FRadius * std::sin(s + f * step), 0});
  }
}

// Returns points on a circle of radius r about c, in the plane perpendicular to t, each with its
// outward normal. They run counter-clockwise when seen from the side t points to, and the callers
// rely on this for their winding. For t = (0, 1, 0) the first normal is (-1, 0, 0) and a quarter
// turn later it is (0, 0, 1).
std::vector<TRoundArrow_::RingVertex> TRoundArrow_::Ring(const geo::TPoint3D& c, const geo::TPoint3D& t,
                                                         double r) const {
  geo::TPoint3D ax, ay;
  const geo::TPoint3D zt = geo::CrossProduct(geo::ZAxis3D, t);
  // Without a usable direction the ring falls back to the XZ plane.
  if (geo::VectorLength(t) < 1e-7) {
    ax = {1, 0, 0};
    ay = {0, 0, 1};
  } else if (geo::VectorLength(zt) < 1e-7) {
    // Here t is parallel to z and the product with z vanishes, so the x axis replaces it.
    ax = geo::VectorNormalize(geo::CrossProduct({1, 0, 0}, t));
    ay = geo::VectorNormalize(geo::CrossProduct(t, ax));
  } else {
    ax = geo::VectorNormalize(zt);
    ay = geo::VectorNormalize(geo::CrossProduct(t, ax));
  }
  const int n = std::max(FSegments, 1);
  std::vector<RingVertex> ring;
  ring.reserve(static_cast<size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) {
    // The extra last point repeats the first with an angle of exactly 0 instead of 2 pi, so
    // rounding cannot leave a gap at the seam.
    const double a = k == n ? 0.0 : 2 * geo::Pi * k / n;
    const geo::TPoint3D normal = geo::VectorAdd(geo::VectorScale(ax, std::cos(a)), geo::VectorScale(ay, std::sin(a)));
    ring.push_back({geo::PointPlusScaledVector(c, normal, r), normal});
  }
  return ring;
}

void TRoundArrow_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  if (FNodes.size() < 2) return;
  gl::RenderApi& api = *rci.gl;
  auto vtx = [&](const geo::TPoint3D& p) {
    api.Vertex(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  };
  auto nrm = [&](const geo::TPoint3D& p) {
    api.Normal(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  };
  const size_t n = FNodes.size();
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  // Start cap.
  const geo::TPoint3D t0 = UnitAt(FStartAngle + 90);
  // This ring is both the rim of the start cap and the first ring of the tube, so the two meet
  // exactly.
  std::vector<RingVertex> prev = Ring(FNodes[0], t0, FRadiusSchaft);
  api.Begin(gl::Primitive::TriangleFan);
  nrm(t0);
  vtx(FNodes[0]);
  // Going round backwards winds the cap so that it faces away from the shaft.
  for (auto it = prev.rbegin(); it != prev.rend(); ++it) vtx(it->p);
  api.End();
  // Tube.
  const double h = (FRadius * 2 * geo::Pi * (FEndAngle - FStartAngle) / 360) / (FRadiusSchaft * 2 * geo::Pi);
  const double s = FStartAngle * geo::Pi / 180, step = Sweep() / static_cast<double>(n - 1);
  const geo::TPoint3D tE = UnitAt(FEndAngle + 90);
  for (size_t i = 1; i < n; ++i) {
    const double a = s + static_cast<double>(i) * step;
    // The last ring takes its direction straight from the end angle, as the shaft end and tip base
    // do, so that their rims coincide without accumulated rounding.
    const geo::TPoint3D dir = i == n - 1 ? tE : geo::TPoint3D{-std::sin(a), std::cos(a), 0};
    std::vector<RingVertex> cur = Ring(FNodes[i], dir, FRadiusSchaft);
    const double v0 = static_cast<double>(i) / static_cast<double>(n) * h, dv = h / static_cast<double>(n);
    // Draws each tube piece twice with the two rings swapped, which flips both winding and normal:
    // the first pass gives the inward face and the second the outward one.
    for (int side = 0; side < 2; ++side) {
      const std::vector<RingVertex>& A = side == 0 ? cur : prev;
      const std::vector<RingVertex>& B = side == 0 ? prev : cur;
      for (int j = 0; j < FSegments; ++j) {
        // One normal per facet, from an edge along ring A and the edge across to ring B, so the
        // tube is shaded flat. The index j + 1 is valid because a ring holds one point more than
        // its segments.
        const geo::TPoint3D normal = geo::VectorNormalize(
            geo::CrossProduct(geo::VectorSubtract(A[j + 1].p, A[j].p), geo::VectorSubtract(B[j].p, A[j].p)));
        const double u0 = static_cast<double>(j) / FSegments, u1 = static_cast<double>(j + 1) / FSegments;
        api.Begin(gl::Primitive::TriangleStrip);
        nrm(normal);
        api.TexCoord(u0, v0);
        vtx(A[j].p);
        api.TexCoord(u1, v0);
        vtx(A[j + 1].p);
        api.TexCoord(u0, v0 + dv);
        vtx(B[j].p);
        api.TexCoord(u1, v0 + dv);
        vtx(B[j + 1].p);
        api.End();
      }
    }
    // The end ring of this piece is the start ring of the next, so neighbouring pieces share the
    // same points.
    prev = std::move(cur);
  }
  const geo::TPoint3D& last = FNodes.back();
  // End of the shaft.
  api.Begin(gl::Primitive::TriangleFan);
  nrm(tE);
  vtx(last);
  for (const RingVertex& rv : Ring(last, tE, FRadiusSchaft)) vtx(rv.p);
  api.End();
  // Tip base, both faces.
  const std::vector<RingVertex> base = Ring(last, tE, FRadiusSpitze);
  api.Begin(gl::Primitive::TriangleFan);
  nrm(geo::VectorNegate(tE));
  vtx(last);
  for (const RingVertex& rv : base) vtx(rv.p);
  api.End();
  api.Begin(gl::Primitive::TriangleFan);
  nrm(geo::VectorNegate(tE));
  vtx(last);
  for (auto it = base.rbegin(); it != base.rend(); ++it) vtx(it->p);
  api.End();
  // Tip.
  api.Begin(gl::Primitive::TriangleFan);
  nrm(tE);
  // The apex lies one tip length beyond the last node along the tangent. With end angle 90, radius
  // 10 and tip length 3, the node (0, 10, 0) leads to the apex (-3, 10, 0).
  vtx(geo::PointPlusScaledVector(last, tE, FLengthSpitze));
  for (const RingVertex& rv : base) vtx(rv.p);
  api.End();
  api.PopMatrix();
}

// The box is taken from the full circle, whatever the angles are: the ring radius plus the larger
// of the two body radii. Radius 10 with radii 1 and 2 gives 12 in x and y and 2 in z, to both
// sides.
void TRoundArrow_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  const double r = std::max(FRadiusSpitze, FRadiusSchaft), xy = r + FRadius;
  for (double sz : {-1.0, 1.0}) {
    for (double sx : {-1.0, 1.0}) {
      for (double sy : {-1.0, 1.0}) {
        const geo::TPoint3D w = geo::TransformPoint({sx * xy, sy * xy, sz * r}, m);
        geo::MaxPoint3D(FMaxExtent, w);
        geo::MinPoint3D(FMinExtent, w);
      }
    }
  }
  SetOption(eoExtentsDirty, false);
}

void TRoundArrow_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* s = dynamic_cast<const TRoundArrow_*>(&source)) {
    FStartAngle = s->FStartAngle;
    FLengthSpitze = s->FLengthSpitze;
    FEndAngle = s->FEndAngle;
    FRadius = s->FRadius;
    FRadiusSchaft = s->FRadiusSchaft;
    FRadiusSpitze = s->FRadiusSpitze;
    FSegments = s->FSegments;
    // Set after the shape fields, so anything this call or the base assignment triggers already
    // sees the new shape.
    SetP1(s->P1());
  }
  TPoint_::AssignEntity(source);
}

bool TRoundArrow_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  const geo::Matrix m = PickMatrix(fci);
  std::vector<Segment> e;
  // The segment count serves both along a full circle and around the tube.
  TorusArcEdges(FSegments, FStartAngle, FEndAngle, FRadiusSchaft, FRadius, e);
  if (EdgesTouch(e, fci, m, r1, r2)) return true;
  const double a = (FEndAngle + 90) * geo::Pi / 180, end = FEndAngle * geo::Pi / 180;
  // The rotation helpers take sine and cosine. The cone is built along z, so a quarter turn about
  // Y first lays it into the XY plane; it is then turned about z to the tangent and moved to the
  // shaft's end. The shift must come after the turns, or they would swing the cone around the
  // origin.
  geo::Matrix cone = geo::RotationMatrixY(-1, 0);
  cone = geo::MatrixMultiply(cone, geo::RotationMatrixZ(std::sin(-a), std::cos(-a)));
  cone = geo::MatrixMultiply(cone, geo::TranslationMatrix({std::cos(end) * FRadius, std::sin(end) * FRadius, 0}));
  cone = geo::MatrixMultiply(cone, m);
  e.clear();
  CylinderEdges(FRadiusSpitze, 0, FLengthSpitze, FSegments, FSegments, e);
  return EdgesTouch(e, fci, cone, r1, r2);
}

// Unlike the straight arrow, this tests the corners of the stored extents instead of edges, so
// even a short arc needs the box of its full circle inside the rectangle.
bool TRoundArrow_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  if (HasOption(eoExtentsDirty)) {
    // CalcExtents only widens, so the old box has to be cleared first.
    ResetExtents();
    CalcExtents();
  }
  geo::ScreenPoint lo, hi;
  // Lets the caller give the two corners in either order.
  geo::NormalizeScreenRect(r1, r2, lo, hi);
  // The extents are world points: only the caller's own transform maps them.
  geo::Matrix m = fci.OCS ? *fci.OCS : geo::UnitMatrix;
  for (const geo::TPoint3D& c : geo::CubeCornerPoints(FMinExtent, FMaxExtent)) {
    const geo::ScreenPoint sp = fci.map_fn(c, &m);
    // The comparison is strict: a corner exactly on the border counts as outside.
    if (sp.X <= lo.X || sp.X >= hi.X || sp.Y <= lo.Y || sp.Y >= hi.Y) return false;
  }
  return true;
}

// Lists the arrow when the pick square touches it, without offering snap points.
void TRoundArrow_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const auto [a, b] = PickSquare(p, fci);
  if (IsTouchRect3D(fci, a, b)) result.EList.push_back(this);
}

}  // namespace velta::cad
