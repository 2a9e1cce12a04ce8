/*
 * Holds a view's camera, orientation and window size together and maps drawing points to window
 * pixels through them. Zoom steps, zoom to all and zoom to a box store the current view before
 * changing it, and Zoom_Vorher goes back through those stored views. Both fitting zooms end in
 * FitTo, which measures with CAD_to_Screen, so the viewport has to be set first.
 */
#include "cad/document/cad_view.h"

#include <algorithm>
#include <cmath>

#include "geometry/gl_convert.h"
#include "geometry/utilities.h"

namespace velta::cad {

double SelectionZoomMargin(double focal_length) {
  // The divisor reaches zero near B = 1.9, hence the floor of 2.5, which also replaces NaN and
  // infinity. B = 100 gives 1 / (0.709 - 0.1), about 1.64.
  const double b = std::isfinite(focal_length) ? std::max(2.5, focal_length) : 2.5;
  return 1.0 / (0.154 * std::log(b) - 0.1);
}

TCadViewCore::TCadViewCore() { FCamera.Initialize(); }

void TCadViewCore::SetViewport(int32_t width, int32_t height) {
  FWidth = std::max(0, width);
  FHeight = std::max(0, height);
  FCamera.Arcball().SetXRadius(static_cast<float>(std::max(1, FWidth)) / 2);
  FCamera.Arcball().SetYRadius(static_cast<float>(std::max(1, FHeight)) / 2);
}

geo::Matrix TCadViewCore::GetCurrentOCS() const { return geo::GLMatrixToMatrix(FCamera.Arcball().Matrix()); }

GLMatrix16 TCadViewCore::ModelViewProjection() const {
  return MultiplyGL(FCamera.ProjectionMatrix(FWidth, FHeight), FCamera.ViewMatrix());
}

geo::ScreenPoint TCadViewCore::CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix* m) const {
  if (!FFrameReady || FWidth <= 0 || FHeight <= 0) return {0, 0};
  try {
    const geo::Matrix ocs = m ? *m : GetCurrentOCS();
    const geo::TPoint3D w = geo::TransformPointAffine(p, ocs);
    const auto ndc = TransformGL(ModelViewProjection(), w);
    const double x = (ndc[0] + 1) / 2 * FWidth;
    const double y = (ndc[1] + 1) / 2 * FHeight;
    // Tested before rounding, because larger values would not fit the 32-bit pixel coordinates.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2e9 || std::fabs(y) > 2e9) return {0, 0};
    // Device y points up and window y down: with a height of 600, device y 0.5 gives 450 and so
    // pixel 150.
    return {static_cast<int32_t>(std::lround(x)), FHeight - static_cast<int32_t>(std::lround(y))};
  } catch (...) {
    const_cast<TCadViewCore*>(this)->Zoom_Vorher();
    return {0, 0};
  }
}

geo::coord_convert TCadViewCore::MapFunction() const {
  return [this](const geo::TPoint3D& p, geo::pMatrix m) { return CAD_to_Screen(p, m); };
}

void TCadViewCore::Zoom(double faktor) {
  // Written as a negation so that NaN is refused along with zero and negative factors.
  if (!(faktor > 0) || !std::isfinite(faktor)) return;
  StoreView();
  FCamera.SceneScale = static_cast<float>(FCamera.SceneScale * faktor);
}

void TCadViewCore::FitTo(const geo::TCAD_ViewDimensions& transformed, const geo::TCAD_ViewDimensions& raw,
                         double margin) {
  FCamera.CenterCameraWithLimits(transformed);
  if (FCamera.CameraStyle != TGLCameraStyle::csOrthogonal && FWidth >= 1 && FHeight >= 1) {
    FCamera.FocalLength = static_cast<float>(CameraFocallength);
    // CAD_to_Screen gives (0, 0) until this is set, and the measurement below depends on its
    // pixels.
    FFrameReady = true;
    const double f =
        geo::CalcZoomFactorProjected_Limits(raw, FWidth, FHeight, GetCurrentOCS(), MapFunction());
    // The measured factor corrects the present scale; the orthogonal branch replaces it instead.
    FCamera.SceneScale = static_cast<float>(FCamera.SceneScale * f * margin);
  } else {
    FCamera.FocalLength = 1;
    FCamera.SceneScale =
        static_cast<float>(geo::CalcZoomFactor_Limits(transformed, std::max(1, FWidth), std::max(1, FHeight)) * margin);
  }
}

void TCadViewCore::Zoom_Alles() {
  StoreView();
  if (!UpdateLimit) return;
  geo::TCAD_ViewDimensions t, raw;
  if (!UpdateLimit(t, true) || !UpdateLimit(raw, false)) return;
  FitTo(t, raw, 0.95);
}

void TCadViewCore::Zoom_Selected(const geo::TPoint3D& emin, const geo::TPoint3D& emax) {
  StoreView();
  geo::TCubePoints cube;
  cube.Initialize(emin, emax);
  geo::TCubePoints raw = cube;
  cube.Transform(GetCurrentOCS());
  geo::TCAD_ViewDimensions t, r;
  t.Init(cube.MaxX(), cube.MaxY(), cube.MaxZ(), cube.MinX(), cube.MinY(), cube.MinZ());
  r.Init(raw.MaxX(), raw.MaxY(), raw.MaxZ(), raw.MinX(), raw.MinY(), raw.MinZ());
  FitTo(t, r, 1.0);
}

void TCadViewCore::Zoom_Vorher() {
  if (FCamera.Viewmemory().Count() < 2) return;
  auto item = FCamera.Viewmemory().Pop();
  if (item) FCamera.RestoreViewMemoryItem(*item, FRoot);
}

geo::TPoint3D TCadViewCore::ScreenToWorld(double x, double y) const {
  const double w = std::max(1, FWidth), h = std::max(1, FHeight);
  const double scale = std::max(1e-12, static_cast<double>(FCamera.FocalLength) * FCamera.SceneScale);
  const double extent = 100.0 / scale;
  // In an 800 by 600 window with focal length times scale equal to 1, 100 units span 800 pixels,
  // 0.125 each, so pixel x 480 lies 10 units right of the camera.
  const double px = extent / std::max(w, h);  // drawing units per pixel
  return {FCamera.Position[0] + (x - w / 2) * px, FCamera.Position[1] - (y - h / 2) * px, 0};
}

void TCadViewCore::Pan(int32_t x, int32_t y) {
  const geo::TPoint3D a = ScreenToWorld(AktPanStartpunkt.X, AktPanStartpunkt.Y);
  const geo::TPoint3D b = ScreenToWorld(x, y);
  FCamera.Position[0] = static_cast<float>(FCamera.Position[0] + (a.x - b.x));
  FCamera.Position[1] = static_cast<float>(FCamera.Position[1] + (a.y - b.y));
  // The end pixel becomes the next start, so repeated calls during a drag each add only the latest
  // step.
  AktPanStartpunkt = {x, y};
}

}  // namespace velta::cad
