// Mouse drags in the 3D view turned into rotations by the quaternion arcball
// method, in single precision. The accumulated rotation is a 4 x 4 float
// matrix that the view applies to the scene; the state can be kept in the
// short properties of an object-store node.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/gl_convert.h"

namespace velta::store {
class TUniversalObject;
}

namespace velta::geo {

struct TQuaternion {
  AffineVectorF ImagPart{0, 0, 0};  // x, y, z
  float RealPart = 0;               // w
  friend bool operator==(const TQuaternion&, const TQuaternion&) = default;
};

// Integer point of the 3D library.
struct Point3DInt {
  int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const Point3DInt&, const Point3DInt&) = default;
};

// Where the arcball draws its guides while a drag is under way; the CAD
// library implements it with OpenGL.
class ArcballCanvas {
 public:
  struct Style {
    float color[4];
    float line_width;
    float point_size;
  };
  virtual ~ArcballCanvas() = default;
  // Push the model-view and projection matrices and load identities on both
  // (the guides are in normalised device coordinates), disable lighting,
  // take the style.
  virtual void BeginOverlay(const Style& style) = 0;
  virtual void LineLoop(const std::vector<AffineVectorF>& points) = 0;
  virtual void Points(const std::vector<AffineVectorF>& points) = 0;
  virtual void LineStrip(const std::vector<AffineVectorF>& points) = 0;
  // Enable lighting, pop both matrices, end in model-view mode.
  virtual void EndOverlay() = 0;
};

class TArcball {
 public:
  // Property ids of the saved state: vDown 1000..1003, vNow 1004..1007,
  // qDrag 1008..1011, qDown 1012..1015, vrFrom 1016..1019, vrTo 1020..1023,
  // mDown 1024..1039 column by column (1024 + 4 c + r).
  static constexpr int32_t kFirstPropertyId = 1000;

  // Resets every rotation to the identity; the radius is not used.
  void Init(float radius);
  float XRadius() const { return FXRadius; }
  float YRadius() const { return FYRadius; }
  // A changed value resets the rotation (Init).
  void SetXRadius(float value);
  void SetYRadius(float value);
  void MouseMove(int32_t x, int32_t y);
  void BeginDrag();
  void EndDrag();
  void Update();
  // Rotates by the 3 x 3 part of the current matrix (row vector), rounded
  // half to even.
  void PointRotateArcball(Point3DInt& p) const;
  // Draws the guide circle and the dragged arc while dragging; nothing
  // otherwise.
  void Render(ArcballCanvas& canvas) const;
  void SaveToUniObject(store::TUniversalObject* object) const;
  void LoadFromUniobject(const store::TUniversalObject* object);

  const GLMatrixF& Matrix() const { return FmNow; }
  const GLMatrixF& DownMatrix() const { return FmDown; }
  bool Dragging() const { return FDragging; }
  const TQuaternion& vNow() const { return FvNow; }
  const TQuaternion& vFrom() const { return FvFrom; }
  const TQuaternion& vTo() const { return FvTo; }
  const TQuaternion& qNow() const { return FqNow; }

 private:
  Point3DInt FCenter;
  TQuaternion FqNow, FqDown, FqDrag;
  TQuaternion FvNow, FvDown, FvFrom, FvTo, FvrFrom, FvrTo;
  GLMatrixF FmNow{}, FmDown{};
  bool FDragging = false;
  float FYRadius = 0, FXRadius = 0;
};

}  // namespace velta::geo
