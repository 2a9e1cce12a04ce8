/*
 * Places the camera above the drawing from its limits, turns its values into OpenGL projection and
 * view matrices, and saves and restores complete views. Positioning sets the eye height and the
 * depth of view together, so that the far plane lies below the lowest point of the drawing; the
 * projection then derives its far plane from that depth. Stored views and camera copies both carry
 * the arcball through a universal object. The free functions at the end combine the matrices and
 * apply them to points.
 */
#include "cad/core/cad_camera.h"

#include <algorithm>
#include <cmath>

namespace velta::cad {

namespace {

// In a parallel projection the near distance does not affect the scale, so a constant will do.
constexpr double kOrthoNear = 0.1;

std::array<double, 3> Normalize3(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  // A vector of practically no length gives zeros instead of a division by zero.
  if (l < 1e-30) return {0, 0, 0};
  return {x / l, y / l, z / l};
}

}  // namespace

// Takes a snapshot of the view. Near plane bias, camera Z distance and the centring settings are
// not part of it, so restoring a view leaves them as they are.
void TViewMemory::Add(const TCADCamera& cam, const TRootOrientation& root, const geo::TArcball& arcball) {
  auto item = std::make_unique<TViewMemoryItem>();
  arcball.SaveToUniObject(item->ArcballInfo.get());
  item->Position = cam.Position;
  item->Up = cam.Up;
  item->Direction = cam.Direction;
  item->Focallength = cam.FocalLength;
  item->DepthOfView = cam.DepthOfView;
  item->Scenescale = cam.SceneScale;
  item->CameraStyle = cam.CameraStyle;
  item->RootGLaobjectUp = root.Up;
  item->RootGLaobjectDir = root.Direction;
  List.push_back(std::move(item));
  // The new view goes in first and the oldest drops out: the 101st addition removes the item at
  // the front.
  if (Count() > kMaxItems) List.erase(List.begin());
}

std::unique_ptr<TViewMemoryItem> TViewMemory::Pop() {
  if (List.empty()) return nullptr;
  auto r = std::move(List.back());
  List.pop_back();
  return r;
}

TCADCamera::TCADCamera() { FArcball.Init(1.0F); }

// The view history is not copied; the target keeps its own.
void TCADCamera::Assign(const TCADCamera& source) {
  Position = source.Position;
  Up = source.Up;
  Direction = source.Direction;
  FocalLength = source.FocalLength;
  DepthOfView = source.DepthOfView;
  NearPlaneBias = source.NearPlaneBias;
  CameraStyle = source.CameraStyle;
  SceneScale = source.SceneScale;
  CameraZDistance = source.CameraZDistance;
  Centermode = source.Centermode;
  OnGetCenterPoint = source.OnGetCenterPoint;
  store::TUniversalObject tmp;
  source.FArcball.SaveToUniObject(&tmp);
  FArcball.LoadFromUniobject(&tmp);
}

// Scene scale, near plane bias, centring settings, arcball and view history keep their values.
void TCADCamera::Initialize() {
  DepthOfView = 2000;
  FocalLength = 1;
  CameraStyle = TGLCameraStyle::csOrthogonal;
  Position = {0, 0, 1000, 1};
  Direction = {0, 0, -1, 0};
  Up = {0, 1, 0, 0};
}

// The item is only read and stays with the caller, which normally has it from Pop. The root
// orientation is written back along with the camera, as the two together make up the view.
void TCADCamera::RestoreViewMemoryItem(const TViewMemoryItem& item, TRootOrientation& root) {
  Position = item.Position;
  Up = item.Up;
  Direction = item.Direction;
  FocalLength = item.Focallength;
  DepthOfView = item.DepthOfView;
  SceneScale = item.Scenescale;
  CameraStyle = item.CameraStyle;
  root.Up = item.RootGLaobjectUp;
  root.Direction = item.RootGLaobjectDir;
  FArcball.LoadFromUniobject(item.ArcballInfo.get());
}

void TCADCamera::ReSetCameraWithLimits(const geo::TCAD_ViewDimensions& limits, bool depth_of_view_only) {
  const double zmax = limits.FZDimension.Max();
  // The extra 100 puts the far plane below the lowest point. With Z from -50 to 50 and a camera
  // distance of 1000, d is 200, the eye goes to 1050 and the depth becomes 1200, reaching down to
  // about -150.
  const double d = (zmax - limits.FZDimension.Min()) + 100;
  // Here the eye stays put and only the depth adapts: at Z 500 with the same limits it is 450 +
  // 200 = 650, which again ends at about -150.
  if (depth_of_view_only) {
    DepthOfView = static_cast<float>((Position[2] - zmax) + d);
    return;
  }
  DepthOfView = static_cast<float>(d + CameraZDistance);
  Position[2] = static_cast<float>(zmax + CameraZDistance);
}

void TCADCamera::CenterOn(double cx, double cy, double zmin, double zmax) {
  DepthOfView = static_cast<float>((zmax - zmin) + 100 + CameraZDistance);
  // Point mode replaces only X and Y; height and depth still follow the limits. Without a callback
  // the given middle is used.
  if (Centermode == TCenterMode::cmPoint && OnGetCenterPoint) {
    const geo::TPoint3D p = OnGetCenterPoint();
    cx = p.x;
    cy = p.y;
  }
  Position = {static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(zmax + CameraZDistance), 1};
}

void TCADCamera::CenterCameraWithLimits(const geo::TCAD_ViewDimensions& l) {
  const double xmin = l.FXDimension.Min(), xmax = l.FXDimension.Max();
  const double ymin = l.FYDimension.Min(), ymax = l.FYDimension.Max();
  CenterOn(xmin + (xmax - xmin) / 2, ymin + (ymax - ymin) / 2, l.FZDimension.Min(), l.FZDimension.Max());
}

void TCADCamera::CenterCameraWithCubePoints(const geo::TCubePoints& cp) {
  CenterOn(cp.MinX() + (cp.MaxX() - cp.MinX()) / 2, cp.MinY() + (cp.MaxY() - cp.MinY()) / 2, cp.MinZ(), cp.MaxZ());
}

double TCADCamera::NearPlane() const {
  if (CameraStyle == TGLCameraStyle::csOrthogonal || CameraStyle == TGLCameraStyle::csOrtho2D) return kOrthoNear;
  // Styles other than the two orthographic ones are treated as perspective. The lower bound keeps
  // the distance positive for a zero or negative focal length, as a frustum requires.
  return std::max(1e-3, static_cast<double>(FocalLength) * NearPlaneBias);
}

GLMatrix16 TCADCamera::ProjectionMatrix(int32_t width, int32_t height) const {
  const double w = std::max(1, width), h = std::max(1, height);
  // The bound keeps the extent finite when focal length or scene scale is zero; their signs are
  // ignored.
  const double scale = std::max(1e-12, static_cast<double>(std::fabs(FocalLength)) * std::fabs(SceneScale));
  const double n = NearPlane();
  // A depth of at least 1 keeps f - n, a divisor below, from becoming zero.
  const double f = n + std::max(1.0, static_cast<double>(DepthOfView));
  GLMatrix16 m{};
  if (CameraStyle == TGLCameraStyle::csOrthogonal || CameraStyle == TGLCameraStyle::csOrtho2D) {
    // 100 / (focal length x scene scale) across the larger side.
    const double extent = 100.0 / scale;
    // The smaller side is reduced by the aspect ratio, so a unit covers as many pixels across as
    // down. With scale 1 and 800 x 400 pixels, half_w is 50 and half_h 25.
    const double half_w = (w >= h ? extent : extent * w / h) / 2;
    const double half_h = (h >= w ? extent : extent * h / w) / 2;
    m[0] = 1 / half_w;
    m[5] = 1 / half_h;
    // These two terms map the near plane to -1 and the far plane to 1.
    m[10] = -2 / (f - n);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
  }
  // Symmetric frustum: at the near plane (distance = focal length) the
  // larger side spans 100 / (focal length x scene scale) x n / focal length.
  const double extent_at_near = 100.0 / scale * (n / std::max(1e-3, static_cast<double>(std::fabs(FocalLength))));
  // The near distance cancels out in m[0]: focal length 50 and scale 1 give 50 / 1 with bias 1,
  // and 25 / 0.5 with bias 0.5. The bias therefore moves the near plane without changing the field
  // of view.
  const double half_w = (w >= h ? extent_at_near : extent_at_near * w / h) / 2;
  const double half_h = (h >= w ? extent_at_near : extent_at_near * h / w) / 2;
  m[0] = n / half_w;
  m[5] = n / half_h;
  m[10] = -(f + n) / (f - n);
  // m[11] = -1 puts the distance in front of the eye into w, which the homogeneous division needs
  // for foreshortening.
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  return m;
}

// Up need not be perpendicular to Direction, since it is rebuilt from the side vector, but it must
// not be parallel to it: the side and up rows would then be zero.
GLMatrix16 TCADCamera::ViewMatrix() const {
  const auto fwd = Normalize3(Direction[0], Direction[1], Direction[2]);
  auto up = Normalize3(Up[0], Up[1], Up[2]);
  // side = fwd x up, then up = side x fwd
  auto s =
      Normalize3(fwd[1] * up[2] - fwd[2] * up[1], fwd[2] * up[0] - fwd[0] * up[2], fwd[0] * up[1] - fwd[1] * up[0]);
  // No normalising is needed here: side and forward are already perpendicular unit vectors.
  up = {s[1] * fwd[2] - s[2] * fwd[1], s[2] * fwd[0] - s[0] * fwd[2], s[0] * fwd[1] - s[1] * fwd[0]};
  GLMatrix16 m{};
  m[0] = s[0], m[4] = s[1], m[8] = s[2];
  m[1] = up[0], m[5] = up[1], m[9] = up[2];
  m[2] = -fwd[0], m[6] = -fwd[1], m[10] = -fwd[2];
  m[15] = 1;
  const double px = Position[0], py = Position[1], pz = Position[2];
  // The translation is the negated eye position, rotated into camera axes. An eye at (0, 0, 1000)
  // looking down gives m[14] = -1000.
  m[12] = -(m[0] * px + m[4] * py + m[8] * pz);
  m[13] = -(m[1] * px + m[5] * py + m[9] * pz);
  m[14] = -(m[2] * px + m[6] * py + m[10] * pz);
  return m;
}

// In the product b acts on a point first, so projection times view is passed as (projection,
// view).
GLMatrix16 MultiplyGL(const GLMatrix16& a, const GLMatrix16& b) {
  GLMatrix16 r{};
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + rr] * b[c * 4 + k];
      r[c * 4 + rr] = s;
    }
  return r;
}

std::array<double, 3> TransformGL(const GLMatrix16& m, const geo::TPoint3D& p) {
  const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // A w of almost zero, as for a point in the eye plane of a perspective view, is replaced to
  // avoid dividing by zero; the result is then extremely large.
  if (std::fabs(w) < 1e-300) w = 1e-300;
  return {x / w, y / w, z / w};
}

}  // namespace velta::cad
