/*
 * Turns mouse input on a CAD view into snapping, picking, window selection, zooming, panning and
 * rotating, with the current step held in a status field. The mouse handlers act when that status
 * fits and set handled to claim the event. Picks and windows build a TFangContextInfo, query the
 * object tree and put the hits into a selection, after which callbacks and redraws follow. The
 * window, pan and arcball modes save the snap options on start and restore them on stop, so leave
 * them through their stop method or Zoom_Cancel.
 */
#include "cad/document/cad_tools.h"

#include <algorithm>
#include <cmath>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "geometry/utilities.h"

namespace velta::cad {

namespace {
constexpr gl::Color4f kGuideColor{0.5f, 0.5f, 1.0f, 0.0f};

// Rounds to whole pixels and drops z. With the default rounding mode a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
geo::ScreenPoint RoundedPoint(const geo::TPoint3D& p) {
  return {static_cast<int32_t>(std::nearbyint(p.x)), static_cast<int32_t>(std::nearbyint(p.y))};
}
}  // namespace

// --- guides -----------------------------------------------------------------

void GuideCanvas::BeginOverlay(const Style& style) {
  // Both matrices are pushed and set to identity, so the vertices passed to Draw are taken
  // directly as device coordinates from -1 to 1. Each call needs a matching EndOverlay, or the
  // matrix stacks keep growing.
  api_.SetMatrixMode(gl::MatrixMode::Projection);
  api_.PushMatrix();
  api_.LoadIdentity();
  api_.SetMatrixMode(gl::MatrixMode::ModelView);
  api_.PushMatrix();
  api_.LoadIdentity();
  // With lighting on, the lines would be shaded instead of showing the plain style colour.
  api_.Disable(gl::Cap::Lighting);
  api_.Color({style.color[0], style.color[1], style.color[2], style.color[3]});
  api_.LineWidth(style.line_width);
  api_.PointSize(style.point_size);
}

void GuideCanvas::Draw(gl::Primitive p, const std::vector<geo::AffineVectorF>& points) {
  api_.Begin(p);
  for (const auto& v : points) api_.Vertex(v[0], v[1], v[2]);
  api_.End();
}

void GuideCanvas::EndOverlay() {
  api_.Enable(gl::Cap::Lighting);
  // Projection and model view have separate stacks, so each is selected before its pop. Model view
  // comes last and stays the current mode for the drawing that follows.
  api_.SetMatrixMode(gl::MatrixMode::Projection);
  api_.PopMatrix();
  api_.SetMatrixMode(gl::MatrixMode::ModelView);
  api_.PopMatrix();
}

void TZoomrect::Render(gl::RenderApi& api, int w, int h) const {
  if (!FDragging) return;
  // A view without a size yet would give a division by zero below; 1 is the smallest value used.
  const double cw = std::max(1, w), ch = std::max(1, h);
  // Maps pixels to device coordinates and flips y, because screen y grows downwards. In an 800 x
  // 600 view the pixel (200, 150) becomes 2*200/800 - 1 = -0.5 and 2*450/600 - 1 = 0.5.
  auto ndc = [&](int32_t x, int32_t y) -> geo::AffineVectorF {
    return {static_cast<float>(2 * x / cw - 1), static_cast<float>(2 * (ch - y) / ch - 1), 0};
  };
  GuideCanvas c(api);
  c.BeginOverlay({{kGuideColor.r, kGuideColor.g, kGuideColor.b, kGuideColor.a}, 3.0f, 1.0f});
  c.LineLoop({ndc(ZoomStartPoint.X, ZoomStartPoint.Y), ndc(ZoomStartPoint.X, ZoomEndPoint.Y),
              ndc(ZoomEndPoint.X, ZoomEndPoint.Y), ndc(ZoomEndPoint.X, ZoomStartPoint.Y)});
  c.EndOverlay();
}

void TCustomZoomRect::RenderZoomrect(gl::RenderApi& api) const {
  const TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  FZoomRect.Render(api, v->ViewerWidth(), v->ViewerHeight());
}

void TCustomZoomRect::StartWindow(geo::ScreenPoint p) {
  // FP1 keeps the first corner for the second click, while the zoom rectangle holds the corners
  // for drawing. Whole pixels fit a double exactly, so the later casts back to int32_t lose
  // nothing.
  FP1 = {static_cast<double>(p.X), static_cast<double>(p.Y), 0};
  FZoomRect.ZoomStartPoint = p;
  // Both corners start at the same point, so no corner of an earlier window is drawn before the
  // first mouse move.
  FZoomRect.ZoomEndPoint = p;
  FZoomRect.BeginDrag();
}

// --- pick tool --------------------------------------------------------------

TCAD_Fang& TCAD_FangTool::Settings() { return FDocument->Fang(); }

// Tells each entity list at and below the object that it changed, so its entities can show the new
// selection state, then redraws. An unknown id or a missing tree skips the notice but still
// redraws.
void TCAD_FangTool::SelectionAdded(int32_t id) {
  if (TUniversalCADList* tree = FDocument->FloorList()) {
    if (TUniversalCADObject* o = tree->SearchObjectByID(id, false)) {
      // A std::function and not a plain lambda, because the body has to call itself by name for
      // the child nodes.
      std::function<void(TUniversalCADObject*)> mark = [&](TUniversalCADObject* n) {
        if (n->Entities()) n->Entities()->EntitiesChanged(*n->Entities());
        if (n->ChildList())
          for (int32_t i = 0; i < n->ChildList()->Count(); ++i) mark(n->ChildList()->Items(i));
      };
      mark(o);
    }
  }
  FDocument->Draw();
}
// Losing the selection touches the same entity lists as gaining it, so both cases share one path.
void TCAD_FangTool::SelectionRemoved(int32_t id) { SelectionAdded(id); }

void TCAD_FangTool::AddSel(int32_t id) {
  // The id goes into the list before the notice, so whoever reacts to the change or the redraw
  // already sees the new selection.
  SelectedConstr().NewItem(id);
  SelectionAdded(id);
}
void TCAD_FangTool::DelSel(int32_t index) {
  if (index < 0 || index >= SelectedConstr().Count()) return;
  // Read before the delete, since afterwards the index belongs to the next entry or to none.
  const int32_t id = SelectedConstr()[index];
  SelectedConstr().Delete(index);
  SelectionRemoved(id);
}
// Removes from the end so that the remaining indices stay valid, and goes through DelSel so that
// each object is notified. Each removal therefore also triggers a redraw.
void TCAD_FangTool::ClearSel() {
  while (SelectedConstr().Count() > 0) DelSel(SelectedConstr().Count() - 1);
}

// Switching to entity search drops the selected constructions; the other types leave the selection
// alone. Setting the current type again does nothing, so it does not clear either.
void TCAD_FangTool::SetSearchType(TCADSearch_Type t) {
  if (t == FSearchType) return;
  FSearchType = t;
  if (t == TCADSearch_Type::ftEntities) ClearSel();
}

// Holds only the flag; the timer itself belongs to the OnSnapTimer handler, which is expected to
// call FangTimerTimer when it runs out.
void TCAD_FangTool::Arm(bool on) {
  FTimerEnabled = on;
  if (OnSnapTimer) OnSnapTimer(on);
}

// The returned context points into ocs and into LastPoint of the settings instead of copying them.
// The caller's matrix must therefore live as long as the context is used. Without a view, the map
// function and OCS keep their defaults.
TFangContextInfo TCAD_FangTool::MakeContext(geo::Matrix& ocs) {
  TFangContextInfo fci;
  fci.Fangrectwidth = FangRectWidth;
  TCadViewCore* v = FDocument->View();
  if (v != nullptr) {
    fci.map_fn = v->MapFunction();
    ocs = v->GetCurrentOCS();
    fci.OCS = &ocs;
  }
  fci.P = &Settings().LastPoint;
  // Keeps the entity being drawn out of the search, which would otherwise let it snap to itself.
  fci.ExcludeEntity = CurrentDrawEntity;
  return fci;
}

void TCAD_FangTool::HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y, bool& handled) {
  if (button != TMouseButton::mbLeft) return;
  switch (FFangState) {
    case TCADFang_Status::fsWindow_FROM:
    case TCADFang_Status::fsWindow_TO:
      FangFenster_Point({x, y}, shift);
      handled = true;
      return;
    case TCADFang_Status::fsExpectPoint:
      // A snapped point wins over the free mouse position, so the click lands exactly on the
      // marker shown.
      if (OnFangPoint) OnFangPoint(FPunktGefangen ? FFangPunkt : MouseToCAD(), TOnFangState::ofsselect);
      handled = true;
      return;
    case TCADFang_Status::fsNothing: break;
  }
  if (FSearchType == TCADSearch_Type::ftObject) {
    // Ctrl held means the old selection is kept and combined with the new hits. An empty result
    // leaves the click unclaimed if nothing remains selected.
    SearchForConstr_FromCAD((shift & ssCtrl) == 0, {x, y});
    handled = SelectedConstr().Count() > 0;
  }
}

