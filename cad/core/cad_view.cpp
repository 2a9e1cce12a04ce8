/*
 * Maps points between drawing, world and window, and changes the camera and orientation for zoom,
 * pan and the standard views. A drawing point passes through GetCurrentOCS into the world and
 * through ModelViewProjection onto a pixel; picking runs the same path backwards from ScreenRay or
 * ScreenToWorld. Zoom steps and standard views store the old view first, so that Zoom_Vorher can
 * return to it. Repaints are asked for through Invalidate, which stays silent unless PaintLock is
 * 0.
 */
#include "cad/core/cad_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/gl_convert.h"
#include "geometry/utilities.h"

namespace velta::cad {

double SelectionZoomMargin(double focal_length) {
  // The denominator reaches zero near B = 1.91, and the floor stays clear of that: 2.5 gives about
  // 24.3, 100 about 1.64. A NaN or infinite focal length counts as 2.5.
  const double b = std::isfinite(focal_length) ? std::max(2.5, focal_length) : 2.5;
  return 1.0 / (0.154 * std::log(b) - 0.1);
}

namespace {
// The lock that guards every view's lock counter.
std::mutex& CounterLock() {
  static std::mutex m;
  return m;
}

// Rodrigues' formula: v cos t + (axis x v) sin t + axis (axis . v)(1 - cos t). Turning (1, 0, 0)
// by 90 degrees about (0, 0, 1) gives (0, 1, 0).
std::array<double, 3> Rotate3(const std::array<double, 3>& v, std::array<double, 3> axis, double angle_deg) {
  const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // A zero axis has no direction to turn about, so the vector comes back unchanged; the negated
  // test also catches a NaN length.
  if (!(len > 0)) return v;
  for (double& a : axis) a /= len;
  const double t = angle_deg * geo::Pi / 180, c = std::cos(t), s = std::sin(t);
  const double d = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
  const std::array<double, 3> x{axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                                axis[0] * v[1] - axis[1] * v[0]};
  std::array<double, 3> r{};
  for (int i = 0; i < 3; ++i) r[i] = v[i] * c + x[i] * s + axis[i] * d * (1 - c);
  return r;
}
std::array<double, 3> V3(const Vec4F& v) { return {v[0], v[1], v[2]}; }
Vec4F F4(const std::array<double, 3>& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 0};
}
std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
void RotateRoot(TRootOrientation& root, const std::array<double, 3>& axis, double angle_deg) {
  root.Up = F4(Rotate3(V3(root.Up), axis, angle_deg));
  root.Direction = F4(Rotate3(V3(root.Direction), axis, angle_deg));
}

// Inverse of a column-major 4 x 4 matrix by cofactors; false when singular.
bool InvertGL(const GLMatrix16& m, GLMatrix16& inv) {
  // Collects the cofactors already transposed, so that dividing by the determinant completes the
  // inverse.
  GLMatrix16 r{};
  r[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
         m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  r[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
         m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  r[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] -
         m[12] * m[7] * m[9];
  r[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
          m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  r[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
         m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  r[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
         m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  r[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
         m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  r[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
          m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  r[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
         m[13] * m[3] * m[6];
  r[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] +
         m[12] * m[3] * m[6];
  r[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] -
          m[12] * m[3] * m[5];
  r[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] +
          m[12] * m[2] * m[5];
  r[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
         m[9] * m[3] * m[6];
  r[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
         m[8] * m[3] * m[6];
  r[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
          m[8] * m[3] * m[5];
  r[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
          m[8] * m[2] * m[5];
  // Expands along the first column, m[0] to m[3], whose cofactors already stand in r. On failure
  // inv is left untouched.
  const double det = m[0] * r[0] + m[1] * r[4] + m[2] * r[8] + m[3] * r[12];
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  for (int i = 0; i < 16; ++i) inv[i] = r[i] / det;
  return true;
}
}  // namespace

// With row vectors each row is where a drawing axis lands: x on left, y on up, z on direction. The
// result is a pure rotation only while up and direction are perpendicular unit vectors, because
// left is their plain cross product.
geo::Matrix RootMatrix(const TRootOrientation& root) {
  const auto up = V3(root.Up), dir = V3(root.Direction);
  const auto left = Cross(up, dir);
  geo::Matrix m{};
  for (int i = 0; i < 3; ++i) {
    m.val[0][i] = left[i];
    m.val[1][i] = up[i];
    m.val[2][i] = dir[i];
  }
  m.val[3][3] = 1;
  return m;
}

// Uses the angle with its sign as given, whereas pitch, turn and roll negate it.
void RotateRootAbsolute(TRootOrientation& root, const geo::TPoint3D& axis, double angle_deg) {
  RotateRoot(root, {axis.x, axis.y, axis.z}, angle_deg);
}
// The orientation's own axes turn the other way round than the drawing
// appears to, so a pitch of 90 degrees shows the drawing's Z axis upwards.
void PitchRoot(TRootOrientation& root, double a) { RotateRoot(root, Cross(V3(root.Up), V3(root.Direction)), -a); }
void TurnRoot(TRootOrientation& root, double a) { RotateRoot(root, V3(root.Up), -a); }
void RollRoot(TRootOrientation& root, double a) { RotateRoot(root, V3(root.Direction), -a); }

namespace {
std::atomic<bool>& StopDrawingEvent() {
  static std::atomic<bool> e{false};
  return e;
}
}  // namespace

bool StopDrawingRequested() { return StopDrawingEvent().load(); }
void ResetStopDrawing() { StopDrawingEvent().store(false); }
void TCadViewCore::HandleStopDrawingMessage() { StopDrawingEvent().store(true); }

TCadViewCore::TCadViewCore() { FCamera.Initialize(); }

// Clears the back pointer of each light still attached; its destructor would otherwise call into a
// view that is gone.
TCadViewCore::~TCadViewCore() { RemoveAllLightSources(); }

void TCadViewCore::AddLightSource(TGLLightSource* light) {
  if (light == nullptr || light->FView == this) return;
  // A light is in one view's list at a time. Its destructor removes it only from FView, so an
  // entry left in the former view would dangle.
  if (light->FView != nullptr) light->FView->RemoveLightSource(light);
  FLights.push_back(light);
  light->FView = this;
}

void TCadViewCore::RemoveLightSource(TGLLightSource* light) {
  auto it = std::find(FLights.begin(), FLights.end(), light);
  if (it == FLights.end()) return;
  FLights.erase(it);
  light->FView = nullptr;
}

void TCadViewCore::RemoveAllLightSources() {
  while (!FLights.empty()) RemoveLightSource(FLights.back());
}

TGLLightSource::~TGLLightSource() {
  if (FView != nullptr) FView->RemoveLightSource(this);
}

// The count rises before the wait, so it covers waiting threads as well as the holder. The counter
// guard is released before FLock is taken: kept during the wait, it would stall the other views
// and deadlock a holder that locks again.
void TCadViewCore::Lock() const {
  {
    std::lock_guard<std::mutex> g(CounterLock());
    ++FLockCount;
  }
  FLock.lock();
}

void TCadViewCore::UnLock() const {
  // Released before the count falls, so that a TryLock which sees 0 finds the mutex free.
  FLock.unlock();
  std::lock_guard<std::mutex> g(CounterLock());
  --FLockCount;
}

// A count of 0 under the guard means nobody holds or awaits FLock, so the lock below does not
// block. A thread that already holds the view also gets false, although the mutex is recursive.
// After true the caller owes an UnLock.
bool TCadViewCore::TryLock() const {
  std::lock_guard<std::mutex> g(CounterLock());
  if (FLockCount != 0) return false;
  ++FLockCount;
  FLock.lock();
  return true;
}

void TCadViewCore::Invalidate() {
  if (PaintLock == 0 && OnInvalidate) OnInvalidate();
}

void TCadViewCore::EndUpdate() {
  // An unmatched call stays at 0; a negative count would silence Invalidate.
  if (PaintLock > 0) --PaintLock;
  Invalidate();
}

void TCadViewCore::Reset_Matrix() {
  FRoot = TRootOrientation{};
  FCamera.Arcball().Init(1.0f);
}

void TCadViewCore::ReSetCamera(bool depth_of_view_only) {
  // With no callback bound, or when it reports no limits, the camera stays where it is.
  if (!UpdateLimit) return;
  geo::TCAD_ViewDimensions t;
  if (UpdateLimit(t, true)) FCamera.ReSetCameraWithLimits(t, depth_of_view_only);
}

void TCadViewCore::Ansicht(TViewDirection d) {
  StoreView();
  BeginUpdate();
  FCamera.Arcball().Init(1.0f);
  FRoot = TRootOrientation{};
  switch (d) {
    // As an example, up (0, 1, 0) and direction (0, 0, 1) become up (0, 0, -1) and direction (0,
    // 1, 0), so RootMatrix sends the drawing's z axis to world y.
    case TViewDirection::vdFront: PitchRoot(FRoot, 90); break;
    case TViewDirection::vdBack:
      // Each turn is about the orientation's own axes as the previous turn left them, so pitch and
      // roll cannot change places.
      PitchRoot(FRoot, 90);
      RollRoot(FRoot, 180);
      break;
    case TViewDirection::vdLeft:
      PitchRoot(FRoot, 90);
      RollRoot(FRoot, -90);
      break;
    case TViewDirection::vdRight:
      PitchRoot(FRoot, 90);
      RollRoot(FRoot, 90);
      break;
    case TViewDirection::vdTop: break;
    case TViewDirection::vdBottom:
      PitchRoot(FRoot, 180);
      RollRoot(FRoot, 180);
      break;
  }
  ReSetCamera(false);
  // EndUpdate would ask for a frame here, before the zoom handler has run, so the count is lowered
  // by hand and Invalidate comes last.
  --PaintLock;
  if (OnZoomAllesBtnClick) OnZoomAllesBtnClick();
  Invalidate();
}

void TCadViewCore::RotateAxis(TArtRotation art, double a) {
  switch (art) {
    case TArtRotation::rotX: PitchRoot(FRoot, a); break;
    case TArtRotation::rotY: TurnRoot(FRoot, a); break;
    case TArtRotation::rotZ: RollRoot(FRoot, a); break;
    // The orientation stays, but the camera is still placed again and a frame asked for.
    case TArtRotation::rotO: break;
  }
  ReSetCamera(false);
  Invalidate();
}

void TCadViewCore::RotateAxis(const geo::TPoint3D& axis, double a) {
  RotateRootAbsolute(FRoot, axis, a);
  ReSetCamera(false);
  Invalidate();
}

void TCadViewCore::Move(double ax, double ay, double az) {
  FCamera.Position[0] = static_cast<float>(FCamera.Position[0] + ax);
  FCamera.Position[1] = static_cast<float>(FCamera.Position[1] + ay);
  FCamera.Position[2] = static_cast<float>(FCamera.Position[2] + az);
  ReSetCamera(false);
}

void TCadViewCore::ScreenRay(double x, double y, geo::TPoint3D& near_point, geo::TPoint3D& far_point) const {
  const double w = std::max(1, FWidth), h = std::max(1, FHeight);
  GLMatrix16 inv;
  // A singular matrix gives two equal points. Callers must reject such a ray of no length, as
  // Screen_to_CAD3D and Pan do by their parallel tests.
  if (!InvertGL(ModelViewProjection(), inv)) {
    near_point = far_point = {};
    return;
  }
  // Pixels become -1 .. 1 with y turned upwards: in an 800 x 600 window (400, 300) gives (0, 0)
  // and (0, 0) gives (-1, 1).
  const double nx = 2 * x / w - 1, ny = 2 * (h - y) / h - 1;
  const auto a = TransformGL(inv, {nx, ny, -1});
  const auto b = TransformGL(inv, {nx, ny, 1});
  near_point = {a[0], a[1], a[2]};
  far_point = {b[0], b[1], b[2]};
}

// Carries the plane into world coordinates, cuts it with the pixel's ray there and takes the hit
// back through the inverse coordinate system. The result is written only on success.
bool TCadViewCore::Screen_to_CAD3D(geo::ScreenPoint p, const geo::TPoint3D& plane_point,
                                   const geo::TPoint3D& plane_normal, geo::TPoint3D& result) const {
  const geo::Matrix ocs = GetCurrentOCS();
  const geo::TPoint3D pp = geo::TransformPointAffine(plane_point, ocs);
  geo::Matrix rot = ocs;
  // A normal is a direction, so the translation must not shift it.
  rot.val[3][0] = rot.val[3][1] = rot.val[3][2] = 0;
  const geo::TPoint3D pn = geo::TransformPointAffine(plane_normal, rot);
  geo::TPoint3D a, b;
  ScreenRay(p.X, p.Y, a, b);
  const geo::TPoint3D d = geo::VectorSubtract(b, a);
  const double den = geo::DotProduct(d, pn);
  // Scaling by both lengths makes this a limit on the cosine between ray and normal, whatever the
  // drawing's size. A zero normal fails it too.
  if (!(std::fabs(den) > 1e-9 * geo::VectorLength(d) * geo::VectorLength(pn))) return false;
  // t is 0 on the near plane and 1 on the far plane, but it is not confined to that range.
  const double t = geo::DotProduct(geo::VectorSubtract(pp, a), pn) / den;
  const geo::TPoint3D hit = geo::PointPlusScaledVector(a, d, t);
  geo::Matrix inv = ocs;
  if (!geo::InvertMatrix(inv)) return false;
  result = geo::TransformPointAffine(hit, inv);
  return true;
}

geo::TPoint3D TCadViewCore::Screen_to_CAD3D(geo::ScreenPoint p) const {
  geo::TPoint3D w = ScreenToWorld(p.X, p.Y);
  geo::Matrix inv = GetCurrentOCS();
  if (!geo::InvertMatrix(inv)) return w;
  return geo::TransformPointAffine(w, inv);
}

void TCadViewCore::Mouse_Move(int32_t x, int32_t y, uint32_t shift) {
  if (!FInitialized) return;
  // When forced, the handler runs before the pan and also during it; the last branch tests the
  // flag again so that no move is reported twice.
  if (ForceMouseMoveEvent && OnMouseMove) OnMouseMove(x, y, shift);
  if (FViewStatus == TCADViewStatus::vsPan) {
    if (!PanActive) {
      AktPanStartpunkt = {x, y};
      PanActive = true;
    } else {
      Pan(x, y);
    }
  } else if (!ForceMouseMoveEvent && OnMouseMove) {
    OnMouseMove(x, y, shift);
  }
}

void TCadViewCore::SetViewport(int32_t width, int32_t height) {
  // An empty window keeps size 0, which the pixel mappings test for, while the arcball radii stay
  // at 0.5 or more.
  FWidth = std::max(0, width);
  FHeight = std::max(0, height);
  FCamera.Arcball().SetXRadius(static_cast<float>(std::max(1, FWidth)) / 2);
  FCamera.Arcball().SetYRadius(static_cast<float>(std::max(1, FHeight)) / 2);
}

geo::Matrix TCadViewCore::GetCurrentOCS() const {
  // The mutex is recursive, so a thread that already holds the view's lock may call this.
  Lock();
  const geo::Matrix m = geo::MatrixMultiply(geo::GLMatrixToMatrix(FCamera.Arcball().Matrix()), RootMatrix(FRoot));
  UnLock();
  return m;
}

bool TCadViewCore::EyePosition(geo::TPoint3D& position, geo::TPoint3D& direction) const {
  const geo::Matrix ocs = GetCurrentOCS();
  const auto& p = FCamera.Position;
  const auto& d = FCamera.Direction;
  const geo::TPoint3D cam{p[0], p[1], p[2]};
  geo::TPoint3D ahead;
  geo::InverseTransformPoint(ocs, cam, position);
  // The direction is the difference of two points taken back, which cancels any translation in the
  // coordinate system.
  geo::InverseTransformPoint(ocs, geo::VectorAdd(cam, {d[0], d[1], d[2]}), ahead);
  direction = geo::VectorSubtract(ahead, position);
  return true;
}

GLMatrix16 TCadViewCore::ModelViewProjection() const {
  return MultiplyGL(FCamera.ProjectionMatrix(FWidth, FHeight), FCamera.ViewMatrix());
}

namespace {
// Window pixel (y from the top) of a point through the coordinate system and
// the projection; false when it does not land on a finite pixel.
bool ProjectToWindow(const GLMatrix16& mvp, int32_t w, int32_t h, const geo::Matrix& ocs, const geo::TPoint3D& p,
                     geo::ScreenPoint& out) {
  const geo::TPoint3D wp = geo::TransformPointAffine(p, ocs);
  const auto ndc = TransformGL(mvp, wp);
  const double x = (ndc[0] + 1) / 2 * w;
  const double y = (ndc[1] + 1) / 2 * h;
  // The bound keeps the rounded values within 32 bits.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2e9 || std::fabs(y) > 2e9) return false;
  // Flips y to count from the top: at height 600 a projected y of 0.5 gives 450 from below, so
  // 150.
  out = {static_cast<int32_t>(std::lround(x)), h - static_cast<int32_t>(std::lround(y))};
  return true;
}
}  // namespace

geo::ScreenPoint TCadViewCore::CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix* m) const {
  if (!FFrameReady || FWidth <= 0 || FHeight <= 0) return {0, 0};
  try {
    geo::ScreenPoint r{0, 0};
    if (!ProjectToWindow(ModelViewProjection(), FWidth, FHeight, m ? *m : GetCurrentOCS(), p, r)) return {0, 0};
    return r;
  } catch (...) {
    // Only an exception goes back to the previous view; a point without a finite pixel just gives
    // (0, 0). The cast is needed because the method is const.
    const_cast<TCadViewCore*>(this)->Zoom_Vorher();
    return {0, 0};
  }
}

// A snapshot of the current projection: a pick maps many points through a
// camera that does not move meanwhile.
geo::coord_convert TCadViewCore::MapFunction() const {
  if (!FFrameReady || FWidth <= 0 || FHeight <= 0) {
    return [](const geo::TPoint3D&, geo::pMatrix) { return geo::ScreenPoint{0, 0}; };
  }
  const GLMatrix16 mvp = ModelViewProjection();
  const geo::Matrix ocs = GetCurrentOCS();
  const int32_t w = FWidth, h = FHeight;
  // Everything is captured by value, so the function does not refer back to the view. A matrix
  // passed in replaces the captured coordinate system.
  return [mvp, ocs, w, h](const geo::TPoint3D& p, geo::pMatrix m) {
    geo::ScreenPoint r{0, 0};
    if (!ProjectToWindow(mvp, w, h, m ? *m : ocs, p, r)) return geo::ScreenPoint{0, 0};
    return r;
  };
}

void TCadViewCore::Zoom(double faktor) {
  // The negated test refuses NaN along with zero and negative factors. Returning before StoreView
  // keeps refused zooms out of the view memory.
  if (!FInitialized || !(faktor > 0) || !std::isfinite(faktor)) return;
  StoreView();
  FCamera.SceneScale = static_cast<float>(FCamera.SceneScale * faktor);
  Invalidate();
}

void TCadViewCore::FitTo(const geo::TCAD_ViewDimensions& transformed, const geo::TCAD_ViewDimensions& raw,
                         double margin) {
  FCamera.CenterCameraWithLimits(transformed);
  if (FCamera.CameraStyle != TGLCameraStyle::csOrthogonal && FWidth >= 1 && FHeight >= 1) {
    FCamera.FocalLength = static_cast<float>(CameraFocallength);
    // The factor below is measured through MapFunction, which sends every point to (0, 0) until
    // this flag is set. The focal length must also be in place before that snapshot is taken.
    FFrameReady = true;
    const double f = geo::CalcZoomFactorProjected_Limits(raw, FWidth, FHeight, GetCurrentOCS(), MapFunction());
    // This factor corrects the current scale, whereas the orthogonal branch computes a new scale
    // from the transformed limits.
    FCamera.SceneScale = static_cast<float>(FCamera.SceneScale * f * margin);
  } else {
    FCamera.FocalLength = 1;
    FCamera.SceneScale =
        static_cast<float>(geo::CalcZoomFactor_Limits(transformed, std::max(1, FWidth), std::max(1, FHeight)) * margin);
  }
}

void TCadViewCore::Zoom_Alles() {
  StoreView();
  if (OnCancelZoom) OnCancelZoom();
  Invalidate();
  if (!UpdateLimit) return;
  geo::TCAD_ViewDimensions t, raw;
  if (!UpdateLimit(t, true) || !UpdateLimit(raw, false)) return;
  FitTo(t, raw, 0.95);
  // The drawing's own pieces, not the corners of its box, fill the view.
  const double s = ContentFitScale(0.95);
  // Replaces the scale from FitTo but relies on the camera position and focal length set there. A
  // result of 0 keeps the box fit.
  if (s > 0) FCamera.SceneScale = static_cast<float>(s);
}

double TCadViewCore::ContentFitScale(double fill) const {
  if (!ContentCorners || FWidth < 1 || FHeight < 1 || !(fill > 0)) return 0;
  std::vector<geo::TPoint3D> corners;
  ContentCorners(corners);
  if (corners.empty()) return 0;
  const GLMatrix16 m = ModelViewProjection();
  const geo::Matrix ocs = GetCurrentOCS();
  // Both projections scale the distance of a point's image from the
  // viewport's centre in proportion to the scene scale.
  double reach = 0;
  for (const geo::TPoint3D& c : corners) {
    const geo::TPoint3D p = geo::TransformPointAffine(c, ocs);
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // At w of zero or less the division would fail or mirror the point, so one such corner gives
    // up the whole fit.
    if (!(w > 1e-9)) return 0;
    // The viewport's edges lie at -1 and 1, so reach is the largest share of the half width or
    // half height in use.
    reach = std::max({reach, std::fabs(x / w), std::fabs(y / w)});
  }
  if (!(reach > 1e-12) || !std::isfinite(reach)) return 0;
  // With scale 2, reach 0.5 and fill 0.95 the result is 3.8.
  return FCamera.SceneScale * fill / reach;
}

void TCadViewCore::Zoom_Selected(const geo::TPoint3D& emin, const geo::TPoint3D& emax) {
  StoreView();
  geo::TCubePoints cube;
  cube.Initialize(emin, emax);
  // Copied before the transform, because FitTo needs the box both in drawing coordinates and
  // turned.
  geo::TCubePoints raw = cube;
  cube.Transform(GetCurrentOCS());
  geo::TCAD_ViewDimensions t, r;
  t.Init(cube.MaxX(), cube.MaxY(), cube.MaxZ(), cube.MinX(), cube.MinY(), cube.MinZ());
  r.Init(raw.MaxX(), raw.MaxY(), raw.MaxZ(), raw.MinX(), raw.MinY(), raw.MinZ());
  FitTo(t, r, 1.0);
}

void TCadViewCore::Zoom_Vorher() {
  // The last remaining entry is never popped here.
  if (FCamera.Viewmemory().Count() < 2) return;
  auto item = FCamera.Viewmemory().Pop();
  if (item) FCamera.RestoreViewMemoryItem(*item, FRoot);
  ReSetCamera(false);
  Invalidate();
}

geo::TPoint3D TCadViewCore::ScreenToWorld(double x, double y) const {
  const double w = std::max(1, FWidth), h = std::max(1, FHeight);
  const double scale = std::max(1e-12, static_cast<double>(FCamera.FocalLength) * FCamera.SceneScale);
  // At a combined scale of 1 the longer side spans 100 units. With scale 2 in an 800 x 600 window
  // it spans 50, or 0.0625 per pixel, so the right edge lies 25 units from the camera's x.
  const double extent = 100.0 / scale;
  const double px = extent / std::max(w, h);  // drawing units per pixel
  return {FCamera.Position[0] + (x - w / 2) * px, FCamera.Position[1] - (y - h / 2) * px, 0};
}

void TCadViewCore::Pan(int32_t x, int32_t y) {
  geo::TPoint3D a = ScreenToWorld(AktPanStartpunkt.X, AktPanStartpunkt.Y);
  geo::TPoint3D b = ScreenToWorld(x, y);
  if (FCamera.CameraStyle != TGLCameraStyle::csOrthogonal && FCamera.CameraStyle != TGLCameraStyle::csOrtho2D) {
    // Both pixels on the plane z = 0 of the world.
    auto on_plane = [this](double px, double py, geo::TPoint3D& hit) {
      geo::TPoint3D n, f;
      ScreenRay(px, py, n, f);
      const double dz = f.z - n.z;
      if (std::fabs(dz) < 1e-300) return false;
      // With the near point at z = 10 and the far point at z = -90 the step is 0.1 of the way.
      hit = geo::PointPlusScaledVector(n, geo::VectorSubtract(f, n), -n.z / dz);
      return std::isfinite(hit.x) && std::isfinite(hit.y);
    };
    geo::TPoint3D ha, hb;
    // Both hits are needed: mixing a ray hit with a flat estimate would make the drawing jump.
    if (on_plane(AktPanStartpunkt.X, AktPanStartpunkt.Y, ha) && on_plane(x, y, hb)) {
      a = ha;
      b = hb;
    }
  }
  // Moving the camera by start minus current makes the drawing follow the mouse.
  FCamera.Position[0] = static_cast<float>(FCamera.Position[0] + (a.x - b.x));
  FCamera.Position[1] = static_cast<float>(FCamera.Position[1] + (a.y - b.y));
  // The next move then pans only by its own step.
  AktPanStartpunkt = {x, y};
  Invalidate();
}

}  // namespace velta::cad
