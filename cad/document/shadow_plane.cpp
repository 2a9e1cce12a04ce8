/*
 * Draws a plane and then, over it, the shadow casters flattened onto it. DoRender marks the
 * plane's pixels in the stencil buffer, and RenderShadow draws the casters through the matrix from
 * ShadowMatrix where those marks stand. The plane has to come first, since the shadow pass reads
 * its marks. The option bits decide whether scissor, stencil, depth test and the plane's own
 * colour take part.
 */
#include "cad/document/shadow_plane.h"

#include <algorithm>
#include <cmath>

#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/light_entity.h"
#include "cad/entities/entity_list.h"
#include "geometry/utilities.h"

namespace velta::cad {

namespace {

// Lowers the flag on every way out, exceptions included. It writes false, not an earlier value, so
// create it only while the flag is down.
struct FlagScope {
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
  bool& flag;
};

}  // namespace

TShadowPlane_::TShadowPlane_(const TEntityArgs& a, double angle, const geo::TPoint3D& p) : TPlane_(a, angle, p) {}

void TShadowPlane_::SetShadowingObject(CadTreeNode* v) {
  if (v == FShadowingObject) return;
  FShadowingObject = v;
  Structure();
}

void TShadowPlane_::SetShadowedLight(TLight_* v) {
  if (v == FShadowedLight) return;
  FShadowedLight = v;
  Structure();
}

void TShadowPlane_::SetShadowOptions(uint8_t v) {
  if (v == FShadowOptions) return;
  FShadowOptions = v;
  Structure();
}

// A source of another kind fills only the base part. The shadowing node and the light are not
// copied.
void TShadowPlane_::AssignEntity(const TCAD_Entity& source) {
  TPlane_::AssignEntity(source);
  if (const auto* s = dynamic_cast<const TShadowPlane_*>(&source); s && s != this) {
    FShadowOptions = s->FShadowOptions;
    ShadowColor = s->ShadowColor;
    OnBeginRenderingShadows = s->OnBeginRenderingShadows;
    OnEndRenderingShadows = s->OnEndRenderingShadows;
  }
}

TScreenRect TShadowPlane_::ScreenRect() const {
  TScreenRect r;
  TCAD_DocumentBase* doc = Document();
  CadViewPort* view = doc ? doc->CurrentView() : nullptr;
  if (view == nullptr) return r;
  const geo::Matrix& m = const_cast<TShadowPlane_*>(this)->GetOCS_WCS();
  bool first = true;
  for (const auto& c : Corners()) {
    const geo::ScreenPoint s = view->CAD_to_Screen(geo::TransformPoint(c, m), nullptr);
    if (first) {
      r = {s.X, s.Y, s.X, s.Y};
      first = false;
    } else {
      r.Left = std::min(r.Left, s.X);
      r.Right = std::max(r.Right, s.X);
      r.Top = std::min(r.Top, s.Y);
      r.Bottom = std::max(r.Bottom, s.Y);
    }
  }
  return r;
}

// A row vector v becomes dot * v - (v . plane) * l, so points on the plane stay put after the
// divide by w. With the plane z = 0 and a light at (0, 0, 10), dot is 10 and (1, 0, 5, 1) becomes
// (10, 0, 0, 5), which is (2, 0, 0).
geo::Matrix TShadowPlane_::ShadowMatrix(const geo::TPoint3D& p, const geo::TPoint3D& n, const double l[4]) {
  const double plane[4] = {n.x, n.y, n.z, -geo::DotProduct(n, p)};
  const double dot = plane[0] * l[0] + plane[1] * l[1] + plane[2] * l[2] + plane[3] * l[3];
  geo::Matrix s;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) s.val[i][j] = (i == j ? dot : 0.0) - plane[i] * l[j];
  }
  return s;
}

void TShadowPlane_::DoRender(TRenderContextInfo& rci, bool renderSelf, bool /*renderChildren*/,
                             const TParentDrawStates& pds) {
  // Must stand before the guard, or a nested call would lower the outer call's flag on leaving.
  if (FRendering) return;
  FlagScope guard(FRendering);
  if (!renderSelf) return;
  gl::RenderApi& api = *rci.gl;
  TCAD_DocumentBase* doc = Document();
  CadViewPort* view = doc ? doc->CurrentView() : nullptr;
  const geo::TPoint3D centre = geo::TransformPoint(geo::Origin3D, GetOCS_WCS());
  const geo::TPoint3D normal = geo::VectorNormalize(Extrusion());
  geo::TPoint3D eye, look;
  // Seen from behind (or from within its plane) it draws nothing.
  if (view != nullptr && view->EyePosition(eye, look) &&
      !(geo::DotProduct(geo::VectorSubtract(eye, centre), normal) > 0)) {
    return;
  }
  // Saves only the enable flags; masks, stencil function and polygon offset have to be set back by
  // hand.
  api.PushAttrib(gl::kEnableBit);
  try {
    if ((FShadowOptions & spoScissor) && view != nullptr) {
      // The box grows by one pixel per side and is clamped to the window. With a height of 600,
      // rows 100 to 200 become 99 to 201, so the box starts at 399 and is 102 high.
      TScreenRect r = ScreenRect();
      const int32_t w = view->ViewerWidth(), h = view->ViewerHeight();
      r.Left = std::max(r.Left - 1, 0);
      r.Top = std::max(r.Top - 1, 0);
      r.Right = std::min(r.Right + 1, w);
      r.Bottom = std::min(r.Bottom + 1, h);
      // The box counts its rows from the bottom of the window.
      api.Scissor(r.Left, h - r.Bottom, r.Right - r.Left, r.Bottom - r.Top);
      api.Enable(gl::Cap::ScissorTest);
    }
    if (FShadowOptions & spoUseStencil) {
      api.ClearStencil(0);
      api.Enable(gl::Cap::StencilTest);
      // Writes 1 wherever the plane covers a pixel, even where the depth test fails.
      api.StencilFunc(gl::StencilTest::Always, 1, 1);
      api.StencilOp(gl::StencilAction::Replace, gl::StencilAction::Replace, gl::StencilAction::Replace);
    }
    // With both masks off the plane shows nothing and leaves the depth buffer alone, yet it still
    // marks the stencil if that is in use.
    if (FShadowOptions & spoTransparent) {
      api.ColorMask(false, false, false, false);
      api.SetDepthMask(false);
      BuildList(rci, pds);
      api.SetDepthMask(true);
      api.ColorMask(true, true, true, true);
    } else {
      TCAD_Entity::DoRender(rci, true, false, pds);
    }
    if (FShadowOptions & spoIgnoreZ) {
      api.Disable(gl::Cap::DepthTest);
    } else {
      api.Enable(gl::Cap::DepthTest);
    }
    if (FShadowedLight != nullptr) RenderShadow(rci, pds);
  } catch (...) {
    api.Disable(gl::Cap::StencilTest);
    api.PopAttrib();
    throw;
  }
  api.StencilFunc(gl::StencilTest::Always, 1, 1);
  api.StencilOp(gl::StencilAction::Keep, gl::StencilAction::Keep, gl::StencilAction::Keep);
  api.PopAttrib();
}

