// The drawing frame of TCAD_Entity: polygon mode, colour or material, line
// width, multi-pass materials, the line-type expansion and the walls of
// entities with a thickness.
#include <cmath>

#include "cad/core/document_base.h"
#include "cad/entities/cad_entity.h"
#include "cad/entities/entity_list.h"

namespace velta::cad {

namespace {

// Blending needs a list, a positive intensity and a colour other than 0x1FFFFFFF, which switches
// it off. Both the colour choice and the material passes ask this, so they stay in agreement.
bool BlendActive(const TCAD_EntityList* list) {
  return list != nullptr && list->BlendIntensity > 0 && list->BlendColor != 0x1FFFFFFF;
}

}  // namespace

// The base class draws the entity once per material pass, and UnApplyMaterial decides whether
// another pass follows. The line attributes are pushed before the width is set, so that the width
// does not leak into the next entity.
void TCAD_Entity::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren,
                           const TParentDrawStates& pds) {
  gl::RenderApi& api = *rci.gl;
  api.SetPolygonMode(gl::Face::FrontAndBack, GetPolygonMode());
  ApplyMaterial(rci);
  api.PushAttrib(gl::kLineBit);
  ApplyLineWidth(rci, pds);
  try {
    do {
      TGLKRMSceneObject::DoRender(rci, renderSelf, renderChildren, pds);
    } while (UnApplyMaterial(rci));
  } catch (...) {
    // The attribute stack must be popped on the failing path as well, or it stays one level too
    // deep for the caller.
    api.PopAttrib();
    throw;
  }
  api.PopAttrib();
  // Drawn without materials (shadows, one-colour pictures) the entity set no
  // blending, and the caller's stays on.
  if (rci.ignoreMaterials) return;
  // ApplyMaterial can switch both of these on for a transparent or additive material, so they are
  // turned off once the last pass is done.
  api.Disable(gl::Cap::Blend);
  api.Disable(gl::Cap::AlphaTest);
}

// Any nonzero Fillmode fills here, while the material tests elsewhere ask for exactly 1. Without a
// document the entity is drawn as outlines.
gl::PolygonMode TCAD_Entity::GetPolygonMode() {
  TCAD_DocumentBase* doc = Document();
  return (doc != nullptr && doc->Globals().Fillmode != 0) ? gl::PolygonMode::Fill : gl::PolygonMode::Line;
}

// Gives the colour used as the base for blending. A material counts only in Fillmode 1, then the
// fixed table serves 0 to 256, and other indices are looked up in the document's palette; 0 is
// returned if nothing matches.
gl::WinColor TCAD_Entity::OwnColor() {
  TCAD_DocumentBase* doc = Document();
  if (FMaterialInfo.LibMaterial != nullptr && doc != nullptr && doc->Globals().Fillmode == 1) {
    return FMaterialInfo.LibMaterial->Front.Emission().AsWinColor();
  }
  if (FColIndex >= 0 && FColIndex <= 256) return ACADColorTable()[static_cast<size_t>(FColIndex)];
  // Colours appended to the palette: the entry's emission colour.
  if (doc != nullptr) {
    if (const TKRMCADColor* e = doc->ColorLibrary().Item(FColIndex)) return e->AsWinColor();
  }
  return 0;
}

