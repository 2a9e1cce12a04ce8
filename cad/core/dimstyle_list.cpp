/*
 * Owns a document's dimension styles in table order and resets the document's current style when
 * the table is emptied. Defaults and copying expand the shared field macro, so a variable added
 * there reaches both. Styles enter through AddNamed, which refuses repeated names, except in
 * Assign, which copies a whole table. A style's constructor draws its ID from the table and its
 * handle from the document. Its setters report changes through the owner pointer to SetChanged,
 * and the lookups are linear searches that yield -1, null or an empty text on a miss.
 */
#include "cad/core/dimstyle_list.h"

#include <cwctype>

#include "cad/core/document_base.h"

namespace velta::cad {

namespace {

struct NoDefault {};
template <typename T, typename U>
void AssignDefault(T& field, U value) {
  field = T(value);
}
// For a NoDefault argument both templates match and this more specialised one wins, so the field
// is left untouched.
template <typename T>
void AssignDefault(T&, NoDefault) {}

// Converts one UTF-16 unit at a time, so the length stays the same; the result depends on the
// current C locale.
std::u16string Upper(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return r;
}

}  // namespace

TCAD_DimStyle::TCAD_DimStyle(std::u16string name, TCAD_DimStyleList* list)
    : FDimStyle_Name(std::move(name)), FParent(list) {
  // The new style is not in the table yet, so its own ID cannot disturb the search for a free one.
  FDimStyle_ID = list ? list->GetLocalFree_DimStyleID() : -1;
  FillWithDefault();
  if (list && list->doc()) FDimStyle_Handle = list->doc()->Globals().IncHandseed();
}

// NODEF has to be defined while the field list expands, since the list uses it as the default of
// three variables.
void TCAD_DimStyle::FillWithDefault() {
#define NODEF \
  NoDefault {}
#define VELTA_DIM_DEFAULT(name, kind, def, id) AssignDefault(F##name, def);
  VELTA_DIMSTYLE_FIELDS(VELTA_DIM_DEFAULT)
#undef VELTA_DIM_DEFAULT
#undef NODEF
}

// Writes the fields directly and marks nothing changed; the callers in the table do that
// themselves.
void TCAD_DimStyle::assign(const TCAD_DimStyle& s) {
#define VELTA_DIM_COPY(name, kind, def, id) F##name = s.F##name;
  VELTA_DIMSTYLE_FIELDS(VELTA_DIM_COPY)
#undef VELTA_DIM_COPY
  FDimStyle_Handle = s.FDimStyle_Handle;
  FDimStyle_Name = s.FDimStyle_Name;
}

// Counts characters, not bytes, and names the text variables by hand, so a new text variable must
// be added here too. A default style called "Standard" without a handle gives 232 + 8 + 4 * 2 + 8
// = 256.
int32_t TCAD_DimStyle::GetSavesize() const {
  const size_t n = FDimStyle_Name.size() + FDimStyle_Handle.size() + FDIMAPOST.size() + FDIMBLK.size() +
                   FDIMBLK1.size() + FDIMBLK2.size() + FDIMLDRBLK.size() + FDIMPOST.size() + FDIMTXSTY.size();
  return 232 + static_cast<int32_t>(n);
}

bool TCAD_DimStyle::IsDimStyleUsed() const {
  if (FDimStyle_Name == u"Standard") return true;
  TCAD_DocumentBase* doc = FParent ? FParent->doc() : nullptr;
  return doc != nullptr && doc->IsDimStyleUsedInDrawing(FDimStyle_Handle);
}

// A style outside a table has no owner, so its changes are recorded nowhere.
void TCAD_DimStyle::MarkChanged() {
  if (FParent) FParent->SetChanged(true);
}

void TCAD_DimStyle::SetDimStyle_Name(const std::u16string& v) {
  if (FDimStyle_Name == v) return;
  FDimStyle_Name = v;
  MarkChanged();
}
void TCAD_DimStyle::SetDimStyle_Handle(const std::u16string& v) {
  if (FDimStyle_Handle == v) return;
  FDimStyle_Handle = v;
  MarkChanged();
}
void TCAD_DimStyle::SetDimStyle_ID(int32_t v) {
  if (FDimStyle_ID == v) return;
  FDimStyle_ID = v;
  MarkChanged();
}
void TCAD_DimStyle::SetDimStyleflag(int16_t v) {
  if (FDimStyleflag == v) return;
  FDimStyleflag = v;
  MarkChanged();
}

TCAD_DimStyleList::TCAD_DimStyleList(TCAD_DocumentBase* document) : FDocument(document) {
  // Also sets the document's current style to null, so the document must already be able to take
  // that write.
  Clear(false);
  CustomStatus = 8;
  SecurityValue = document ? document->SecurityValue : 0;
}

TCAD_DimStyleList::~TCAD_DimStyleList() { FDimStyles.clear(); }

// Not symmetric: true sets bit 8 in both status fields, false clears it in CustomStatus only. From
// 0 and 0, true then false leaves CustomStatus 0 and StatusDef 8.
void TCAD_DimStyleList::SetChanged(bool v) {
  if (v) {
    CustomStatus |= 8;
    StatusDef |= 8;
  } else {
    CustomStatus &= ~8;
  }
}

void TCAD_DimStyleList::Clear(bool create_standard_style) {
  // The current style points into this table, so it is dropped before the styles are destroyed.
  if (FDocument) FDocument->CurrentDimStyle = nullptr;
  FDimStyles.clear();
  if (create_standard_style) {
    TCAD_DimStyle* s = NewDimStyleEx(u"Standard");
    if (FDocument) FDocument->CurrentDimStyle = s;
  }
  SetChanged(true);
}

bool TCAD_DimStyleList::AddNamed(const std::u16string& name) {
  if (IndexOfName(name) >= 0) return false;
  FDimStyles.push_back(std::make_unique<TCAD_DimStyle>(name, this));
  SetChanged(true);
  return true;
}

int32_t TCAD_DimStyleList::Add(const TCAD_DimStyle& style) {
  if (!AddNamed(style.DimStyle_Name())) return -1;
  // Replaces the handle the constructor has just drawn from the document with the source's; the ID
  // stays the new one.
  FDimStyles.back()->assign(style);
  SetChanged(true);
  return Count() - 1;
}

int32_t TCAD_DimStyleList::NewDimStyle(const std::u16string& name) { return AddNamed(name) ? Count() - 1 : -1; }

TCAD_DimStyle* TCAD_DimStyleList::NewDimStyleEx(const std::u16string& name) {
  return AddNamed(name) ? FDimStyles.back().get() : nullptr;
}

int32_t TCAD_DimStyleList::Create_Or_Find_DimStyle(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  return i >= 0 ? i : NewDimStyle(name);
}

bool TCAD_DimStyleList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  if (index == IndexOfName(u"Standard")) return false;
  // Erasing the current style would leave the document with a dangling pointer.
  if (FDocument && FDocument->CurrentDimStyle && index == IndexOfID(FDocument->CurrentDimStyle->DimStyle_ID())) {
    return false;
  }
  FDimStyles.erase(FDimStyles.begin() + index);
  SetChanged(true);
  return true;
}

