/*
 * Owns the entities in one vector and sends every addition through AddEntity or
 * AddEntityWithParent, which hook the entity's OnChange to this list, see to its handle and
 * notify. A later change in an entity comes back through EntityChanged and goes on to the document
 * and the list's own OnChange. Before an entity leaves the list or dies, its hook is cleared,
 * because the hook holds a pointer to this list. Changing operations hold a WriteBracket, which
 * counts FAccessflag up and down again even on an exception, so they can call each other freely.
 * NewItem finds its creators in a static registry by kind code.
 */
#include "cad/entities/entity_list.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "cad/core/document_base.h"
#include "cad/entities/arrow.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list_shapes.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/point.h"
#include "geometry/xml/xml_values.h"

namespace velta::cad {

namespace {

TEntityArgs Neutral(TCAD_EntityList* list, uint8_t kind) {
  TEntityArgs a;
  a.ParentEntityList = list;
  a.EntityKind = kind;
  return a;
}

// Built on first use, so a RegisterKind call from another module's static initialisation already
// finds the built-in kinds, whatever the order in which the modules start.
std::map<uint8_t, TCAD_EntityList::Creator>& Registry() {
  static std::map<uint8_t, TCAD_EntityList::Creator> registry = [] {
    std::map<uint8_t, TCAD_EntityList::Creator> r;
    r[ekPoint] = [](TCAD_EntityList* l) { return std::make_unique<TPoint_>(Neutral(l, ekPoint), 0, geo::Origin3D); };
    r[ekLine] = [](TCAD_EntityList* l) {
      return std::make_unique<TLine_>(Neutral(l, ekLine), geo::Origin3D, geo::Origin3D);
    };
    r[ekCircle] = [](TCAD_EntityList* l) {
      return std::make_unique<TCircle_>(Neutral(l, ekCircle), 0, geo::Origin3D, 0);
    };
    r[ekRay] = [](TCAD_EntityList* l) {
      return std::make_unique<TRay_>(Neutral(l, ekRay), geo::Origin3D, geo::Origin3D);
    };
    r[ekLWPolyline] = [](TCAD_EntityList* l) {
      return std::make_unique<TLWPolyline_>(Neutral(l, ekLWPolyline), geo::TPointList{}, nullptr, 0, 0, 0);
    };
    r[ekArrow] = [](TCAD_EntityList* l) {
      return std::make_unique<TArrow_>(Neutral(l, ekArrow), 8, 0, 0, 0, 0, geo::Origin3D);
    };
    r[ekRoundArrow] = [](TCAD_EntityList* l) {
      return std::make_unique<TRoundArrow_>(Neutral(l, ekRoundArrow), 8, 0, 0, 0, 0, 0, 0, geo::Origin3D);
    };
    // The map is handed over by reference because RegisterKind would call Registry again while its
    // static is still being initialised, which is undefined behaviour.
    RegisterTextAndSurfaceKinds(r);
    return r;
  }();
  return registry;
}

}  // namespace

// A second registration of the same kind replaces the first, built-in kinds included.
void TCAD_EntityList::RegisterKind(uint8_t kind, Creator creator) { Registry()[kind] = std::move(creator); }
bool TCAD_EntityList::KindRegistered(uint8_t kind) { return Registry().count(kind) != 0; }

TCAD_EntityList::TCAD_EntityList(TCAD_DocumentBase* document, TEntityListType list_type)
    : ListType(list_type), FDocument(document) {}

TCAD_EntityList::~TCAD_EntityList() {
  BeginWrite();
  // The owner's callbacks go first, so nothing that happens while the entities die can call into
  // an owner that may itself be half destroyed.
  OnChange = nullptr;
  OnDataChange = nullptr;
  // Entities go from the last to the first; none of them notifies us any more.
  for (auto& e : FEntities) e->OnChange = nullptr;
  FEntities.clear();
  EndWrite();
}

// For the steps that cannot do without a document: giving out handles, reading the current
// attributes and rendering. Methods that can go on without one test FDocument themselves.
TCAD_DocumentBase& TCAD_EntityList::RequireDocument() const {
  if (FDocument == nullptr) throw std::logic_error("entity list without a document");
  return *FDocument;
}

// Like the two setters below, this raises the access count only when the value really changes, and
// notifies nobody; a caller that needs a redraw has to ask for it.
void TCAD_EntityList::SetDrawStyle(TSelectDrawStyle s) {
  if (s == FDrawStyle) return;
  WriteBracket w(*this);
  FDrawStyle = s;
}

void TCAD_EntityList::SetBlockColInx(int32_t v) {
  if (v == FBlockcolinx) return;
  WriteBracket w(*this);
  FBlockcolinx = v;
}

void TCAD_EntityList::SetParentObject(CadTreeNode* node) {
  if (node == FParentObject) return;
  WriteBracket w(*this);
  FParentObject = node;
}

TCAD_Entity* TCAD_EntityList::GetEntity(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FEntities[static_cast<size_t>(index)].get();
}

// Leaves the entity's parent list as it is, so the entity must have been made for this list;
// AddEntityWithParent is for the others. A null entity gives false and no notification.
bool TCAD_EntityList::AddEntity(std::unique_ptr<TCAD_Entity> entity) {
  if (!entity) return false;
  WriteBracket w(*this);
  // The raw pointer is taken before the move, since the unique_ptr is empty after push_back.
  TCAD_Entity* e = entity.get();
  e->OnChange = [this](CadObject* s) { EntityChanged(s); };
  FEntities.push_back(std::move(entity));
  // An entity that brings a handle keeps it. Only an empty handle takes the next one from the
  // document, so a list without a document can still hold entities that have theirs.
  if (e->Entityhandle().empty()) e->SetEntityhandle(RequireDocument().Globals().IncHandseed());
  if (FDocument) e->StructureChanged();
  ChangeNotification(this);
  DataChangeNotification(this);
  return true;
}

bool TCAD_EntityList::AddEntityWithParent(std::unique_ptr<TCAD_Entity> entity) {
  if (!entity) return false;
  WriteBracket w(*this);
  TCAD_Entity* e = entity.get();
  e->SetParentEntityList(this);
  e->OnChange = [this](CadObject* s) { EntityChanged(s); };
  FEntities.push_back(std::move(entity));
  if (e->Entityhandle().empty()) e->SetEntityhandle(RequireDocument().Globals().IncHandseed());
  e->StructureChanged();
  ChangeNotification(this);
  DataChangeNotification(this);
  return true;
}

// Both notifications go out even when the entity was not found. The indexes of the entities behind
// the removed one drop by one.
std::unique_ptr<TCAD_Entity> TCAD_EntityList::ExtractEntity(TCAD_Entity* entity) {
  WriteBracket w(*this);
  std::unique_ptr<TCAD_Entity> out;
  auto it = std::find_if(FEntities.begin(), FEntities.end(), [&](const auto& p) { return p.get() == entity; });
  if (it != FEntities.end()) {
    out = std::move(*it);
    FEntities.erase(it);
    out->OnChange = nullptr;
  }
  ChangeNotification(this);
  DataChangeNotification(this);
  return out;
}

// With delete_entity true the local pointer frees the entity on return, after the notifications
// have been sent. The result is true even when the entity was not in the list.
bool TCAD_EntityList::RemoveEntity(TCAD_Entity* entity, bool delete_entity) {
  std::unique_ptr<TCAD_Entity> e = ExtractEntity(entity);
  if (!delete_entity) (void)e.release();  // the caller owns it from now on
  return true;
}

void TCAD_EntityList::Clear() {
  WriteBracket w(*this);
  for (auto& e : FEntities) e->OnChange = nullptr;
  FEntities.clear();
  ChangeNotification(this);
  DataChangeNotification(this);
}

// Takes the entities from the back, so the result is in reverse order: a list of A, B, C comes
// back as C, B, A. Only the data change is reported; OnChange is not called.
std::vector<std::unique_ptr<TCAD_Entity>> TCAD_EntityList::ClearListOnly() {
  WriteBracket w(*this);
  std::vector<std::unique_ptr<TCAD_Entity>> out;
  while (!FEntities.empty()) {
    out.push_back(std::move(FEntities.back()));
    FEntities.pop_back();
    out.back()->OnChange = nullptr;
  }
  DataChangeNotification(this);
  return out;
}

// The new entity is already in the list when it is returned, and the list keeps owning it. An
// unregistered kind adds nothing but still sends the change notification.
TCAD_Entity* TCAD_EntityList::NewItem(uint8_t kind) {
  WriteBracket w(*this);
  TCAD_Entity* result = nullptr;
  auto it = Registry().find(kind);
  if (it != Registry().end()) {
    std::unique_ptr<TCAD_Entity> e = it->second(this);
    result = e.get();
    AddEntity(std::move(e));
  }
  ChangeNotification(this);
  return result;
}

TCAD_Entity* TCAD_EntityList::CopyItem(const TCAD_Entity& source) {
  WriteBracket w(*this);
  TCAD_Entity* e = NewItem(source.EntityKind());
  if (e != nullptr) {
    e->AssignEntity(source);
    // The hook is set once more after AssignEntity, so it points to this list whatever the
    // assignment did to it.
    e->OnChange = [this](CadObject* s) { EntityChanged(s); };
  }
  ChangeNotification(this);
  return e;
}

void TCAD_EntityList::CopyEntityList(const TCAD_EntityList* source) {
  // A list cannot be copied onto itself: CopyItem would append to the vector the loop is walking
  // through and invalidate its iterators.
  if (source == nullptr || source == this) return;
  WriteBracket w(*this);
  // The document is taken over before the loop because new entities may need a handle from it.
  // Entities already in this list stay, and the copies go behind them.
  FDocument = source->FDocument;
  for (const auto& e : source->FEntities) CopyItem(*e);
}

// Replaces the contents, unlike CopyEntityList. List type, parent object and callbacks stay those
// of this list. A null source only empties the list and keeps its document and styles. Entities of
// an unregistered kind are dropped, so the copy can be shorter than the source.
void TCAD_EntityList::assign(const TCAD_EntityList* source) {
  if (source == this) return;
  WriteBracket w(*this);
  for (auto& e : FEntities) e->OnChange = nullptr;
  FEntities.clear();
  if (source != nullptr) {
    FEntities.reserve(source->FEntities.size());
    FDocument = source->FDocument;
    FDrawStyle = source->FDrawStyle;
    FBlockcolinx = source->FBlockcolinx;
    BlockMaterialInfo = source->BlockMaterialInfo;
    for (const auto& e : source->FEntities) CopyItem(*e);
    ListFlag = source->ListFlag;
  }
  DataChangeNotification(this);
  ChangeNotification(this);
}

// The count is room on top of the present entities: 10 entities and a count of 5 reserve 15
// places. Both a count of 0 and a failed allocation give false, and the entities stay untouched.
bool TCAD_EntityList::ReserveCapacity(uint16_t count) {
  if (count == 0) return false;
  try {
    FEntities.reserve(FEntities.size() + count);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Searches from the front, so with duplicate handles the first entity wins.
TCAD_Entity* TCAD_EntityList::GetEntityByHandle(const std::u16string& handle) const {
  for (const auto& e : FEntities) {
    if (e->Entityhandle() == handle) return e.get();
  }
  return nullptr;
}

void TCAD_EntityList::ChooseAll(bool choosed) {
  for (auto& e : FEntities) e->SetChoosed(choosed);
}

void TCAD_EntityList::Move_AllEntities(const geo::TPoint3D& d) {
  WriteBracket w(*this);
  for (auto& e : FEntities) e->Move_(d);
}

void TCAD_EntityList::ClearAllLtypeELists() {
  WriteBracket w(*this);
  for (auto& e : FEntities) e->DeleteLineTypeEntityList();
}

void TCAD_EntityList::GetCurrentIndexValues(int16_t& col_index, int32_t& layer_id, int32_t& linetype_id,
                                            std::u16string& entity_handle) {
  WriteBracket w(*this);
  TCAD_DocumentBase& doc = RequireDocument();
  entity_handle.clear();
  col_index = doc.CurrentColIndex;
  // Without a current entry the first one becomes current; its ID is what
  // the new entity gets (0 for an empty table).
  if (doc.CurrentLayer == nullptr && doc.Layers().Count() > 0) doc.CurrentLayer = doc.Layers().GetLayer(0);
  layer_id = doc.CurrentLayer ? doc.CurrentLayer->ID : 0;
  if (doc.CurrentLType == nullptr && doc.LTypes().Count() > 0) doc.CurrentLType = doc.LTypes().GetLType(0);
  linetype_id = doc.CurrentLType ? doc.CurrentLType->ID : 0;
  // A current handle that is not empty ends up in the new entity and AddEntity keeps it; an empty
  // one lets AddEntity take the next from the document.
  entity_handle = doc.CurrentEntityhandle;
}

TEntityArgs TCAD_EntityList::CurrentArgs(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                         double thickness, uint8_t kind) {
  TEntityArgs a;
  GetCurrentIndexValues(a.ColIndex, a.LayerID, a.LinetypeID, a.Entityhandle);
  a.LineWidth = lw;
  a.LineTypeScale = lts;
  // The stored flag is the reverse of the parameter: 0 becomes true, 1 and every other value
  // false.
  a.Visibility = visibility == 0;
  a.Extrusion = extrusion;
  a.Thickness = thickness;
  a.ParentEntityList = this;
  a.EntityKind = kind;
  return a;
}

// Shows the pattern of the add operations: CurrentArgs collects the attributes, then AddMade hands
// the entity to AddEntity and returns a plain pointer that is valid while the entity exists. The
// brackets nest: starting from 0, the access count is 1 here, 2 in AddEntity, 3 in
// ChangeNotification, and 0 again at the end.
TPoint_* TCAD_EntityList::AddPoint(double lts, uint8_t visibility, const geo::TPoint3D& extrusion, double thickness,
                                   double angle, const geo::TPoint3D& p1) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TPoint_>(CurrentArgs(1, lts, visibility, extrusion, thickness, ekPoint), angle, p1));
}

TLine_* TCAD_EntityList::AddLine(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                 double thickness, const geo::TPoint3D& p1, const geo::TPoint3D& p2) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TLine_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekLine), p1, p2));
}

