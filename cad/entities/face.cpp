/*
 * Draws, measures, picks, snaps and moves four-cornered faces, flat or raised by a thickness into
 * a prism. The corners lie in FPolyPoints in the entity's own coordinates; drawing and extents
 * take them through GetOCS_WCS, picking through PickMatrix and the caller's map_fn. TSolid_ builds
 * on T3DFace_ and adds walls and raised corners when FThickness is not zero. Setters that change a
 * value send a notification, and CalcExtents clears the dirty option that the constructor sets.
 */
#include "cad/entities/face.h"

#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "cad/gl/tessellator.h"
#include "geometry/gl_convert.h"

namespace velta::cad {

T3DFace_::T3DFace_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
                   const geo::TPoint3D& p4, int16_t flag70)
    : TCAD_Entity([&] {
        // The base class takes its arguments as const, so the thickness is cleared in a copy. This
        // runs before the base is constructed and may therefore use only a, no member.
        TEntityArgs b = a;
        b.Thickness = 0;
        return b;
      }()),
      FPolyPoints{p1, p2, p3, p4},
      FFlag70(static_cast<uint8_t>(flag70)) {
  // BuildList tests bit 1 for the front and bit 2 for the back. The |= keeps other bits the base
  // class may have set.
  FZQFlag |= 1 | 2;
  SetOption(eoExtentsDirty, true);
}

// i must be 0 to 3, as the index is not checked. A corner that counts as equal within 1e-10 is not
// stored at all, so a shift of 1e-11 leaves the old value and sends no notification.
void T3DFace_::SetCorner(int i, const geo::TPoint3D& p) {
  if (geo::PointsEqual(p, FPolyPoints[static_cast<size_t>(i)], 1e-10)) return;
  FPolyPoints[static_cast<size_t>(i)] = p;
  Notify();
}

void T3DFace_::SetFlag70(uint8_t v) {
  if (v == FFlag70) return;
  FFlag70 = v;
  Notify();
}

// Crosses the edges from corner 1 to corners 2 and 4, taking corner 3 in place of one that repeats
// corner 1. For (0,0,0), (1,0,0), (1,1,0), (0,1,0) that is (1,0,0) x (0,1,0) = (0,0,1). With
// corner 4 equal to corner 1 the second edge becomes (1,1,0) and the result is the same.
geo::TPoint3D T3DFace_::FaceNormal() const {
  const geo::TPoint3D& p1 = FPolyPoints[0];
  const geo::TPoint3D u =
      geo::VectorSubtract(geo::PointsEqual(FPolyPoints[1], p1, 1e-10) ? FPolyPoints[2] : FPolyPoints[1], p1);
  const geo::TPoint3D v =
      geo::VectorSubtract(geo::PointsEqual(FPolyPoints[3], p1, 1e-10) ? FPolyPoints[2] : FPolyPoints[3], p1);
  if (geo::PointsEqual(u, v, 1e-10)) return geo::ZAxis3D;
  const geo::TPoint3D c = geo::CrossProduct(u, v);
  // Keeps a near-zero vector away from VectorNormalize. The limit is absolute: two perpendicular
  // edges of length 1e-7 give a product of length 1e-14 and so +Z.
  if (geo::VectorLength(c) <= 1e-12) return geo::ZAxis3D;
  return geo::VectorNormalize(c);
}