void TCAD_FangTool::HandleMouseMove(TShiftState, int32_t x, int32_t y, bool& handled) {
  if (FFangState == TCADFang_Status::fsWindow_TO) {
    FZoomRect.ZoomEndPoint = {x, y};
    FDocument->Draw();
    handled = true;
  } else if (FFangState == TCADFang_Status::fsExpectPoint) {
    if (OnFangPoint) OnFangPoint(MouseToCAD(), TOnFangState::ofsMove);
    FangMouseMove(x, y);
    handled = true;
  }
}

void TCAD_FangTool::FangMouseMove(int32_t x, int32_t y) {
  FMausX = x;
  FMausY = y;
  if (FDocument->Globals().OSMode > 0) {
    // Off and then on gives the handler a fresh start with each move, so the costly snap search
    // can wait until the mouse rests. With OSMode at 0 only the position is recorded.
    Arm(false);
    Arm(true);
  }
}

// Orthogonal cameras convert the pixel directly. Other cameras need a reference for depth, so the
// origin and the z direction are passed along. Without a view, or when that conversion fails, the
// result is the origin.
geo::TPoint3D TCAD_FangTool::MouseToCAD() const {
  const TCadViewCore* v = FDocument->View();
  if (v == nullptr) return {};
  const TGLCameraStyle style = v->Camera().CameraStyle;
  if (style == TGLCameraStyle::csOrthogonal || style == TGLCameraStyle::csOrtho2D) {
    return v->Screen_to_CAD3D(geo::ScreenPoint{FMausX, FMausY});
  }
  geo::TPoint3D r;
  if (!v->Screen_to_CAD3D(geo::ScreenPoint{FMausX, FMausY}, {0, 0, 0}, {0, 0, 1}, r)) return {};
  return r;
}

void TCAD_FangTool::FangTimerTimer() {
  // One search per arming: the timer is switched off before the work and runs again after the next
  // FangMouseMove or DrawStart.
  Arm(false);
  // Called while the old snap is still flagged; together with the reset below, this gives up the
  // previous marker before the new search decides whether there is another one.
  if (FPunktGefangen) FDocument->Draw();
  FPunktGefangen = false;
  TUniversalCADList* tree = FDocument->FloorList();
  if (tree == nullptr) return;
  geo::Matrix ocs;
  const TFangContextInfo fci = MakeContext(ocs);
  TFangResult result;
  const geo::ScreenPoint p{FMausX, FMausY};
  tree->PunktFang(p, fci, result, false);
  // Intersections are a second step, because they need the candidate entities that PunktFang
  // gathered in EList. Entities owned by a block list are left out.
  if ((FDocument->Globals().OSMode & osIntersection) != 0) {
    std::vector<TCAD_Entity*> list;
    for (TCAD_Entity* e : result.EList) {
      const TCAD_EntityList* owner = e->ParentEntityList();
      if (owner != nullptr && owner->ListType == TEntityListType::eltBlock) continue;
      list.push_back(e);
    }
    // Stops at the first hit. If PunktFang has already set an entity, the loop does not run at
    // all, so a direct snap goes before an intersection.
    for (size_t i = 0; i < list.size() && result.Entity == nullptr; ++i)
      list[i]->IsIntersection(p, static_cast<int32_t>(i), fci, result);
  }
  if (result.Entity == nullptr) return;
  FFangPunkt = result.closest_vertex;
  // Remembered for RenderFangPoint, which picks the marker shape from it.
  FFangTag = result.OsModeFlag;
  FPunktGefangen = true;
  if (OnFangPoint) OnFangPoint(FFangPunkt, TOnFangState::ofsMove);
  FDocument->Draw();
}

// Waits for a point from the user. The old snap is dropped first, otherwise an immediate click
// would return a point from the previous operation.
void TCAD_FangTool::DrawStart() {
  FFangState = TCADFang_Status::fsExpectPoint;
  FPunktGefangen = false;
  CurrentDrawEntity = nullptr;
  Arm(true);
}

void TCAD_FangTool::DrawStop() {
  CurrentDrawEntity = nullptr;
  FPunktGefangen = false;
  Arm(false);
  FFangState = TCADFang_Status::fsNothing;
}

void TCAD_FangTool::FangCancel() {
  if (FDocument->OnWindowMessage) FDocument->OnWindowMessage("ZQ_ABORTFANG");
  ResetFang();
}

// Picks constructions in a small window around p and updates the selection. Without a tree it
// returns null, with the selection already cleared.
store::TIntegerList* TCAD_FangTool::SearchForConstr_FromCAD(bool delete_old_selection, geo::ScreenPoint p) {
  // A copy, because ClearSel empties the list it comes from and the old ids are needed again for
  // the Ctrl case and the final redraw.
  const std::vector<int32_t> old = SelectedConstr().Items();
  ClearSel();
  TUniversalCADList* tree = FDocument->FloorList();
  if (tree == nullptr) return nullptr;
  geo::Matrix ocs;
  const TFangContextInfo fci = MakeContext(ocs);
  // Integer half width: a FangRectWidth of 10 searches from p - 5 to p + 5, a width of 5 from p -
  // 2 to p + 2.
  const int32_t w = FangRectWidth / 2;
  store::TIntegerList hits;
  tree->SearchConstruction_FromCAD3D(p, fci, {p.X - w, p.Y - w}, {p.X + w, p.Y + w}, hits);
  for (int32_t id : hits.Items()) AddSel(id);
  // Toggles against the old selection. With old ids 5 and 7 and hits 7 and 9, the list starts as
  // 7, 9; 5 is missing and is added back, 7 is in both and is removed, leaving 9 and 5.
  if (!delete_old_selection) {
    for (int32_t id : old) {
      const int32_t i = SelectedConstr().IndexOf(id);
      if (i < 0) {
        AddSel(id);
      } else if (hits.IndexOf(id) >= 0) {
        DelSel(i);
      }
    }
  }
  store::TIntegerList* result = &SelectedConstr();
  // Without priorities the hits stand as they are, and the selection is reported either through
  // MakeGrayAndHighlight, which may also zoom, or directly through the callback.
  if (SelectionPrioryList.Count() == 0) {
    if (DrawAfterSearchForConstruction) {
      MakeGrayAndHighlight(true, true);
    } else if (OnConstructionsSelected) {
      OnConstructionsSelected();
    }
    if (SelectedConstr().Count() > 0) {
      if (OnSeparationConstructionSelected) OnSeparationConstructionSelected();
      if (FDocument->VisibleMoving && FDocument->MoveStatus() == TMove_Status::msNone) FDocument->StartMoving(p.X, p.Y);
    }
  } else {
    bool matched = false;
    // Priorities are tried in list order, and the first group id that is the parent of a selected
    // construction ends the search.
    for (int32_t k = 0; k < SelectionPrioryList.Count() && !matched && SelectedConstr().Count() > 0; ++k) {
      const int32_t group_id = SelectionPrioryList[k];
      for (int32_t i = SelectedConstr().Count() - 1; i >= 0; --i) {
        TUniversalCADObject* c = tree->SearchObjectByID(SelectedConstr()[i], false);
        if (c == nullptr || c->ParentID() != group_id) continue;
        if (delete_old_selection) {
          // With the old selection dropped, a single construction is kept: the last one in the
          // list that belongs to the matching group.
          const int32_t keep = c->ID();
          ClearSel();
          AddSel(keep);
        } else {
          for (int32_t j = i - 1; j >= 0; --j) {
            TUniversalCADObject* o = tree->SearchObjectByID(SelectedConstr()[j], false);
            if (o == nullptr || o->ParentID() != group_id) DelSel(j);
          }
        }
        if (OnConstructionsSelected) OnConstructionsSelected();
        if (FDocument->VisibleMoving && c->CanMove && FDocument->MoveStatus() == TMove_Status::msNone)
          FDocument->StartMoving(p.X, p.Y);
        matched = true;
        break;
      }
    }
    // Nothing selected belongs to a priority group. The selection is still reported, but the null
    // result tells the caller that the pick did not match.
    if (!matched) {
      MakeGrayAndHighlight(true, true);
      result = nullptr;
    }
  }
  if (!old.empty() && SelectedConstr().Count() == 0) FDocument->Draw();
  return result;
}

