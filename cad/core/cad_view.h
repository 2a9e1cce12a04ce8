// The window-system-free part of a CAD view: camera, the drawing's
// orientation (arcball), viewport size, the CAD-to-window mapping, zoom
// steps, zoom to all and to a box, zoom previous and pan. The Qt widget and
// the off-screen pictures both drive one of these.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "cad/core/cad_camera.h"
#include "cad/core/cad_view_port.h"
#include "cad/core/light_source.h"
#include "geometry/types.h"
#include "geometry/view_extents.h"

namespace velta::cad {

// The margin factor of the selection zoom, 1 / (0.154 ln B - 0.1), with the
// focal length B held at 2.5 or more so the factor stays positive and finite.
double SelectionZoomMargin(double focal_length);

enum class TCADViewStatus : uint8_t { vsNothing, vsPan };
enum class TViewDirection : uint8_t { vdFront, vdBack, vdLeft, vdRight, vdTop, vdBottom };
enum class TArtRotation : uint8_t { rotX, rotY, rotZ, rotO };

// The nine zoom buttons of a view, one bit each, in their order on the
// button row.
enum TZoomButton : int32_t {
  zbAlles = 1,
  zbVorher = 2,
  zbFenster = 4,
  zbGroesser = 8,
  zbKleiner = 16,
  zbPan = 32,
  zbRotate = 64,
  zbOrigin = 128,
  zbSpecial = 256,
};

// Row-vector matrix of the drawing's orientation: rows left, up,
// direction (left = up x direction), no translation.
geo::Matrix RootMatrix(const TRootOrientation& root);
// Turns the orientation about an axis given in world coordinates.
void RotateRootAbsolute(TRootOrientation& root, const geo::TPoint3D& axis, double angle_deg);
// Pitch (about the orientation's own left axis), turn (own up axis) and
// roll (own direction axis), degrees.
void PitchRoot(TRootOrientation& root, double angle_deg);
void TurnRoot(TRootOrientation& root, double angle_deg);
void RollRoot(TRootOrientation& root, double angle_deg);

// The library's window messages, registered by name at start-up; only
// "ZQ_ABORTFANG" is sent (by the pick tool's FangCancel).
inline constexpr std::array<const char*, 18> kLibraryMessages{"ZQ_STEP",
                                                              "ZQ_ABORTFANG",
                                                              "ZQ_QUEXSAVE",
                                                              "ZQ_NEWDOCUMENT",
                                                              "ZQ_ABORTALL",
                                                              "ZQ_LAYERAKT",
                                                              "ZQ_ENABLEFANG",
                                                              "ZQ_EBENE",
                                                              "ZQ_DRAWBUTTONUP",
                                                              "ZQ_CADVIEWPOPUP",
                                                              "ZQ_DRAW",
                                                              "ZQ_CONSTRUCTIONSSELECTED",
                                                              "ZQ_CONSTRUCTIONSSELECTED2",
                                                              "ZQ_MOUSEMOVE",
                                                              "ZQ_REFRESHLINKS",
                                                              "ZQ_LINKEDLISTINDEXREQUEST",
                                                              "ZQ_ISLINKEDREQUEST",
                                                              "ZQ_Help"};
inline constexpr const char* kStopDrawingMessage = "Skizzo Stop Drawing Window Message";

// The module-wide drawing-stop event (manual reset, not signalled at
// start): a view that receives the stop message sets it; nothing waits on it.
bool StopDrawingRequested();
void ResetStopDrawing();

class TCadViewCore : public CadViewPort {
 public:
  TCadViewCore();
  ~TCadViewCore() override;
  TCadViewCore(const TCadViewCore&) = delete;
  TCadViewCore& operator=(const TCadViewCore&) = delete;

  TCADCamera& Camera() { return FCamera; }
  const TCADCamera& Camera() const { return FCamera; }
  TRootOrientation& Root() { return FRoot; }
  const TRootOrientation& Root() const { return FRoot; }
  double ZoomSchrittweite = 1.25;
  double CameraFocallength = 100;

  // The drawing limits (transformed by the current orientation or not);
  // false when there are none.
  std::function<bool(geo::TCAD_ViewDimensions& limits, bool transformed)> UpdateLimit;
  // The corners of the boxes of everything drawn (the document binds it).
  // When bound, zoom to all fits these rather than the one box of the
  // limits: what is drawn fills the viewport and nothing is cut off, also
  // when the camera stays centred on a fixed point.
  std::function<void(std::vector<geo::TPoint3D>& corners)> ContentCorners;
  // The scene scale at which every content corner lies within `fill` (0..1]
  // of the viewport's half width and half height around its centre, with
  // the camera where it is; 0 when there is nothing to fit, the viewport is
  // empty or a corner lies behind the camera.
  double ContentFitScale(double fill) const;

  void SetViewport(int32_t width, int32_t height);
  int ViewerWidth() const override { return FWidth; }
  int ViewerHeight() const override { return FHeight; }
  // The camera taken back through the drawing's current orientation.
  bool EyePosition(geo::TPoint3D& position, geo::TPoint3D& direction) const override;
  // Marks that a frame has been set up; before that CAD_to_Screen gives (0, 0).
  void FrameReady() { FFrameReady = true; }