// Returns a palette index, or -2 when the entity is to be drawn with its block's material, its own
// material or its own colour object. The caller presets lit; this method only ever clears it, for
// the flat red-and-grey display.
int32_t TCAD_Entity::GetDrawColorIndex(bool& lit) {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr) return -2;
  const TCAD_EntityList* list = FParentEntityList;
  const bool in_block = list != nullptr && list->ListType == TEntityListType::eltBlock;
  int32_t natural = -2;
  // Index 256 takes the layer's colour, or 7 if the layer is not found. Index 0 takes the block's
  // colour, but only inside a block list. Everything else stays at -2.
  if (FColIndex == 256) {
    const TCAD_Layer* layer = doc->Layers().GetLayer_ByID(FLayerID);
    natural = layer ? layer->ColIndex : 7;
  } else if (FColIndex == 0 && in_block) {
    natural = list->BlockColInx();
  }
  const TCAD_Fang& fang = doc->Fang();
  const TSelectDrawStyle d = list ? list->DrawStyle() : TSelectDrawStyle::sdNone;
  int32_t result = natural;
  switch (fang.FangStyle) {
    case TCADFang_Style::fsFangBold: break;
    case TCADFang_Style::fsRedAndGrey:
      if (d == TSelectDrawStyle::sdLayer) {
        // Outside a block, index 0 has no block colour to inherit and natural is -2, so 7 stands
        // in for it.
        result = (FColIndex == 0 && !in_block) ? 7 : natural;
      } else if (d == TSelectDrawStyle::sdSelected) {
        result = fang.SelectionColor;
        lit = false;
      } else {
        result = fang.NotSelectionColor;
        lit = false;
      }
      break;
    case TCADFang_Style::fsBlinking: result = -2; break;
    case TCADFang_Style::fsRed_and_Bold:
      if (d == TSelectDrawStyle::sdSelected) {
        result = fang.SelectionColor;
      } else if (d == TSelectDrawStyle::sdNone) {
        result = -2;
      }
      break;
    case TCADFang_Style::fsBlendedAndBold:
      if (d == TSelectDrawStyle::sdSelected) {
        const int32_t sel = fang.SelectionColor;
        // The table holds entries for 0 to 256 only, so a selection index outside that range
        // blends towards colour 0 and does not read past the table.
        const gl::WinColor sel_color = (sel >= 0 && sel <= 256) ? ACADColorTable()[static_cast<size_t>(sel)] : 0;
        result = doc->ColorLibrary().AddOrGetColor(
            TKRMCADColors::BlendColors(OwnColor(), sel_color, fang.SelectionColorBlendIntensity), false);
      } else if (d == TSelectDrawStyle::sdNone) {
        result = -2;
      }
      break;
  }
  // This blend goes on top of whatever the selection style chose. -2 names no palette entry, so
  // the entity's own colour has to be fetched instead; the mixed colour then becomes a palette
  // entry of its own, and its index is returned.
  if (BlendActive(list)) {
    gl::WinColor c;
    if (result == -2) {
      c = OwnColor();
    } else {
      TKRMCADColor* e = doc->ColorLibrary().BeginUse(result);
      c = e->AsWinColor();
      doc->ColorLibrary().EndUse(result);
    }
    result =
        doc->ColorLibrary().AddOrGetColor(TKRMCADColors::BlendColors(c, list->BlendColor, list->BlendIntensity), false);
  }
  return result;
}

// Lit entities get the full face properties. Unlit ones keep only the emission: ambient, diffuse
// and specular go black, so that lights add nothing, while the front face retains their alpha
// values.
void TCAD_Entity::ApplyPaletteColor(TRenderContextInfo& rci, TKRMCADColor* e, bool lit) {
  if (e == nullptr) return;
  if (lit) {
    e->FrontProperties().Apply(rci, gl::Face::Front);
    e->BackProperties().Apply(rci, gl::Face::Back);
    return;
  }
  const TGLKRMFaceProperties& f = e->FrontProperties();
  gl::MaterialState front;
  front.emission = f.Emission().Color();
  front.shininess = f.Shininess();
  front.ambient = {0, 0, 0, f.Ambient().Color().a};
  front.diffuse = {0, 0, 0, f.Diffuse().Color().a};
  front.specular = {0, 0, 0, f.Specular().Color().a};
  rci.gl->SetMaterial(gl::Face::Front, front);
  const TGLKRMFaceProperties& b = e->BackProperties();
  gl::MaterialState back;
  back.emission = b.Emission().Color();
  back.shininess = b.Shininess();
  back.ambient = back.diffuse = back.specular = {0, 0, 0, 1};
  rci.gl->SetMaterial(gl::Face::Back, back);
}

