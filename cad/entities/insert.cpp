/*
 * Shows a block at a place, scale and rotation without copying its entities. The block is looked
 * up by name on first need, its base point goes into the insert's matrix, and drawing, measuring
 * and picking send the block's entities through that matrix. Many inserts can share one block, so
 * colour, draw style and parent matrix are written to the block's list just before it is used. The
 * insert's attributes are its own and are handled outside that matrix.
 */
#include "cad/entities/insert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cad/core/document_base.h"
#include "cad/entities/block_list.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"

namespace velta::cad {

namespace {

// An attribute with bit 0 of its flag set is drawn but not picked.
bool IsInvisibleAttrib(const TCAD_Entity& e) {
  const auto* a = dynamic_cast<const TAttrib_*>(&e);
  return a != nullptr && (a->AttribFlag() & 1) != 0;
}

// Resets the parent matrix of a block's list when the scope ends.
struct ParentMatrixScope {
  // The list goes back to the unit matrix, not to the one it had before, so a second scope on the
  // same list would end the first one's effect early.
  ParentMatrixScope(TCAD_EntityList& l, const geo::Matrix& m) : list(l) { list.parentMatrix = m; }
  ~ParentMatrixScope() { list.parentMatrix = geo::UnitMatrix; }
  TCAD_EntityList& list;
};

}  // namespace

// The block is not looked up here; the name is resolved at the first call of Block().
TInsert_::TInsert_(const TEntityArgs& a, const geo::TPoint3D& p1, const geo::TPoint3D& scale, double rotation,
                   double flag44, double flag45, uint8_t flag66, uint8_t flag70, uint8_t flag71,
                   std::u16string block_name)
    : TPoint_(a, rotation, p1),
      FBlockName(std::move(block_name)),
      FScale(scale),
      FFlag44(flag44),
      FFlag45(flag45),
      FFlag66(flag66),
      FFlag70(flag70),
      FFlag71(flag71) {}

TInsert_::~TInsert_() = default;

void TInsert_::Changed() {
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

void TInsert_::SetBlockName(const std::u16string& v) {
  if (v == FBlockName) return;
  FBlockName = v;
  // The block of the old name (or its refusal) no longer holds.
  FBlockPtr = nullptr;
  FBlockRefused = false;
  Changed();
}
// Differences within 1e-10 count as no change, and the old scale stays.
void TInsert_::SetScale(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, FScale, 1e-10)) return;
  FScale = v;
  Changed();
}
void TInsert_::SetFlag44(double v) {
  if (v == FFlag44) return;
  FFlag44 = v;
  Changed();
}
void TInsert_::SetFlag45(double v) {
  if (v == FFlag45) return;
  FFlag45 = v;
  Changed();
}
void TInsert_::SetFlag66(uint8_t v) {
  if (v == FFlag66) return;
  FFlag66 = v;
  Changed();
}
void TInsert_::SetFlag70(uint8_t v) {
  if (v == FFlag70) return;
  FFlag70 = v;
  Changed();
}
void TInsert_::SetFlag71(uint8_t v) {
  if (v == FFlag71) return;
  FFlag71 = v;
  Changed();
}

// Notifies even for an equal angle, and unlike the setters above sends no NotifyEntityDataChange.
void TInsert_::SetAngle(double value) {
  FAngle = value;
  NotifyChange(nullptr);
}

// Finds the block once and keeps the pointer. A name that is not found is looked up again at each
// call, so a block added later is still picked up; a refusal holds until the name changes.
TCAD_Block* TInsert_::Block() {
  if (FBlockPtr == nullptr && !FBlockRefused) {
    TCAD_DocumentBase* doc = Document();
    TCAD_BlockList* blocks = doc ? doc->Blockliste() : nullptr;
    TCAD_Block* found = blocks ? blocks->GetBlockByName(FBlockName) : nullptr;
    // A block that holds this insert, itself or through the blocks it
    // inserts, would be measured and drawn without end (a block file can be
    // made so): the insert that closes the circle has no block, and is not
    // asked again (a block of many such inserts would be walked once for
    // each of them at every call).
    if (found != nullptr && blocks->Reaches(found, FParentEntityList)) {
      found = nullptr;
      FBlockRefused = true;
    }
    FBlockPtr = found;
    // The block's base point is part of the matrix and its entities part of the extents, so both
    // are out of date once the lookup has run.
    SetOption(eoExtentsDirty, true);
    SetOption(eoOCSWCSDirty, true);
  }
  return FBlockPtr;
}