void TShadowPlane_::RenderShadow(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  const geo::TPoint3D& lp = FShadowedLight->P1();
  double l[4] = {lp.x, lp.y, lp.z, 1};
  if (FShadowedLight->LightStyle() == TLightStyle::lsParallel) {
    for (double& v : l) v *= 1e10;
  }
  const geo::TPoint3D centre = geo::TransformPoint(geo::Origin3D, GetOCS_WCS());
  api.PushMatrix();
  api.MultMatrix(ShadowMatrix(centre, geo::VectorNormalize(Extrusion()), l));
  // Flattening can reverse a face's winding, and culling would then leave holes in the shadow.
  api.Disable(gl::Cap::CullFace);
  api.Enable(gl::Cap::Normalize);
  // Pulls the shadow slightly towards the viewer, as it lies in the plane's own surface and would
  // flicker against it.
  api.PolygonOffset(-1, -1);
  api.Enable(gl::Cap::PolygonOffsetFill);
  const bool ignore = rci.ignoreMaterials;
  rci.ignoreMaterials = true;
  api.Disable(gl::Cap::Texture2D);
  api.Disable(gl::Cap::Lighting);
  api.Disable(gl::Cap::Fog);
  api.Color(ShadowColor);
  // Blending needs the stencil: where two casters overlap, an alpha of 0.3 laid down twice would
  // cover 0.51. Without it the shadow is drawn opaque.
  if (FShadowOptions & spoUseStencil) {
    api.Enable(gl::Cap::Blend);
    api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::OneMinusSrcAlpha);
    api.StencilFunc(gl::StencilTest::Equal, 1, 1);
    // Each shadow pixel is drawn once: the stencil forgets it after.
    api.StencilOp(gl::StencilAction::Keep, gl::StencilAction::Keep, gl::StencilAction::Zero);
  } else {
    api.Disable(gl::Cap::Blend);
  }
  // Runs on the normal and the throwing path. The enable flags changed above are left to the
  // PopAttrib in DoRender.
  auto restore = [&] {
    rci.ignoreMaterials = ignore;
    api.PolygonOffset(0, 0);
    api.PopMatrix();
  };
  try {
    if (OnBeginRenderingShadows) OnBeginRenderingShadows(this);
    if (FShadowingObject != nullptr) {
      // A node of another type casts nothing; there is no fallback to the whole drawing.
      if (auto* node = dynamic_cast<TUniversalCADObject*>(FShadowingObject)) {
        const TDrawOptions options{TSelectDrawStyle::sdLayer, DrawItemBit(TDrawItem::diAll)};
        if (node->ChildList() != nullptr) node->ChildList()->Render(rci, options, pds, TRenderMode::rmAll);
        if (node->Entities() != nullptr) {
          node->Entities()->Render_Primitives(rci, TSelectDrawStyle::sdLayer, pds, TRenderMode::rmAll);
        }
      }
    } else if (TCAD_DocumentBase* doc = Document()) {
      // This may reach the same plane again; its nested DoRender returns at once because
      // FRendering is set.
      doc->RenderDrawing(rci, pds, TRenderMode::rmAll);
    }
    if (OnEndRenderingShadows) OnEndRenderingShadows(this);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

TShadowPlane_* AddShadowPlane(TCAD_EntityList& list, const geo::TPoint3D& centre, float width, float height,
                              const geo::TPoint3D& extrusion) {
  const TEntityArgs a = list.CurrentArgs(1, 1.0, 0, extrusion, 0, ekShadowPlane);
  auto s = std::make_unique<TShadowPlane_>(a, 0, centre);
  TShadowPlane_* p = s.get();
  p->SetWidth(width);
  p->SetHeight(height);
  // The pointer was taken before the move. A plane that the list refuses gives null, so the caller
  // never holds a dead one.
  if (!list.AddEntity(std::move(s))) return nullptr;
  return p;
}

void RegisterShadowPlaneKind() {
  static const bool done = [] {
    TCAD_EntityList::RegisterKind(ekShadowPlane, [](TCAD_EntityList* l) {
      TEntityArgs a;
      a.ParentEntityList = l;
      a.EntityKind = ekShadowPlane;
      return std::make_unique<TShadowPlane_>(a, 0, geo::Origin3D);
    });
    return true;
  }();
  (void)done;
}

}  // namespace velta::cad