// Sets up the first pass. An index of -2 uses the block's material first, then the entity's own
// material, then its colour object; any other index draws with the palette entry, with the
// material supplying blending and alpha.
void TCAD_Entity::ApplyMaterial(TRenderContextInfo& rci) {
  if (rci.ignoreMaterials) return;
  TCAD_DocumentBase* doc = Document();
  bool lit = !HasOption(eoNoLightning);
  const int32_t index = GetDrawColorIndex(lit);
  const TCAD_EntityList* list = FParentEntityList;
  TGLLibMaterial* material = FMaterialInfo.LibMaterial;
  if (index == -2) {
    if (list && list->ListType == TEntityListType::eltBlock && list->BlockMaterialInfo.LibMaterial) {
      list->BlockMaterialInfo.LibMaterial->Apply(rci);
    } else if (material == nullptr) {
      ApplyPaletteColor(rci, FEntityGLColor, lit);
    } else {
      material->Apply(rci);
    }
    return;
  }
  if (doc == nullptr) return;
  TKRMCADColors& palette = doc->ColorLibrary();
  TKRMCADColor* e = palette.BeginUse(index);
  try {
    if (material != nullptr && doc->Globals().Fillmode == 1) {
      // A caller that controls blending itself sets ignoreBlendingRequests, and its state is then
      // left alone.
      if (!rci.ignoreBlendingRequests) {
        switch (material->BlendingMode) {
          case TBlendingMode::bmOpaque:
            rci.gl->Disable(gl::Cap::Blend);
            rci.gl->Disable(gl::Cap::AlphaTest);
            break;
          case TBlendingMode::bmTransparency:
            rci.gl->Enable(gl::Cap::Blend);
            rci.gl->Enable(gl::Cap::AlphaTest);
            rci.gl->SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::OneMinusSrcAlpha);
            break;
          case TBlendingMode::bmAdditive:
            rci.gl->Enable(gl::Cap::Blend);
            rci.gl->Enable(gl::Cap::AlphaTest);
            rci.gl->SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::One);
            break;
        }
      }
      TGLKRMFaceProperties& ef = e->FrontProperties();
      const TGLKRMFaceProperties& mf = material->Front;
      // Component 3 is the alpha. The material's transparency is carried over to the palette
      // entry, while the red, green and blue of that entry stay as they are.
      ef.Ambient().SetComponent(3, mf.Ambient().Color().a);
      ef.Diffuse().SetComponent(3, mf.Diffuse().Color().a);
      ef.Emission().SetComponent(3, mf.Emission().Color().a);
      ef.Specular().SetComponent(3, mf.Specular().Color().a);
      // The material goes first so that the palette colour applied afterwards overrides its face
      // colours. UnApplyMaterial tests the same condition, and the two must be changed together.
      if (BlendActive(list) || doc->Fang().FangStyle == TCADFang_Style::fsBlendedAndBold) material->Apply(rci);
    }
    ApplyPaletteColor(rci, e, lit);
  } catch (...) {
    // BeginUse has to be matched by EndUse even when applying the material throws.
    palette.EndUse(e);
    throw;
  }
  palette.EndUse(e);
}

// Returns true while the material wants another pass. It repeats the choice made in ApplyMaterial,
// so that only a material that was really applied is unapplied; a plain palette colour returns
// false and ends the loop in DoRender after one pass.
bool TCAD_Entity::UnApplyMaterial(TRenderContextInfo& rci) {
  if (rci.ignoreMaterials) return false;
  TCAD_DocumentBase* doc = Document();
  bool lit = !HasOption(eoNoLightning);
  const int32_t index = GetDrawColorIndex(lit);
  const TCAD_EntityList* list = FParentEntityList;
  TGLLibMaterial* material = FMaterialInfo.LibMaterial;
  if (index == -2) {
    if (list && list->ListType == TEntityListType::eltBlock && list->BlockMaterialInfo.LibMaterial) {
      return list->BlockMaterialInfo.LibMaterial->UnApply(rci);
    }
    return material != nullptr && material->UnApply(rci);
  }
  if (material != nullptr && doc != nullptr && doc->Globals().Fillmode == 1 &&
      (BlendActive(list) || doc->Fang().FangStyle == TCADFang_Style::fsBlendedAndBold)) {
    return material->UnApply(rci);
  }
  return false;
}