// Selects by id instead of by mouse and moves the document's current floor, group and construction
// along with it. Returns whether anything is selected at the end, which can include older entries
// if they were kept.
bool TCAD_FangTool::SearchForConstr_FromID(int32_t id, bool delete_old_selection, bool database_search, bool dozoom) {
  try {
    if (delete_old_selection) ClearSel();
    TUniversalCADList* tree = FDocument->FloorList();
    // Caught at the end of this same method, where it becomes a beep and a false result.
    if (tree == nullptr) throw std::logic_error("no object tree");
    // The first child, or null for a null node, a missing child list or an empty one. Calls can
    // therefore be chained: a floor without groups gives a null group and then a null
    // construction.
    auto first = [](TUniversalCADObject* o) -> TUniversalCADObject* {
      return (o && o->ChildList() && o->ChildList()->Count() > 0) ? o->ChildList()->Items(0) : nullptr;
    };
    auto owner = [tree](TUniversalCADObject* o) -> TUniversalCADObject* {
      return o ? tree->SearchObjectByID(o->ParentID(), false) : nullptr;
    };
    // An id of 0 selects the constructions of all floors. The walk goes exactly three levels down
    // and leaves the current floor, group and construction as they were.
    if (id == 0) {
      for (int32_t f = 0; f < tree->Count(); ++f) {
        TUniversalCADList* groups = tree->Items(f)->ChildList();
        for (int32_t g = 0; groups && g < groups->Count(); ++g) {
          TUniversalCADList* cs = groups->Items(g)->ChildList();
          for (int32_t c = 0; cs && c < cs->Count(); ++c) AddSel(cs->Items(c)->ID());
        }
      }
    } else if (TUniversalCADObject* o = tree->SearchObjectByID(id, false)) {
      const uint8_t t = o->TypID();
      if (t == kTypFloor || t == 1) {
        FDocument->CurrentFloor = o;
        FDocument->CurrentGroup = first(o);
        FDocument->CurrentConstruction = first(FDocument->CurrentGroup);
      } else if (t == kTypGroup || t == 2) {
        // Going up uses ParentID through the tree search, going down uses the first child, so the
        // three current objects end up on one path.
        FDocument->CurrentGroup = o;
        FDocument->CurrentFloor = owner(o);
        FDocument->CurrentConstruction = first(o);
      } else if (t == kTypConstruction || t == 3) {
        FDocument->CurrentConstruction = o;
        FDocument->CurrentGroup = owner(o);
        FDocument->CurrentFloor = owner(FDocument->CurrentGroup);
      }
      AddSel(o->ID());
    }
    MakeGrayAndHighlight(database_search, dozoom);
    return SelectedConstr().Count() > 0;
  } catch (const std::exception&) {
    if (FDocument->OnBeep) FDocument->OnBeep();
    return false;
  }
}

