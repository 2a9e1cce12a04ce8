// The drawing document: the tables and palette of its base, the block
// table, the model and paper spaces and the object tree of floors, groups
// and constructions (provided by the object-tree module through
// CadObjectTree). It hands out object IDs, starts new drawings and draws
// its tree in two passes, opaque entities first.
#pragma once

#include <cstdint>
#include <memory>

#include "cad/document/document_base.h"
#include "cad/document/model_space_list.h"
#include "cad/document/paper_space_list.h"
#include "cad/entities/block_list.h"

namespace velta::cad {

// What the document needs of its object tree.
class CadObjectTree {
 public:
  virtual ~CadObjectTree() = default;
  virtual void Clear() = 0;
  // Whether a node anywhere in the tree has the ID.
  virtual bool HasObjectID(int32_t id) const = 0;
  // Creates the floor, group and construction "Standard" (IDs from the
  // document's FindNextFreeID) and makes them current.
  virtual void InitializeStandard() = 0;
  virtual bool IsLayerUsed(int32_t layer_id) const = 0;
  virtual bool IsStyleUsed(const std::u16string& name) const = 0;
  virtual bool IsLTypeUsed(int32_t ltype_id) const = 0;
  virtual bool IsDimStyleUsed(const std::u16string& handle) const = 0;
  virtual void ClearAllLtypeELists() = 0;
  virtual TCAD_Entity* FindEntityByHandle(const std::u16string& /*handle*/) const { return nullptr; }
  virtual void Render(TRenderContextInfo& rci, const TDrawOptions& options, const TParentDrawStates& pds,
                      TRenderMode mode) = 0;
};

class TUniversalCADObject;

class TCAD_Document : public TCAD_DocumentBase {
 public:
  TCAD_Document();
  ~TCAD_Document() override;

  TCAD_BlockList* Blockliste() override { return FBlocks.get(); }
  TCAD_ModelSpaceList& ModelSpaces() { return *FModelSpaces; }
  TCAD_PaperSpaceList& PaperSpaces() { return *FPaperSpaces; }
  CadObject* CurrentSpace() const { return FCurrentSpace; }
  // The object tree; null until one is attached.
  CadObjectTree* Floors() const { return FFloors; }
  void SetObjectTree(CadObjectTree* tree) { FFloors = tree; }

  // Starts a new drawing: tables cleared (with their standard entries when
  // asked), standard model space current, colour 256, IDs from -100 again.
  void New(bool standard);
  int32_t FindNextFreeID();
  // Draws the tree twice: opaque entities, then transparent ones.
  void Render(TRenderContextInfo& rci);

  bool IsLayerUsedInDrawing(int32_t layer_id) const override;
  bool IsStyleUsedInDrawing(const std::u16string& style_name) const override;
  bool IsLTypeUsedInDrawing(int32_t ltype_id) const override;
  bool IsDimStyleUsedInDrawing(const std::u16string& handle) const override;
  void ClearAllLineTypeCaches() override;
  void RenderDrawing(TRenderContextInfo& rci, const TParentDrawStates& pds, TRenderMode mode) override;
  TCAD_Entity* FindDrawingEntity(const std::u16string& handle, bool tree_only) override;

  bool ReadOnly = false;
  // The current floor, group and construction of the tree (not owned).
  TUniversalCADObject* CurrentFloor = nullptr;
  TUniversalCADObject* CurrentGroup = nullptr;
  TUniversalCADObject* CurrentConstruction = nullptr;

 private:
  std::unique_ptr<TCAD_BlockList> FBlocks;
  std::unique_ptr<TCAD_ModelSpaceList> FModelSpaces;
  std::unique_ptr<TCAD_PaperSpaceList> FPaperSpaces;
  CadObjectTree* FFloors = nullptr;
  CadObject* FCurrentSpace = nullptr;
  int32_t FInitialID = -100;
  bool FSaved = false;
};

}  // namespace velta::cad
