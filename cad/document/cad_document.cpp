/*
 * Ties one drawing together: its object tree, blocks, spaces and layouts, the view that shows it,
 * and the choose, snap and zoom tools that react to the mouse. Initialize creates the view and
 * hooks it to the document by callbacks, through which the view asks for limits and reports mouse
 * moves. Mouse events go to the tools in a fixed order until one handles them, and changes only
 * mark the view for redrawing. The tree in FFloors may be the document's own or one supplied from
 * elsewhere, so most methods first check that it exists. Current pointers and selections refer
 * into that tree and must be dropped before it is cleared.
 */
#include "cad/document/cad_document.h"

#include <cmath>

#include "cad/core/cad_view.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/cad_tools.h"
#include "cad/document/linetype_expansion.h"
#include "cad/document/shadow_plane.h"
#include "cad/entities/entity_kinds.h"
#include "cad/entities/entity_list.h"
#include "cad/fonts/glyph_outlines.h"
#include "geometry/utilities.h"

namespace velta::cad {

void TFangStack::Push(bool show_attribs, bool zoom_available, TCADSearch_Type search_typ, uint16_t brennweite) {
  FItems.push_back({show_attribs, zoom_available, search_typ, brennweite});
}

// Gives back the options saved last. With nothing saved the arguments keep their values, so
// callers must fill them in beforehand.
void TFangStack::Pop(bool& show_attribs, bool& zoom_available, TCADSearch_Type& search_typ, uint16_t& brennweite) {
  if (FItems.empty()) return;
  const TFangStackItem& i = FItems.back();
  show_attribs = i.ShowAttribs;
  zoom_available = i.ZoomAvailable;
  search_typ = i.SearchTyp;
  brennweite = i.Brennweite;
  FItems.pop_back();
}

// One mutex for the whole process, created on first use; C++ guarantees that this creation happens
// once even if several threads arrive together.
std::mutex& TCAD_Document::GlobalLock() {
  static std::mutex m;
  return m;
}

TCAD_Document::TCAD_Document()
    : FBlocks(std::make_unique<TCAD_BlockList>(this)),
      FModelSpaces(std::make_unique<TCAD_ModelSpaceList>(this)),
      FPaperSpaces(std::make_unique<TCAD_PaperSpaceList>(this)),
      FLayouts(std::make_unique<TCAD_LayoutList>(this)),
      FFangTool(std::make_unique<TCAD_FangTool>(this)),
      FChoose(std::make_unique<TCAD_Choose>(this)),
      FZoom(std::make_unique<TCAD_Zoom>(this)) {
  // The same box of -200 to 200 is used whenever the drawing has no extents, so zooming to all has
  // something to fit.
  FDrawingLimits.Init(200, 200, 200, -200, -200, -200);
  FontManager().SetOutlineSource(&SharedGlyphCache());
  RegisterDrawingEntityKinds();
  RegisterShadowPlaneKind();
  InstallLinetypeExpansion();
}

// Takes things down from the users to the used: the current space pointer and the chooser go
// before the tree they refer to. A tree supplied from elsewhere is not cleared here; only the own
// one is.
TCAD_Document::~TCAD_Document() {
  FCurrentSpace = nullptr;
  FChoose.reset();
  if (FOwnTree) {
    FOwnTree->Clear();
    FFloors = nullptr;
  }
  FLayouts.reset();
  FPaperSpaces.reset();
  FBlocks.reset();
  CurrentFloor = CurrentGroup = CurrentConstruction = nullptr;
  // The view goes last: the light entities above detach from it as they go.
  SetCurrentView(nullptr);
  // The current view was unset just before, so the base class holds no pointer to the view being
  // freed.
  FViewCore.reset();
}

// Creates the view once; later calls return the same one with its callbacks unchanged. The
// callbacks capture this document, which is sound because the document owns the view and frees it
// in its destructor.
TCadViewCore& TCAD_Document::Initialize() {
  if (FViewCore) return *FViewCore;
  FViewCore = std::make_unique<TCadViewCore>();
  TCadViewCore& v = *FViewCore;
  v.UpdateLimit = [this](geo::TCAD_ViewDimensions& l, bool transformed) { return UpdateTLimit(transformed, l); };
  v.OnCancelZoom = [this] { DoCADViewCancelZoom(); };
  v.OnZoomAllesBtnClick = [this] { DoCADViewZoomAllesClick(); };
  v.OnMouseMove = [this](int32_t x, int32_t y, uint32_t shift) { DoCADViewMouseMove(shift, x, y); };
  v.ContentCorners = [this](std::vector<geo::TPoint3D>& corners) { ContentCorners(corners); };
  SetCurrentView(&v);
  return v;
}

// Creates the own tree on demand. It becomes the drawn tree only if none is set yet, so with a
// supplied tree in FFloors the returned one is not what Render shows.
TUniversalCADList& TCAD_Document::OwnObjectTree() {
  if (!FOwnTree) FOwnTree = std::make_unique<TUniversalCADList>(nullptr, this);
  if (FFloors == nullptr) FFloors = FOwnTree.get();
  return *FOwnTree;
}

// Gives null both when no tree is set and when FFloors holds another kind of object, so one null
// check covers both cases.
TUniversalCADList* TCAD_Document::FloorList() const { return dynamic_cast<TUniversalCADList*>(FFloors); }

// Resets the document to an empty drawing. Pointers and selections into the tree are dropped
// first, then the tree and the tables are cleared. With standard set, the header values, standard
// table entries and a standard tree are built as well; without it the document is left bare, for a
// caller that fills it itself.
void TCAD_Document::New(bool standard) {
  FCurrentSpace = nullptr;
  CurrentFloor = CurrentGroup = CurrentConstruction = nullptr;
  Fang().SelectedConstr.Clear();
  // The chosen entities are unmarked before the tree frees them.
  FChoose->ChooseSelection().Clear();
  if (FViewCore) {
    FViewCore->SetViewStatus(TCADViewStatus::vsNothing);
    // Stored views belong to the old drawing, so going back to one of them would show an unrelated
    // place.
    FViewCore->Camera().Viewmemory().Clear();
  }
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
  // Read straight after Clear, so the code relies on Clear leaving a first model space in the
  // list.
  FCurrentSpace = FModelSpaces->Items(0);
  FLayouts->Clear();
  CurrentColIndex = 256;
  ReadOnly = false;
  FSaved = false;
  FDrawingLimitsDirty = true;
  FDrawingLimits.Init(200, 200, 200, -200, -200, -200);
  if (standard) {
    if (FFloors) FFloors->InitializeStandard();
    CurrentLayer = Layers().GetLayer(0);
    CurrentLType = LTypes().GetLType(0);
  }
  Draw();
}

// Counts downward from the last number given out and skips those held by the document, its tables
// or objects in the tree. If the tree holds -100 and -101, the first call after New returns -102
// and the next search starts at -103.
int32_t TCAD_Document::FindNextFreeID() {
  int32_t a = FInitialID;
  for (;;) {
    if (a == UniObjectID) --a;
    if (a == Layers().UniObjectID) --a;
    if (a == LTypes().UniObjectID) --a;
    if (a == FBlocks->UniObjectID) --a;
    // After a hit in the tree the loop starts over, because the next lower number may be one of
    // the table IDs checked above.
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
  // Solid parts of the whole drawing come first, so that transparent parts can blend over what
  // lies behind them.
  for (TRenderMode mode : {TRenderMode::rmSolidOnly, TRenderMode::rmTransparentOnly}) {
    if (Fang().SelectedConstr.Count() == 0) {
      FFloors->Render(rci, options, pds, mode);
    } else {
      bool has_selection = false;
      RenderWithSelect(rci, Fang().SelectedConstr, Fang().FangStyle, pds, has_selection, mode);
    }
  }
}

// Draws the tree so that the selected constructions stand out. The caller's flag is set before the
// early return, so it becomes true even if nothing is drawn.
void TCAD_Document::RenderWithSelect(TRenderContextInfo& rci, const store::TIntegerList& selection,
                                     TCADFang_Style style, const TParentDrawStates& pds, bool& has_selection,
                                     TRenderMode mode) {
  has_selection = true;
  if (selection.Count() == 0 || FFloors == nullptr) return;
  const TDrawItems all = DrawItemBit(TDrawItem::diAll);
  auto selected = [&] {
    for (int32_t i = 0; i < selection.Count(); ++i)
      RenderConstruction(selection[i], TSelectDrawStyle::sdSelected, rci, pds, mode);
  };
  // The order decides what ends up on top: with fsFangBold the selection is drawn over the full
  // drawing, while with fsRedAndGrey it is drawn first and the tree follows in its unselected
  // form.
  switch (style) {
    case TCADFang_Style::fsFangBold:
      FFloors->Render(rci, {TSelectDrawStyle::sdLayer, all}, pds, mode);
      selected();
      break;
    case TCADFang_Style::fsRedAndGrey:
      selected();
      FFloors->Render(rci, {TSelectDrawStyle::sdNotSelected, all}, pds, mode);
      break;
    case TCADFang_Style::fsRed_and_Bold:
    case TCADFang_Style::fsBlendedAndBold: FFloors->Render(rci, {TSelectDrawStyle::sdLayer, all}, pds, mode); break;
    case TCADFang_Style::fsBlinking: break;
  }
}

// Draws one object and everything below it, and returns true if any of them had entities to draw.
// A deleted or hidden object ends the descent, so its children are not drawn even if they are
// visible themselves. Each child is looked up again by its ID.
bool TCAD_Document::RenderConstruction(int32_t id, TSelectDrawStyle style, TRenderContextInfo& rci,
                                       const TParentDrawStates& pds, TRenderMode mode) {
  TUniversalCADList* tree = FloorList();
  TUniversalCADObject* o = tree ? tree->SearchObjectByID(id, false) : nullptr;
  if (o == nullptr) return false;
  bool result = false;
  if (o->Status_Deleted() || !o->Visible()) return false;
  if (o->HasObjectEntities(true)) {
    o->Entities()->Render_Primitives(rci, style, pds, mode);
    result = true;
  }
  if (TUniversalCADList* children = o->ChildList()) {
    // The recursive call stands to the left of the or on purpose: with the result first, the
    // remaining children would be skipped once one had been drawn.
    for (int32_t i = 0; i < children->Count(); ++i)
      result = RenderConstruction(children->Items(i)->ID(), style, rci, pds, mode) || result;
  }
  return result;
}

void TCAD_Document::DoBeforeRender(TRenderContextInfo& rci) {
  if (OnBeforeRender) OnBeforeRender(rci, true, true);
}

// Draws the overlays after the drawing so that they lie on top. A rubber band appears only while
// its tool waits for the second corner; the host's handler comes last and can draw over all of it.
void TCAD_Document::DoAfterRender(TRenderContextInfo& rci) {
  gl::RenderApi& api = *rci.gl;
  if (FZoom->ZoomStatus() == TCADZoom_Status::zsWindow_TO) FZoom->RenderZoomrect(api);
  if (FChoose->ChooseStatus() == TCADChoose_Status::csWindow_TO) FChoose->RenderZoomrect(api);
  if (FFangTool->Fangstatus() == TCADFang_Status::fsWindow_TO) FFangTool->RenderZoomrect(api);
  if (FFangTool->PunktGefangen()) FFangTool->RenderFangPoint(api);
  if (OnAfterRender) OnAfterRender(rci, true, true);
}

// Measures the tree, stores the box in FDrawingLimits and returns it either as it is or turned
// into the view's orientation. Without a current space it returns false and leaves the caller's
// limits untouched.
bool TCAD_Document::UpdateTLimit(bool transformed, geo::TCAD_ViewDimensions& limits) {
  if (FCurrentSpace == nullptr) return false;
  geo::TPoint3D emax{-2147483647.0, -2147483647.0, -2147483647.0};
  geo::TPoint3D emin{2147483647.0, 2147483647.0, 2147483647.0};
  if (TUniversalCADList* tree = FloorList()) tree->UpdateLimits(emax, emin, true);
  // The start values are reversed extremes, so if they are still there no object has widened the
  // box and the default is used.
  if (emin.x != 2147483647.0 && emax.y != -2147483647.0) {
    FDrawingLimits.Init(emax.x, emax.y, emax.z, emin.x, emin.y, emin.z);
  } else {
    FDrawingLimits.Init(200, 200, 200, -200, -200, -200);
  }
  FDrawingLimitsDirty = false;
  if (!transformed) {
    limits = FDrawingLimits;
    return true;
  }
  // The turned box is taken around the eight turned corners, so it can be larger than the content.
  // The default box turned by 45 degrees about z reaches about 200 x 1.414 = 283 in x.
  // FDrawingLimits itself stays unturned.
  geo::TPointList corners;
  geo::ViewDimensionsCornerPoints(FDrawingLimits, corners);
  const geo::Matrix ocs =
      FViewCore ? FViewCore->GetCurrentOCS() : geo::Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  geo::TPoint3D tmax{-1e300, -1e300, -1e300}, tmin{1e300, 1e300, 1e300};
  for (const geo::TPoint3D& c : corners) {
    const geo::TPoint3D t = geo::TransformPointAffine(c, ocs);
    geo::MaxPoint3D(tmax, t);
    geo::MinPoint3D(tmin, t);
  }
  limits.Init(tmax.x, tmax.y, tmax.z, tmin.x, tmin.y, tmin.z);
  return true;
}

namespace {
// Walks the tree and adds eight box corners for each entity that has extents. A deleted or hidden
// node is left out together with its children.
void CollectCorners(TUniversalCADList* list, std::vector<geo::TPoint3D>& corners) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TUniversalCADObject* node = list->Items(i);
    if (node == nullptr || node->Status_Deleted() || !node->Visible()) continue;
    if (TCAD_EntityList* entities = node->Entities()) {
      for (int32_t k = 0; k < entities->Count(); ++k) {
        TCAD_Entity* e = entities->GetEntity(k);
        // Reset for each entity, so one box does not grow into the next.
        geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
        if (e == nullptr || !e->max_min_extents(emax, emin)) continue;
        // Written as a negated comparison so that NaN is rejected as well; a box still at its
        // reversed start values fails too.
        if (!(emin.x <= emax.x && emin.y <= emax.y && emin.z <= emax.z)) continue;
        // The three bits of c choose the maximum or minimum of x, y and z: c = 5 gives maximum x,
        // minimum y and maximum z.
        for (int c = 0; c < 8; ++c) {
          corners.push_back({(c & 1) ? emax.x : emin.x, (c & 2) ? emax.y : emin.y, (c & 4) ? emax.z : emin.z});
        }
      }
    }
    CollectCorners(node->ChildList(), corners);
  }
}
}  // namespace

