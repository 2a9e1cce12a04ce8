// The drawing document: the tables and palette of its base, the block
// table, the model and paper spaces and the object tree of floors, groups
// and constructions (provided by the object-tree module through
// CadObjectTree). It hands out object IDs, starts new drawings and draws
// its tree in two passes, opaque entities first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cad/core/document_base.h"
#include "cad/document/layout_list.h"
#include "cad/document/model_space_list.h"
#include "cad/document/paper_space_list.h"
#include "cad/entities/block_list.h"
#include "geometry/view_extents.h"
#include "objectstore/numberlist.h"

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
class TUniversalCADList;
class TCadViewCore;
class TCAD_FangTool;
class TCAD_Choose;
class TCAD_Zoom;
enum class TCADSearch_Type : uint8_t;
enum class TMouseButton : uint8_t;

enum class TMove_Status : uint8_t { msNone, msMoving };
enum class TMove_Style : uint8_t { msAll, msHorz, msVert };

// One saved set of pick options.
struct TFangStackItem {
  bool ShowAttribs = false;
  bool ZoomAvailable = false;
  TCADSearch_Type SearchTyp{};
  uint16_t Brennweite = 0;
};

class TFangStack {
 public:
  void Push(bool show_attribs, bool zoom_available, TCADSearch_Type search_typ, uint16_t brennweite);
  // An empty stack leaves the variables as they are.
  void Pop(bool& show_attribs, bool& zoom_available, TCADSearch_Type& search_typ, uint16_t& brennweite);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  std::vector<TFangStackItem> FItems;
};

// Render hook signature of the view (rci, renderSelf, renderChildren).
using TGLOnBaseRootRender = std::function<void(TRenderContextInfo& rci, bool render_self, bool render_children)>;

class TCAD_Document : public TCAD_DocumentBase {
 public:
  TCAD_Document();
  ~TCAD_Document() override;

  // Creates the document's view (window-system free; a widget shows it)
  // and binds its callbacks. Called once; later calls keep the view.
  TCadViewCore& Initialize();
  // The view, null before Initialize.
  TCadViewCore* View() const { return FViewCore.get(); }
  // Gives the document an object tree of its own (floors, groups,
  // constructions) when none is attached.
  TUniversalCADList& OwnObjectTree();
  // The attached tree as the list type (null without one).
  TUniversalCADList* FloorList() const;

  TCAD_FangTool& FangTool() { return *FFangTool; }
  TCAD_Choose& Choose() { return *FChoose; }
  TCAD_Zoom& ZoomTool() { return *FZoom; }

  // Current floor, group and construction by index; an impossible position
  // falls back to the first of each. Empties the selection.
  void SetCurPosition(int32_t floor_index, int32_t group_index, int32_t construction_index);
  void OnlyIndexedFloorVisible(int32_t index);
  bool IsThereAVisibleLayer(const TUniversalCADObject* construction);

  // View events (window pixels, y from the top).
  void DoCADViewMouseDown(TMouseButton button, uint32_t shift, int32_t x, int32_t y);
  void DoCADViewMouseMove(uint32_t shift, int32_t x, int32_t y);
  void DoCADViewMouseUp(TMouseButton button, uint32_t shift, int32_t x, int32_t y);
  void Draw();
  void DrawAndReNewOldZoom();
  void InvalidateDrawingLimits() { FDrawingLimitsDirty = true; }
  void SpaceChanged() { FDrawingLimitsDirty = true; }
  bool DrawingLimitsDirty() const { return FDrawingLimitsDirty; }
  void DoCADViewZoomFensterClick();
  void DoCADViewPanClick();
  void DoCADViewCancelZoom();
  void DoCADViewZoomAllesClick();
  void DoCADViewZoomVorherClick();
  void DoCADViewZoomGroesserClick();
  void DoCADViewZoomKleinerClick();
  void DoCADViewZoomOriginClick();
  // rotate_down: the view's rotate button is down.
  void DoCADViewRotateClick(bool rotate_down);
  void ContinueEvents();

  // The drawing limits for the view: model space from the visible
  // constructions, -200..200 for an empty drawing; transformed by the
  // current coordinate system when asked.
  bool UpdateTLimit(bool transformed, geo::TCAD_ViewDimensions& limits);
  // The eight corners of the extents of every entity drawn (visible, on a
  // visible layer, in a visible node that is not deleted), in model
  // coordinates: texts, arrows and dimension texts with their own boxes,
  // so that a fit to them shows everything and is not widened by the
  // empty corners of one box around the whole drawing.
  void ContentCorners(std::vector<geo::TPoint3D>& corners);
  const geo::TCAD_ViewDimensions& DrawingLimits() const { return FDrawingLimits; }

