// The camera of a CAD view: it stands on the +Z side of the drawing and
// looks along -Z; the drawing is turned by the view's root object and the
// arcball, not by moving the camera. It places itself from the drawing
// limits and keeps a history of stored views (at most 100) for the
// zoom-previous operation.
//
// Projection: the orthographic extent across the larger viewport side is
// 100 / (focal length x scene scale), centred on the camera; perspective is
// a symmetric frustum whose near plane follows the focal length.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/arcball.h"
#include "geometry/lists.h"
#include "geometry/types.h"
#include "geometry/view_extents.h"
#include "objectstore/universal_object.h"

namespace velta::cad {

enum class TGLCameraStyle : uint8_t { csPerspective, csOrthogonal, csOrtho2D, csCustom, csInfinitePerspective };
enum class TCenterMode : uint8_t { cmMiddleExtents, cmPoint };

using Vec4F = std::array<float, 4>;

// Up and direction of the view's root object (the drawing's orientation).
struct TRootOrientation {
  Vec4F Up{0, 1, 0, 0};
  Vec4F Direction{0, 0, 1, 0};
};

// Column-major 4 x 4 matrix as OpenGL loads it.
using GLMatrix16 = std::array<double, 16>;

class TViewMemoryItem {
 public:
  TViewMemoryItem() : ArcballInfo(std::make_unique<store::TUniversalObject>()) {}
  Vec4F Position{}, Up{}, Direction{};
  float Focallength = 0, DepthOfView = 0, Scenescale = 0;
  TGLCameraStyle CameraStyle = TGLCameraStyle::csOrthogonal;
  Vec4F RootGLaobjectUp{}, RootGLaobjectDir{};
  std::unique_ptr<store::TUniversalObject> ArcballInfo;
};

class TCADCamera;

class TViewMemory {
 public:
  static constexpr int32_t kMaxItems = 100;
  void Add(const TCADCamera& cam, const TRootOrientation& root, const geo::TArcball& arcball);
  void Clear() { List.clear(); }
  int32_t Count() const { return static_cast<int32_t>(List.size()); }
  // The newest item, handed to the caller; null on an empty memory.
  std::unique_ptr<TViewMemoryItem> Pop();
  std::vector<std::unique_ptr<TViewMemoryItem>> List;
};

class TCADCamera {
 public:
  TCADCamera();

  geo::TArcball& Arcball() { return FArcball; }
  const geo::TArcball& Arcball() const { return FArcball; }
  TViewMemory& Viewmemory() { return FViewmemory; }

  Vec4F Position{0, 0, 0, 1};
  Vec4F Up{0, 1, 0, 0};
  Vec4F Direction{0, 0, -1, 0};
  float FocalLength = 50;
  float DepthOfView = 100;
  float SceneScale = 1;
  float NearPlaneBias = 1;
  TGLCameraStyle CameraStyle = TGLCameraStyle::csPerspective;
  float CameraZDistance = 1000;
  TCenterMode Centermode = TCenterMode::cmMiddleExtents;
  std::function<geo::TPoint3D()> OnGetCenterPoint;

  // Copies the camera values, the centring settings and the arcball state.
  void Assign(const TCADCamera& source);
  // Depth of view 2000, focal length 1, orthogonal, at (0, 0, 1000) looking
  // along -Z with +Y up.
  void Initialize();
  void AddViewMemoryItem(const TRootOrientation& root) { FViewmemory.Add(*this, root, FArcball); }
  // Takes a stored view back (camera, root orientation, arcball).
  void RestoreViewMemoryItem(const TViewMemoryItem& item, TRootOrientation& root);
  void ReSetCameraWithLimits(const geo::TCAD_ViewDimensions& limits, bool depth_of_view_only);
  void CenterCameraWithLimits(const geo::TCAD_ViewDimensions& limits);
  void CenterCameraWithCubePoints(const geo::TCubePoints& cp);

  // Near plane distance: the focal length scaled (perspective) or a fixed
  // small value (orthogonal); far = near + depth of view.
  double NearPlane() const;
  // The projection for a viewport in pixels. A zero or negative size is
  // treated as 1 pixel.
  GLMatrix16 ProjectionMatrix(int32_t width, int32_t height) const;
  // The camera's view matrix (look along Direction from Position).
  GLMatrix16 ViewMatrix() const;

 private:
  void CenterOn(double cx, double cy, double zmin, double zmax);
  geo::TArcball FArcball;
  TViewMemory FViewmemory;
};

// Column-major product a x b.
GLMatrix16 MultiplyGL(const GLMatrix16& a, const GLMatrix16& b);
// A point through a column-major matrix with homogeneous division.
std::array<double, 3> TransformGL(const GLMatrix16& m, const geo::TPoint3D& p);

}  // namespace velta::cad
