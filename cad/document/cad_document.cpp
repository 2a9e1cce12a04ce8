#include "cad/document/cad_document.h"

#include "cad/document/linetype_expansion.h"
#include "cad/document/text/glyph_outlines.h"
#include "cad/entities/entity_kinds.h"

namespace velta::cad {

TCAD_Document::TCAD_Document()
    : FBlocks(std::make_unique<TCAD_BlockList>(this)),
      FModelSpaces(std::make_unique<TCAD_ModelSpaceList>(this)),
      FPaperSpaces(std::make_unique<TCAD_PaperSpaceList>(this)) {
  FontManager().SetOutlineSource(&SharedGlyphCache());
  RegisterDrawingEntityKinds();
  InstallLinetypeExpansion();
}

TCAD_Document::~TCAD_Document() {
  FCurrentSpace = nullptr;
  FPaperSpaces.reset();
  FBlocks.reset();
}

void TCAD_Document::New(bool standard) {
  FCurrentSpace = nullptr;
  CurrentFloor = CurrentGroup = CurrentConstruction = nullptr;
  Fang().SelectedConstr.Clear();
  if (FFloors) FFloors->Clear();
  FInitialID = -100;
  if (standard) Globals().Initialize();
  FBlocks->Clear();
  Layers().Clear(standard);
  LTypes().Clear(standard);
  Styles().Clear(standard);
  DimStyles().Clear(standard);
  FPaperSpaces->Clear();
  FModelSpaces->Clear();
  FCurrentSpace = FModelSpaces->Items(0);
  CurrentColIndex = 256;
  ReadOnly = false;
  FSaved = false;
  if (standard) {
    if (FFloors) FFloors->InitializeStandard();
    CurrentLayer = Layers().GetLayer(0);
    CurrentLType = LTypes().GetLType(0);
  }
}

int32_t TCAD_Document::FindNextFreeID() {
  int32_t a = FInitialID;
  for (;;) {
    if (a == UniObjectID) --a;
    if (a == Layers().UniObjectID) --a;
    if (a == LTypes().UniObjectID) --a;
    if (a == FBlocks->UniObjectID) --a;
    if (FFloors != nullptr && FFloors->HasObjectID(a)) {
      --a;
      continue;
    }
    break;
  }
  FInitialID = a - 1;
  return a;
}

void TCAD_Document::Render(TRenderContextInfo& rci) {
  // Every text of this frame looks its font entry up again.
  FontManager().Clear();
  if (FFloors == nullptr) return;
  const TParentDrawStates pds{false};
  const TDrawOptions options{TSelectDrawStyle::sdLayer, DrawItemBit(TDrawItem::diAll)};
  FFloors->Render(rci, options, pds, TRenderMode::rmSolidOnly);
  FFloors->Render(rci, options, pds, TRenderMode::rmTransparentOnly);
}

void TCAD_Document::RenderDrawing(TRenderContextInfo& rci, const TParentDrawStates& pds, TRenderMode mode) {
  if (FFloors == nullptr) return;
  const TDrawOptions options{TSelectDrawStyle::sdLayer, DrawItemBit(TDrawItem::diAll)};
  FFloors->Render(rci, options, pds, mode);
}

TCAD_Entity* TCAD_Document::FindDrawingEntity(const std::u16string& handle, bool tree_only) {
  if (handle.empty()) return nullptr;
  if (FFloors != nullptr) {
    if (TCAD_Entity* e = FFloors->FindEntityByHandle(handle)) return e;
  }
  return tree_only ? nullptr : FPaperSpaces->GetEntityByHandle(handle);
}

bool TCAD_Document::IsLayerUsedInDrawing(int32_t layer_id) const {
  return (FFloors && FFloors->IsLayerUsed(layer_id)) || FBlocks->IsLayerUsed(layer_id);
}
bool TCAD_Document::IsStyleUsedInDrawing(const std::u16string& name) const {
  return FFloors && FFloors->IsStyleUsed(name);
}
bool TCAD_Document::IsLTypeUsedInDrawing(int32_t ltype_id) const { return FFloors && FFloors->IsLTypeUsed(ltype_id); }
bool TCAD_Document::IsDimStyleUsedInDrawing(const std::u16string& handle) const {
  return FFloors && FFloors->IsDimStyleUsed(handle);
}

void TCAD_Document::ClearAllLineTypeCaches() {
  if (FFloors) FFloors->ClearAllLtypeELists();
  for (int32_t i = 0; i < FBlocks->Count(); ++i) FBlocks->GetBlock(i)->EntityList().ClearAllLtypeELists();
}

}  // namespace velta::cad
