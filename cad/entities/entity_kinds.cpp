/*
 * Teaches the entity factory eight further kinds and makes complete entities for five of them. The
 * two ways are independent: a registered creator builds an entity with neutral attributes and
 * placeholder geometry, which NewItem adds to the list for CopyItem or LoadFromXML to fill, while
 * the add operations call the constructors directly with the document's current attributes and do
 * not look at the registry. RegisterDrawingEntityKinds therefore has to run before a drawing with
 * these kinds is loaded or copied; until then NewItem gives null for them and such entities are
 * left out.
 */
#include "cad/entities/entity_kinds.h"

#include "cad/entities/arc.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/hatch.h"
#include "cad/entities/insert.h"
#include "cad/entities/leader.h"
#include "cad/entities/plane.h"
#include "cad/entities/spline.h"
#include "cad/entities/viewport.h"

namespace velta::cad {

namespace {

// Sets only the owning list and the kind; colour, layer, line type and handle keep the TEntityArgs
// defaults, and AddEntity gives out a handle if that one is empty.
TEntityArgs Neutral(TCAD_EntityList* l, uint8_t kind) {
  TEntityArgs a;
  a.ParentEntityList = l;
  a.EntityKind = kind;
  return a;
}

}  // namespace

void RegisterDrawingEntityKinds() {
  // A function-local static is initialised once, even when threads race for the first call, so
  // later calls skip the lambda and do not overwrite a creator that RegisterKind has replaced
  // since.
  static const bool done = [] {
    TCAD_EntityList::RegisterKind(
        ekArc, [](TCAD_EntityList* l) { return std::make_unique<TArc_>(Neutral(l, ekArc), 0, 0, geo::Origin3D, 0); });
    TCAD_EntityList::RegisterKind(ekEllipse, [](TCAD_EntityList* l) {
      return std::make_unique<TEllipse_>(Neutral(l, ekEllipse), 0, 0, geo::Origin3D, geo::Origin3D, 0);
    });
    TCAD_EntityList::RegisterKind(ekHatch, [](TCAD_EntityList* l) {
      return std::make_unique<THatch_>(Neutral(l, ekHatch), u"", 0, geo::Origin3D, 0);
    });
    TCAD_EntityList::RegisterKind(ekSpline, [](TCAD_EntityList* l) {
      return std::make_unique<TSpline_>(Neutral(l, ekSpline), geo::Origin3D, geo::Origin3D, 3, 0);
    });
    // Scale 1 on each axis and a 1 by 1 array are the neutral values for an insert; a scale of 0
    // would shrink the block to a point.
    TCAD_EntityList::RegisterKind(ekInsert, [](TCAD_EntityList* l) {
      return std::make_unique<TInsert_>(Neutral(l, ekInsert), geo::Origin3D, geo::TPoint3D{1, 1, 1}, 0, 0, 0, 0, 1, 1,
                                        u"");
    });
    TCAD_EntityList::RegisterKind(
        ekViewport, [](TCAD_EntityList* l) { return std::make_unique<TViewport_>(Neutral(l, ekViewport), u""); });
    TCAD_EntityList::RegisterKind(ekLeader,
                                  [](TCAD_EntityList* l) { return std::make_unique<TLeader_>(Neutral(l, ekLeader)); });
    TCAD_EntityList::RegisterKind(
        ekPlane, [](TCAD_EntityList* l) { return std::make_unique<TPlane_>(Neutral(l, ekPlane), 0, geo::Origin3D); });
    return true;
  }();
  (void)done;
}

// The constructor takes the degree before the flag, the reverse of the parameters here; both are
// integers, so the compiler may accept a swap silently.
TSpline_* TCAD_EntityList::AddSpline(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                     const geo::TPoint3D& p3, const geo::TPoint3D& p4, uint8_t spline_flag,
                                     int32_t degree) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TSpline_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ekSpline), p3, p4, degree,
                                            spline_flag));
}

TInsert_* TCAD_EntityList::AddInsert(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                     double thickness, double rotation, const std::u16string& block_name,
                                     const geo::TPoint3D& start, const geo::TPoint3D& scale, double flag44,
                                     double flag45, uint8_t flag66, uint8_t flag70, uint8_t flag71) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TInsert_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekInsert), start,
                                            scale, rotation, flag44, flag45, flag66, flag70, flag71, block_name));
}

THatch_* TCAD_EntityList::AddHatch(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                   const std::u16string& name, double angle, const geo::TPoint3D& p1,
                                   uint8_t solid_fill) {
  WriteBracket w(*this);
  return AddMade(
      std::make_unique<THatch_>(CurrentArgs(lw, lts, visibility, extrusion, 0, ekHatch), name, angle, p1, solid_fill));
}

TViewport_* TCAD_EntityList::AddViewport(double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                         const std::u16string& name) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TViewport_>(CurrentArgs(1, lts, visibility, extrusion, 0, ekViewport), name));
}

TLeader_* TCAD_EntityList::AddLeader(double lts, uint8_t visibility, const geo::TPoint3D& extrusion) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TLeader_>(CurrentArgs(1, lts, visibility, extrusion, 0, ekLeader)));
}

}  // namespace velta::cad