// Selects several ids with a single report at the end. Unknown ids are skipped, and a missing tree
// or an exception gives false without the beep of SearchForConstr_FromID.
bool TCAD_FangTool::SearchForConstr_FromIDs(const std::vector<int32_t>& ids, bool delete_old_selection,
                                            bool database_search, bool dozoom) {
  try {
    if (delete_old_selection) ClearSel();
    TUniversalCADList* tree = FDocument->FloorList();
    if (tree == nullptr) return false;
    for (int32_t id : ids) {
      TUniversalCADObject* o = tree->SearchObjectByID(id, false);
      FDocument->CurrentConstruction = o;
      if (o) AddSel(o->ID());
    }
    MakeGrayAndHighlight(database_search, dozoom);
    return SelectedConstr().Count() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Brings the selection into view, or just redraws if detail zoom is off, then reports it.
void TCAD_FangTool::MakeGrayAndHighlight(bool database_search, bool dozoom) {
  if (SelectedConstr().Count() > 0 && dozoom) {
    if (FDocument->ZoomTool().ZoomDetailAvailable) {
      FDocument->ZoomTool().Zoom_Selected(SelectedConstr(), true);
    } else {
      FDocument->Draw();
    }
  }
  // The callback is held back only for a non-empty selection without database search. An empty
  // selection is reported in either case, so listeners can clear their display.
  if (SelectedConstr().Count() > 0 && !database_search) return;
  if (OnConstructionsSelected) OnConstructionsSelected();
}

void TCAD_FangTool::DoSelectionConstrCancel() { ClearSel(); }

// A pure query: it uses the same pick window as SearchForConstr_FromCAD but leaves the selection
// alone. A given list is overwritten even when nothing is hit.
bool TCAD_FangTool::IsConstructionAtPoint(int32_t x, int32_t y, store::TIntegerList* list) {
  TUniversalCADList* tree = FDocument->FloorList();
  if (tree == nullptr) return false;
  geo::Matrix ocs;
  const TFangContextInfo fci = MakeContext(ocs);
  const int32_t w = FangRectWidth / 2;
  store::TIntegerList hits;
  tree->SearchConstruction_FromCAD3D({x, y}, fci, {x - w, y - w}, {x + w, y + w}, hits);
  if (list != nullptr) *list = hits;
  return hits.Count() > 0;
}

// Called once per click: the first sets the corner, the second runs the search and ends the mode.
void TCAD_FangTool::FangFenster_Point(geo::ScreenPoint p, TShiftState shift) {
  if (FFangState == TCADFang_Status::fsWindow_FROM) {
    StartWindow(p);
    FFangState = TCADFang_Status::fsWindow_TO;
    return;
  }
  // A window without width or height encloses nothing, so a second click in the same column or row
  // just ends the mode.
  if (p.X != static_cast<int32_t>(FP1.x) && p.Y != static_cast<int32_t>(FP1.y)) {
    FangFenster(RoundedPoint(FP1), p, shift);
  }
  FangFenster_Stop();
}

void TCAD_FangTool::FangFenster(geo::ScreenPoint p1, geo::ScreenPoint p2, TShiftState shift) {
  // Ctrl adds to the selection here. Unlike a single pick, a window does not toggle, and the
  // IndexOf test below keeps an already selected id from being entered twice.
  if ((shift & ssCtrl) == 0) ClearSel();
  TUniversalCADList* tree = FDocument->FloorList();
  if (tree != nullptr) {
    geo::Matrix ocs;
    const TFangContextInfo fci = MakeContext(ocs);
    store::TIntegerList hits;
    tree->SearchConstruction_FromCAD3D(p1, fci, p1, p2, hits);
    for (int32_t id : hits.Items())
      if (SelectedConstr().IndexOf(id) < 0) AddSel(id);
  }
  if (OnConstructionsSelected) OnConstructionsSelected();
}

void TCAD_FangTool::FangFenster_Stop() {
  // The status and the rectangle are reset before the redraw, so that the window is gone from the
  // new picture.
  FFangState = TCADFang_Status::fsNothing;
  FZoomRect.Enddrag();
  FDocument->Draw();
}

void TCAD_FangTool::RenderFangPoint(gl::RenderApi& api) const {
  const TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  const geo::ScreenPoint s = v->CAD_to_Screen(FFangPunkt, nullptr);
  const double w = std::max(1, v->ViewerWidth()), h = std::max(1, v->ViewerHeight());
  // Offsets are pixels around the snap point with dy upwards, so the marker keeps its size at any
  // zoom. In an 800 pixel wide view with the point at x 400, dx = 5 gives 2*405/800 - 1 = 0.0125.
  auto at = [&](double dx, double dy) -> geo::AffineVectorF {
    return {static_cast<float>(2 * (s.X + dx) / w - 1), static_cast<float>(2 * (h - s.Y + dy) / h - 1), 0};
  };
  GuideCanvas c(api);
  c.BeginOverlay({{kGuideColor.r, kGuideColor.g, kGuideColor.b, kGuideColor.a}, 1.0f, 1.0f});
  // A line strip does not close itself, so the first corner is repeated at the end. The octagon is
  // drawn as a loop and needs no such repeat.
  const std::vector<geo::AffineVectorF> square{at(-5, 5), at(5, 5), at(5, -5), at(-5, -5), at(-5, 5)};
  std::vector<geo::AffineVectorF> octagon;
  for (int k = 0; k < 8; ++k) {
    // Steps of 45 degrees on a radius of 5 pixels: k = 0 gives (5, 0), k = 1 about (3.5, 3.5), k =
    // 2 (0, 5).
    const double a = k * 2 * geo::Pi / 8;
    octagon.push_back(at(5 * std::cos(a), 5 * std::sin(a)));
  }
  switch (FFangTag) {
    case osMidPoint: c.LineStrip({at(0, 5), at(-5, -5), at(5, -5), at(0, 5)}); break;
    case osCenter: c.LineLoop(octagon); break;
    case osNode:
      c.LineLoop(octagon);
      c.LineStrip({at(-5, 5), at(5, -5)});
      c.LineStrip({at(-5, -5), at(5, 5)});
      break;
    case osQuadrant: c.LineStrip({at(-5, 0), at(0, 5), at(5, 0), at(0, -5), at(-5, 0)}); break;
    case osIntersection:
      c.LineStrip({at(-5, 5), at(5, -5)});
      c.LineStrip({at(5, 5), at(-5, -5)});
      break;
    // Snapping to an insertion point works without a marker.
    case osInsertion: break;
    case osPerpendicular:
      c.LineStrip({at(-5, 5), at(-5, -5), at(5, -5)});
      c.LineStrip({at(-5, 0), at(0, 0), at(0, -5)});
      break;
    default: c.LineStrip(square); break;
  }
  c.EndOverlay();
}

// --- choice tool ------------------------------------------------------------

void TCAD_Choose::ChooseFenster_Point(geo::ScreenPoint p) {
  if (FStatus == TCADChoose_Status::csWindow_FROM) {
    StartWindow(p);
    FStatus = TCADChoose_Status::csWindow_TO;
    return;
  }
  // As with the pick window, a second corner in the same column or row skips the search but still
  // ends the mode.
  if (p.X != static_cast<int32_t>(FP1.x) && p.Y != static_cast<int32_t>(FP1.y)) ChooseFenster(RoundedPoint(FP1), p);
  ChooseFenster_Stop();
}

void TCAD_Choose::ChooseFenster(geo::ScreenPoint p1, geo::ScreenPoint p2) {
  TUniversalCADList* tree = FDocument->FloorList();
  if (tree == nullptr) return;
  geo::Matrix ocs;
  const TFangContextInfo fci = FDocument->FangTool().MakeContext(ocs);
  // The drag direction chooses the rule: from right to left takes entities the window touches,
  // from left to right only those inside it. A drag from x 300 to x 100 is a touching one.
  const bool crossing = p2.X < p1.X;
  const store::TIntegerList& sel = FDocument->Fang().SelectedConstr;
  // With no construction selected the whole tree is searched and the earlier choice is dropped
  // first.
  if (sel.Count() == 0) {
    FChooseSelection.Clear();
    if (crossing) {
      tree->FindEntities_TouchedRect(fci, p1, p2, FChooseSelection);
    } else {
      tree->FindEntities_InsideRect(fci, p1, p2, FChooseSelection);
    }
    return;
  }
  for (int32_t i = 0; i < sel.Count(); ++i) {
    TUniversalCADObject* c = tree->SearchObjectByID(sel[i], false);
    // A selected id can outlive its object in the tree; such an id is skipped.
    if (c == nullptr) continue;
    if (crossing) c->FindEntities_TouchedRect(fci, p1, p2, FChooseSelection);
    c->FindEntities_InsideRect(fci, p1, p2, FChooseSelection);
  }
}

void TCAD_Choose::ChooseFenster_Stop() {
  FStatus = TCADChoose_Status::csNothing;
  if (TCadViewCore* v = FDocument->View()) v->SetViewStatus(TCADViewStatus::vsNothing);
  FZoomRect.Enddrag();
  FDocument->Draw();
}

void TCAD_Choose::ChooseCancel() {
  // The stop also redraws, so it runs only if a window is actually in progress.
  if (FStatus != TCADChoose_Status::csNothing) ChooseFenster_Stop();
  FStatus = TCADChoose_Status::csNothing;
}

void TCAD_Choose::HandleMouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y, bool& handled) {
  if (button != TMouseButton::mbLeft) return;
  if (FStatus == TCADChoose_Status::csWindow_FROM || FStatus == TCADChoose_Status::csWindow_TO) {
    ChooseFenster_Point({x, y});
    handled = true;
  }
}

void TCAD_Choose::HandleMouseMove(TShiftState, int32_t x, int32_t y, bool& handled) {
  // Before the first corner is set there is nothing to stretch, and the move stays free for other
  // handlers.
  if (FStatus != TCADChoose_Status::csWindow_TO) return;
  FZoomRect.ZoomEndPoint = {x, y};
  FDocument->Draw();
  handled = true;
}

// --- mouse interaction --------------------------------------------------------

bool TMouseInteraction::IsRotation(TCursorState s) {
  return s == TCursorState::csRotateXandY || s == TCursorState::csRotateX || s == TCursorState::csRotateY ||
         s == TCursorState::csRotateXorYPending || s == TCursorState::csRotateLimited;
}

int16_t TMouseInteraction::CursorOf(TCursorState s) const {
  switch (s) {
    case TCursorState::csNone: return CursorDefault;
    case TCursorState::csPan: return CursorPan;
    case TCursorState::csRotateXandY: return CursorRotateXandY;
    case TCursorState::csRotateX: return CursorRotateX;
    case TCursorState::csRotateY: return CursorRotateY;
    case TCursorState::csRotateXorYPending: return CursorRotateXorYPending;
    case TCursorState::csRotateLimited: return CursorRotateLimited;
  }
  return CursorDefault;
}

// Single entry for state changes, which updates cursor and axes and then reports the old and the
// new state.
void TMouseInteraction::SetCurrentState(TCursorState s) {
  if (s == FCurrentState) return;
  // A sticky mode refuses to leave its own kind of state. The deactivate methods therefore clear
  // the sticky flag first; in the other order the request for csNone would be ignored here.
  if (FZoom->RotateNewSticky && IsRotation(FCurrentState) && !IsRotation(s)) return;
  if (FZoom->PanNewSticky && FCurrentState == TCursorState::csPan && s != TCursorState::csPan) return;
  const TCursorState old = FCurrentState;
  FCurrentState = s;
  UpdateCursorAndAxes();
  if (OnCurrentStateChanged) OnCurrentStateChanged(old, s);
}

void TMouseInteraction::UpdateCursor() {
  if (FZoom->Document()->View() == nullptr || UpdateCursors.empty()) return;
  // UpdateCursors lists the states that may show their own cursor; a state not listed gets the
  // default one. With the set empty the cursor is not touched at all.
  const int16_t c = UpdateCursors.count(FCurrentState) ? CursorOf(FCurrentState) : CursorDefault;
  if (OnSetCursor) OnSetCursor(c);
}

void TMouseInteraction::UpdateAxes() {
  if (FZoom->Document()->View() == nullptr) return;
  // The axes show permanently with saAllways, or just during the matching movement with saPan and
  // saRotate. The handler is told the result even when it has not changed.
  const bool shown = ShowAxes.count(TShowAxes::saAllways) ||
                     (ShowAxes.count(TShowAxes::saPan) && FCurrentState == TCursorState::csPan) ||
                     (ShowAxes.count(TShowAxes::saRotate) && IsRotation(FCurrentState));
  if (OnShowAxes) OnShowAxes(shown);
}

void TMouseInteraction::MouseDown(int32_t, int32_t, TMouseButton button) {
  // In a sticky mode the press belongs to that mode and is started by TCAD_Zoom::HandleMouseDown,
  // so the button bindings are passed over.
  const bool sticky = FZoom->RotateNewSticky || FZoom->PanNewSticky;
  if (!sticky && BindActions.count(TBindAction::baPan) && button == PanMouseButton) {
    FZoom->PanNew_Activate(false);
    FZoom->PanNew_Start();
  }
  if (!sticky && BindActions.count(TBindAction::baRotate) && button == RotationMouseButton) {
    // Sets the status to zsRotateNew; HandleMouseDown sees it right after this call and runs
    // RotateNew_Start with the mouse position, which is not at hand here.
    FZoom->RotateNew_Activate(false);
  }
}

void TMouseInteraction::EnablePan(TMouseButton button) {
  UpdateCursors.insert(TCursorState::csPan);
  BindActions.insert(TBindAction::baPan);
  PanMouseButton = button;
}
void TMouseInteraction::DisablePan() {
  UpdateCursors.erase(TCursorState::csPan);
  BindActions.erase(TBindAction::baPan);
}
void TMouseInteraction::EnableRotate(TRotateNewMode mode, TMouseButton button) {
  // Registers the cursor states that the mode can reach, so UpdateCursor shows them. The limited
  // modes share csRotateLimited.
  switch (mode) {
    case TRotateNewMode::rmXandY: UpdateCursors.insert(TCursorState::csRotateXandY); break;
    case TRotateNewMode::rmXorY:
      UpdateCursors.insert(TCursorState::csRotateX);
      UpdateCursors.insert(TCursorState::csRotateY);
      break;
    default: UpdateCursors.insert(TCursorState::csRotateLimited); break;
  }
  BindActions.insert(TBindAction::baRotate);
  RotationMouseButton = button;
  RotationMode = mode;
}
void TMouseInteraction::EnableRotateXZ(double min_x, double max_x, double min_z, double max_z, double speed,
                                       TMouseButton button) {
  EnableRotate(TRotateNewMode::rmLimitedXZ, button);
  // The limits bound the angle added up since RotateNew_ResetAngles, not a single drag. That sum
  // is kept here, so new limits apply to the turn already made.
  FZoom->RotateNewMinAngleX = min_x, FZoom->RotateNewMaxAngleX = max_x;
  FZoom->RotateNewMinAngleZ = min_z, FZoom->RotateNewMaxAngleZ = max_z;
  FZoom->RotateNewAngleMod = speed;
}
void TMouseInteraction::EnableRotateXY(double min_x, double max_x, double min_y, double max_y, double speed,
                                       TMouseButton button) {
  EnableRotate(TRotateNewMode::rmLimitedXY, button);
  FZoom->RotateNewMinAngleX = min_x, FZoom->RotateNewMaxAngleX = max_x;
  FZoom->RotateNewMinAngleY = min_y, FZoom->RotateNewMaxAngleY = max_y;
  FZoom->RotateNewAngleMod = speed;
}
void TMouseInteraction::EnableRotateXNZ(double min_x, double max_x, double min_z, double max_z, double speed,
                                        TMouseButton button) {
  // Takes the same limits as EnableRotateXZ; the difference is that RotateNew rolls the model the
  // opposite way about z.
  EnableRotate(TRotateNewMode::rmLimitedXNZ, button);
  FZoom->RotateNewMinAngleX = min_x, FZoom->RotateNewMaxAngleX = max_x;
  FZoom->RotateNewMinAngleZ = min_z, FZoom->RotateNewMaxAngleZ = max_z;
  FZoom->RotateNewAngleMod = speed;
}
void TMouseInteraction::DisableRotate() {
  for (TCursorState s :
       {TCursorState::csRotateXandY, TCursorState::csRotateX, TCursorState::csRotateY, TCursorState::csRotateLimited})
    UpdateCursors.erase(s);
  BindActions.erase(TBindAction::baRotate);
}
void TMouseInteraction::EnablePanAndRotate() {
  // Replaces both sets instead of adding to them. The mouse buttons keep their earlier assignment.
  UpdateCursors = {TCursorState::csPan, TCursorState::csRotateXandY, TCursorState::csRotateX, TCursorState::csRotateY,
                   TCursorState::csRotateLimited};
  BindActions = {TBindAction::baPan, TBindAction::baRotate};
  RotationMode = TRotateNewMode::rmXorY;
}

// --- zoom tool ----------------------------------------------------------------

void TCAD_Zoom::HandleMouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y, bool& handled) {
  if (button != TMouseButton::mbLeft) {
    // Goes first because it can change FStatus through the button bindings, and the tests below
    // read the result. Rotation is tested before pan and wins if both apply.
    FMouseInteraction.MouseDown(x, y, button);
    if (FStatus == TCADZoom_Status::zsRotateNew || RotateNewSticky) {
      RotateNew_Start(x, y);
      handled = true;
    } else if (FStatus == TCADZoom_Status::zsPanNew || PanNewSticky) {
      PanNew_Start();
      // The comma joins both assignments into one statement, so both depend on the view being
      // present.
      if (TCadViewCore* v = FDocument->View()) v->AktPanStartpunkt = {x, y}, v->PanActive = true;
      handled = true;
    }
    return;
  }
  // Checked ahead of the button bindings, so that a left click bound to pan or rotate still sets a
  // window corner while a window is open.
  if (FStatus == TCADZoom_Status::zsWindow_FROM || FStatus == TCADZoom_Status::zsWindow_TO) {
    ZoomFenster_Point({x, y});
    handled = true;
    return;
  }
  FMouseInteraction.MouseDown(x, y, button);
  handled = true;
  switch (FStatus) {
    // The second click of a click-and-click pan ends it; the first one, below, starts it.
    case TCADZoom_Status::zsPan_TO: Pan_Stop(); return;
    case TCADZoom_Status::zsPan_From: Pan_Point(); return;
    case TCADZoom_Status::zsRotate_FROM:
    case TCADZoom_Status::zsRotate_TO:
      // The arcball gets the click position before Rotate_Point begins the drag, so the turn
      // starts under the mouse and not at an older position.
      if (TCadViewCore* v = FDocument->View()) v->Camera().Arcball().MouseMove(x, y);
      Rotate_Point();
      return;
    default: break;
  }
  if (FStatus == TCADZoom_Status::zsRotateNew || RotateNewSticky) {
    RotateNew_Start(x, y);
  } else if (FStatus == TCADZoom_Status::zsPanNew || PanNewSticky) {
    PanNew_Start();
    if (TCadViewCore* v = FDocument->View()) v->AktPanStartpunkt = {x, y}, v->PanActive = true;
  } else {
    // No mode wanted the click, so the claim made before the switch is taken back and other
    // handlers can use it.
    handled = false;
  }
}

