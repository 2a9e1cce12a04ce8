/*
 * Owns a drawing's layouts, looks them up and writes a single layout to a stream. A layout reports
 * a change through its own OnChange, which the list hooks on adding, so listeners on the list
 * learn which layout changed. Names and the paper space check go through Upper to ignore case,
 * while IndexOfHandle compares exactly. Lookups that find nothing give -1, which GetItem and
 * Delete accept as an index without effect.
 */
#include "cad/document/layout_list.h"

#include "cad/document/cad_document.h"
#include "objectstore/property.h"

namespace velta::cad {

namespace {

std::u16string Upper(std::u16string s) {
  for (auto& c : s) {
    // Only the a to z and Latin-1 ranges are folded, independent of the locale: 0xE9 becomes 0xC9,
    // and other characters stay as they are.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    // Latin-1 letters (à .. þ except ÷).
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<char16_t>(c - 0x20);
  }
  return s;
}

void Put(platform::ByteWriter& w, const geo::TPoint3D& p) {
  w.F64(p.x);
  w.F64(p.y);
  w.F64(p.z);
}

}  // namespace

// Fills the fields directly instead of through the setters, so that OnChange fires once, after the
// last value is in place.
void TCAD_Layout::assign(const TCAD_Layout& s) {
  FElev = s.FElev;
  FFlag = s.FFlag;
  FUCSOrthoViewType = s.FUCSOrthoViewType;
  FTabOrder = s.FTabOrder;
  FName = s.FName;
  FLimMin = s.FLimMin;
  FLimMax = s.FLimMax;
  FExtMin = s.FExtMin;
  FInsPt = s.FInsPt;
  FExtMax = s.FExtMax;
  FUCSOrg = s.FUCSOrg;
  FUCSXDir = s.FUCSXDir;
  FUCSYDir = s.FUCSYDir;
  FUCSObjHandle = s.FUCSObjHandle;
  FPaperSpaceBlockHandle = s.FPaperSpaceBlockHandle;
  FBaseUCSObjHandle = s.FBaseUCSObjHandle;
  FLastActiveVPort = s.FLastActiveVPort;
  FLayoutHandle = s.FLayoutHandle;
  Changed();
}

void TCAD_Layout::SaveTo_MemoryStream(platform::ByteWriter& w, int version) {
  if (OnBeforeSaveToStream) OnBeforeSaveToStream(nullptr);
  // The order and widths from here on are the binary form itself, so moving or resizing a field
  // changes the format. The three 16-bit values follow the elevation, and the name comes last,
  // after the handles.
  w.U8(0x69);
  w.F64(FElev);
  w.I16(FFlag);
  w.I16(FUCSOrthoViewType);
  w.I16(FTabOrder);
  w.F64(FLimMin.x);
  w.F64(FLimMin.y);
  w.F64(FLimMax.x);
  w.F64(FLimMax.y);
  Put(w, FExtMin);
  Put(w, FInsPt);
  Put(w, FExtMax);
  Put(w, FUCSOrg);
  Put(w, FUCSXDir);
  Put(w, FUCSYDir);
  for (const std::u16string* s :
       {&FUCSObjHandle, &FPaperSpaceBlockHandle, &FBaseUCSObjHandle, &FLastActiveVPort, &FLayoutHandle, &FName}) {
    store::WriteStringField(w, *s, version);
  }
  if (OnAfterSaveToStream) OnAfterSaveToStream(nullptr);
}

int32_t TCAD_Layout::GetSaveSize() const {
  return 190 + static_cast<int32_t>(FName.size() + FUCSObjHandle.size() + FPaperSpaceBlockHandle.size() +
                                    FBaseUCSObjHandle.size() + FLastActiveVPort.size() + FLayoutHandle.size());
}

bool TCAD_Layout::IsLayoutUsed() const {
  if (FDocument == nullptr) return false;
  TCAD_PaperSpaceList& spaces = FDocument->PaperSpaces();
  const std::u16string mine = Upper(FLayoutHandle);
  for (int32_t i = 0; i < spaces.Count(); ++i) {
    // Null entries are skipped, and both sides are folded, so handle 2a matches 2A.
    if (const TCAD_PaperSpace* s = spaces.Items(i); s && Upper(s->LayoutObjHandle()) == mine) return true;
  }
  return false;
}

TCAD_Layout* TCAD_LayoutList::GetItem(int32_t index) const {
  return (index >= 0 && index < Count()) ? FList[static_cast<size_t>(index)].get() : nullptr;
}

void TCAD_LayoutList::Hook(TCAD_Layout& layout) {
  TCAD_Layout* p = &layout;
  // Replaces any handler the layout already had. The raw pointer stays valid while the list grows,
  // because the vector moves the owning pointers and not the layouts; the captured list must stay
  // at its address, which deleting its copy operations helps to ensure.
  layout.OnChange = [this, p](CadObject*) {
    if (OnChange) OnChange(p);
  };
}

int32_t TCAD_LayoutList::Add(std::unique_ptr<TCAD_Layout> layout) {
  if (!layout) return -1;
  Hook(*layout);
  FList.push_back(std::move(layout));
  return Count() - 1;
}

TCAD_Layout* TCAD_LayoutList::NewItem(const std::u16string& name) {
  auto l = std::make_unique<TCAD_Layout>(FDocument);
  // Named before Add hooks it, so the list's OnChange does not fire for the name.
  l->SetName(name);
  TCAD_Layout* p = l.get();
  Add(std::move(l));
  return p;
}

int32_t TCAD_LayoutList::Create_Or_Find_Layout(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i >= 0) return i;
  NewItem(name);
  return Count() - 1;
}

int32_t TCAD_LayoutList::IndexOfName(const std::u16string& name) const {
  const std::u16string u = Upper(name);
  for (int32_t i = 0; i < Count(); ++i) {
    if (Upper(FList[static_cast<size_t>(i)]->Name()) == u) return i;
  }
  return -1;
}

int32_t TCAD_LayoutList::IndexOfHandle(const std::u16string& handle) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[static_cast<size_t>(i)]->LayoutHandle() == handle) return i;
  }
  return -1;
}

void TCAD_LayoutList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // Destroys the layout, so pointers obtained from GetItem or NewItem for it become invalid, and
  // later layouts move down one index.
  FList.erase(FList.begin() + index);
}

int32_t TCAD_LayoutList::Remove(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  Delete(i);
  return i;
}

void TCAD_LayoutList::Clear() {
  FList.clear();
  if (OnChange) OnChange(nullptr);
}

void TCAD_LayoutList::Assign(const TCAD_LayoutList& source) {
  // Without this, Clear would empty the source before it is copied.
  if (&source == this) return;
  Clear();
  // The new layout is already hooked when its values are copied, so listeners get null from Clear
  // and then one call for each layout.
  for (const auto& l : source.FList) NewItem(l->Name())->assign(*l);
  FDocument = source.FDocument;
  UniObjectID = source.UniObjectID;
  LastUpdate = source.LastUpdate;
  UpdateNr = source.UpdateNr;
  Serverinfo = source.Serverinfo;
  SecurityValue = source.SecurityValue;
  SortOrder = source.SortOrder;
  StatusDef = source.StatusDef;
}

int32_t TCAD_LayoutList::Savesize() const {
  int32_t n = 2;
  for (const auto& l : FList) n += l->GetSaveSize();
  return n;
}

}  // namespace velta::cad
