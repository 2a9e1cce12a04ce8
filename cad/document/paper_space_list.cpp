/*
 * Keeps the paper spaces of a document, each with an entity list of its own. Spaces enter the list
 * through Add or NewPaperSpace, which both route them before storing them, and lookups go by name
 * or by entity handle. The list owns its spaces, so the pointers it returns end with Clear, Assign
 * or Delete.
 */
#include "cad/document/paper_space_list.h"

namespace velta::cad {

TCAD_PaperSpace::TCAD_PaperSpace(TCAD_DocumentBase* document)
    : FEntityList(std::make_unique<TCAD_EntityList>(document, TEntityListType::eltStandard)) {}

// The handler goes first, so destroying the entity list afterwards cannot reach it through this
// space.
TCAD_PaperSpace::~TCAD_PaperSpace() { OnChange = nullptr; }

void TCAD_PaperSpace::SetEntityList(const TCAD_EntityList* list) {
  if (list != nullptr) FEntityList->assign(list);
}

void TCAD_PaperSpace::assign(const TCAD_PaperSpace& s) {
  AssignFields(s);
  XRefPath = s.XRefPath;
  FEntityList->assign(s.FEntityList.get());
  Changed();
}

int32_t TCAD_PaperSpaceList::Add(std::unique_ptr<TCAD_PaperSpace> space) {
  if (!space) return -1;
  Route(*space);
  FList.push_back(std::move(space));
  if (OnChange) OnChange(this);
  // The new space is last, so this is its index; a null space gives -1.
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
  // An existing space is returned as it is, without a change event.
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
  AssignListFields(source);
}

bool TCAD_PaperSpaceList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return false;
  FList.erase(FList.begin() + index);
  return true;
}

int32_t TCAD_PaperSpaceList::Remove(const std::u16string& name) {
  const int32_t i = IndexOfName(name);
  if (i >= 0) Delete(i);
  // The index the space had before it was removed, or -1 if there was none.
  return i;
}

TCAD_Entity* TCAD_PaperSpaceList::GetEntityByHandle(const std::u16string& handle) const {
  for (const auto& s : FList) {
    if (TCAD_Entity* e = s->GetEntityByHandle(handle)) return e;
  }
  return nullptr;
}

}  // namespace velta::cad
