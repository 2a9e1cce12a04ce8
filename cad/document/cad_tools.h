// The document's interaction tools: the pick and snap tool (selection of
// constructions, pick window, snap search and marker), the entity choice
// tool (choice window) and the zoom tool (zoom window, steps, previous
// view, zoom and pan to the selection, two-click pan, arcball rotation and
// drag navigation with its mouse bindings). They share the rubber band of
// the window being spanned. All run on the user-interface thread; the
// window system hands them window pixels (y from the top).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "cad/core/cad_fang.h"
#include "cad/core/cad_view.h"
#include "cad/document/cad_object_tree.h"
#include "cad/gl/render_api.h"
#include "geometry/arcball.h"
#include "geometry/types.h"
#include "objectstore/numberlist.h"

namespace velta::cad {

class TCAD_Document;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// Shift state bits.
enum TShiftBits : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = uint32_t;

enum class TCADSearch_Type : uint8_t { ftNone, ftObject, ftEntities, ftObjectAndEntities };
enum class TCADFang_Status : uint8_t { fsNothing, fsWindow_FROM, fsWindow_TO, fsExpectPoint };
enum class TOnFangState : uint8_t { ofsMove, ofsselect };
enum class TCADChoose_Status : uint8_t { csNothing, csWindow_FROM, csWindow_TO };
enum class TCADZoom_Status : uint8_t {
  zsNothing,
  zsWindow_FROM,
  zsWindow_TO,
  zsPan_From,
  zsPan_TO,
  zsRotate_FROM,
  zsRotate_TO,
  zsRotateNew,
  zsPanNew
};
enum class TRotateNewDirection : uint8_t { rdNone, rdX, rdY };
enum class TRotateNewMode : uint8_t { rmXandY, rmXorY, rmLimitedXZ, rmLimitedXY, rmLimitedXNZ };
enum class TCursorState : uint8_t {
  csNone,
  csPan,
  csRotateXandY,
  csRotateX,
  csRotateY,
  csRotateXorYPending,
  csRotateLimited
};
enum class TBindAction : uint8_t { baPan, baRotate };
enum class TShowAxes : uint8_t { saAllways, saPan, saRotate };
// Cursor shapes as the window system numbers them.
enum TCursorId : int16_t { crDefault = 0, crHandPoint = -21, crSizeAll = -22, crSizeNS = -7, crSizeWE = -9 };

// Draws the guides of the tools (rubber band, snap marker) and the arcball
// in normalised device coordinates: both matrices pushed and set to the
// identity, lighting off; afterwards lighting on and both popped.
class GuideCanvas : public geo::ArcballCanvas {
 public:
  explicit GuideCanvas(gl::RenderApi& api) : api_(api) {}
  void BeginOverlay(const Style& style) override;
  void LineLoop(const std::vector<geo::AffineVectorF>& points) override { Draw(gl::Primitive::LineLoop, points); }
  void Points(const std::vector<geo::AffineVectorF>& points) override { Draw(gl::Primitive::Points, points); }
  void LineStrip(const std::vector<geo::AffineVectorF>& points) override { Draw(gl::Primitive::LineStrip, points); }
  void EndOverlay() override;

 private:
  void Draw(gl::Primitive p, const std::vector<geo::AffineVectorF>& points);
  gl::RenderApi& api_;
};

class TZoomrect {
 public:
  geo::ScreenPoint ZoomStartPoint, ZoomEndPoint;
  bool Dragging() const { return FDragging; }
  void BeginDrag() { FDragging = true; }
  void Enddrag() { FDragging = false; }
  // The rectangle as a line loop of width 3 (only while dragging).
  void Render(gl::RenderApi& api, int view_width, int view_height) const;

 private:
  bool FDragging = false;
};

class TCustomZoomRect {
 public:
  explicit TCustomZoomRect(TCAD_Document* document) : FDocument(document) {}
  virtual ~TCustomZoomRect() = default;
  TZoomrect& ZoomRect() { return FZoomRect; }
  uint8_t FangRectWidth = 10;
  void RenderZoomrect(gl::RenderApi& api) const;

 protected:
  // First click of a window: the corner and the rubber band's start.
  void StartWindow(geo::ScreenPoint p);
  TCAD_Document* FDocument;
  TZoomrect FZoomRect;
  geo::TPoint3D FP1;
};

// The pick and snap tool. Its settings and the selection itself are the
// document's TCAD_Fang (Fang()); this adds the behaviour.
class TCAD_FangTool : public TCustomZoomRect {
 public:
  explicit TCAD_FangTool(TCAD_Document* document) : TCustomZoomRect(document) {}

  TCAD_Fang& Settings();
  store::TIntegerList& SelectedConstr() { return Settings().SelectedConstr; }