TRay_* TCAD_EntityList::AddRay(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                               double thickness, const geo::TPoint3D& p1, const geo::TPoint3D& p2) {
  WriteBracket w(*this);
  return AddMade(std::make_unique<TRay_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekRay), p1, p2));
}

TCircle_* TCAD_EntityList::AddCircle(uint8_t lw, double lts, uint8_t visibility, const geo::TPoint3D& extrusion,
                                     double thickness, double angle, const geo::TPoint3D& p1, double radius) {
  WriteBracket w(*this);
  return AddMade(
      std::make_unique<TCircle_>(CurrentArgs(lw, lts, visibility, extrusion, thickness, ekCircle), angle, p1, radius));
}

// Blending and alpha must both agree: a blended material with a front diffuse alpha of 1 still
// counts as solid, as does an entity without a library material.
bool TCAD_EntityList::IsTransparent(const TCAD_Entity& entity) {
  const TGLLibMaterial* m = entity.MaterialInfo().LibMaterial;
  return m != nullptr && m->IsBlended() && m->Front.Diffuse().Color().a < 1.0f;
}

void TCAD_EntityList::Render_Primitives(TRenderContextInfo& rci, TSelectDrawStyle draw_style,
                                        const TParentDrawStates& pds, TRenderMode mode) {
  TCAD_DocumentBase& doc = RequireDocument();
  // sdNone means no new style, so the style of an earlier call stays in force.
  if (draw_style != TSelectDrawStyle::sdNone) FDrawStyle = draw_style;
  const bool selected =
      FParentObject != nullptr && doc.Fang().SelectedConstr.IndexOfNumber(FParentObject->NodeID()) >= 0;
  // Entities in a row mostly share their layer: the last lookup serves
  // again (the tables do not change while a list is drawn).
  int32_t last_layer_id = 0;
  const TCAD_Layer* last_layer = nullptr;
  // Needed because 0 is also a possible layer ID: without the flag, a first entity on layer 0
  // would match the starting value and be skipped for its null layer, with no lookup made.
  bool looked_up = false;
  for (size_t i = 0; i < FEntities.size(); ++i) {
    TCAD_Entity& e = *FEntities[i];
    const bool transparent = IsTransparent(e);
    const bool in_pass = !((mode == TRenderMode::rmSolidOnly && transparent) ||
                           (mode == TRenderMode::rmTransparentOnly && !transparent));
    // An entity of another pass only marks the list selected, which it may
    // be already.
    if (!in_pass && (!selected || FDrawStyle == TSelectDrawStyle::sdSelected)) continue;
    if (!looked_up || e.LayerID() != last_layer_id) {
      last_layer_id = e.LayerID();
      last_layer = doc.Layers().GetLayer_ByID(last_layer_id);
      looked_up = true;
    }
    if (last_layer == nullptr || !last_layer->Visible || !e.Visibility()) continue;
    // Reached only for an entity that is visible on a visible layer, so a selected list with
    // nothing to show keeps its style. It comes before Render, so GetEntityLineWidth already sees
    // the selected style for this entity.
    if (selected) FDrawStyle = TSelectDrawStyle::sdSelected;
    if (!in_pass) continue;
    e.Render(rci, pds);
  }
}

