// The dimension-style table in the object store: one object per style with
// one short property per variable, the list's image carried as a blob field.
#include <exception>
#include <vector>

#include "cad/core/dimstyle_list.h"
#include "cad/core/document_base.h"
#include "objectstore/structured.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::cad {

namespace {

using store::TUniversalObject;

// The overload is picked by the field's type, so one macro line serves all three kinds. A 32-bit
// integer would be ambiguous between the first two, which is why the ID is stored by a direct
// call.
void Put(TUniversalObject& o, int32_t id, int16_t v) { store::SetShortProp_SmallInt(&o, v, id); }
void Put(TUniversalObject& o, int32_t id, double v) { store::SetShortProp_Double(&o, v, id); }
void Put(TUniversalObject& o, int32_t id, const std::u16string& v) { store::SetShortProp_Text(&o, v, id); }

// The load macro builds the names of these readers from the kind column, so a new kind in the
// field list needs a Get function of that name.
int16_t GetI16(const TUniversalObject& o, int32_t id) {
  int16_t v = 0;
  if (!store::GetShortProp_SmallInt(&o, id, v)) v = 0;
  return v;
}
double GetF64(const TUniversalObject& o, int32_t id) {
  double v = 0;
  if (!store::GetShortProp_Double(&o, id, v)) v = 0;
  return v;
}
std::u16string GetTXT(const TUniversalObject& o, int32_t id) {
  std::u16string v;
  if (!store::GetShortProp_Text(&o, id, v)) v.clear();
  return v;
}

// These share one number range with the variables, whose ids end at 70. A new variable must avoid
// 71 to 74, and an id in use must not change, or stored styles would be read wrongly.
constexpr int32_t kNameId = 71, kHandleId = 72, kIdId = 73, kFlagId = 74;

}  // namespace

void TCAD_DimStyle::SaveTo_UniObject(store::TUniversalObject& o) const {
  Put(o, kNameId, FDimStyle_Name);
  Put(o, kHandleId, FDimStyle_Handle);
  store::SetShortProp_LongInt(&o, FDimStyle_ID, kIdId);
  Put(o, kFlagId, FDimStyleflag);
#define VELTA_DIM_SAVE(name, kind, def, id) Put(o, id, F##name);
  VELTA_DIMSTYLE_FIELDS(VELTA_DIM_SAVE)
#undef VELTA_DIM_SAVE
}

// Goes through the setters, so an owning table is marked changed if a value differs. A missing
// variable replaces the default: without its property DIMTXT becomes 0, not 2.5.
void TCAD_DimStyle::LoadFrom_UniObject(const store::TUniversalObject& o) {
  SetDimStyle_Name(GetTXT(o, kNameId));
  SetDimStyle_Handle(GetTXT(o, kHandleId));
  int32_t id = 0;
  if (!store::GetShortProp_LongInt(&o, kIdId, id)) id = 0;
  SetDimStyle_ID(id);
  SetDimStyleflag(GetI16(o, kFlagId));
#define VELTA_DIM_LOAD(name, kind, def, id) Set##name(Get##kind(o, id));
  VELTA_DIMSTYLE_FIELDS(VELTA_DIM_LOAD)
#undef VELTA_DIM_LOAD
}

void TCAD_DimStyleList::SaveTo_UniList(store::TUniversalList& list) const {
  // Table order matters, because loading from a stream makes the first style the current one.
  for (const auto& s : FDimStyles) s->SaveTo_UniObject(*list.NewItem(0, 0, 0, u""));
}

// Leaves the document without a current style; LoadFrom_MemoryStream sets one afterwards.
void TCAD_DimStyleList::LoadFrom_UniList(const store::TUniversalList& list) {
  Clear(false);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TUniversalObject* o = list.GetItem(i);
    if (o == nullptr) continue;
    // A scratch style outside the table: it takes no ID and no handle of
    // the document.
    TCAD_DimStyle scratch(u"", nullptr);
    scratch.LoadFrom_UniObject(*o);
    // The stored ID is not carried over: styles stored with IDs 4 and 7 get 0 and 1. Objects
    // without a name load as an empty name, so only the first of them is kept.
    Add(scratch);
  }
}

void TCAD_DimStyleList::SaveTo_MemoryStream(platform::ByteWriter& w) const {
  store::TUniversalList list;
  SaveTo_UniList(list);
  std::vector<uint8_t> image;
  // On failure an empty blob is still written, so a reader finds the one field it expects.
  if (!list.SaveTo_ExternMemoryStream(image, false, u"", 0)) image.clear();
  store::WriteBlobField(w, &image);
}

void TCAD_DimStyleList::LoadFrom_MemoryStream(platform::ByteReader& r) {
  try {
    std::optional<std::vector<uint8_t>> blob = store::ReadBlobField(r);
    if (blob) {
      store::TUniversalList list;
      // The table is cleared only once the image has been accepted; if it is refused or there is
      // no blob, the earlier styles stay.
      if (list.LoadFrom_ExternMemoryStream(*blob, u"", false)) LoadFrom_UniList(list);
    }
  } catch (const std::exception&) {
    // A damaged table ends the load; what was read stays.
  }
  if (Count() > 0) {
    if (FDocument) FDocument->CurrentDimStyle = GetItem(0);
  } else {
    Clear(true);
  }
}

namespace {

// The record values of the table's object.
void TakeRecord(TCAD_DimStyleList& t, const TUniversalObject& o) {
  t.UniObjectID = o.ID();
  t.LastUpdate = o.LastUpdate();
  t.UpdateNr = o.UpdateNr();
  t.Serverinfo = static_cast<uint8_t>(o.ServerInfo());
  t.SecurityValue = o.SecurityValue();
  t.SortOrder = o.SortOrder();
}

void TakeShortProps(TCAD_DimStyleList& t, const TUniversalObject& o) {
  if (o.ShortProps() == nullptr || o.ShortProps()->Count() == 0) return;
  uint8_t priority = 0;
  if (store::GetShortProp_Byte(&o, 1, priority)) t.Priority = priority;
  const store::TPropertyObject_Short* p = o.ShortProps()->SearchProperty(16);
  // The kind test is what makes the cast below valid; a property 16 of another kind is ignored,
  // though the priority has already been taken.
  if (p == nullptr || p->PropertyKind() != store::pkStream) return;
  const std::vector<uint8_t>* bytes = static_cast<const store::TPr_Stream_Short*>(p)->Value_Stream();
  if (bytes == nullptr) return;
  platform::ByteReader r(*bytes);
  t.LoadFrom_MemoryStream(r);
}

}  // namespace

void TCAD_DimStyleList::NewFromUniList(const store::TUniversalObject& object) {
  Clear(true);
  TakeRecord(*this, object);
  // Mask 24 covers bits 8 (changed) and 16 (deleted); the other bits stay. StatusDef 9 with an
  // object that is only deleted gives 1 + 16 = 17.
  StatusDef = static_cast<uint8_t>((StatusDef & ~24u) | (object.Status_Changed() ? 8u : 0u) |
                                   (object.Status_Deleted() ? 16u : 0u));
  TakeShortProps(*this, object);
  // Has to come last, since clearing and loading both mark the table changed.
  SetChanged(false);
}

void TCAD_DimStyleList::UpdateWithUniList(const store::TUniversalObject& object) {
  TakeRecord(*this, object);
  StatusDef = static_cast<uint8_t>(StatusDef & ~24u);
  // When this is skipped, the styles, the priority and the document's current style stay as they
  // were.
  if (object.ServerInfo() == store::siNone) TakeShortProps(*this, object);
  SetChanged(false);
}

}  // namespace velta::cad