  const geo::TPoint3D& FangPunkt() const { return FFangPunkt; }
  int32_t FangTag() const { return FFangTag; }
  bool PunktGefangen() const { return FPunktGefangen; }
  TCADFang_Status Fangstatus() const { return FFangState; }
  TCADSearch_Type SearchType() const { return FSearchType; }
  void SetSearchType(TCADSearch_Type t);
  TCADFang_Style FangStyle() { return Settings().FangStyle; }
  void SetFangStyle(TCADFang_Style s) { Settings().FangStyle = s; }
  bool DrawAfterSearchForConstruction = true;
  TCAD_Entity* CurrentDrawEntity = nullptr;
  store::TIntegerList SelectionPrioryList;
  std::function<void()> OnConstructionsSelected;
  std::function<void()> OnSeparationConstructionSelected;
  std::function<void(const geo::TPoint3D& p, TOnFangState state)> OnFangPoint;
  // The snap timer (200 ms): the window system arms it when this says so
  // and calls FangTimerTimer when it fires.
  std::function<void(bool enabled)> OnSnapTimer;
  bool SnapTimerEnabled() const { return FTimerEnabled; }

  void HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y, bool& handled);
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y, bool& handled);
  void FangMouseMove(int32_t x, int32_t y);
  void FangTimerTimer();

  void DrawStart();
  void DrawStop();
  void ResetFang() { FPunktGefangen = false; }
  // Holds a snap point found by the caller's own search.
  void HoldFangPoint(const geo::TPoint3D& p, int32_t tag) {
    FFangPunkt = p;
    FFangTag = tag;
    FPunktGefangen = true;
  }
  void FangCancel();

  // Picks the constructions under the pick square about p; null when the
  // priority path selected nothing.
  store::TIntegerList* SearchForConstr_FromCAD(bool delete_old_selection, geo::ScreenPoint p);
  bool SearchForConstr_FromID(int32_t id, bool delete_old_selection, bool database_search, bool dozoom);
  bool SearchForConstr_FromIDs(const std::vector<int32_t>& ids, bool delete_old_selection, bool database_search,
                               bool dozoom);
  void MakeGrayAndHighlight(bool database_search, bool dozoom);
  void DoSelectionConstrCancel();
  bool IsConstructionAtPoint(int32_t x, int32_t y, store::TIntegerList* list);
  // Selection list changes: the view is drawn again and the constructions
  // concerned mark their entity lists changed.
  void SelectionAdded(int32_t id);
  void SelectionRemoved(int32_t id);

  void FangFenster_Start() { FFangState = TCADFang_Status::fsWindow_FROM; }
  void FangFenster_Point(geo::ScreenPoint p, TShiftState shift);
  void FangFenster(geo::ScreenPoint p1, geo::ScreenPoint p2, TShiftState shift);
  void FangFenster_Stop();

  // The mouse position of the expect-point state as a drawing point.
  geo::TPoint3D MouseToCAD() const;
  void RenderFangPoint(gl::RenderApi& api) const;
  // The pick context of the view.
  TFangContextInfo MakeContext(geo::Matrix& ocs);

 private:
  void Arm(bool on);
  void AddSel(int32_t id);
  void DelSel(int32_t index);
  void ClearSel();
  geo::TPoint3D FFangPunkt;
  int32_t FFangTag = 0;
  bool FPunktGefangen = false;
  bool FTimerEnabled = false;
  int32_t FMausX = 0, FMausY = 0;
  TCADSearch_Type FSearchType = TCADSearch_Type::ftNone;
  TCADFang_Status FFangState = TCADFang_Status::fsNothing;
};

class TCAD_Choose : public TCustomZoomRect {
 public:
  explicit TCAD_Choose(TCAD_Document* document) : TCustomZoomRect(document) {}
  TCADChoose_Status ChooseStatus() const { return FStatus; }
  TCAD_ChooseList& ChooseSelection() { return FChooseSelection; }

  void ChooseFenster_Start() { FStatus = TCADChoose_Status::csWindow_FROM; }
  void ChooseFenster_Point(geo::ScreenPoint p);
  void ChooseFenster(geo::ScreenPoint p1, geo::ScreenPoint p2);
  void ChooseFenster_Stop();
  void ChooseObject_Stop() { FStatus = TCADChoose_Status::csNothing; }
  void ChooseCancel();
  void DoNoSelection() { FChooseSelection.Clear(); }
  void HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y, bool& handled);
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y, bool& handled);

 private:
  TCADChoose_Status FStatus = TCADChoose_Status::csNothing;
  TCAD_ChooseList FChooseSelection;
};

class TCAD_Zoom;

class TMouseInteraction {
 public:
  explicit TMouseInteraction(TCAD_Zoom* zoom) : FZoom(zoom) {}
  static bool IsRotation(TCursorState s);

  TCursorState CurrentState() const { return FCurrentState; }
  void SetCurrentState(TCursorState s);
  std::set<TCursorState> UpdateCursors;
  std::set<TBindAction> BindActions;
  std::set<TShowAxes> ShowAxes{TShowAxes::saRotate};
  TRotateNewMode RotationMode = TRotateNewMode::rmXandY;
  TMouseButton PanMouseButton = TMouseButton::mbMiddle;
  TMouseButton RotationMouseButton = TMouseButton::mbRight;
  int16_t CursorDefault = crDefault, CursorPan = crSizeAll, CursorRotateXandY = crHandPoint, CursorRotateX = crSizeNS,
          CursorRotateY = crSizeWE, CursorRotateXorYPending = crDefault, CursorRotateLimited = crHandPoint;
  std::function<void(TCursorState old_state, TCursorState new_state)> OnCurrentStateChanged;
  // The window system shows the cursor and the camera axes.
  std::function<void(int16_t cursor)> OnSetCursor;
  std::function<void(bool shown)> OnShowAxes;

