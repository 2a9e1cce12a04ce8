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

TEntityArgs Neutral(TCAD_EntityList* l, uint8_t kind) {
  TEntityArgs a;
  a.ParentEntityList = l;
  a.EntityKind = kind;
  return a;
}

}  // namespace

void RegisterDrawingEntityKinds() {
  static const bool done = [] {
    TCAD_EntityList::RegisterKind(ekArc, [](TCAD_EntityList* l) {
      return std::make_unique<TArc_>(Neutral(l, ekArc), 0, 0, geo::Origin3D, 0);
    });
    TCAD_EntityList::RegisterKind(ekEllipse, [](TCAD_EntityList* l) {
      return std::make_unique<TEllipse_>(Neutral(l, ekEllipse), 0, 0, geo::Origin3D, geo::Origin3D, 0);
    });
    TCAD_EntityList::RegisterKind(ekHatch, [](TCAD_EntityList* l) {
      return std::make_unique<THatch_>(Neutral(l, ekHatch), u"", 0, geo::Origin3D, 0);
    });
    TCAD_EntityList::RegisterKind(ekSpline, [](TCAD_EntityList* l) {
      return std::make_unique<TSpline_>(Neutral(l, ekSpline), geo::Origin3D, geo::Origin3D, 3, 0);
    });
    TCAD_EntityList::RegisterKind(ekInsert, [](TCAD_EntityList* l) {
      return std::make_unique<TInsert_>(Neutral(l, ekInsert), geo::Origin3D, geo::TPoint3D{1, 1, 1}, 0, 0, 0, 0, 1,
                                        1, u"");
    });
    TCAD_EntityList::RegisterKind(ekViewport, [](TCAD_EntityList* l) {
      return std::make_unique<TViewport_>(Neutral(l, ekViewport), u"");
    });
    TCAD_EntityList::RegisterKind(ekLeader, [](TCAD_EntityList* l) {
      return std::make_unique<TLeader_>(Neutral(l, ekLeader));
    });
    TCAD_EntityList::RegisterKind(ekPlane, [](TCAD_EntityList* l) {
      return std::make_unique<TPlane_>(Neutral(l, ekPlane), 0, geo::Origin3D);
    });
    return true;
  }();
  (void)done;
}

}  // namespace velta::cad