// The parent list decides the width when there is one, taking the parent's selection into account.
// A free-standing entity is drawn one unit wider while selected.
void TCAD_Entity::ApplyLineWidth(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  uint8_t w = FLineWidth;
  if (FParentEntityList) {
    w = FParentEntityList->GetEntityLineWidth(*this, pds.ParentChoosed);
  } else if (Choosed()) {
    w = static_cast<uint8_t>(w + 1);
  }
  rci.gl->LineWidth(static_cast<float>(w));
}

bool TCAD_Entity::UsesLinetypeExpansion(const TCAD_LType* ltype) const {
  return ltype != nullptr && ltype->Linestyle.Flag73 > 0 && !ltype->Handle.empty() && GetLinetypeExpander() != nullptr;
}

// The expansion into dashes is built on the first call and kept in FLTypeElist, so later calls
// only render it. A change to the geometry or line type shows up only after that list has been
// cleared.
void TCAD_Entity::DrawWithLinetype(const TCAD_LType* ltype, TRenderContextInfo& rci, const TParentDrawStates& pds) {
  if (ltype == nullptr || !GetLinetypeExpander()) return;
  if (!FLTypeElist) {
    auto list = std::make_unique<TCAD_EntityList>(Document(), TEntityListType::eltStandard);
    list->BeginWrite();
    try {
      GetLinetypeExpander()(*this, *ltype, *list);
    } catch (...) {
      // EndWrite closes the write on failure too. FLTypeElist is still empty at this point, so the
      // next draw tries again and never sees a half-built list.
      list->EndWrite();
      throw;
    }
    list->EndWrite();
    const bool lit = !HasOption(eoNoLightning);
    for (int32_t i = 0; i < list->Count(); ++i) list->GetEntity(i)->EnableLightning(lit);
    FLTypeElist = std::move(list);
  }
  // The pieces count as selected if either this entity or its parent is, since they are not
  // selected in their own right.
  TParentDrawStates child{pds.ParentChoosed || Choosed()};
  const TSelectDrawStyle style = FParentEntityList ? FParentEntityList->DrawStyle() : TSelectDrawStyle::sdNone;
  FLTypeElist->Render_Primitives(rci, style, child, TRenderMode::rmAll);
}

// Draws the wall between an edge and its copy shifted by FThickness. For p1 (0, 0, 0), p2 (1, 0,
// 0) and thickness 2, the normal is (0, -1, 0).
void TCAD_Entity::DrawThickSegment(gl::RenderApi& api, const geo::TPoint3D& p1_in, const geo::TPoint3D& p2_in,
                                   bool both_sides) {
  geo::TPoint3D p1 = p1_in, p2 = p2_in;
  if (geo::PointsEqual(p1, p2, 0)) return;  // a repeated corner has no wall
  geo::TPoint3D q1 = geo::OffsetZ(p1, FThickness), q2 = geo::OffsetZ(p2, FThickness);
  geo::TPoint3D n = geo::CrossProduct(geo::VectorSubtract(p2, p1), geo::VectorSubtract(q1, p1));
  const double len = geo::VectorLength(n);
  if (len == 0) return;  // no height: no wall
  n = geo::VectorScale(n, 1.0 / len);
  // A negative thickness puts the copy below the edge. Swapping the two and negating the normal
  // gives the same facing as a positive thickness, with the winding still in step with the normal.
  if (FThickness < 0) {
    std::swap(p1, q1);
    std::swap(p2, q2);
    n = geo::VectorNegate(n);
  }
  const bool textured = !FPrivateBrush.empty() && GetPolygonMode() == gl::PolygonMode::Fill;
  // Texture coordinates are generated from two axes lying in the plane of the wall, so the brush
  // pattern follows the wall whatever its direction.
  if (textured) {
    geo::TPoint3D ax, ay;
    geo::OcsToWcs(n, geo::XAxis3D, ax);
    geo::OcsToWcs(n, geo::YAxis3D, ay);
    const double s[4] = {ax.x, ax.y, ax.z, 0}, t[4] = {ay.x, ay.y, ay.z, 0};
    api.Enable(gl::Cap::TextureGenS);
    api.Enable(gl::Cap::TextureGenT);
    api.TexGenEyePlane(gl::TexCoordName::S, s);
    api.TexGenEyePlane(gl::TexCoordName::T, t);
  }
  api.Begin(gl::Primitive::TriangleStrip);
  api.Normal(n);
  api.Vertex(p1);
  api.Vertex(p2);
  api.Vertex(q1);
  api.Vertex(q2);
  api.End();
  // The back is a second strip with each pair of corners exchanged, which reverses the winding to
  // suit the negated normal.
  if (both_sides) {
    api.Begin(gl::Primitive::TriangleStrip);
    api.Normal(geo::VectorNegate(n));
    api.Vertex(p2);
    api.Vertex(p1);
    api.Vertex(q2);
    api.Vertex(q1);
    api.End();
  }
  // Left on, coordinate generation would also affect whatever is drawn next.
  if (textured) {
    api.Disable(gl::Cap::TextureGenS);
    api.Disable(gl::Cap::TextureGenT);
  }
}

