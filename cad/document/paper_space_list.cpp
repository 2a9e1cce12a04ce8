#include "cad/document/paper_space_list.h"

#include "cad/document/model_space_list.h"

namespace velta::cad {

TCAD_PaperSpace::TCAD_PaperSpace(TCAD_DocumentBase* document)
    : FEntityList(std::make_unique<TCAD_EntityList>(document, TEntityListType::eltStandard)) {}

TCAD_PaperSpace::~TCAD_PaperSpace() { OnChange = nullptr; }

void TCAD_PaperSpace::Changed() {
  if (OnChange) OnChange(this);
}
void TCAD_PaperSpace::SetName(const std::u16string& v) {
  if (v == FName) return;
  FName = v;
  Changed();
}
void TCAD_PaperSpace::SetPaperSpaceHandle(const std::u16string& v) {
  if (v == FHandle) return;
  FHandle = v;
  Changed();
}
void TCAD_PaperSpace::SetFlag(uint8_t v) {
  if (v == FFlag) return;
  FFlag = v;
  Changed();
}
void TCAD_PaperSpace::SetBasePoint(const geo::TPoint3D& p) {
  if (geo::PointsEqual(p, FBasePoint, 1e-10)) return;
  FBasePoint = p;
  Changed();
}
void TCAD_PaperSpace::SetDescription(const std::u16string& v) {
  if (SameTextIgnoringCase(v, FDescription)) return;
  FDescription = v;
  Changed();
}
void TCAD_PaperSpace::SetLayoutObjHandle(const std::u16string& v) {
  FLayoutObjHandle = v;
  Changed();
}
void TCAD_PaperSpace::SetEntityList(const TCAD_EntityList* list) {
  if (list != nullptr) FEntityList->assign(list);
}

void TCAD_PaperSpace::assign(const TCAD_PaperSpace& s) {
  FName = s.FName;
  FHandle = s.FHandle;
  FFlag = s.FFlag;
  XRefPath = s.XRefPath;
  FBasePoint = s.FBasePoint;
  FDescription = s.FDescription;
  FLayoutObjHandle = s.FLayoutObjHandle;
  FEntityList->assign(s.FEntityList.get());
  Changed();
}

TCAD_PaperSpace* TCAD_PaperSpaceList::Items(int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return FList[static_cast<size_t>(i)].get();
}

void TCAD_PaperSpaceList::Route(TCAD_PaperSpace& s) {
  s.OnChange = [this](CadObject* sender) {
    if (OnChange) OnChange(sender);
  };
}

int32_t TCAD_PaperSpaceList::Add(std::unique_ptr<TCAD_PaperSpace> space) {
  if (!space) return -1;
  Route(*space);
  FList.push_back(std::move(space));
  if (OnChange) OnChange(this);
  return Count() - 1;
}

TCAD_PaperSpace* TCAD_PaperSpaceList::NewPaperSpace(const std::u16string& name) {
  auto s = std::make_unique<TCAD_PaperSpace>(Document);
  s->SetName(name);
  Route(*s);
  FList.push_back(std::move(s));
  return FList.back().get();
}

int32_t TCAD_PaperSpaceList::Create_Or_Find_PaperSpace(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i >= 0) return i;
  auto s = std::make_unique<TCAD_PaperSpace>(Document);
  s->SetName(name);
  return Add(std::move(s));
}

void TCAD_PaperSpaceList::Clear() {
  FList.clear();
  if (OnChange) OnChange(this);
}

void TCAD_PaperSpaceList::Assign(const TCAD_PaperSpaceList& source) {
  if (&source == this) return;
  Clear();
  for (const auto& s : source.FList) NewPaperSpace(s->Name())->assign(*s);
  Document = source.Document;
  UniObjectID = source.UniObjectID;
  LastUpdate = source.LastUpdate;
  UpdateNr = source.UpdateNr;
  Serverinfo = source.Serverinfo;
  SecurityValue = source.SecurityValue;
  SortOrder = source.SortOrder;
  StatusDef = source.StatusDef;
}

bool TCAD_PaperSpaceList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  FList.erase(FList.begin() + index);
  return true;
}

int32_t TCAD_PaperSpaceList::Remove(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i >= 0) Delete(i);
  return i;
}

int32_t TCAD_PaperSpaceList::IndexOfName(const std::u16string& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (SameTextIgnoringCase(FList[static_cast<size_t>(i)]->Name(), name)) return i;
  }
  return -1;
}

int32_t TCAD_PaperSpaceList::IndexOfHandle(const std::u16string& handle) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[static_cast<size_t>(i)]->PaperSpaceHandle() == handle) return i;
  }
  return -1;
}

TCAD_Entity* TCAD_PaperSpaceList::GetEntityByHandle(const std::u16string& handle) const {
  for (const auto& s : FList) {
    if (TCAD_Entity* e = s->GetEntityByHandle(handle)) return e;
  }
  return nullptr;
}

}  // namespace velta::cad