void TInsert_::UpdateOCS_WCS() {
  TPoint_::UpdateOCS_WCS();
  init_OCS_WCS_matrix(FExtrusion);
}

// Builds the whole matrix from the extrusion n, the block and the insert's own fields, and stores
// n as the new extrusion.
void TInsert_::init_OCS_WCS_matrix(const geo::TPoint3D& n) {
  FExtrusion = n;
  if (!FOCS_WCS) FOCS_WCS = std::make_unique<geo::Matrix>();
  // The helper axis must not be nearly parallel to n, or the cross product would be almost 0.
  // Within 1/64 of the z axis y is taken instead: for n = (0, 0, 1), y cross z gives x, then z
  // cross x gives y, so the axes stay as they are.
  const geo::TPoint3D w = (std::fabs(n.x) >= 1.0 / 64 || std::fabs(n.y) >= 1.0 / 64) ? geo::ZAxis3D : geo::YAxis3D;
  geo::TPoint3D ax = geo::CrossProduct(w, n);
  const double lx = geo::VectorLength(ax);
  // The length is 0 for a zero extrusion; the division and the axis step below are then left out.
  if (lx > 0) ax = geo::VectorScale(ax, 1.0 / lx);
  geo::TPoint3D ay = geo::CrossProduct(n, ax);
  const double ly = geo::VectorLength(ay);
  if (ly > 0) ay = geo::VectorScale(ay, 1.0 / ly);
  // The block's base point comes off first, so that it lands on the
  // insertion point whatever the scale and rotation.
  geo::Matrix m = geo::UnitMatrix;
  if (TCAD_Block* b = Block()) m = b->TranslationMatrix();
  // The step multiplied first acts first. With base point (2, 0), scale 3, no rotation and
  // insertion point (10, 0), the block's point (4, 0) goes to (2, 0), (6, 0) and (16, 0). Fp1 is
  // in the insert's own system, so it must be added before the axis step turns the result into
  // world coordinates.
  m = geo::MatrixMultiply(m, geo::ScaleMatrix(FScale));
  m = geo::MatrixMultiply(m, geo::RotationMatrixZ(std::sin(-FAngle), std::cos(-FAngle)));
  m = geo::MatrixMultiply(m, geo::TranslationMatrix(Fp1));
  if (lx > 0) m = geo::MatrixMultiply(m, geo::AxisMatrix(ax, ay, n));
  *FOCS_WCS = m;
}

void TInsert_::NotifyChange(CadObject* sender) {
  TPoint_::NotifyChange(sender);
  if (TCAD_Block* b = Block()) {
    TCAD_EntityList& l = b->EntityList();
    // The entities belong to the block, so this reaches them for every insert that shows it.
    for (int32_t i = 0; i < l.Count(); ++i) l.GetEntity(i)->StructureChanged();
  }
}

