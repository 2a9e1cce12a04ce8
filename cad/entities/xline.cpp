/*
 * Draws a construction line by working out its two end points afresh on every list build and
 * sending them as a line strip, unless the entity's linetype asks for expansion.
 */
#include "cad/entities/xline.h"

#include <cmath>

#include "cad/entities/entity_list.h"

namespace velta::cad {

namespace {

// With a zero direction both ends would fall on P1 and the line would collapse; a NaN length also
// fails the test and gives +X.
geo::TPoint3D DirectionOrX(const geo::TPoint3D& d) { return geo::VectorLength(d) > 0 ? d : geo::XAxis3D; }

}  // namespace

TXLine_::TXLine_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& direction)
    : TRay_(a, p1, DirectionOrX(direction)) {
  FCalculatedP2 = geo::Origin3D;
}

void TXLine_::CalculateEnds() {
  // P1 at x = 0, direction +X and Length 10 give ends at x = -5 and x = 5.
  FCalculatedP1 = geo::VectorSubtract(Fp1, geo::VectorScale(Fp2, Length / 2));
  FCalculatedP2 = geo::VectorAdd(Fp1, geo::VectorScale(Fp2, Length / 2));
}

void TXLine_::BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) {
  CalculateEnds();
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  const TCAD_LType* lt = FParentEntityList ? FParentEntityList->GetEntityLType(*this) : nullptr;
  if (UsesLinetypeExpansion(lt)) {
    DrawWithLinetype(lt, rci, pds);
  } else {
    api.MultMatrix(GetOCS_WCS());
    api.Begin(gl::Primitive::LineStrip);
    api.Vertex(FCalculatedP1);
    api.Vertex(FCalculatedP2);
    // Any nonzero thickness, negative included, turns the strip into a closed rectangle swept
    // along the extrusion.
    if (std::fabs(FThickness) > 0) {
      const geo::TPoint3D up = geo::VectorScale(FExtrusion, FThickness);
      api.Vertex(geo::VectorAdd(FCalculatedP2, up));
      api.Vertex(geo::VectorAdd(FCalculatedP1, up));
      api.Vertex(FCalculatedP1);
    }
    api.End();
  }
  api.PopMatrix();
}

// p2 is handed on as the direction, not as a second point of the line.
TXLine_* TCAD_EntityList::AddXLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                   double thickness, const geo::TPoint3D& p1, const geo::TPoint3D& p2) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TXLine_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekXLine), p1, p2));
}

}  // namespace velta::cad