void T3DFace_::DrawFace(gl::RenderApi& api, const geo::TPoint3D& normal, bool reversed) {
  // Repeated corners drop out: a face whose fourth corner repeats one is a
  // triangle.
  geo::TPointList contour;
  for (const geo::TPoint3D& p : FPolyPoints) {
    bool seen = false;
    for (const geo::TPoint3D& q : contour) seen = seen || geo::PointsEqual(p, q, 1e-10);
    if (!seen) contour.push_back(p);
  }
  // Corners A, B, C, A leave three points and are drawn; A, B, A, B leave two and are not.
  if (contour.size() < 3) return;
  gl::Triangles t;
  try {
    t = gl::Tessellate({contour}, gl::WindingRule::Odd, normal);
  } catch (const gl::TessellationError&) {
    // Nothing has been begun yet, so leaving here keeps Begin and End paired.
    return;
  }
  const bool textured = !FPrivateBrush.empty();
  api.Begin(gl::Primitive::Triangles);
  api.Normal(normal);
  // Written as i + 2 < size so that an empty result cannot wrap below zero and an incomplete last
  // triple is left out.
  for (size_t i = 0; i + 2 < t.points.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      // With reversed set, k = 0, 1, 2 reads points i + 2, i + 1, i, which turns the order of each
      // triangle round.
      const geo::TPoint3D& p = t.points[i + (reversed ? 2 - k : k)];
      if (textured) api.TexCoord(p.x, p.y);
      api.Vertex(p);
    }
  }
  api.End();
}

void T3DFace_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  TCAD_DocumentBase* doc = Document();
  // Without a document, or with Fillmode other than 1, both fills are off and only the outline
  // below is drawn.
  const bool fill = doc != nullptr && doc->Globals().Fillmode == 1;
  const bool front = fill && (FZQFlag & 1) != 0;
  const bool back = fill && (FZQFlag & 2) != 0;
  const geo::TPoint3D n = FaceNormal();
  api.Normal(n);
  if (front) {
    DrawFace(api, n, false);
  } else {
    api.Begin(gl::Primitive::LineLoop);
    for (const geo::TPoint3D& p : FPolyPoints) api.Vertex(p);
    api.End();
  }
  if (back) DrawFace(api, geo::VectorScale(n, -1), true);
  api.PopMatrix();
}

// The points come in strip order, giving triangles p1 p2 p3 and p2 p3 p4, not in order round the
// outline. A caller with corners 0 to 3 therefore swaps the last two, as in 0, 1, 3, 2.
void T3DFace_::RenderTopQuad(gl::RenderApi& api, const geo::TPoint3D& p1, const geo::TPoint3D& p2,
                             const geo::TPoint3D& p3, const geo::TPoint3D& p4) {
  const geo::TPoint3D u = geo::VectorSubtract(geo::PointsEqual(p2, p1, 1e-10) ? p4 : p2, p1);
  const geo::TPoint3D v = geo::VectorSubtract(geo::PointsEqual(p3, p1, 1e-10) ? p4 : p3, p1);
  const double a = geo::VectorAngleXY({u.x, u.y, 0});
  const geo::TPoint3D n = geo::VectorNormalize(geo::CrossProduct(u, v));
  const bool textured = !FPrivateBrush.empty() && GetPolygonMode() == gl::PolygonMode::Fill;
  if (textured) {
    geo::TPoint3D ax, ay, rx, ry;
    geo::OcsToWcs(n, geo::XAxis3D, ax);
    geo::OcsToWcs(n, geo::YAxis3D, ay);
    geo::RotatePointXY(geo::Origin3D, ax, rx, a);
    geo::RotatePointXY(geo::Origin3D, ay, ry, a);
    rx = geo::VectorNormalize(rx);
    ry = geo::VectorNormalize(ry);
    const double s[4] = {rx.x, rx.y, rx.z, 0};
    const double t[4] = {ry.x, ry.y, ry.z, 0};
    api.Enable(gl::Cap::TextureGenS);
    api.Enable(gl::Cap::TextureGenT);
    api.TexGenEyePlane(gl::TexCoordName::S, s);
    api.TexGenEyePlane(gl::TexCoordName::T, t);
  }
  api.Begin(gl::Primitive::TriangleStrip);
  api.Normal(n);
  api.Vertex(p1);
  api.Vertex(p2);
  api.Vertex(p3);
  api.Vertex(p4);
  api.End();
  // Switches the generation off again so that it does not carry over to what is drawn next.
  if (textured) {
    api.Disable(gl::Cap::TextureGenS);
    api.Disable(gl::Cap::TextureGenT);
  }
}