void TInsert_::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) {
  TCAD_Entity::DoRender(rci, renderSelf, renderChildren, pds);
  gl::RenderApi& api = *rci.gl;
  TCAD_DocumentBase* doc = Document();
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  const TSelectDrawStyle style = FParentEntityList ? FParentEntityList->DrawStyle() : TSelectDrawStyle::sdNone;
  if (TCAD_Block* b = Block()) {
    TCAD_EntityList& l = b->EntityList();
    // Another insert of the same block may have left its own colour and style on the list, so they
    // are written anew before each drawing.
    l.BeginWrite();
    // 256 means the colour of the layer; when the layer is not found, 7 is used.
    if (FColIndex == 256) {
      const TCAD_Layer* layer = doc ? doc->Layers().GetLayer_ByID(FLayerID) : nullptr;
      l.SetBlockColInx(layer ? layer->ColIndex : 7);
    } else {
      l.SetBlockColInx(FColIndex);
      l.BlockMaterialInfo = FMaterialInfo;
    }
    l.SetDrawStyle(style);
    l.EndWrite();
    // The block's content is drawn as chosen if the insert or anything above it is.
    const TParentDrawStates child{pds.ParentChoosed || Choosed()};
    if (!FBlockName.empty()) {
      // FFlag70 counts columns and FFlag71 rows; a 0 in either draws no copy. With 3 and 2 and the
      // distances 10 and 5, copies stand at x = 0, 10, 20 and y = 0, 5, measured before the
      // insert's scale and rotation.
      for (int c = 0; c < FFlag70; ++c) {
        for (int r = 0; r < FFlag71; ++r) {
          api.PushMatrix();
          api.Translate(c * FFlag44, r * FFlag45, 0);
          b->Render(rci, child);
          api.PopMatrix();
        }
      }
    }
  }
  // The insert's matrix is taken off before the attributes, whose own coordinates already say
  // where they stand.
  api.PopMatrix();
  if (FAttribList && doc != nullptr) {
    FAttribList->BeginWrite();
    FAttribList->SetBlockColInx(FColIndex);
    FAttribList->SetDrawStyle(style);
    FAttribList->EndWrite();
    for (int32_t i = 0; i < FAttribList->Count(); ++i) {
      TCAD_Entity* e = FAttribList->GetEntity(i);
      const TCAD_Layer* layer = doc->Layers().GetLayer_ByID(e->LayerID());
      // An attribute follows its own layer, not the insert's; with the layer hidden or not found
      // it is left out.
      if (layer == nullptr || !layer->Visible) continue;
      if (auto* a = dynamic_cast<TAttrib_*>(e)) a->SetInsertRotation(Angle());
      e->Render(rci, pds);
    }
  }
}

// Attributes widen the extents first and independently of the block. If the block is missing,
// empty or without extents, the mark is set dirty again, so the insert is measured anew the next
// time.
void TInsert_::CalcExtents() {
  if (FAttribList) {
    geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
    if (FAttribList->max_min_extents(emax, emin)) {
      geo::MaxPoint3D(FMaxExtent, emax);
      geo::MinPoint3D(FMinExtent, emin);
      SetOption(eoExtentsDirty, false);
    }
  }
  TCAD_Block* b = Block();
  if (b == nullptr || b->EntityList().Count() == 0) {
    SetOption(eoExtentsDirty, true);
    return;
  }
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  if (!b->EntityList().max_min_extents(emax, emin)) {
    SetOption(eoExtentsDirty, true);
    return;
  }
  auto widen = [&](const geo::Matrix& m) {
    // Under rotation any corner of the block's box can become the outermost, so all eight are
    // transformed. The bits of i choose them: 5 takes the largest x, the smallest y and the
    // largest z.
    for (int i = 0; i < 8; ++i) {
      const geo::TPoint3D c{(i & 1) ? emax.x : emin.x, (i & 2) ? emax.y : emin.y, (i & 4) ? emax.z : emin.z};
      const geo::TPoint3D w = geo::TransformPoint(c, m);
      geo::MaxPoint3D(FMaxExtent, w);
      geo::MinPoint3D(FMinExtent, w);
    }
  };
  const geo::Matrix m = GetOCS_WCS();
  widen(m);
  if (FFlag70 > 1 || FFlag71 > 1) {
    widen(geo::MatrixMultiply(
        m, geo::TranslationMatrix({(FFlag70 - 1) * FFlag44 * FScale.x, (FFlag71 - 1) * FFlag45 * FScale.y, 0})));
  }
  SetOption(eoExtentsDirty, false);
}