bool TCAD_EntityList::max_min_extents(geo::TPoint3D& emax, geo::TPoint3D& emin) {
  WriteBracket w(*this);
  bool any = false;
  // The call stands to the left of the or; the other way round, the first entity with extents
  // would short-circuit the calls for the rest. All entities work on the same two points, which
  // are not initialised here.
  for (auto& e : FEntities) any = e->max_min_extents(emax, emin) || any;
  return any;
}

void TCAD_EntityList::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  for (auto& e : FEntities) e->ClosestVertex(p, fci, result);
}

// A list without a parent object answers true at once, without a look at the entity's flag or
// layer. Otherwise the entity, the parent node and, depending on the node type, its owners must be
// visible: types 102 and 3 check two levels up, 101 and 2 one level, others none. A missing owner
// on a checked level counts as hidden, and so does a list type other than eltStandard.
bool TCAD_EntityList::GetEntityVisible(const TCAD_Entity* entity) const {
  if (entity == nullptr) return false;
  if (FParentObject == nullptr) return true;
  bool v = entity->Visibility() && FParentObject->NodeVisible();
  const int32_t typ = FParentObject->NodeTypID();
  CadTreeNode* owner = FParentObject->OwnerNode();
  if (typ == 102 || typ == 3) {
    v = v && owner != nullptr && owner->NodeVisible();
    CadTreeNode* floor = owner ? owner->OwnerNode() : nullptr;
    v = v && floor != nullptr && floor->NodeVisible();
  } else if (typ == 101 || typ == 2) {
    v = v && owner != nullptr && owner->NodeVisible();
  }
  v = v && ListType == TEntityListType::eltStandard;
  if (!v || FDocument == nullptr) return false;
  const TCAD_Layer* layer = FDocument->Layers().GetLayer_ByID(entity->LayerID());
  return layer != nullptr && layer->Visible;
}

