/*
 * Keeps the model space of a document and reads and writes its stream record. The list holds on to
 * a single space: it is made in the constructor, made again by Clear, and reused by each later
 * AddByName. Assign therefore overwrites the fields of that space instead of adding another.
 */
#include "cad/document/model_space_list.h"

#include "objectstore/property.h"

namespace velta::cad {

void TCAD_ModelSpace::assign(const TCAD_ModelSpace& s) {
  AssignFields(s);
  FXRefPath = s.FXRefPath;
  Changed();
}

// The order of the fields is the format and must match LoadFrom_MemoryStream line by line.
void TCAD_ModelSpace::SaveTo_MemoryStream(platform::ByteWriter& w, int version) {
  if (OnBeforeSaveToStream) OnBeforeSaveToStream(this);
  w.U8(kRecordMarker);
  store::WriteStringField(w, FName, version);
  store::WriteStringField(w, FHandle, version);
  store::WriteStringField(w, FLayoutObjHandle, version);
  w.U8(FFlag);
  w.F64(FBasePoint.x);
  w.F64(FBasePoint.y);
  w.F64(FBasePoint.z);
  store::WriteStringField(w, FDescription, version);
  store::WriteStringField(w, FXRefPath, version);
  if (OnAfterSaveToStream) OnAfterSaveToStream(this);
}

// Starts at the name: the caller has already read the marker. An early end throws, so the fields
// read until then keep their new values and the after-load event does not fire.
void TCAD_ModelSpace::LoadFrom_MemoryStream(platform::ByteReader& r, int version) {
  if (OnBeforeLoadFromStream) OnBeforeLoadFromStream(this);
  FName = store::ReadStringField(r, version);
  FHandle = store::ReadStringField(r, version);
  FLayoutObjHandle = store::ReadStringField(r, version);
  FFlag = r.U8();
  FBasePoint.x = r.F64();
  FBasePoint.y = r.F64();
  FBasePoint.z = r.F64();
  FDescription = store::ReadStringField(r, version);
  FXRefPath = store::ReadStringField(r, version);
  if (OnAfterLoadFromStream) OnAfterLoadFromStream(this);
}

int32_t TCAD_ModelSpace::GetSaveSize() const {
  return static_cast<int32_t>(FName.size() + FHandle.size() + FDescription.size() + FXRefPath.size() +
                              FLayoutObjHandle.size()) +
         1;
}

TCAD_ModelSpaceList::TCAD_ModelSpaceList(TCAD_DocumentBase* document) : TCAD_SpaceList(document, -8) {
  CreateStandardModelSpace();
}

TCAD_ModelSpace* TCAD_ModelSpaceList::AddByName(const std::u16string& name) {
  TCAD_ModelSpace* result;
  if (!FList.empty()) {
    // The name is ignored once a space exists, which keeps the list at one entry.
    result = FList.back().get();
  } else {
    auto s = std::make_unique<TCAD_ModelSpace>();
    s->SetName(name);
    Route(*s);
    result = s.get();
    FList.push_back(std::move(s));
  }
  if (OnChange) OnChange(this);
  return result;
}

void TCAD_ModelSpaceList::CreateStandardModelSpace() {
  // The same text serves as name and as handle, so both kinds of lookup can find the space.
  if (TCAD_ModelSpace* s = AddByName(u"Modellbereich")) s->SetModelSpaceHandle(u"Modellbereich");
  if (OnChange) OnChange(this);
}

void TCAD_ModelSpaceList::Clear() {
  FList.clear();
  CreateStandardModelSpace();
  if (OnChange) OnChange(this);
}

void TCAD_ModelSpaceList::Assign(const TCAD_ModelSpaceList& source) {
  if (&source == this) return;
  // Destroys the old space, so pointers to it end here; a fresh standard space receives the
  // values.
  Clear();
  for (const auto& s : source.FList) {
    if (TCAD_ModelSpace* m = AddByName(s->Name())) m->assign(*s);
  }
  AssignListFields(source);
}

int32_t TCAD_ModelSpaceList::Savesize() const {
  int32_t n = 2;
  for (const auto& s : FList) n += s->GetSaveSize();
  return n;
}

}  // namespace velta::cad