void TInsert_::AssignEntity(const TCAD_Entity& source) {
  TPoint_::AssignEntity(source);
  if (const auto* s = dynamic_cast<const TInsert_*>(&source)) {
    SetBlockName(s->FBlockName);
    SetScale(s->FScale);
    SetFlag44(s->FFlag44);
    SetFlag45(s->FFlag45);
    SetFlag66(s->FFlag66);
    SetFlag70(s->FFlag70);
    SetFlag71(s->FFlag71);
    if (s->FAttribList) {
      // The copy gets a list of its own, so later changes to its attributes do not reach the
      // source. A source without attributes leaves the present list as it is.
      FAttribList = std::make_unique<TCAD_EntityList>(Document(), TEntityListType::eltBlock);
      FAttribList->CopyEntityList(s->FAttribList.get());
    }
    // Must come after SetBlockName, which clears both fields when the name changes.
    FBlockPtr = s->FBlockPtr;
    FBlockRefused = s->FBlockRefused;
  }
  NotifyChange(this);
}

void TInsert_::Move_(const geo::TPoint3D& d) {
  // With the extrusion along z both systems have the same axes, and the displacement can be added
  // directly; otherwise the point goes out to world coordinates and back.
  if (geo::PointsEqual(FExtrusion, geo::ZAxis3D, 1e-10)) {
    Fp1 = geo::VectorAdd(Fp1, d);
  } else {
    geo::TPoint3D w, o;
    geo::OcsToWcs(FExtrusion, Fp1, w);
    geo::WcsToOcs(FExtrusion, geo::VectorAdd(w, d), o);
    Fp1 = o;
  }
  // The matrix is rebuilt at once, so NotifyChange below already finds the insert at its new
  // place.
  FOCS_WCS.reset();
  init_OCS_WCS_matrix(FExtrusion);
  if (FAttribList) {
    FAttribList->BeginWrite();
    // The attributes do not hang on the insert's matrix and would stay behind if they were not
    // moved by the same displacement.
    FAttribList->Move_AllEntities(d);
    FAttribList->EndWrite();
  }
  NotifyChange(this);
}

geo::Matrix TInsert_::Combined(const TFangContextInfo& fci) { return PickMatrix(fci); }

bool TInsert_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  // The context is copied because the block's entities need the insert's matrix as their OCS,
  // while the attributes are asked with the caller's. OCS points to the local m, so ctx must not
  // outlive this call.
  TFangContextInfo ctx = fci;
  geo::Matrix m = Combined(fci);
  ctx.OCS = &m;
  if (!FBlockName.empty()) {
    if (TCAD_Block* b = Block()) {
      TCAD_EntityList& l = b->EntityList();
      for (int32_t i = 0; i < l.Count(); ++i) {
        if (l.GetEntity(i)->Is_Point_Inside_Object3D(p, ctx)) return true;
      }
    }
  }
  if (FAttribList) {
    for (int32_t i = 0; i < FAttribList->Count(); ++i) {
      TCAD_Entity* e = FAttribList->GetEntity(i);
      if (!IsInvisibleAttrib(*e) && e->Is_Point_Inside_Object3D(p, fci)) return true;
    }
  }
  return false;
}

bool TInsert_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  TCAD_Block* b = Block();
  if (b == nullptr) return false;
  const geo::Matrix m = Combined(fci);
  TCAD_EntityList& l = b->EntityList();
  for (int c = 0; c < FFlag70; ++c) {
    for (int r = 0; r < FFlag71; ++r) {
      geo::Matrix cell = geo::MatrixMultiply(m, geo::TranslationMatrix({c * FFlag44, r * FFlag45, 0}));
      TFangContextInfo ctx = fci;
      ctx.OCS = &cell;
      for (int32_t i = 0; i < l.Count(); ++i) {
        if (l.GetEntity(i)->IsTouchRect3D(ctx, r1, r2)) return true;
      }
    }
  }
  if (FAttribList) {
    for (int32_t i = 0; i < FAttribList->Count(); ++i) {
      TCAD_Entity* e = FAttribList->GetEntity(i);
      if (!IsInvisibleAttrib(*e) && e->IsTouchRect3D(fci, r1, r2)) return true;
    }
  }
  return false;
}