// Returns the index at which the name was found, even if Delete refused it; the table is marked
// changed in every case.
int32_t TCAD_DimStyleList::Remove(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i >= 0) Delete(i);
  SetChanged(true);
  return i;
}

void TCAD_DimStyleList::Rename(TCAD_DimStyle& style, const std::u16string& new_name) {
  style.SetDimStyle_Name(new_name);
  SetChanged(true);
}

int32_t TCAD_DimStyleList::IndexOfName(const std::u16string& name) const {
  const std::u16string u = Upper(name);
  for (int32_t i = 0; i < Count(); ++i) {
    if (Upper(FDimStyles[static_cast<size_t>(i)]->DimStyle_Name()) == u) return i;
  }
  return -1;
}

int32_t TCAD_DimStyleList::IndexOfHandle(const std::u16string& handle) const {
  const std::u16string u = Upper(handle);
  for (int32_t i = 0; i < Count(); ++i) {
    if (Upper(FDimStyles[static_cast<size_t>(i)]->DimStyle_Handle()) == u) return i;
  }
  return -1;
}

int32_t TCAD_DimStyleList::IndexOfID(int32_t id) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FDimStyles[static_cast<size_t>(i)]->DimStyle_ID() == id) return i;
  }
  return -1;
}

// Accepts the -1 of a failed search, which lets the GetDimStyle lookups pass an index straight in.
TCAD_DimStyle* TCAD_DimStyleList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FDimStyles[static_cast<size_t>(index)].get();
}

std::u16string TCAD_DimStyleList::GetDimStyleNameByHandle(const std::u16string& h) const {
  const TCAD_DimStyle* s = GetDimStyle_ByHandle(h);
  return s ? s->DimStyle_Name() : std::u16string();
}
std::u16string TCAD_DimStyleList::GetDimStyleNameByID(int32_t id) const {
  const TCAD_DimStyle* s = GetDimStyle_ByID(id);
  return s ? s->DimStyle_Name() : std::u16string();
}
std::u16string TCAD_DimStyleList::GetDimStyleHandleByName(const std::u16string& name) const {
  const TCAD_DimStyle* s = GetDimStyle_ByName(name);
  return s ? s->DimStyle_Handle() : std::u16string();
}

// Takes the smallest unused ID, so gaps are filled again: with 0, 1 and 3 in use it returns 2.
int32_t TCAD_DimStyleList::GetLocalFree_DimStyleID() const {
  int32_t id = 0;
  while (IndexOfID(id) >= 0) ++id;
  return id;
}

int32_t TCAD_DimStyleList::GetSavesize() const {
  int32_t n = 2;
  for (const auto& s : FDimStyles) n += s->GetSavesize();
  return n;
}

void TCAD_DimStyleList::Assign(const TCAD_DimStyleList& source) {
  if (&source == this) return;
  Clear(false);
  for (const auto& s : source.FDimStyles) {
    // IDs are handed out afresh in table order, so source IDs 0 and 3 become 0 and 1, while assign
    // restores the source's handle.
    auto copy = std::make_unique<TCAD_DimStyle>(s->DimStyle_Name(), this);
    copy->assign(*s);
    FDimStyles.push_back(std::move(copy));
  }
  FDocument = source.FDocument;
  UniObjectID = source.UniObjectID;
  LastUpdate = source.LastUpdate;
  UpdateNr = source.UpdateNr;
  Serverinfo = source.Serverinfo;
  SecurityValue = source.SecurityValue;
  SortOrder = source.SortOrder;
  StatusDef = source.StatusDef;
  DimStylelistflag = source.DimStylelistflag;
  // Must follow the copy of StatusDef, which would otherwise overwrite the changed bit.
  SetChanged(true);
}

}  // namespace velta::cad