void TCAD_Zoom::HandleMouseMove(TShiftState shift, int32_t x, int32_t y, bool& handled) {
  // A release outside the window may never arrive as a mouse up. A move without any button held
  // therefore ends a rotation or pan that is not sticky.
  const bool any_button = (shift & (ssLeft | ssRight | ssMiddle)) != 0;
  if (FStatus == TCADZoom_Status::zsRotateNew && !RotateNewSticky && !any_button) RotateNew_Stop();
  if (FStatus == TCADZoom_Status::zsPanNew && !PanNewSticky && !any_button) PanNew_Stop();
  if (FStatus == TCADZoom_Status::zsRotate_TO && (shift & ssLeft) != 0) {
    Rotate_Move(x, y);
    handled = true;
  } else if (FStatus == TCADZoom_Status::zsWindow_TO) {
    FZoomRect.ZoomEndPoint = {x, y};
    FDocument->Draw();
    handled = true;
  } else if (FStatus == TCADZoom_Status::zsRotateNew) {
    RotateNew(x, y);
    handled = true;
  }
}

void TCAD_Zoom::HandleMouseUp(TMouseButton, TShiftState, int32_t x, int32_t y) {
  if (FStatus == TCADZoom_Status::zsRotate_FROM || FStatus == TCADZoom_Status::zsRotate_TO) {
    // From zsRotate_FROM this begins the drag that the next line ends; from zsRotate_TO it already
    // stops it. The second Rotate_Stop then finds no rotation running and does not restore the
    // snap options twice.
    Rotate_Point();
    Rotate_Stop();
  } else if (FStatus == TCADZoom_Status::zsWindow_TO) {
    // Allows both ways of drawing a window. Releasing away from the first corner completes it,
    // while releasing on the same pixel leaves it open for a second click.
    if (std::fabs(x - FP1.x) > 1e-10 || std::fabs(y - FP1.y) > 1e-10) ZoomFenster_Point({x, y});
  }
  if (FStatus == TCADZoom_Status::zsRotateNew && !RotateNewSticky) RotateNew_Stop();
  if (FStatus == TCADZoom_Status::zsPanNew && !PanNewSticky) PanNew_Stop();
}