// Turns the direction by a right angle in the XY plane: (0, 0) to (1, 0) gives (0, -1, 0). Z is
// ignored, so a vertical segment yields the zero vector, as does an empty one. Negative thickness
// flips the result because the stacked strip then runs downwards and its winding reverses.
geo::TPoint3D TCAD_Entity::SegmentNormal(const geo::TPoint3D& p1, const geo::TPoint3D& p2) const {
  const geo::TPoint3D v{p2.y - p1.y, p1.x - p2.x, 0};
  const double len = geo::VectorLength(v);
  if (len == 0) return {0, 0, 0};
  const geo::TPoint3D n = geo::VectorScale(v, 1.0 / len);
  return FThickness < 0 ? geo::VectorNegate(n) : n;
}

// Draws the wall as one strip divided into Stacks levels. Exchanging the ends with reversed turns
// the wall round, as both winding and normal follow from their order.
void TCAD_Entity::DrawStackedThickSegment(gl::RenderApi& api, geo::TPoint3D p1, geo::TPoint3D p2, bool reversed) {
  if (reversed) std::swap(p1, p2);
  const geo::TPoint3D d = geo::VectorSubtract(p2, p1);
  const double len = geo::VectorLength(d);
  // Outlines repeat corners: a zero-length segment has no wall and no
  // normal, so nothing is drawn for it.
  if (len == 0) return;
  const double h = Stacks > 0 ? FThickness / Stacks : 0;
  const geo::TPoint3D n = SegmentNormal(p1, p2);
  const geo::TPoint3D u = geo::VectorScale(d, 1.0 / len);
  auto vertex = [&](const geo::TPoint3D& v) {
    api.Normal(n);
    // S is the position along the segment's direction and t the height, so the texture runs on
    // without a jump across segments in line with each other.
    api.TexCoord(static_cast<float>(geo::DotProduct(u, v)), static_cast<float>(v.z));
    api.Vertex(v);
  };
  api.Begin(gl::Primitive::TriangleStrip);
  vertex(p1);
  if (Stacks <= 0) {
    vertex(p2);
  } else {
    // With thickness 6 and 3 stacks, h is 2 and the strip visits p1, p2, then both ends at heights
    // 2, 4 and 6: eight vertices. Levels above the first use absolute heights, so the outline is
    // expected at z 0.
    for (int32_t k = 1; k <= Stacks; ++k) {
      vertex(k == 1 ? p2 : geo::TPoint3D{p2.x, p2.y, (k - 1) * h});
      vertex({p1.x, p1.y, k * h});
    }
    vertex({p2.x, p2.y, Stacks * h});
  }
  api.End();
}

}  // namespace velta::cad