// Without a name or a block there is nothing that could lie outside, so the answer is true.
// Attribute definitions in the block are passed over, and the insert's own attributes are not
// asked.
bool TInsert_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (FBlockName.empty()) return true;
  TCAD_Block* b = Block();
  if (b == nullptr) return true;
  geo::Matrix m = Combined(fci);
  TFangContextInfo ctx = fci;
  ctx.OCS = &m;
  TCAD_EntityList& l = b->EntityList();
  for (int32_t i = 0; i < l.Count(); ++i) {
    TCAD_Entity* e = l.GetEntity(i);
    if (e->EntityKind() != ekAttdef && !e->IsInsideRect3D(ctx, r1, r2)) return false;
  }
  return true;
}

void TInsert_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) return;
  // The insert enters the list before its block's entities are asked, so it stands ahead of any
  // they add.
  result.EList.push_back(this);
  geo::Matrix m = Combined(fci);
  if (SnapModeOn(osInsertion) && fci.map_fn) {
    if (Check_closest_vertex(fci.map_fn(geo::Origin3D, &m), p, result, osInsertion,
                             geo::TransformPoint(geo::Origin3D, WorldMatrix()))) {
      result.Entity = this;
    }
  }
  if (TCAD_Block* b = Block()) {
    TCAD_EntityList& l = b->EntityList();
    TFangContextInfo ctx = fci;
    ctx.OCS = &m;
    // The block's list serves many inserts; for this walk parentMatrix places it where this insert
    // stands.
    ParentMatrixScope scope(l, GetOCS_WCS());
    for (int32_t i = 0; i < l.Count(); ++i) l.GetEntity(i)->ClosestVertex(p, ctx, result);
  }
}

// Crosses the candidates from inx on with the block's entities. Each candidate is asked with a
// result whose list holds those entities in place of the other candidates. What is found comes
// back through result and not through the return value; a negative inx starts at 0.
bool TInsert_::IsIntersection(geo::ScreenPoint p, int32_t inx, const TFangContextInfo& fci, TFangResult& result) {
  TCAD_Block* b = Block();
  if (b == nullptr) return false;
  TCAD_EntityList& l = b->EntityList();
  geo::Matrix m = Combined(fci);
  TFangContextInfo ctx = fci;
  ctx.OCS = &m;
  for (size_t k = static_cast<size_t>(std::max(inx, 0)); k < result.EList.size(); ++k) {
    TCAD_Entity* candidate = result.EList[k];
    TFangResult copy;
    copy.EList.reserve(static_cast<size_t>(l.Count()));
    for (int32_t i = 0; i < l.Count(); ++i) copy.EList.push_back(l.GetEntity(i));
    // The best snap so far goes in with each candidate and comes back out below, so a later
    // candidate competes with the earlier ones. The entity list is not copied back, which keeps
    // the block's entities out of the caller's candidates.
    copy.closest_vertex = result.closest_vertex;
    copy.OsModeFlag = result.OsModeFlag;
    copy.Distance = result.Distance;
    copy.Entity = result.Entity;
    {
      ParentMatrixScope scope(l, GetOCS_WCS());
      // The insert itself is among the candidates: it would ask its own
      // block again, so only other entities are asked.
      if (candidate != this) candidate->IsIntersection(p, 0, ctx, copy);
    }
    result.closest_vertex = copy.closest_vertex;
    result.OsModeFlag = copy.OsModeFlag;
    result.Distance = copy.Distance;
    result.Entity = copy.Entity;
  }
  return false;
}

}  // namespace velta::cad