// Ends whatever mode is running. The older pan states share ZoomFenster_Stop, since it also resets
// the view status and restores the snap options.
void TCAD_Zoom::Zoom_Cancel() {
  switch (FStatus) {
    case TCADZoom_Status::zsPan_From:
    case TCADZoom_Status::zsPan_TO:
    case TCADZoom_Status::zsWindow_FROM:
    case TCADZoom_Status::zsWindow_TO: ZoomFenster_Stop(); break;
    case TCADZoom_Status::zsRotate_FROM:
    case TCADZoom_Status::zsRotate_TO: Rotate_Stop(); break;
    default: break;
  }
  FStatus = TCADZoom_Status::zsNothing;
  PanButtonDown = false;
  if (TCadViewCore* v = FDocument->View()) v->Camera().Arcball().EndDrag();
  // A sticky pan or rotation refuses this change, so its cursor state survives the cancel.
  FMouseInteraction.SetCurrentState(TCursorState::csNone);
}

void TCAD_Zoom::Zoom_Groesser() {
  // A half-drawn window or running drag refers to the old view, so it is ended before the view
  // changes. The other view buttons do the same.
  Zoom_Cancel();
  if (TCadViewCore* v = FDocument->View()) v->Zoom_Groesser();
}
void TCAD_Zoom::Zoom_Kleiner() {
  Zoom_Cancel();
  if (TCadViewCore* v = FDocument->View()) v->Zoom_Kleiner();
}
void TCAD_Zoom::Zoom_Vorher() {
  Zoom_Cancel();
  if (TCadViewCore* v = FDocument->View()) v->Zoom_Vorher();
}
void TCAD_Zoom::ZoomAllesBtnClick() {
  Zoom_Cancel();
  Zoom_Alles();
}
// Unlike ZoomAllesBtnClick this does not cancel the mode; Zoom_Selected uses it as its fallback.
void TCAD_Zoom::Zoom_Alles() {
  if (TCadViewCore* v = FDocument->View()) v->Zoom_Alles();
}

void TCAD_Zoom::Zoom_Bereich(int32_t minx, int32_t maxx, int32_t miny, int32_t maxy) {
  // Plays the two clicks of a window zoom, so it follows the same rules: with equal x or equal y
  // values nothing is zoomed.
  FStatus = TCADZoom_Status::zsWindow_FROM;
  ZoomFenster_Point({minx, miny});
  ZoomFenster_Point({maxx, maxy});
}

bool TCAD_Zoom::SelectionBox(const store::TIntegerList& selection, geo::TPoint3D& emin, geo::TPoint3D& emax) const {
  TUniversalCADList* tree = FDocument->FloorList();
  if (tree == nullptr) return false;
  bool any = false;
  // Starts inverted, with the maximum below the minimum, so that the first real extent replaces
  // both.
  emax = {-2147483647.0, -2147483647.0, -2147483647.0};
  emin = {2147483647.0, 2147483647.0, 2147483647.0};
  for (int32_t id : selection.Items()) {
    TUniversalCADObject* o = tree->SearchObjectByID(id, false);
    // Unknown ids and objects without entities at any depth are skipped, so they cannot count as
    // found.
    if (o == nullptr || !o->HasObjectEntities(false)) continue;
    any = true;
    if (o->Entities()) o->Entities()->max_min_extents(emax, emin);
    if (o->ChildList()) o->ChildList()->UpdateLimits(emax, emin, true);
  }
  // Rejects a box that no extent has filled. Only x and y are compared, because those decide
  // whether there is an area to zoom to.
  return any && emin.x <= emax.x && emin.y <= emax.y;
}

void TCAD_Zoom::Zoom_Selected(const store::TIntegerList& selection, bool only_if_zoom_detail_available) {
  if (only_if_zoom_detail_available && !ZoomDetailAvailable) return;
  TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  geo::TPoint3D emin, emax;
  // With nothing to frame, the whole drawing is shown instead.
  if (!SelectionBox(selection, emin, emax)) {
    Zoom_Alles();
    return;
  }
  const double s = SelectionZoomMargin(Brennweite);
  // The box is scaled about its middle, which is taken once before either corner moves. With x
  // from 0 to 10 and a factor of 1.2, the middle is 5 and the new range -1 to 11.
  const geo::TPoint3D mid = geo::MidPoint(emin, emax);
  emin = geo::VectorAdd(mid, geo::VectorScale(geo::VectorSubtract(emin, mid), s));
  emax = geo::VectorAdd(mid, geo::VectorScale(geo::VectorSubtract(emax, mid), s));
  v->Zoom_Selected(emin, emax);
  v->Invalidate();
}

void TCAD_Zoom::Zoom_SelectedNew(const store::TIntegerList& selection) {
  const bool keep = ZoomDetailAvailable;
  ZoomDetailAvailable = true;
  Zoom_Selected(selection, false);
  ZoomDetailAvailable = keep;
}

void TCAD_Zoom::Zoom_SelectedNew(int32_t id) {
  store::TIntegerList one;
  one.NewItem(id);
  Zoom_SelectedNew(one);
}