void TCAD_Document::ContentCorners(std::vector<geo::TPoint3D>& corners) {
  corners.clear();
  CollectCorners(FloorList(), corners);
}

void TCAD_Document::SaveFangOptions() {
  FFangStack.Push(ShowAttribs, FZoom->ZoomDetailAvailable, FFangTool->SearchType(), FZoom->Brennweite);
}

// Counterpart of SaveFangOptions. The search type goes through a local because it is set by a
// method; starting from the present type makes an unmatched call change nothing.
void TCAD_Document::RestoreFangOptions() {
  TCADSearch_Type t = FFangTool->SearchType();
  FFangStack.Pop(ShowAttribs, FZoom->ZoomDetailAvailable, t, FZoom->Brennweite);
  FFangTool->SetSearchType(t);
}

// Makes floor fi, its group gi and that group's construction ci current. If any step fails, all
// three fall back to the first path: (2, 0, 9) with no construction 9 leads to 0, 0, 0, not to
// floor 2. In a sparse tree the fallback can still leave null pointers.
void TCAD_Document::SetCurPosition(int32_t fi, int32_t gi, int32_t ci) {
  TUniversalCADList* tree = FloorList();
  if (tree == nullptr) return;
  // Passes null through, so the three lookups can be chained without a check between them.
  auto child = [](TUniversalCADObject* o, int32_t i) -> TUniversalCADObject* {
    if (o == nullptr || o->ChildList() == nullptr || i < 0 || i >= o->ChildList()->Count()) return nullptr;
    return o->ChildList()->Items(i);
  };
  TUniversalCADObject* f = (fi >= 0 && fi < tree->Count()) ? tree->Items(fi) : nullptr;
  TUniversalCADObject* g = child(f, gi);
  TUniversalCADObject* c = child(g, ci);
  if (c == nullptr) {
    f = tree->Count() > 0 ? tree->Items(0) : nullptr;
    g = child(f, 0);
    c = child(g, 0);
  }
  CurrentFloor = f;
  CurrentGroup = g;
  CurrentConstruction = c;
  FFangTool->DoSelectionConstrCancel();
  Draw();
}