// Starts again from the entity's own width for a chosen parent, so the two choices do not add up,
// while the bold selection style does come on top. In a block list, width 3 with entity and parent
// both chosen gives 4, and 5 if the list is also drawn selected in a bold style.
uint8_t TCAD_EntityList::GetEntityLineWidth(const TCAD_Entity& entity, bool parent_choosed) const {
  uint8_t w = entity.Choosed() ? static_cast<uint8_t>(entity.LineWidth() + 1) : entity.LineWidth();
  if ((ListType == TEntityListType::eltBlock || ListType == TEntityListType::eltLinetype) && parent_choosed) {
    w = static_cast<uint8_t>(entity.LineWidth() + 1);
  }
  if (FDrawStyle == TSelectDrawStyle::sdSelected && FDocument != nullptr) {
    const TCADFang_Style s = FDocument->Fang().FangStyle;
    if (s == TCADFang_Style::fsFangBold || s == TCADFang_Style::fsRed_and_Bold ||
        s == TCADFang_Style::fsBlendedAndBold) {
      w = static_cast<uint8_t>(w + 1);
    }
  }
  return w;
}

const TCAD_LType* TCAD_EntityList::GetEntityLType(const TCAD_Entity& entity) const {
  if (FDocument == nullptr) return nullptr;
  const TCAD_LTypeList& table = FDocument->LTypes();
  int32_t i = table.IndexOfID(entity.LinetypeID());
  // An unknown line type ID falls back to the first table entry.
  if (i < 0 || i >= table.Count()) i = 0;
  const TCAD_LType* l = table.GetLType(i);
  if (l == nullptr) return nullptr;
  // ByLayer is resolved before ByBlock, so a layer whose own line type is ByBlock still goes
  // through the second step. LinetypeIndex is a position in the table, not an ID: 2 means the
  // third entry.
  if (l->Name == u"ByLayer") {
    const TCAD_Layer* layer = FDocument->Layers().GetLayer_ByID(entity.LayerID());
    l = layer ? table.GetLType(layer->LinetypeIndex) : nullptr;
    if (l == nullptr) return nullptr;
  }
  if (l->Name == u"ByBlock") {
    return ListType == TEntityListType::eltBlock ? FDocument->CurrentLType : table.GetLType(0);
  }
  return l;
}