void TCAD_Zoom::Ansicht(TViewDirection direction) {
  if (TCadViewCore* v = FDocument->View()) v->Ansicht(direction);
}

// Moves the selection to the middle of the view at the current scale if it fits, and zooms to it
// otherwise.
void TCAD_Zoom::Pan_ToConstructions(const store::TIntegerList& selection) {
  TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  geo::TPoint3D emin, emax;
  if (!SelectionBox(selection, emin, emax)) {
    Zoom_Selected(selection, true);
    return;
  }
  const geo::ScreenPoint a = v->CAD_to_Screen(emin, nullptr), b = v->CAD_to_Screen(emax, nullptr);
  // Measured between the projected box corners: 500 x 300 pixels in an 800 x 600 view is only
  // panned, while 900 x 300 goes to Zoom_Selected, which does nothing if detail zoom is off.
  if (std::abs(b.X - a.X) <= v->ViewerWidth() && std::abs(b.Y - a.Y) <= v->ViewerHeight()) {
    // The pan runs from the box centre to the view centre, so the start point has to be set before
    // Pan is called.
    v->AktPanStartpunkt = v->CAD_to_Screen(geo::MidPoint(emin, emax), nullptr);
    v->Pan(v->ViewerWidth() / 2, v->ViewerHeight() / 2);
  } else {
    Zoom_Selected(selection, true);
  }
}

void TCAD_Zoom::ZoomFenster_Start() {
  FensterButtonDown = true;
  FStatus = TCADZoom_Status::zsWindow_FROM;
  // Saved before the search type is switched off; the other way round, the stop would restore
  // ftNone instead of the user's setting.
  FDocument->SaveFangOptions();
  FDocument->FangTool().SetSearchType(TCADSearch_Type::ftNone);
}

