#include "cad/document/model_space_list.h"

#include <cwctype>

#include "geometry/utilities.h"
#include "objectstore/property.h"

namespace velta::cad {

bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

void TCAD_ModelSpace::Changed() {
  if (OnChange) OnChange(this);
}

void TCAD_ModelSpace::SetName(const std::u16string& v) {
  if (v == FName) return;
  FName = v;
  Changed();
}
void TCAD_ModelSpace::SetModelSpaceHandle(const std::u16string& v) {
  if (v == FHandle) return;
  FHandle = v;
  Changed();
}
void TCAD_ModelSpace::SetFlag(uint8_t v) {
  if (v == FFlag) return;
  FFlag = v;
  Changed();
}
void TCAD_ModelSpace::SetBasePoint(const geo::TPoint3D& p) {
  if (geo::PointsEqual(p, FBasePoint, 1e-10)) return;
  FBasePoint = p;
  Changed();
}
void TCAD_ModelSpace::SetDescription(const std::u16string& v) {
  if (SameTextIgnoringCase(v, FDescription)) return;
  FDescription = v;
  Changed();
}
void TCAD_ModelSpace::SetLayoutObjHandle(const std::u16string& v) {
  FLayoutObjHandle = v;
  Changed();
}

void TCAD_ModelSpace::assign(const TCAD_ModelSpace& s) {
  FName = s.FName;
  FHandle = s.FHandle;
  FFlag = s.FFlag;
  FXRefPath = s.FXRefPath;
  FBasePoint = s.FBasePoint;
  FDescription = s.FDescription;
  FLayoutObjHandle = s.FLayoutObjHandle;
  Changed();
}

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

TCAD_ModelSpaceList::TCAD_ModelSpaceList(TCAD_DocumentBase* document) : Document(document) {
  CreateStandardModelSpace();
}

TCAD_ModelSpace* TCAD_ModelSpaceList::Items(int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return FList[static_cast<size_t>(i)].get();
}

TCAD_ModelSpace* TCAD_ModelSpaceList::AddByName(const std::u16string& name) {
  TCAD_ModelSpace* result;
  if (!FList.empty()) {
    result = FList.back().get();
  } else {
    auto s = std::make_unique<TCAD_ModelSpace>();
    s->SetName(name);
    s->OnChange = [this](CadObject* sender) {
      if (OnChange) OnChange(sender);
    };
    result = s.get();
    FList.push_back(std::move(s));
  }
  if (OnChange) OnChange(this);
  return result;
}

void TCAD_ModelSpaceList::CreateStandardModelSpace() {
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
  Clear();
  for (const auto& s : source.FList) {
    if (TCAD_ModelSpace* m = AddByName(s->Name())) m->assign(*s);
  }
  Document = source.Document;
  UniObjectID = source.UniObjectID;
  LastUpdate = source.LastUpdate;
  UpdateNr = source.UpdateNr;
  Serverinfo = source.Serverinfo;
  SecurityValue = source.SecurityValue;
  SortOrder = source.SortOrder;
  StatusDef = source.StatusDef;
}

int32_t TCAD_ModelSpaceList::IndexOfName(const std::u16string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (SameTextIgnoringCase(FList[static_cast<size_t>(i)]->Name(), name)) return i;
  }
  return -1;
}

int32_t TCAD_ModelSpaceList::IndexOfHandle(const std::u16string& handle) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[static_cast<size_t>(i)]->ModelSpaceHandle() == handle) return i;
  }
  return -1;
}

int32_t TCAD_ModelSpaceList::Savesize() const {
  int32_t n = 2;
  for (const auto& s : FList) n += s->GetSaveSize();
  return n;
}

}  // namespace velta::cad