  // The drawing's coordinate system: arcball rotation x root orientation
  // (computed under the view's lock).
  geo::Matrix GetCurrentOCS() const;
  // Root orientation back to the drawing's own axes, arcball reset.
  void Reset_Matrix();
  // Standard views (the root object turned), then zoom to all through
  // OnZoomAllesBtnClick.
  void Ansicht(TViewDirection direction);
  void RotateAxis(TArtRotation art, double angle_deg);
  void RotateAxis(const geo::TPoint3D& axis, double angle_deg);
  // The camera placed again from the transformed limits.
  void ReSetCamera(bool depth_of_view_only);
  // Moves the camera, then places it again.
  void Move(double ax, double ay, double az);

  // World point of a window pixel on the plane through plane_point with
  // plane_normal (both in drawing coordinates); false when the ray is
  // parallel to the plane.
  bool Screen_to_CAD3D(geo::ScreenPoint p, const geo::TPoint3D& plane_point, const geo::TPoint3D& plane_normal,
                       geo::TPoint3D& result) const;
  // Drawing point of a window pixel for the orthogonal camera (on the
  // camera's focal plane, taken back through the current coordinate system).
  geo::TPoint3D Screen_to_CAD3D(geo::ScreenPoint p) const;
  // Ray of a window pixel (y from the top) in world coordinates: points on
  // the near and the far plane.
  void ScreenRay(double x, double y, geo::TPoint3D& near_point, geo::TPoint3D& far_point) const;

  // Pan drag state: the first mouse move in vsPan only records its point.
  TCADViewStatus ViewStatus() const { return FViewStatus; }
  void SetViewStatus(TCADViewStatus s) {
    FViewStatus = s;
    PanActive = false;
  }
  bool PanActive = false;
  bool ForceMouseMoveEvent = false;
  // Mouse move from the window: pans in vsPan, otherwise raises OnMouseMove.
  void Mouse_Move(int32_t x, int32_t y, uint32_t shift);

  // Paint brackets: a frame is asked for (OnInvalidate) only outside them;
  // the last EndUpdate asks for one.
  void BeginUpdate() { ++PaintLock; }
  void EndUpdate();
  int32_t PaintLock = 0;
  void Invalidate();

  // Light sources attached to the view (not owned).
  void AddLightSource(TGLLightSource* light);
  void RemoveLightSource(TGLLightSource* light);
  void RemoveAllLightSources();
  const std::vector<TGLLightSource*>& LightSources() const { return FLights; }

  // Lock protocol for readers of the coordinate system on other threads.
  void Lock() const;
  void UnLock() const;
  bool TryLock() const;

  // Events the document (or the widget) binds.
  std::function<void()> OnInvalidate;
  std::function<void()> OnCancelZoom;
  std::function<void()> OnZoomAllesBtnClick;
  std::function<void(int32_t x, int32_t y, uint32_t shift)> OnMouseMove;
  bool Initialized() const { return FInitialized; }
  void SetInitialized(bool v) { FInitialized = v; }
  // The drawing-stop message: sets the module-wide event.
  void HandleStopDrawingMessage();
  GLMatrix16 ModelViewProjection() const;
  // Window pixel of a CAD point, y from the top; (0, 0) before the first
  // frame and after a failure (which also restores the previous zoom).
  geo::ScreenPoint CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix* m) const override;
  // CAD_to_Screen as a function over a snapshot of the current camera and
  // coordinate system (valid until the view changes).
  geo::coord_convert MapFunction() const;

  void StoreView() { FCamera.AddViewMemoryItem(FRoot); }
  // Scene scale times the factor (the view stored first); nothing before
  // the view is initialised.
  void Zoom(double faktor);
  void Zoom_Groesser() {
    if (OnCancelZoom) OnCancelZoom();
    Zoom(ZoomSchrittweite);
  }
  void Zoom_Kleiner() {
    if (OnCancelZoom) OnCancelZoom();
    Zoom(1 / ZoomSchrittweite);
  }
  void Zoom_Alles();
  // Zoom to a box given in drawing coordinates.
  void Zoom_Selected(const geo::TPoint3D& emin, const geo::TPoint3D& emax);
  void Zoom_Vorher();
  // Orthogonal pan from the recorded start pixel to (x, y).
  void Pan(int32_t x, int32_t y);
  geo::ScreenPoint AktPanStartpunkt;
  // World point (on the camera's focal plane) of a window pixel.
  geo::TPoint3D ScreenToWorld(double x, double y) const;

 private:
  void FitTo(const geo::TCAD_ViewDimensions& transformed, const geo::TCAD_ViewDimensions& raw, double margin);

  TCADCamera FCamera;
  TRootOrientation FRoot;
  TCADViewStatus FViewStatus = TCADViewStatus::vsNothing;
  std::vector<TGLLightSource*> FLights;
  mutable std::recursive_mutex FLock;
  mutable int32_t FLockCount = 0;
  bool FInitialized = true;
  int32_t FWidth = 1, FHeight = 1;
  bool FFrameReady = false;
};

}  // namespace velta::cad