void TCAD_Zoom::ZoomFenster_Point(geo::ScreenPoint p) {
  if (FStatus == TCADZoom_Status::zsWindow_FROM) {
    StartWindow(p);
    FStatus = TCADZoom_Status::zsWindow_TO;
    return;
  }
  const geo::TPoint3D p1 = FP1;
  // Without width or height the scale below would divide by zero, so the window is dropped and the
  // view stays as it is.
  if (p.X == static_cast<int32_t>(p1.x) || p.Y == static_cast<int32_t>(p1.y)) {
    ZoomFenster_Stop();
    return;
  }
  // Sorts the corners, so the window may be drawn in any direction.
  const double xmin = std::nearbyint(std::min<double>(p1.x, p.X)), xmax = std::nearbyint(std::max<double>(p1.x, p.X));
  const double ymin = std::nearbyint(std::min<double>(p1.y, p.Y)), ymax = std::nearbyint(std::max<double>(p1.y, p.Y));
  ZoomFenster_Stop();
  TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  const double w = v->ViewerWidth(), h = v->ViewerHeight();
  const double sx = w / (xmax - xmin), sy = h / (ymax - ymin);
  // Takes the smaller of the two scales, so the whole window fits. For an 800 x 600 view, a 200 x
  // 100 window gives sx 4 and sy 6, and 100*4 = 400 fits into 600, so 4 is used. A 100 x 300
  // window gives 8 and 2; 2400 does not fit, so 2 is used.
  const double factor = h >= (ymax - ymin) * sx ? sx : sy;
  // Must come before the camera changes, or the stored view would already be the new one.
  v->StoreView();
  TCADCamera& cam = v->Camera();
  const double cx = std::nearbyint(xmin + (xmax - xmin) / 2), cy = std::nearbyint(ymin + (ymax - ymin) / 2);
  if (cam.CameraStyle == TGLCameraStyle::csOrthogonal || cam.CameraStyle == TGLCameraStyle::csOrtho2D) {
    // Shifts the camera by the world distance between the window centre and the view centre. This
    // needs the old scale, so SceneScale is changed only after the recentring.
    const geo::TPoint3D a = v->ScreenToWorld(cx, cy);
    const geo::TPoint3D b = v->ScreenToWorld(static_cast<int32_t>(w) / 2, static_cast<int32_t>(h) / 2);
    cam.Position[0] = static_cast<float>(cam.Position[0] + (a.x - b.x));
    cam.Position[1] = static_cast<float>(cam.Position[1] + (a.y - b.y));
  } else {
    v->AktPanStartpunkt = {static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
    v->Pan(static_cast<int32_t>(w) / 2, static_cast<int32_t>(h) / 2);
  }
  // Multiplies the current scale, so repeated window zooms build on each other: from 2 with a
  // factor of 4 to 8.
  cam.SceneScale = static_cast<float>(cam.SceneScale * factor);
  v->ReSetCamera(false);
  v->Invalidate();
}

void TCAD_Zoom::ZoomFenster_Stop() {
  FensterButtonDown = false;
  FStatus = TCADZoom_Status::zsNothing;
  if (TCadViewCore* v = FDocument->View()) v->SetViewStatus(TCADViewStatus::vsNothing);
  FDocument->ContinueEvents();
  FDocument->RestoreFangOptions();
  FZoomRect.Enddrag();
  FDocument->Draw();
}

// Click-and-click pan: this arms it, the first left click calls Pan_Point and the second Pan_Stop.
// The snap options are put aside so that these clicks do not pick anything.
void TCAD_Zoom::Pan_Start() {
  PanButtonDown = true;
  FStatus = TCADZoom_Status::zsPan_From;
  FDocument->SaveFangOptions();
  FDocument->FangTool().SetSearchType(TCADSearch_Type::ftNone);
  if (FMouseInteraction.OnSetCursor) FMouseInteraction.OnSetCursor(crHandPoint);
}

void TCAD_Zoom::Pan_Point() {
  // Only the step from armed to moving is valid; in any other status the call changes nothing.
  if (FStatus != TCADZoom_Status::zsPan_From) return;
  FStatus = TCADZoom_Status::zsPan_TO;
  if (TCadViewCore* v = FDocument->View()) v->SetViewStatus(TCADViewStatus::vsPan);
}

void TCAD_Zoom::Pan_Stop() {
  PanButtonDown = false;
  FStatus = TCADZoom_Status::zsNothing;
  if (TCadViewCore* v = FDocument->View()) v->SetViewStatus(TCADViewStatus::vsNothing);
  FDocument->RestoreFangOptions();
  if (FMouseInteraction.OnSetCursor) FMouseInteraction.OnSetCursor(FMouseInteraction.CursorDefault);
}

void TCAD_Zoom::Rotate_Start() {
  RotateButtonDown = true;
  FStatus = TCADZoom_Status::zsRotate_FROM;
  FDocument->SaveFangOptions();
  FDocument->FangTool().SetSearchType(TCADSearch_Type::ftNone);
  FDocument->Draw();
  if (FMouseInteraction.OnSetCursor) FMouseInteraction.OnSetCursor(crHandPoint);
}

// Works as a switch: the first call begins the arcball drag, the next one ends it. Without a view
// the status stays unchanged.
void TCAD_Zoom::Rotate_Point() {
  TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  if (FStatus == TCADZoom_Status::zsRotate_FROM) {
    v->Camera().Arcball().BeginDrag();
    FStatus = TCADZoom_Status::zsRotate_TO;
  } else if (FStatus == TCADZoom_Status::zsRotate_TO) {
    Rotate_Stop();
  }
}

void TCAD_Zoom::Rotate_Move(int32_t x, int32_t y) {
  TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  // The arcball holds the turn, and the camera has to be set up again from it before the redraw
  // shows it.
  v->Camera().Arcball().MouseMove(x, y);
  v->ReSetCamera(false);
  v->Invalidate();
}

void TCAD_Zoom::Rotate_Stop() {
  // Taken before the status is reset. The snap options are restored only if a rotation was really
  // running, so a second stop cannot bring back an outdated setting.
  const bool was_rotating = FStatus == TCADZoom_Status::zsRotate_FROM || FStatus == TCADZoom_Status::zsRotate_TO;
  RotateButtonDown = false;
  FStatus = TCADZoom_Status::zsNothing;
  if (TCadViewCore* v = FDocument->View()) v->Camera().Arcball().EndDrag();
  if (was_rotating) FDocument->RestoreFangOptions();
  FDocument->Draw();
  if (FMouseInteraction.OnSetCursor) FMouseInteraction.OnSetCursor(FMouseInteraction.CursorDefault);
}

// Selects the pan cursor state but leaves FStatus alone; the movement begins with PanNew_Start on
// the mouse press. In sticky mode each press starts another pan until PanNew_Deactivate.
void TCAD_Zoom::PanNew_Activate(bool sticky) {
  PanNewSticky = sticky;
  FMouseInteraction.SetCurrentState(TCursorState::csPan);
  if (TCadViewCore* v = FDocument->View()) v->ForceMouseMoveEvent = true;
}

void TCAD_Zoom::PanNew_Start() {
  FStatus = TCADZoom_Status::zsPanNew;
  if (TCadViewCore* v = FDocument->View()) v->SetViewStatus(TCADViewStatus::vsPan);
  FMouseInteraction.SetCurrentState(TCursorState::csPan);
}

void TCAD_Zoom::PanNew_Stop() {
  FStatus = TCADZoom_Status::zsNothing;
  if (TCadViewCore* v = FDocument->View()) {
    v->SetViewStatus(TCADViewStatus::vsNothing);
    v->ForceMouseMoveEvent = false;
  }
  // In sticky mode only the current drag ends and the pan cursor stays for the next one.
  if (!PanNewSticky) FMouseInteraction.SetCurrentState(TCursorState::csNone);
}

void TCAD_Zoom::PanNew_Deactivate() {
  // The flag has to fall first, since PanNew_Stop and SetCurrentState both hold on to the pan
  // state while it is set.
  PanNewSticky = false;
  PanNew_Stop();
}

TCursorState TCAD_Zoom::RotationCursorState() const {
  switch (FMouseInteraction.RotationMode) {
    case TRotateNewMode::rmXandY: return TCursorState::csRotateXandY;
    // The axis is not known until the first move, so this mode begins in the waiting state.
    case TRotateNewMode::rmXorY: return TCursorState::csRotateXorYPending;
    default: return TCursorState::csRotateLimited;
  }
}

void TCAD_Zoom::RotateNew_Activate(bool sticky) {
  RotateNewSticky = sticky;
  FStatus = TCADZoom_Status::zsRotateNew;
  FMouseInteraction.SetCurrentState(RotationCursorState());
}

void TCAD_Zoom::RotateNew_Start(int32_t x, int32_t y) {
  FStatus = TCADZoom_Status::zsRotateNew;
  // RotateNew works with differences from the last position, so without this the first move would
  // jump by the distance to the previous drag.
  FRotateNewLastPos = {x, y};
  FRotateNewDirection = TRotateNewDirection::rdNone;
  FMouseInteraction.SetCurrentState(RotationCursorState());
}

// Turns the root of the scene by the distance moved since the last call. The free modes turn
// without limit; the limited ones keep a running sum per axis.
void TCAD_Zoom::RotateNew(int32_t x, int32_t y) {
  TCadViewCore* v = FDocument->View();
  if (v == nullptr) return;
  TRootOrientation& root = v->Root();
  const TRotateNewMode mode = FMouseInteraction.RotationMode;
  const int32_t dx = x - FRotateNewLastPos.X, dy = y - FRotateNewLastPos.Y;
  if (mode == TRotateNewMode::rmXorY && FRotateNewDirection == TRotateNewDirection::rdNone) {
    // The first move fixes the axis for the whole drag: mostly vertical turns about x, otherwise
    // about y. A move of dx 2, dy 5 picks x; equal distances pick y.
    if (std::abs(dx) < std::abs(dy)) {
      FRotateNewDirection = TRotateNewDirection::rdX;
      FMouseInteraction.SetCurrentState(TCursorState::csRotateX);
    } else {
      FRotateNewDirection = TRotateNewDirection::rdY;
      FMouseInteraction.SetCurrentState(TCursorState::csRotateY);
    }
  }
  if (mode == TRotateNewMode::rmXandY || mode == TRotateNewMode::rmXorY) {
    if (mode == TRotateNewMode::rmXandY || FRotateNewDirection == TRotateNewDirection::rdX)
      RotateRootAbsolute(root, {1, 0, 0}, dy * RotateNewAngleMod);
    if (mode == TRotateNewMode::rmXandY || FRotateNewDirection == TRotateNewDirection::rdY)
      RotateRootAbsolute(root, {0, 1, 0}, dx * RotateNewAngleMod);
  } else {
    // The upper bound is applied last and wins if the two bounds should ever cross.
    auto clamp = [](double val, double lo, double hi) { return std::min(hi, std::max(lo, val)); };
    // Limits the step to what is left of the allowed range. With limits of -30 and 30 and a
    // current sum of 25, the step may lie between -55 and 5, so a wanted 12 becomes 5.
    const double ax = clamp(0.6 * RotateNewAngleMod * (FRotateNewLastPos.Y - y),
                            RotateNewMinAngleX - RotateNewCurrentAngleX, RotateNewMaxAngleX - RotateNewCurrentAngleX);
    RotateRootAbsolute(root, {1, 0, 0}, ax);
    // Adds the clamped step and not the wanted one, so the sum matches the turn really made and
    // dragging back responds at once.
    RotateNewCurrentAngleX += ax;
    const double raw = 0.6 * RotateNewAngleMod * (FRotateNewLastPos.X - x);
    if (mode == TRotateNewMode::rmLimitedXY) {
      const double b =
          clamp(raw, RotateNewMinAngleY - RotateNewCurrentAngleY, RotateNewMaxAngleY - RotateNewCurrentAngleY);
      TurnRoot(root, b);
      RotateNewCurrentAngleY += b;
    } else {
      const double b =
          clamp(raw, RotateNewMinAngleZ - RotateNewCurrentAngleZ, RotateNewMaxAngleZ - RotateNewCurrentAngleZ);
      // Only the direction of the roll is reversed for rmLimitedXNZ. The sum below still takes b,
      // so the limits mean the same in both modes.
      RollRoot(root, mode == TRotateNewMode::rmLimitedXNZ ? -b : b);
      RotateNewCurrentAngleZ += b;
    }
  }
  // Moves the reference point on, also when a limit swallowed the movement, so each call sees just
  // its own step.
  FRotateNewLastPos = {x, y};
  v->ReSetCamera(true);
  v->Invalidate();
}

void TCAD_Zoom::RotateNew_Stop() {
  FStatus = TCADZoom_Status::zsNothing;
  // Frees the axis choice, so the next drag in rmXorY decides again.
  FRotateNewDirection = TRotateNewDirection::rdNone;
  // A sticky rotation goes back to waiting for an axis. In the other sticky modes the request for
  // csNone is refused by SetCurrentState, so their cursor stays.
  if (RotateNewSticky && FMouseInteraction.RotationMode == TRotateNewMode::rmXorY) {
    FMouseInteraction.SetCurrentState(TCursorState::csRotateXorYPending);
  } else {
    FMouseInteraction.SetCurrentState(TCursorState::csNone);
  }
}

void TCAD_Zoom::RotateNew_Deactivate() {
  // Cleared before the stop; otherwise the stop would go back to the waiting state or be refused
  // the change to csNone.
  RotateNewSticky = false;
  RotateNew_Stop();
}

// Resets the sums only and does not turn the model back. The limits then count from the present
// orientation.
void TCAD_Zoom::RotateNew_ResetAngles() {
  RotateNewCurrentAngleX = RotateNewCurrentAngleY = RotateNewCurrentAngleZ = 0;
}

}  // namespace velta::cad
