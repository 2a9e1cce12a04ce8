// The part of a drawing document that the tables and the entities reach:
// palette, header variables, pick-tool settings, tables, material library,
// the current entries given to new entities, the view (null without one)
// and the injected prompt. The full document (TCAD_Document) derives from
// it and adds the object tree, the blocks and the spaces, which it reports
// through the virtual questions below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cad/core/cad_colors.h"
#include "cad/core/cad_fang.h"
#include "cad/core/cad_globals.h"
#include "cad/core/cad_types.h"
#include "cad/core/cad_view_port.h"
#include "cad/core/dimstyle_list.h"
#include "cad/core/font_manager.h"
#include "cad/core/layer_list.h"
#include "cad/core/ltype_list.h"
#include "cad/core/material_library.h"
#include "cad/core/style_list.h"

namespace velta::cad {

class TCAD_BlockList;
class TCAD_Entity;

class TCAD_DocumentBase : public CadObject {
 public:
  TCAD_DocumentBase();
  ~TCAD_DocumentBase() override;
  TCAD_DocumentBase(const TCAD_DocumentBase&) = delete;
  TCAD_DocumentBase& operator=(const TCAD_DocumentBase&) = delete;

  TKRMCADColors& ColorLibrary() { return *FCADColors; }
  TCAD_Globals& Globals() { return *FGlobals; }
  TCAD_Fang& Fang() { return *FFang; }
  TCAD_LayerList& Layers() { return *FLayers; }
  TCAD_LTypeList& LTypes() { return *FLTypes; }
  TCAD_StyleList& Styles() { return *FStyles; }
  TCAD_DimStyleList& DimStyles() { return *FDimStyles; }
  TGLMaterialLibrary* MaterialLibrary() { return FMaterialLibrary.get(); }
  // The shared font entries of the document's texts.
  TFontManager& FontManager() { return *FFontManager; }
  // Copies the given library's materials into the document's own.
  void SetMaterialLibrary(const TGLMaterialLibrary* library);
  // The block table; null until the full document provides one.
  virtual TCAD_BlockList* Blockliste() { return nullptr; }

  // Counts the changes of the drawing's content: every change notification
  // of an entity or an entity list and every change of the object tree.
  // A kept frame of the drawing is shown again only while this stays.
  uint64_t DrawingRevision() const { return FDrawingRevision; }
  void DrawingChanged() { ++FDrawingRevision; }

  // The view showing the document, null for a document without view.
  CadViewPort* CurrentView() const { return FView; }
  void SetCurrentView(CadViewPort* view) { FView = view; }
  void SetPrompt(CadPrompt* prompt) { FPrompt = prompt; }
  // Without a prompt a warning is dropped and a question answered "no".
  void Warn(const std::u16string& text);
  bool Confirm(const std::u16string& text);

  // The folder in which a brush name that is a relative file name is looked
  // up (PrivateBrush of the entities). Empty: such a name names no file,
  // only a picture of the program; the working folder is never searched.
  std::filesystem::path BrushFolder;

  // Current entries for new entities: plain stores, null allowed.
  int16_t CurrentColIndex = 256;
  TCAD_Layer* CurrentLayer = nullptr;
  TCAD_LType* CurrentLType = nullptr;
  TCAD_Style* CurrentStyle = nullptr;
  TCAD_DimStyle* CurrentDimStyle = nullptr;
  std::u16string CurrentEntityhandle;

  int32_t UniObjectID = -1;
  double LastUpdate = 0;
  int16_t UpdateNr = 0;
  int32_t SecurityValue = 2147483647;
  int32_t SortOrder = 0;

  // Index of the current layer (line type) in its table; -1 when none.
  int32_t GetCurrentLayerIndex() const;
  int32_t GetCurrentLTypeIndex() const;

  // Whether the drawing (object tree, blocks) uses a layer, text style,
  // line type or dimension style; the base knows no drawing and says no.
  virtual bool IsLayerUsedInDrawing(int32_t layer_id) const;
  virtual bool IsStyleUsedInDrawing(const std::u16string& style_name) const;
  virtual bool IsLTypeUsedInDrawing(int32_t ltype_id) const;
  virtual bool IsDimStyleUsedInDrawing(const std::u16string& handle) const;
  // Drops the cached line-type patterns of every entity of the drawing.
  virtual void ClearAllLineTypeCaches() {}
  // Draws the drawing's object tree (viewports show it); the base has none.
  virtual void RenderDrawing(TRenderContextInfo& /*rci*/, const TParentDrawStates& /*pds*/, TRenderMode /*mode*/) {}
  // The entity with that handle in the object tree and, unless tree_only,
  // in the paper spaces; null when none.
  virtual TCAD_Entity* FindDrawingEntity(const std::u16string& /*handle*/, bool /*tree_only*/) { return nullptr; }

 private:
  std::unique_ptr<TFontManager> FFontManager = std::make_unique<TFontManager>();
  std::unique_ptr<TKRMCADColors> FCADColors;
  std::unique_ptr<TCAD_Globals> FGlobals;
  std::unique_ptr<TCAD_Fang> FFang;
  std::unique_ptr<TCAD_LayerList> FLayers;
  std::unique_ptr<TCAD_StyleList> FStyles;
  std::unique_ptr<TCAD_DimStyleList> FDimStyles;
  std::unique_ptr<TCAD_LTypeList> FLTypes;
  std::unique_ptr<TGLMaterialLibrary> FMaterialLibrary;
  uint64_t FDrawingRevision = 0;
  CadViewPort* FView = nullptr;
  CadPrompt* FPrompt = nullptr;
};

}  // namespace velta::cad
