/*
 * Mouse positions are mapped to a unit sphere, and the turn between the start and the current
 * point of a drag becomes a quaternion and then a matrix. The expected order is MouseMove to the
 * press point, BeginDrag, further MouseMove calls, EndDrag. During a drag Update rebuilds FmNow
 * from FmDown and the whole drag so far; EndDrag then stores FmNow in FmDown, so turns accumulate
 * in the matrix and not in FqDown. Saving leaves FmNow out, and loading computes it again.
 */
#include "geometry/arcball.h"

#include <cmath>

#include "objectstore/universal_object.h"
#include "platform/numeric.h"

namespace velta::geo {

namespace {

constexpr TQuaternion kIdentityQuaternion{{0, 0, 0}, 1};

float& X(TQuaternion& q) { return q.ImagPart[0]; }
float& Y(TQuaternion& q) { return q.ImagPart[1]; }
float& Z(TQuaternion& q) { return q.ImagPart[2]; }
float X(const TQuaternion& q) { return q.ImagPart[0]; }
float Y(const TQuaternion& q) { return q.ImagPart[1]; }
float Z(const TQuaternion& q) { return q.ImagPart[2]; }

// Points and directions are kept as quaternions with real part 0, so that they share the type of
// the rotations.
TQuaternion Vec(float x, float y, float z) { return {{x, y, z}, 0}; }

// The mouse vector on the unit sphere; beyond the rim it is pulled onto it.
TQuaternion SpherePoint(const TQuaternion& v) {
  const float x = X(v), y = Y(v);
  const float m = x * x + y * y;
  if (m > 1) {
    const float s = std::sqrt(m);
    return Vec(x / s, y / s, 0);
  }
  return Vec(x, y, std::sqrt(1 - m));
}

// The rotation between two sphere points: (a x b, a . b).
TQuaternion Between(const TQuaternion& a, const TQuaternion& b) {
  // Taken as a rotation, this turns by twice the angle between a and b: from (1, 0, 0) to (0, 1,
  // 0) it gives (0, 0, 1) with real part 0, a half turn about z.
  return {{Y(a) * Z(b) - Z(a) * Y(b), Z(a) * X(b) - X(a) * Z(b), X(a) * Y(b) - Y(a) * X(b)},
          X(a) * X(b) + Y(a) * Y(b) + Z(a) * Z(b)};
}

// The product applies r first and then l.
TQuaternion Multiply(const TQuaternion& l, const TQuaternion& r) {
  const float wl = l.RealPart, wr = r.RealPart;
  return {{wl * X(r) + X(l) * wr + Y(l) * Z(r) - Z(l) * Y(r), wl * Y(r) + Y(l) * wr + Z(l) * X(r) - X(l) * Z(r),
           wl * Z(r) + Z(l) * wr + X(l) * Y(r) - Y(l) * X(r)},
          wl * wr - X(l) * X(r) - Y(l) * Y(r) - Z(l) * Z(r)};
}

TQuaternion Conjugate(const TQuaternion& q) { return {{-X(q), -Y(q), -Z(q)}, q.RealPart}; }

// Finds a guide arc on the sphere that stands for q: from lies in the XY plane at right angles to
// the axis, and to is q times from. If q has no x and y part, every such direction fits and (0, 1,
// 0) is taken.
void ArcEndPoints(const TQuaternion& q, TQuaternion& from, TQuaternion& to) {
  const float s = std::sqrt(X(q) * X(q) + Y(q) * Y(q));
  from = s == 0 ? Vec(0, 1, 0) : Vec(-Y(q) / s, X(q) / s, 0);
  to = Vec(q.RealPart * X(from) - Z(q) * Y(from), q.RealPart * Y(from) + Z(q) * X(from),
           X(q) * Y(from) - Y(q) * X(from));
  // This has to follow the computation of to, which needs the unflipped from.
  if (q.RealPart < 0) from = Vec(-X(from), -Y(from), 0);
}

GLMatrixF QuaternionMatrix(const TQuaternion& q) {
  const float x = X(q), y = Y(q), z = Z(q), w = q.RealPart;
  const float n = x * x + y * y + z * z + w * w;
  // Dividing by the squared length lets a quaternion that rounding has moved off unit length still
  // give a pure rotation. A zero quaternion gives the identity.
  const float s = n == 0 ? 0.0f : 2 / n;
  const float xs = x * s, ys = y * s, zs = z * s;
  const float wx = w * xs, wy = w * ys, wz = w * zs;
  const float xx = x * xs, xy = x * ys, xz = x * zs;
  const float yy = y * ys, yz = y * zs, zz = z * zs;
  return {{{1 - (yy + zz), xy + wz, xz - wy, 0},
           {xy - wz, 1 - (xx + zz), yz + wx, 0},
           {xz + wy, yz - wx, 1 - (xx + yy), 0},
           {0, 0, 0, 1}}};
}

// (a + b) / |a + b|, or zero when the two nearly cancel.
AffineVectorF Bisect(const AffineVectorF& a, const AffineVectorF& b) {
  const AffineVectorF s{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
  const float l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (l < 1e-5f) return {0, 0, 0};
  return {s[0] / l, s[1] / l, s[2] / l};
}

}  // namespace

void TArcball::Init(float /*radius*/) {
  FCenter = {0, 0, 0};
  FvDown = FvNow = FqDown = FqNow = kIdentityQuaternion;
  FmNow = FmDown = IdentityGLMatrix;
}

void TArcball::SetXRadius(float value) {
  if (value != FXRadius) {
    FXRadius = value;
    Init(1);
  }
}

void TArcball::SetYRadius(float value) {
  if (value != FYRadius) {
    FYRadius = value;
    Init(1);
  }
}

void TArcball::MouseMove(int32_t x, int32_t y) {
  // The window centre becomes (0, 0), the edges 1 and -1, and y is turned to point up. With both
  // radii 200, the pixel (300, 100) gives (0.5, 0.5). Both radii must be set to non-zero values
  // first, as they are divisors.
  X(FvNow) = (static_cast<float>(x) - FXRadius) / FXRadius;
  Y(FvNow) = -(static_cast<float>(y) - FYRadius) / FYRadius;
  Z(FvNow) = 0;
  if (FDragging) Update();
}

void TArcball::BeginDrag() {
  FDragging = true;
  // The drag starts at the last position MouseMove stored, not at one passed in here.
  FvDown = FvNow;
}

void TArcball::EndDrag() {
  FvDown = FvNow;
  FmDown = FmNow;
  FDragging = false;
}

void TArcball::Update() {
  FvFrom = SpherePoint(FvDown);
  FvTo = SpherePoint(FvNow);
  if (FDragging) {
    FqDrag = Between(FvFrom, FvTo);
    FqNow = Multiply(FqDrag, FqDown);
  }
  ArcEndPoints(FqDown, FvrFrom, FvrTo);
  // Starting from FmDown each time keeps rounding errors from piling up over the moves of one
  // drag. The conjugate reverses the turn held in FqNow.
  FmNow = GLMatrixMultiply(FmDown, QuaternionMatrix(Conjugate(FqNow)));
}

void TArcball::PointRotateArcball(Point3DInt& p) const {
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
  const auto& m = FmNow.m;
  const float rx = x * m[0][0] + y * m[1][0] + z * m[2][0];
  const float ry = x * m[0][1] + y * m[1][1] + z * m[2][1];
  const float rz = x * m[0][2] + y * m[1][2] + z * m[2][2];
  p = {platform::RoundToInt32(rx, "arcball point"), platform::RoundToInt32(ry, "arcball point"),
       platform::RoundToInt32(rz, "arcball point")};
}

void TArcball::Render(ArcballCanvas& canvas) const {
  if (!FDragging) return;
  canvas.BeginOverlay({{0.5f, 0.5f, 1.0f, 0.0f}, 3.0f, 10.0f});
  std::vector<AffineVectorF> circle;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * Pi * i / 64;
    circle.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
  }
  canvas.LineLoop(circle);
  canvas.Points({FvFrom.ImagPart, FvTo.ImagPart});
  std::vector<AffineVectorF> arc(17);
  arc[0] = FvFrom.ImagPart;
  arc[16] = FvTo.ImagPart;
  AffineVectorF p1 = FvTo.ImagPart;
  // Four halvings bring p1 to one sixteenth of the arc, so an arc of 80 degrees is drawn in steps
  // of 5. For opposite points the first Bisect gives zero and the next gives arc[0], so the strip
  // stays at its start and then runs straight to the end.
  for (int i = 0; i < 4; ++i) p1 = Bisect(arc[0], p1);
  arc[1] = p1;
  const float d = 2 * (arc[0][0] * p1[0] + arc[0][1] * p1[1] + arc[0][2] * p1[2]);
  // With d twice the cosine of the step angle, each point follows from the two before it without
  // further trigonometry. arc[16] keeps the exact end point.
  for (int i = 2; i <= 15; ++i)
    for (int k = 0; k < 3; ++k) arc[i][k] = d * arc[i - 1][k] - arc[i - 2][k];
  canvas.LineStrip(arc);
  canvas.EndOverlay();
}

namespace {
// The forty saved values in id order.
template <typename Q, typename M, typename F>
void ForEachSaved(Q& vdown, Q& vnow, Q& qdrag, Q& qdown, Q& vrfrom, Q& vrto, M& mdown, F&& f) {
  // The ids come purely from this visiting order, so changing it would make stored states load
  // into the wrong fields.
  int32_t id = TArcball::kFirstPropertyId;
  for (Q* q : {&vdown, &vnow, &qdrag, &qdown, &vrfrom, &vrto}) {
    for (int k = 0; k < 3; ++k) f(q->ImagPart[k], id++);
    f(q->RealPart, id++);
  }
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) f(mdown.m[r][c], id++);
}
}  // namespace

void TArcball::SaveToUniObject(store::TUniversalObject* object) const {
  if (object == nullptr) return;
  // The visitor takes its values by non-const reference, so saving works on a copy.
  TArcball copy = *this;
  ForEachSaved(copy.FvDown, copy.FvNow, copy.FqDrag, copy.FqDown, copy.FvrFrom, copy.FvrTo, copy.FmDown,
               [&](float& v, int32_t id) { store::SetShortProp_Single(object, v, id); });
}

void TArcball::LoadFromUniobject(const store::TUniversalObject* object) {
  if (object != nullptr) {
    ForEachSaved(FvDown, FvNow, FqDrag, FqDown, FvrFrom, FvrTo, FmDown, [&](float& v, int32_t id) {
      float value = 0;
      if (store::GetShortProp_Single(object, id, value) == nullptr) value = 0;
      v = value;
    });
  }
  // Update derives FqDrag and FqNow from the mouse vectors only while FDragging is set. Without
  // the flag FqNow would keep its value from before the load.
  FDragging = true;
  Update();
  FDragging = false;
}

}  // namespace velta::geo
