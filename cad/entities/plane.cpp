/*
 * Draws a textured rectangle centred on its point and picks it by its projected corners. The
 * setters and AssignEntity report changes through Structure. Extents and pick tests all start from
 * Corners, whose order round the edge they share, while BuildList works out its own vertices from
 * the same width and height. The tile counts must stay at least 1, because drawing the grid
 * divides by them.
 */
#include "cad/entities/plane.h"

#include <algorithm>

#include "cad/entities/entity_list.h"

namespace velta::cad {

TPlane_::TPlane_(const TEntityArgs& a, double angle, const geo::TPoint3D& p) : TPoint_(a, angle, p) {}

void TPlane_::Structure() {
  StructureChanged();
  NotifyChange(this);
}

// The value is limited before it is compared, so a request that ends at the stored value changes
// nothing and sends no notice: with XScope at 1, setting 5 is reduced to 1 and returns early.
#define VELTA_PLANE_SET(Name, Field, Type, Expr) \
  void TPlane_::Set##Name(Type v) {              \
    v = (Expr);                                  \
    if (v == Field) return;                      \
    Field = v;                                   \
    Structure();                                 \
  }
VELTA_PLANE_SET(XOffset, FXOffset, float, v)
VELTA_PLANE_SET(YOffset, FYOffset, float, v)
VELTA_PLANE_SET(XScope, FXScope, float, std::min(v, 1.0f))
VELTA_PLANE_SET(YScope, FYScope, float, std::min(v, 1.0f))
VELTA_PLANE_SET(Width, FWidth, float, v)
VELTA_PLANE_SET(Height, FHeight, float, v)
VELTA_PLANE_SET(XTiles, FXTiles, uint32_t, std::max<uint32_t>(v, 1))
VELTA_PLANE_SET(YTiles, FYTiles, uint32_t, std::max<uint32_t>(v, 1))
VELTA_PLANE_SET(Style, FStyle, uint8_t, v)
#undef VELTA_PLANE_SET

std::vector<geo::TPoint3D> TPlane_::Corners() const {
  // A 4 by 2 plane gives (-2,1), (2,1), (2,-1), (-2,-1). Neighbours in the list must be neighbours
  // on the edge, since the touch and point tests join them in this order.
  const double w = FWidth / 2.0, h = FHeight / 2.0;
  return {{-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0}};
}

void TPlane_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  api.Normal(0, 0, 1);
  double s0 = 0, s1 = FXScope, t0 = 0, t1 = FYScope;
  // With tiling, each tile spans one scope of texture: 4 tiles, scope 0.5 and offset 0.25 run s
  // from 0.25 to 2.25. Without it the whole plane shows a single scope starting at 0, and the
  // offsets are ignored.
  if (FStyle & psTileTexture) {
    s0 = FXOffset;
    s1 = FXTiles * FXScope + FXOffset;
    t0 = FYOffset;
    t1 = FYTiles * FYScope + FYOffset;
  }
  if (NoZWrite) api.SetDepthMask(false);
  const double W = FWidth, H = FHeight;
  if (FStyle & psSingleQuad) {
    api.Begin(gl::Primitive::Quads);
    api.TexCoord(s1, t1);
    api.Vertex(W / 2, H / 2, 0);
    api.TexCoord(s0, t1);
    api.Vertex(-W / 2, H / 2, 0);
    api.TexCoord(s0, t0);
    api.Vertex(-W / 2, -H / 2, 0);
    api.TexCoord(s1, t0);
    api.Vertex(W / 2, -H / 2, 0);
    api.End();
  } else {
    for (uint32_t j = 0; j < FYTiles; ++j) {
      // For H = 2 and two rows, row 0 spans -1 to 0 and row 1 spans 0 to 1. A row's top uses the
      // same formula as the next row's bottom, so the strips meet without a gap.
      const double y0 = j * H / FYTiles - H / 2, y1 = (j + 1) * H / FYTiles - H / 2;
      const double ta = t0 + j * (t1 - t0) / FYTiles, tb = t0 + (j + 1) * (t1 - t0) / FYTiles;
      api.Begin(gl::Primitive::TriangleStrip);
      // The loop runs to FXTiles inclusive, because n tiles need n + 1 columns of vertices. Upper
      // before lower keeps the strip counter-clockwise about +Z, like the single quad and the
      // normal.
      for (uint32_t i = 0; i <= FXTiles; ++i) {
        const double x = i * W / FXTiles - W / 2, s = s0 + i * (s1 - s0) / FXTiles;
        api.TexCoord(s, tb);
        api.Vertex(x, y1, 0);
        api.TexCoord(s, ta);
        api.Vertex(x, y0, 0);
      }
      api.End();
    }
  }
  // The depth mask is switched on whatever NoZWrite says, so code drawing afterwards cannot rely
  // on it having stayed off.
  api.SetDepthMask(true);
  api.PopMatrix();
}

