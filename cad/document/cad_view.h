// The window-system-free part of a CAD view: camera, the drawing's
// orientation (arcball), viewport size, the CAD-to-window mapping, zoom
// steps, zoom to all and to a box, zoom previous and pan. The Qt widget and
// the off-screen pictures both drive one of these.
#pragma once

#include <cstdint>
#include <functional>

#include "cad/document/cad_camera.h"
#include "cad/document/cad_view_port.h"
#include "geometry/types.h"
#include "geometry/view_extents.h"

namespace velta::cad {

// The margin factor of the selection zoom, 1 / (0.154 ln B - 0.1), with the
// focal length B held at 2.5 or more so the factor stays positive and finite.
double SelectionZoomMargin(double focal_length);

class TCadViewCore : public CadViewPort {
 public:
  TCadViewCore();

  TCADCamera& Camera() { return FCamera; }
  const TCADCamera& Camera() const { return FCamera; }
  TRootOrientation& Root() { return FRoot; }
  double ZoomSchrittweite = 1.25;
  double CameraFocallength = 100;

  // The drawing limits (transformed by the current orientation or not);
  // false when there are none.
  std::function<bool(geo::TCAD_ViewDimensions& limits, bool transformed)> UpdateLimit;

  void SetViewport(int32_t width, int32_t height);
  int ViewerWidth() const override { return FWidth; }
  int ViewerHeight() const override { return FHeight; }
  // Marks that a frame has been set up; before that CAD_to_Screen gives (0, 0).
  void FrameReady() { FFrameReady = true; }

  // The drawing's orientation: the arcball's rotation.
  geo::Matrix GetCurrentOCS() const;
  GLMatrix16 ModelViewProjection() const;
  // Window pixel of a CAD point, y from the top; (0, 0) before the first
  // frame and after a failure (which also restores the previous zoom).
  geo::ScreenPoint CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix* m) const override;
  geo::coord_convert MapFunction() const;

  void StoreView() { FCamera.AddViewMemoryItem(FRoot); }
  void Zoom(double faktor);
  void Zoom_Groesser() { Zoom(ZoomSchrittweite); }
  void Zoom_Kleiner() { Zoom(1 / ZoomSchrittweite); }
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
  int32_t FWidth = 1, FHeight = 1;
  bool FFrameReady = false;
};

}  // namespace velta::cad