  void SaveFangOptions();
  void RestoreFangOptions();
  TFangStack& FangStack() { return FFangStack; }
  bool ShowAttribs = false;

  // Render hooks of the view.
  void DoBeforeRender(TRenderContextInfo& rci);
  void DoAfterRender(TRenderContextInfo& rci);
  TGLOnBaseRootRender OnBeforeRender, OnAfterRender;
  // Draws the selected constructions highlighted by the pick tool's style;
  // has_selection set. False without a tree.
  void RenderWithSelect(TRenderContextInfo& rci, const store::TIntegerList& selection, TCADFang_Style style,
                        const TParentDrawStates& pds, bool& has_selection, TRenderMode mode);
  bool RenderConstruction(int32_t id, TSelectDrawStyle style, TRenderContextInfo& rci, const TParentDrawStates& pds,
                          TRenderMode mode);

  // Interactive moving of the selected constructions.
  bool VisibleMoving = false;
  TMove_Style MoveStyle = TMove_Style::msAll;
  double MovingRaster = 1.0;
  TMove_Status MoveStatus() const { return FMoveStatus; }
  double HorzDiff() const { return FHorzDiff; }
  double VertDiff() const { return FVertDiff; }
  void StartMoving(int32_t x, int32_t y);
  void ContinueMoving(int32_t x, int32_t y);
  void MoveSelectedConstructions(const geo::TPoint3D& offset);
  std::function<void()> OnMovingStarted, OnMoving, OnMovingStopped;
  std::function<void(TMouseButton, uint32_t, int32_t, int32_t)> OnMouseDown, OnMouseUp;
  std::function<void(uint32_t, int32_t, int32_t)> OnMouseMoving;
  // Window messages of the library (the pick tool's "ZQ_ABORTFANG") go to
  // the program through this.
  std::function<void(const std::string& message)> OnWindowMessage;
  // Asks the program's window system for a beep.
  std::function<void()> OnBeep;

  // Serialises freeing documents of any main form.
  static std::mutex& GlobalLock();

  TCAD_BlockList* Blockliste() override { return FBlocks.get(); }
  TCAD_ModelSpaceList& ModelSpaces() { return *FModelSpaces; }
  TCAD_PaperSpaceList& PaperSpaces() { return *FPaperSpaces; }
  // The layouts; a paper space names its layout by the layout's handle.
  TCAD_LayoutList& Layouts() { return *FLayouts; }
  CadObject* CurrentSpace() const { return FCurrentSpace; }
  // The object tree; null until one is attached.
  CadObjectTree* Floors() const { return FFloors; }
  void SetObjectTree(CadObjectTree* tree) { FFloors = tree; }

  // Starts a new drawing: tables cleared (with their standard entries when
  // asked), standard model space current, colour 256, IDs from -100 again.
  void New(bool standard);
  int32_t FindNextFreeID();
  // Draws the tree twice: opaque entities, then transparent ones, with the
  // selection highlighted by the pick tool's style.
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
  std::unique_ptr<TCAD_LayoutList> FLayouts;
  CadObjectTree* FFloors = nullptr;
  std::unique_ptr<TUniversalCADList> FOwnTree;
  std::unique_ptr<TCAD_FangTool> FFangTool;
  std::unique_ptr<TCAD_Choose> FChoose;
  std::unique_ptr<TCAD_Zoom> FZoom;
  std::unique_ptr<TCadViewCore> FViewCore;
  TFangStack FFangStack;
  geo::TCAD_ViewDimensions FDrawingLimits;
  bool FDrawingLimitsDirty = true;
  TMove_Status FMoveStatus = TMove_Status::msNone;
  geo::TPoint3D FOldPoint;
  double FStartPointX = 0, FStartPointY = 0, FHorzDiff = 0, FVertDiff = 0;
  geo::TPoint3D MouseToMovePoint(int32_t x, int32_t y) const;
  CadObject* FCurrentSpace = nullptr;
  int32_t FInitialID = -100;
  bool FSaved = false;
};

}  // namespace velta::cad
