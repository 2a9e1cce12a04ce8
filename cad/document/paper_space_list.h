// The paper spaces of a document: named spaces with their own entities and
// an object coordinate matrix (Y and Z mirrored).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cad/document/space_fields.h"
#include "cad/document/space_list.h"
#include "cad/entities/entity_list.h"

namespace velta::cad {

// One paper space. It creates its entity list in the constructor and keeps that same list for
// life: assign and SetEntityList copy into it and do not replace it.
class TCAD_PaperSpace : public TCAD_SpaceFields {
 public:
  explicit TCAD_PaperSpace(TCAD_DocumentBase* document);
  ~TCAD_PaperSpace() override;

  const std::u16string& PaperSpaceHandle() const { return SpaceHandle(); }
  void SetPaperSpaceHandle(const std::u16string& v) { SetSpaceHandle(v); }
  std::u16string XRefPath;
  // The reference is valid as long as the space itself.
  TCAD_EntityList& EntityList() { return *FEntityList; }
  // Copies a non-null list's entities into the owned one.
  void SetEntityList(const TCAD_EntityList* list);
  const geo::Matrix& OCS() const { return FOCS; }

  void assign(const TCAD_PaperSpace& source);
  // The maximum comes first, in the parameters as in the call.
  bool max_min_extents(geo::TPoint3D& emax, geo::TPoint3D& emin) { return FEntityList->max_min_extents(emax, emin); }
  TCAD_Entity* GetEntityByHandle(const std::u16string& h) const { return FEntityList->GetEntityByHandle(h); }

 private:
  std::unique_ptr<TCAD_EntityList> FEntityList;
  // Maps (1, 2, 3) to (1, -2, -3); applied twice it gives the point back.
  geo::Matrix FOCS{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
};

// Names are compared only in Create_Or_Find_PaperSpace; Add and NewPaperSpace accept a name that
// is already there.
class TCAD_PaperSpaceList : public TCAD_SpaceList<TCAD_PaperSpace> {
 public:
  explicit TCAD_PaperSpaceList(TCAD_DocumentBase* document) : TCAD_SpaceList(document, -6) {}

  // Takes ownership and returns the index of the space.
  int32_t Add(std::unique_ptr<TCAD_PaperSpace> space);
  // The result still belongs to the list.
  TCAD_PaperSpace* NewPaperSpace(const std::u16string& name);
  int32_t Create_Or_Find_PaperSpace(const std::u16string& name);
  void Clear();
  void Assign(const TCAD_PaperSpaceList& source);
  // False for an index out of range, with the list unchanged.
  bool Delete(int32_t index);
  int32_t Remove(const std::u16string& name);
  TCAD_PaperSpace* GetPaperSpace(const std::u16string& name) const { return Items(IndexOfName(name)); }
  TCAD_PaperSpace* GetPaperSpace_ByHandle(const std::u16string& h) const { return Items(IndexOfHandle(h)); }
  TCAD_Entity* GetEntityByHandle(const std::u16string& handle) const;
};

}  // namespace velta::cad