// Shows one floor and hides the others; an index outside the tree hides them all. Groups and
// constructions are switched on only under the shown floor, so the others keep their own settings.
void TCAD_Document::OnlyIndexedFloorVisible(int32_t index) {
  TUniversalCADList* tree = FloorList();
  if (tree == nullptr) return;
  for (int32_t i = 0; i < tree->Count(); ++i) {
    TUniversalCADObject* f = tree->Items(i);
    f->SetVisible(i == index);
    if (i != index || f->ChildList() == nullptr) continue;
    for (int32_t g = 0; g < f->ChildList()->Count(); ++g) {
      TUniversalCADObject* go = f->ChildList()->Items(g);
      go->SetVisible(true);
      if (go->ChildList())
        for (int32_t c = 0; c < go->ChildList()->Count(); ++c) go->ChildList()->Items(c)->SetVisible(true);
    }
  }
}

bool TCAD_Document::IsThereAVisibleLayer(const TUniversalCADObject* construction) {
  if (construction == nullptr || construction->Entities() == nullptr) return false;
  const TCAD_EntityList* l = construction->Entities();
  for (int32_t i = 0; i < l->Count(); ++i)
    if (Layers().IndexOfID(l->GetEntity(i)->LayerID()) >= 0) return true;
  return false;
}

