// The paper spaces of a document: named spaces with their own entities and
// an object coordinate matrix (Y and Z mirrored).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/entities/entity_list.h"

namespace velta::cad {

class TCAD_PaperSpace : public CadObject {
 public:
  explicit TCAD_PaperSpace(TCAD_DocumentBase* document);
  ~TCAD_PaperSpace() override;

  TNotifyEvent OnChange;
  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& v);
  const std::u16string& PaperSpaceHandle() const { return FHandle; }
  void SetPaperSpaceHandle(const std::u16string& v);
  uint8_t Flag() const { return FFlag; }
  void SetFlag(uint8_t v);
  std::u16string XRefPath;
  const geo::TPoint3D& BasePoint() const { return FBasePoint; }
  void SetBasePoint(const geo::TPoint3D& p);
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& v);
  const std::u16string& LayoutObjHandle() const { return FLayoutObjHandle; }
  void SetLayoutObjHandle(const std::u16string& v);
  TCAD_EntityList& EntityList() { return *FEntityList; }
  // Copies a non-null list's entities into the owned one.
  void SetEntityList(const TCAD_EntityList* list);
  const geo::Matrix& OCS() const { return FOCS; }

  void assign(const TCAD_PaperSpace& source);
  bool max_min_extents(geo::TPoint3D& emax, geo::TPoint3D& emin) { return FEntityList->max_min_extents(emax, emin); }
  TCAD_Entity* GetEntityByHandle(const std::u16string& h) const { return FEntityList->GetEntityByHandle(h); }

 private:
  void Changed();
  std::u16string FName, FHandle;
  uint8_t FFlag = 0;
  geo::TPoint3D FBasePoint;
  std::u16string FDescription, FLayoutObjHandle;
  std::unique_ptr<TCAD_EntityList> FEntityList;
  geo::Matrix FOCS{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
};

class TCAD_PaperSpaceList : public CadObject {
 public:
  explicit TCAD_PaperSpaceList(TCAD_DocumentBase* document) : Document(document) {}
  TNotifyEvent OnChange;
  TCAD_DocumentBase* Document;
  int32_t UniObjectID = -6;
  int32_t SecurityValue = 2147483647;
  int32_t SortOrder = 0;
  int16_t UpdateNr = 0;
  double LastUpdate = 0;
  uint8_t Serverinfo = 0;
  uint8_t StatusDef = 0;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TCAD_PaperSpace* Items(int32_t i) const;
  int32_t Add(std::unique_ptr<TCAD_PaperSpace> space);
  TCAD_PaperSpace* NewPaperSpace(const std::u16string& name);
  int32_t Create_Or_Find_PaperSpace(const std::u16string& name);
  void Clear();
  void Assign(const TCAD_PaperSpaceList& source);
  bool Delete(int32_t index);
  int32_t Remove(const std::u16string& name);
  int32_t IndexOfName(const std::u16string& name) const;
  int32_t IndexOfHandle(const std::u16string& handle) const;
  TCAD_PaperSpace* GetPaperSpace(const std::u16string& name) const { return Items(IndexOfName(name)); }
  TCAD_PaperSpace* GetPaperSpace_ByHandle(const std::u16string& h) const { return Items(IndexOfHandle(h)); }
  TCAD_Entity* GetEntityByHandle(const std::u16string& handle) const;

 private:
  void Route(TCAD_PaperSpace& s);
  std::vector<std::unique_ptr<TCAD_PaperSpace>> FList;
};

}  // namespace velta::cad