// Passes the sender on unchanged, so OnChange learns which entity changed and not only that the
// list did.
void TCAD_EntityList::EntityChanged(CadObject* sender) {
  WriteBracket w(*this);
  if (auto* e = dynamic_cast<TCAD_Entity*>(sender); e != nullptr && FDocument != nullptr) e->StructureChanged();
  ChangeNotification(sender);
}

// Reports the entities of another list through this list's chain, with this list's document and
// OnChange; they stay in the other list.
void TCAD_EntityList::EntitiesChanged(TCAD_EntityList& other) {
  WriteBracket w(*this);
  for (auto& e : other.FEntities) EntityChanged(e.get());
}

void TCAD_EntityList::ChangeNotification(CadObject* sender) {
  WriteBracket w(*this);
  if (FDocument) FDocument->DrawingChanged();
  if (OnChange) OnChange(sender);
}

// Unlike ChangeNotification, this also marks the parent object as changed. It is sent when
// entities join or leave the list, whereas EntityChanged uses only the other one.
void TCAD_EntityList::DataChangeNotification(CadObject* sender) {
  if (FDocument) FDocument->DrawingChanged();
  if (FParentObject) FParentObject->MarkChanged();
  if (OnDataChange) OnDataChange(sender);
}

bool TCAD_EntityList::SaveToXML(pugi::xml_node parent, const std::u16string& name) {
  pugi::xml_node n = parent.append_child("entitylist");
  geo::XMLSetName(n, name);
  geo::XMLAddInt(FAccessflag, n, u"accessflag");
  geo::XMLAddInt(FBlockcolinx, n, u"FBlockcolinx");
  geo::XMLAddInt(ListFlag, n, u"FListFlag");
  // The enums are stored as numbers, so reordering their values would change the meaning of saved
  // drawings.
  geo::XMLAddInt(static_cast<int32_t>(FDrawStyle), n, u"FDrawStyle");
  geo::XMLAddInt(static_cast<int32_t>(ListType), n, u"FListType");
  bool ok = true;
  // The save stands before the and, so a failed entity does not keep the later ones from being
  // written.
  for (auto& e : FEntities) ok = e->SaveToXML(n, u"") && ok;
  return ok;
}