void TPlane_::CalcExtents() {
  const geo::Matrix& m = GetOCS_WCS();
  for (const auto& c : Corners()) {
    const geo::TPoint3D w = geo::TransformPoint(c, m);
    geo::MaxPoint3D(FMaxExtent, w);
    geo::MinPoint3D(FMinExtent, w);
  }
  SetOption(eoExtentsDirty, false);
}

void TPlane_::AssignEntity(const TCAD_Entity& source) {
  TPoint_::AssignEntity(source);
  // The fields are copied directly, so one Structure call covers them all instead of one per
  // setter. A source that is not a plane leaves them as they were.
  if (const auto* p = dynamic_cast<const TPlane_*>(&source)) {
    FXOffset = p->FXOffset;
    FYOffset = p->FYOffset;
    FXScope = p->FXScope;
    FYScope = p->FYScope;
    FWidth = p->FWidth;
    FHeight = p->FHeight;
    FXTiles = p->FXTiles;
    FYTiles = p->FYTiles;
    FStyle = p->FStyle;
    NoZWrite = p->NoZWrite;
    Structure();
  }
}

std::vector<geo::ScreenPoint> TPlane_::ScreenCorners(const TFangContextInfo& fci) {
  geo::Matrix m = PickMatrix(fci);
  std::vector<geo::ScreenPoint> out;
  for (const auto& c : Corners()) out.push_back(fci.map_fn(c, &m));
  return out;
}

bool TPlane_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  for (const auto& c : ScreenCorners(fci)) {
    if (!geo::PointInScreenRect(c, r1, r2)) return false;
  }
  return true;
}

bool TPlane_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  const auto c = ScreenCorners(fci);
  for (size_t i = 0; i < c.size(); ++i) {
    // Only the four edges are tested; the modulo joins corner 3 back to corner 0.
    if (geo::LineIntersectsRect(c[i], c[(i + 1) % c.size()], r1, r2)) return true;
  }
  return false;
}

bool TPlane_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (!fci.map_fn) return false;
  geo::TPointList poly;
  for (const auto& s : ScreenCorners(fci)) poly.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
  return geo::PointInPolygon({static_cast<double>(p.X), static_cast<double>(p.Y), 0}, poly);
}

TPlane_* AddPlane(TCAD_EntityList& list, const geo::TPoint3D& centre, float width, float height,
                  const geo::TPoint3D& extrusion) {
  const TEntityArgs a = list.CurrentArgs(1, 1.0, 0, extrusion, 0, ekPlane);
  auto e = std::make_unique<TPlane_>(a, 0, centre);
  // The raw pointer is taken before e is moved from, and is returned only when the list accepts
  // the entity.
  TPlane_* p = e.get();
  p->SetWidth(width);
  p->SetHeight(height);
  if (!list.AddEntity(std::move(e))) return nullptr;
  return p;
}

}  // namespace velta::cad