// Widens the stored extents by each transformed corner and does not reset them first.
void T3DFace_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  for (const geo::TPoint3D& p : FPolyPoints) {
    const geo::TPoint3D w = geo::TransformPoint(p, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  SetOption(eoExtentsDirty, false);
}

void T3DFace_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* f = dynamic_cast<const T3DFace_*>(&source)) {
    FPolyPoints = f->FPolyPoints;
    FFlag70 = f->FFlag70;
  }
  TCAD_Entity::AssignEntity(source);
}

// b gets the corners and t the raised ones; without a thickness t repeats b. The height is added
// before projecting, because on the screen it can shift each corner differently. map_fn must be
// set, which the callers check.
void T3DFace_::ProjectCorners(const TFangContextInfo& fci, geo::ScreenPoint (&b)[4], geo::ScreenPoint (&t)[4]) {
  geo::Matrix m = PickMatrix(fci);
  for (int i = 0; i < 4; ++i) {
    const geo::TPoint3D& p = FPolyPoints[static_cast<size_t>(i)];
    b[i] = fci.map_fn(p, &m);
    t[i] = FThickness != 0 ? fci.map_fn({p.x, p.y, p.z + FThickness}, &m) : b[i];
  }
}

bool T3DFace_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint b[4], t[4];
  ProjectCorners(fci, b, t);
  return geo::LineIntersectsRect(b[1], b[0], r1, r2) || geo::LineIntersectsRect(b[2], b[1], r1, r2) ||
         geo::LineIntersectsRect(b[3], b[2], r1, r2) || geo::LineIntersectsRect(b[0], b[3], r1, r2);
}

bool T3DFace_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint lo, hi;
  geo::NormalizeScreenRect(r1, r2, lo, hi);
  geo::ScreenPoint b[4], t[4];
  ProjectCorners(fci, b, t);
  // The border counts as inside. For r1 (50,10) and r2 (20,40) the limits are x 20 to 50 and y 10
  // to 40, so a corner at x = 50 passes.
  auto inside = [&](const geo::ScreenPoint& s) { return lo.X <= s.X && s.X <= hi.X && lo.Y <= s.Y && s.Y <= hi.Y; };
  for (int i = 0; i < 4; ++i) {
    if (!inside(b[i]) || (FThickness != 0 && !inside(t[i]))) return false;
  }
  return true;
}

bool T3DFace_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint b[4], t[4];
  ProjectCorners(fci, b, t);
  const geo::TPoint3D q{static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  auto in = [&](std::initializer_list<geo::ScreenPoint> pts) {
    geo::TPointList poly;
    for (const auto& s : pts) poly.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
    return geo::PointInPolygon(q, poly);
  };
  if (in({b[0], b[1], b[2], b[3]})) return true;
  if (FThickness == 0) return false;
  if (in({t[0], t[1], t[2], t[3]})) return true;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // Going up one side and back down the other keeps the wall outline from crossing itself; for i
    // = 3, j is 0 and closes the ring.
    if (in({b[i], b[j], t[j], t[i]})) return true;
  }
  return false;
}