// The list is emptied before the node is checked, so a wrong or missing element gives false and an
// empty list. Children with a name are fields of the list, those without are entities. An entity
// of an unregistered kind is skipped and does not turn the result false.
bool TCAD_EntityList::LoadFromXML(pugi::xml_node node) {
  Clear();
  if (!node || std::string(node.name()) != "entitylist") return false;
  bool ok = true;
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    if (!geo::XMLGetName(c, name)) {
      uint8_t kind = 0;
      if (std::string(c.name()) == "entity" && geo::XMLGetEntityKind(c, kind)) {
        if (TCAD_Entity* e = NewItem(kind)) {
          ok = e->LoadFromXML(c) && ok;
          // NewItem added the entity with neutral geometry, so its coordinate systems and extents
          // are worked out again from the loaded values, even if the load reported a failure.
          e->UpdateOCS_WCS();
          e->CalcExtents();
        }
      }
      continue;
    }
    // Out-of-range stored values keep the field as it was; other names are
    // not read at all.
    if (name != u"accessflag" && name != u"FBlockcolinx" && name != u"FListFlag" && name != u"FDrawStyle" &&
        name != u"FListType")
      continue;
    const int32_t v = geo::XMLGetIntChecked(c, 0);
    if (name == u"accessflag") {
      FAccessflag = v;
    } else if (name == u"FBlockcolinx") {
      FBlockcolinx = v;
    } else if (name == u"FListFlag") {
      ListFlag = v;
    } else if (name == u"FDrawStyle") {
      if (v >= 0 && v <= 3) FDrawStyle = static_cast<TSelectDrawStyle>(v);
    } else if (name == u"FListType") {
      // 0 to 5 covers the six list types from eltStandard to eltAttrib; a new type needs a higher
      // limit here or it will not survive loading.
      if (v >= 0 && v <= 5) ListType = static_cast<TEntityListType>(v);
    }
  }
  return ok;
}

}  // namespace velta::cad