  void MouseDown(int32_t x, int32_t y, TMouseButton button);
  void EnablePan(TMouseButton button);
  void DisablePan();
  void EnableRotate(TRotateNewMode mode, TMouseButton button);
  void EnableRotateXZ(double min_x, double max_x, double min_z, double max_z, double speed, TMouseButton button);
  void EnableRotateXY(double min_x, double max_x, double min_y, double max_y, double speed, TMouseButton button);
  void EnableRotateXNZ(double min_x, double max_x, double min_z, double max_z, double speed, TMouseButton button);
  void DisableRotate();
  void EnablePanAndRotate();
  void UpdateCursor();
  void UpdateAxes();
  void UpdateCursorAndAxes() {
    UpdateCursor();
    UpdateAxes();
  }
  int16_t CursorOf(TCursorState s) const;

 private:
  TCAD_Zoom* FZoom;
  TCursorState FCurrentState = TCursorState::csNone;
};

class TCAD_Zoom : public TCustomZoomRect {
 public:
  explicit TCAD_Zoom(TCAD_Document* document) : TCustomZoomRect(document), FMouseInteraction(this) {}

  TCADZoom_Status ZoomStatus() const { return FStatus; }
  bool ZoomDetailAvailable = false;
  uint16_t Brennweite = 100;
  double RotateNewAngleMod = 1.5;
  double RotateNewCurrentAngleX = 0, RotateNewCurrentAngleY = 0, RotateNewCurrentAngleZ = 0;
  double RotateNewMinAngleX = 0, RotateNewMaxAngleX = 90;
  double RotateNewMinAngleY = -90, RotateNewMaxAngleY = 90;
  double RotateNewMinAngleZ = -90, RotateNewMaxAngleZ = 90;
  bool RotateNewSticky = false, PanNewSticky = false;
  TRotateNewDirection RotateNewDirection() const { return FRotateNewDirection; }
  TMouseInteraction& MouseInteraction() { return FMouseInteraction; }
  TRotateNewMode RotateNewMode() const { return FMouseInteraction.RotationMode; }
  void SetRotateNewMode(TRotateNewMode m) { FMouseInteraction.RotationMode = m; }
  // Which of the view's toggle buttons is down (zoom window, pan, rotate).
  bool FensterButtonDown = false, PanButtonDown = false, RotateButtonDown = false;

  void HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y, bool& handled);
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y, bool& handled);
  void HandleMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

  void Zoom_Cancel();
  void Zoom_Groesser();
  void Zoom_Kleiner();
  void Zoom_Vorher();
  void ZoomAllesBtnClick();
  void Zoom_Alles();
  void Zoom_Bereich(int32_t minx, int32_t maxx, int32_t miny, int32_t maxy);
  void Zoom_Selected(const store::TIntegerList& selection, bool only_if_zoom_detail_available);
  // Zoom to the selection's box (with the focal-length margin) whatever
  // ZoomDetailAvailable says; one construction by ID in the second form.
  void Zoom_SelectedNew(const store::TIntegerList& selection);
  void Zoom_SelectedNew(int32_t id);
  void Pan_ToConstructions(const store::TIntegerList& selection);
  // Standard views of the view.
  void Ansicht(TViewDirection direction);

  void ZoomFenster_Start();
  void ZoomFenster_Point(geo::ScreenPoint p);
  void ZoomFenster_Stop();
  void Pan_Start();
  void Pan_Point();
  void Pan_Stop();
  void Rotate_Start();
  void Rotate_Point();
  void Rotate_Move(int32_t x, int32_t y);
  void Rotate_Stop();
  void PanNew_Activate(bool sticky);
  void PanNew_Start();
  void PanNew_Stop();
  void PanNew_Deactivate();
  void RotateNew_Activate(bool sticky);
  void RotateNew_Start(int32_t x, int32_t y);
  void RotateNew(int32_t x, int32_t y);
  void RotateNew_Stop();
  void RotateNew_Deactivate();
  void RotateNew_ResetAngles();

  TCAD_Document* Document() const { return FDocument; }

 private:
  TCursorState RotationCursorState() const;
  // The box of the listed nodes' visible constructions; false when none
  // holds entities.
  bool SelectionBox(const store::TIntegerList& selection, geo::TPoint3D& emin, geo::TPoint3D& emax) const;
  TCADZoom_Status FStatus = TCADZoom_Status::zsNothing;
  TRotateNewDirection FRotateNewDirection = TRotateNewDirection::rdNone;
  geo::ScreenPoint FRotateNewLastPos;
  TMouseInteraction FMouseInteraction;
};

}  // namespace velta::cad