// The host is told first, then the chooser, the snap tool and the zoom tool are asked in turn. The
// first to set handled keeps the event from the rest.
void TCAD_Document::DoCADViewMouseDown(TMouseButton button, uint32_t shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
  bool handled = false;
  FChoose->HandleMouseDown(button, shift, x, y, handled);
  if (!handled) FFangTool->HandleMouseDown(button, shift, x, y, handled);
  if (!handled) FZoom->HandleMouseDown(button, shift, x, y, handled);
}

// Moves before the view is ready are dropped, as pixels cannot be mapped to the drawing yet. The
// host's handler and a running move get the event even when a tool has handled it.
void TCAD_Document::DoCADViewMouseMove(uint32_t shift, int32_t x, int32_t y) {
  if (FViewCore == nullptr || !FViewCore->Initialized()) return;
  bool handled = false;
  FChoose->HandleMouseMove(shift, x, y, handled);
  if (!handled) FFangTool->HandleMouseMove(shift, x, y, handled);
  if (!handled) FZoom->HandleMouseMove(shift, x, y, handled);
  if (OnMouseMoving) OnMouseMoving(shift, x, y);
  if (VisibleMoving && FMoveStatus == TMove_Status::msMoving) ContinueMoving(x, y);
}

void TCAD_Document::DoCADViewMouseUp(TMouseButton button, uint32_t shift, int32_t x, int32_t y) {
  FZoom->HandleMouseUp(button, shift, x, y);
  if (VisibleMoving && FMoveStatus == TMove_Status::msMoving) {
    // Cleared before the callback, so the handler already sees the move as finished.
    FMoveStatus = TMove_Status::msNone;
    if (OnMovingStopped) OnMovingStopped();
  }
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

void TCAD_Document::Draw() {
  if (FViewCore) FViewCore->Invalidate();
}

void TCAD_Document::DrawAndReNewOldZoom() {
  Draw();
  // The limits are marked as outdated before the zoom, which is to fit the changed drawing and not
  // the old box.
  InvalidateDrawingLimits();
  FZoom->Zoom_Alles();
}

void TCAD_Document::DoCADViewZoomFensterClick() { FZoom->ZoomFenster_Start(); }
void TCAD_Document::DoCADViewPanClick() { FZoom->Pan_Start(); }
void TCAD_Document::DoCADViewCancelZoom() { FZoom->Zoom_Cancel(); }
void TCAD_Document::DoCADViewZoomAllesClick() { FZoom->Zoom_Alles(); }
void TCAD_Document::DoCADViewZoomVorherClick() { FZoom->Zoom_Vorher(); }
void TCAD_Document::DoCADViewZoomGroesserClick() { FZoom->Zoom_Groesser(); }
void TCAD_Document::DoCADViewZoomKleinerClick() { FZoom->Zoom_Kleiner(); }

void TCAD_Document::DoCADViewZoomOriginClick() {
  // The orientation is reset before zooming, because the fit depends on how the drawing is turned.
  if (FViewCore) FViewCore->Reset_Matrix();
  FZoom->Zoom_Alles();
}

void TCAD_Document::DoCADViewRotateClick(bool rotate_down) {
  if (rotate_down) {
    FZoom->Rotate_Start();
  } else {
    FZoom->Rotate_Stop();
    FZoom->Zoom_Cancel();
  }
}

void TCAD_Document::ContinueEvents() {
  if (FChoose->ChooseStatus() == TCADChoose_Status::csWindow_FROM) FChoose->ChooseFenster_Start();
}

// Converts a pixel to a drawing point and snaps it to steps of MovingRaster / 1000. With a raster
// of 500, 1234.3 becomes 2468.6, is rounded to 2469 and comes back as 1234.5. A raster of 0 turns
// snapping off, and an axis the move style does not use is left unsnapped.
geo::TPoint3D TCAD_Document::MouseToMovePoint(int32_t x, int32_t y) const {
  geo::TPoint3D p = FViewCore ? FViewCore->Screen_to_CAD3D(geo::ScreenPoint{x, y}) : geo::TPoint3D{};
  if (MovingRaster != 0) {
    auto snap = [this](double c) {
      return std::nearbyint(static_cast<float>(c / MovingRaster * 1000)) * MovingRaster / 1000;
    };
    if (MoveStyle != TMove_Style::msVert) p.x = snap(p.x);
    if (MoveStyle != TMove_Style::msHorz) p.y = snap(p.y);
  }
  return p;
}

// Begins dragging the selection. Only the first selected construction is asked whether it may
// move.
void TCAD_Document::StartMoving(int32_t x, int32_t y) {
  TUniversalCADList* tree = FloorList();
  if (tree == nullptr || Fang().SelectedConstr.Count() == 0) return;
  TUniversalCADObject* c = tree->SearchObjectByID(Fang().SelectedConstr[0], false);
  if (c == nullptr || !c->CanMove) return;
  if (TCAD_EntityList* l = c->Entities()) {
    // Texts are hidden during the drag; the loop starts at 1, so the first entity stays visible
    // whatever its kind.
    for (int32_t i = 1; i < l->Count(); ++i) {
      TCAD_Entity* e = l->GetEntity(i);
      if (e->EntityKind() == ekText || e->EntityKind() == ekMText || e->EntityKind() == ekAttrib)
        e->SetVisibility(false);
    }
  }
  FOldPoint = MouseToMovePoint(x, y);
  FHorzDiff = FVertDiff = 0;
  FStartPointX = FOldPoint.x;
  FStartPointY = FOldPoint.y;
  FMoveStatus = TMove_Status::msMoving;
  if (OnMovingStarted) OnMovingStarted();
  Draw();
}

// Moves the selection in whole raster steps. With a raster of 50 and a mouse 170 units further
// right, 170 x 1000 / 50000 is cut to 3 and dx becomes 150.
void TCAD_Document::ContinueMoving(int32_t x, int32_t y) {
  if (OnMoving) OnMoving();
  const geo::TPoint3D p = MouseToMovePoint(x, y);
  if (!(std::fabs(FOldPoint.x - p.x) >= MovingRaster || std::fabs(FOldPoint.y - p.y) >= MovingRaster)) return;
  const int64_t r = static_cast<int64_t>(std::nearbyint(MovingRaster * 1000));
  // A raster of 0 passes the distance test above, so this check is what prevents a division by
  // zero.
  if (r == 0) return;
  const int64_t nx =
      ((static_cast<int64_t>(std::nearbyint(p.x)) - static_cast<int64_t>(std::nearbyint(FOldPoint.x))) * 1000) / r;
  const int64_t ny =
      ((static_cast<int64_t>(std::nearbyint(p.y)) - static_cast<int64_t>(std::nearbyint(FOldPoint.y))) * 1000) / r;
  const double dx = static_cast<double>(nx) * MovingRaster, dy = static_cast<double>(ny) * MovingRaster;
  const auto& lx = FDrawingLimits.FXDimension;
  const auto& ly = FDrawingLimits.FYDimension;
  auto in = [](double v, const geo::TCAD_ViewDimension& d) { return v >= d.Min() && v <= d.Max(); };
  bool moved = false;
  switch (MoveStyle) {
    case TMove_Style::msAll:
      // The start point plus the sum of all steps so far must stay inside the drawing limits. With
      // free movement one axis outside refuses the step for both.
      if (in(FStartPointX + FHorzDiff + dx, lx) && in(FStartPointY + FVertDiff + dy, ly)) {
        MoveSelectedConstructions({dx, dy, 0});
        moved = true;
      }
      break;
    case TMove_Style::msHorz:
      if (in(std::trunc(FStartPointX + FHorzDiff + dx), lx)) {
        MoveSelectedConstructions({dx, 0, 0});
        moved = true;
      }
      break;
    case TMove_Style::msVert:
      if (in(FStartPointY + FVertDiff + dy, ly)) {
        MoveSelectedConstructions({0, dy, 0});
        moved = true;
      }
      break;
  }
  if (moved) {
    // Advances by the steps taken, not to the mouse, so the rest of 20 from the example counts
    // towards the next step. After a refused step the point stays, and the next event measures
    // from there.
    FOldPoint.x += dx;
    FOldPoint.y += dy;
  }
}

// The sums grow here and not in the caller, since the limit check of the next step builds on them.
// Only the entities held directly by a selected construction are moved; its children are not
// visited.
void TCAD_Document::MoveSelectedConstructions(const geo::TPoint3D& offset) {
  FHorzDiff += offset.x;
  FVertDiff += offset.y;
  TUniversalCADList* tree = FloorList();
  if (tree == nullptr) return;
  for (int32_t i = 0; i < Fang().SelectedConstr.Count(); ++i) {
    TUniversalCADObject* c = tree->SearchObjectByID(Fang().SelectedConstr[i], false);
    if (c && c->Entities()) c->Entities()->Move_AllEntities(offset);
    Draw();
  }
}

void TCAD_Document::RenderDrawing(TRenderContextInfo& rci, const TParentDrawStates& pds, TRenderMode mode) {
  if (FFloors == nullptr) return;
  const TDrawOptions options{TSelectDrawStyle::sdLayer, DrawItemBit(TDrawItem::diAll)};
  FFloors->Render(rci, options, pds, mode);
}

// Searches the tree first and the paper spaces only if the caller allows it. An empty handle finds
// nothing, so entities without a handle are not mistaken for a match.
TCAD_Entity* TCAD_Document::FindDrawingEntity(const std::u16string& handle, bool tree_only) {
  if (handle.empty()) return nullptr;
  if (FFloors != nullptr) {
    if (TCAD_Entity* e = FFloors->FindEntityByHandle(handle)) return e;
  }
  return tree_only ? nullptr : FPaperSpaces->GetEntityByHandle(handle);
}

// Blocks count as well, so a layer used only inside a block definition is not taken for an empty
// one.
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

// Blocks keep their entities outside the tree, so they need a pass of their own.
void TCAD_Document::ClearAllLineTypeCaches() {
  if (FFloors) FFloors->ClearAllLtypeELists();
  for (int32_t i = 0; i < FBlocks->Count(); ++i) FBlocks->GetBlock(i)->EntityList().ClearAllLtypeELists();
}

}  // namespace velta::cad