void T3DFace_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const int w = fci.Fangrectwidth / 2;
  // With Fangrectwidth 10 the box reaches 5 to each side of p. The call is virtual, so a solid is
  // also caught by its raised edges, and it returns false without map_fn, which offer needs below.
  if (!IsTouchRect3D(fci, {p.X - w, p.Y - w}, {p.X + w, p.Y + w})) return;
  result.EList.push_back(this);
  geo::Matrix m = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  auto offer = [&](const geo::TPoint3D& local, int32_t bit) {
    if (Check_closest_vertex(fci.map_fn(local, &m), p, result, bit, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  };
  const geo::TPointList& c = FPolyPoints;
  // When corner 4 repeats corner 1 the last edge has no length, so its midpoint and perpendicular
  // are skipped.
  const bool closing = !geo::PointsEqual(c[3], c[0], 1e-10);
  if (SnapModeOn(osEndPoint)) {
    for (const geo::TPoint3D& q : c) offer(q, osEndPoint);
  }
  if (SnapModeOn(osMidPoint)) {
    for (int i = 0; i < 3; ++i)
      offer(geo::MidPoint(c[static_cast<size_t>(i)], c[static_cast<size_t>(i) + 1]), osMidPoint);
    if (closing) offer(geo::MidPoint(c[3], c[0]), osMidPoint);
  }
  TCAD_DocumentBase* doc = Document();
  if (SnapModeOn(osPerpendicular) && doc != nullptr) {
    const geo::TPoint3D base = doc->Fang().LastPoint;
    for (int i = 0; i < 4; ++i) {
      if (i == 3 && !closing) break;
      geo::TPoint3D foot;
      geo::ProjectPointOnLine(base, c[static_cast<size_t>(i)], c[static_cast<size_t>((i + 1) % 4)], foot);
      offer(foot, osPerpendicular);
    }
  }
}

// d is turned into the entity's own coordinates first, because the corners are stored there.
// Adding directly sends one notification for the whole move, where SetCorner could send four.
void T3DFace_::Move_(const geo::TPoint3D& d) {
  geo::TPoint3D o;
  geo::WcsToOcsGL(FExtrusion, d, o);
  for (geo::TPoint3D& p : FPolyPoints) p = geo::VectorAdd(p, o);
  NotifyChange(this);
}

TSolid_::TSolid_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3,
                 const geo::TPoint3D& p4, double thickness)
    : T3DFace_(a, p1, p2, p3, p4, 0) {
  FThickness = thickness;
}

void TSolid_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  if (FThickness == 0) {
    T3DFace_::BuildList(rci, pds);
    return;
  }
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  geo::TPoint3D p[4], t[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = FPolyPoints[static_cast<size_t>(i)];
    t[i] = {p[i].x, p[i].y, p[i].z + FThickness};
  }
  // The walls need the corners as stored, so this loop must come before the swap.
  for (int i = 0; i < 4; ++i) DrawThickSegment(api, p[i], p[(i + 1) % 4], false);
  // With z 0 and thickness -2, p lies at 0 and t at -2; after the swap p is the lower face again,
  // as the two calls below expect.
  if (FThickness < 0) {
    for (int i = 0; i < 4; ++i) std::swap(p[i], t[i]);
  }
  RenderTopQuad(api, p[1], p[0], p[2], p[3]);
  RenderTopQuad(api, t[0], t[1], t[3], t[2]);
  api.PopMatrix();
}

void TSolid_::CalcExtents() {
  T3DFace_::CalcExtents();
  if (FThickness != 0) {
    const geo::Matrix& m = GetOCS_WCS();
    // The base call has covered the stored corners, so only the raised ones are added; a negative
    // thickness lowers them.
    for (const geo::TPoint3D& p : FPolyPoints) {
      const geo::TPoint3D w = geo::TransformPoint({p.x, p.y, p.z + FThickness}, m);
      geo::MaxPoint3D(FMaxExtent, w);
      geo::MinPoint3D(FMinExtent, w);
    }
  }
  SetOption(eoExtentsDirty, false);
}

void TSolid_::AssignEntity(const TCAD_Entity& source) {
  T3DFace_::AssignEntity(source);
  if (const auto* s = dynamic_cast<const TSolid_*>(&source)) SetThickness(s->Thickness());
}

bool TSolid_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (T3DFace_::IsTouchRect3D(fci, r1, r2)) return true;
  // The base test also returns false without map_fn, so it has to be checked again before
  // ProjectCorners uses it.
  if (FThickness == 0 || !fci.map_fn) return false;
  geo::ScreenPoint b[4], t[4];
  ProjectCorners(fci, b, t);
  for (int i = 0; i < 4; ++i) {
    if (geo::LineIntersectsRect(t[(i + 1) % 4], t[i], r1, r2)) return true;
  }
  for (int i = 0; i < 4; ++i) {
    if (geo::LineIntersectsRect(t[i], b[i], r1, r2)) return true;
  }
  return false;
}

}  // namespace velta::cad
