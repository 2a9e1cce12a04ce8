/*
 * Builds and tears down the state that tables and entities share through one document, and answers
 * simple queries on it. The constructor hands the document itself to the header variables and the
 * four tables, so their creation order matters.
 */
#include "cad/core/document_base.h"

namespace velta::cad {

TCAD_DocumentBase::TCAD_DocumentBase()
    : FCADColors(std::make_unique<TKRMCADColors>()),
      FGlobals(std::make_unique<TCAD_Globals>(this)),
      FFang(std::make_unique<TCAD_Fang>()),
      FMaterialLibrary(std::make_unique<TGLMaterialLibrary>()) {
  // The four table pointers are still null here, so Initialize must not reach a table through the
  // document.
  FGlobals->Initialize();
  FLayers = std::make_unique<TCAD_LayerList>(this);
  FStyles = std::make_unique<TCAD_StyleList>(this);
  FDimStyles = std::make_unique<TCAD_DimStyleList>(this);
  FLTypes = std::make_unique<TCAD_LTypeList>(this);
}

TCAD_DocumentBase::~TCAD_DocumentBase() {
  // Members are destroyed after this body, so teardown code that reads the current entries finds
  // null, not a freed entry.
  CurrentLayer = nullptr;
  CurrentLType = nullptr;
  CurrentStyle = nullptr;
  CurrentDimStyle = nullptr;
}

void TCAD_DocumentBase::SetMaterialLibrary(const TGLMaterialLibrary* library) {
  // Assigning into the existing object keeps pointers handed out by MaterialLibrary() valid.
  if (library != nullptr) FMaterialLibrary->Assign(*library);
}

void TCAD_DocumentBase::Warn(const std::u16string& text) {
  if (FPrompt) FPrompt->Warn(text);
}

bool TCAD_DocumentBase::Confirm(const std::u16string& text) { return FPrompt != nullptr && FPrompt->Confirm(text); }

// The index is looked up by ID on every call, not stored.
int32_t TCAD_DocumentBase::GetCurrentLayerIndex() const {
  return CurrentLayer ? FLayers->IndexOfID(CurrentLayer->ID) : -1;
}

int32_t TCAD_DocumentBase::GetCurrentLTypeIndex() const {
  return CurrentLType ? FLTypes->IndexOfID(CurrentLType->ID) : -1;
}

// During this base's construction and destruction, virtual calls land here even for a derived
// document.
bool TCAD_DocumentBase::IsLayerUsedInDrawing(int32_t) const { return false; }
bool TCAD_DocumentBase::IsStyleUsedInDrawing(const std::u16string&) const { return false; }
bool TCAD_DocumentBase::IsLTypeUsedInDrawing(int32_t) const { return false; }
bool TCAD_DocumentBase::IsDimStyleUsedInDrawing(const std::u16string&) const { return false; }

}  // namespace velta::cad
