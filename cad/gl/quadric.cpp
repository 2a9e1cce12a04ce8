/*
 * Builds cylinders, cones, disks and spheres from quad strips and triangle fans, sent vertex by
 * vertex through RenderApi. Angles start at +Y and run towards +X, since the sine gives x and the
 * cosine y. Orientation turns both the normals and the vertex order, so faces wind
 * counter-clockwise seen from the side their normals point to. Radii or counts out of range draw
 * nothing.
 */
#include "cad/gl/quadric.h"

#include <cmath>
#include <vector>

#include "geometry/types.h"

namespace velta::cad::gl {

namespace {

constexpr double kPi = geo::Pi;

}  // namespace

void Quadric::Cylinder(RenderApi& gl, double base_radius, double top_radius, double height, int slices,
                       int stacks) const {
  if (slices < 2 || stacks < 1 || base_radius < 0 || top_radius < 0 || height < 0) return;
  const double delta_radius = base_radius - top_radius;
  // Side normal of the cone: horizontal part scaled by the slope.
  const double length = std::sqrt(delta_radius * delta_radius + height * height);
  // These values stand when height and radius difference are both zero, which avoids 0 / 0. For
  // base 3, top 0 and height 4 the length is 5, giving 0.8 and 0.6.
  double xy_ratio = 1, z_normal = 0;
  if (length > 0) {
    xy_ratio = height / length;
    z_normal = delta_radius / length;
  }
  const double sign = orientation == QuadricOrientation::Inside ? -1.0 : 1.0;
  std::vector<double> sin_c(static_cast<size_t>(slices) + 1), cos_c(sin_c.size());
  for (int i = 0; i <= slices; ++i) {
    // The last column reuses angle 0, so the seam closes exactly; the sine of a rounded 2 pi is
    // not quite zero.
    const double a = 2 * kPi * (i == slices ? 0 : i) / slices;
    sin_c[static_cast<size_t>(i)] = std::sin(a);
    cos_c[static_cast<size_t>(i)] = std::cos(a);
  }
  auto normal_at = [&](double angle) {
    gl.Normal(sign * xy_ratio * std::sin(angle), sign * xy_ratio * std::cos(angle), sign * z_normal);
  };
  for (int j = 0; j < stacks; ++j) {
    const double z_low = j * height / stacks, z_high = (j + 1) * height / stacks;
    const double r_low = base_radius - delta_radius * (static_cast<double>(j) / stacks);
    // The same formula gives the next stack's r_low, so neighbouring strips meet without a gap.
    const double r_high = base_radius - delta_radius * (static_cast<double>(j + 1) / stacks);
    gl.Begin(Primitive::QuadStrip);
    for (int i = 0; i <= slices; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (normals == QuadricNormals::Smooth) normal_at(2 * kPi * (i == slices ? 0 : i) / slices);
      // A flat normal points through the middle of the slice just closed: with 4 slices and i = 1
      // the angle is 45 degrees.
      if (normals == QuadricNormals::Flat && i > 0) normal_at(2 * kPi * (i - 0.5) / slices);
      const double s = 1 - static_cast<double>(i) / slices;
      auto low = [&] {
        if (texture_coords) gl.TexCoord(s, static_cast<double>(j) / stacks);
        gl.Vertex(r_low * sin_c[k], r_low * cos_c[k], z_low);
      };
      auto high = [&] {
        if (texture_coords) gl.TexCoord(s, static_cast<double>(j + 1) / stacks);
        gl.Vertex(r_high * sin_c[k], r_high * cos_c[k], z_high);
      };
      // Swapping the two vertices of each pair reverses the winding of the whole strip.
      if (orientation == QuadricOrientation::Outside) {
        low();
        high();
      } else {
        high();
        low();
      }
    }
    gl.End();
  }
}

void Quadric::Disk(RenderApi& gl, double inner, double outer, int slices, int loops) const {
  PartialDisk(gl, inner, outer, slices, loops, 0.0, 360.0);
}

void Quadric::PartialDisk(RenderApi& gl, double inner, double outer, int slices, int loops, double start_deg,
                          double sweep_deg) const {
  if (slices < 2 || loops < 1 || outer <= 0 || inner < 0 || inner > outer) return;
  if (sweep_deg < -360) sweep_deg = 360;
  if (sweep_deg > 360) sweep_deg = 360;
  // A negative sweep becomes a positive one from the other end: start 90 and sweep -30 turn into
  // start 60 and sweep 30.
  if (sweep_deg < 0) {
    start_deg += sweep_deg;
    sweep_deg = -sweep_deg;
  }
  const bool full = sweep_deg == 360;
  const double start = start_deg * kPi / 180, sweep = sweep_deg * kPi / 180;
  std::vector<double> sin_c(static_cast<size_t>(slices) + 1), cos_c(sin_c.size());
  for (int i = 0; i <= slices; ++i) {
    // Only a full circle repeats its first angle; a partial one ends at start + sweep.
    const double a = (full && i == slices) ? start : start + sweep * i / slices;
    sin_c[static_cast<size_t>(i)] = std::sin(a);
    cos_c[static_cast<size_t>(i)] = std::cos(a);
  }
  const bool outside = orientation == QuadricOrientation::Outside;
  // The disk is flat, so one normal serves all its vertices.
  if (normals != QuadricNormals::None) gl.Normal(0, 0, outside ? 1 : -1);
  const double delta = outer - inner;
  auto vertex = [&](double r, size_t k) {
    // Maps the disk onto a circle in the unit square: the centre gets (0.5, 0.5) and the rim at +Y
    // gets (0.5, 1).
    if (texture_coords) gl.TexCoord(r / outer / 2 * sin_c[k] + 0.5, r / outer / 2 * cos_c[k] + 0.5);
    gl.Vertex(r * sin_c[k], r * cos_c[k], 0);
  };
  int finish = loops;
  if (inner == 0) {
    // The innermost loop is a fan about the centre.
    finish = loops - 1;
    // With outer 3 and 3 loops the fan has radius 1, and the strips below cover 3 to 2 and 2 to 1.
    // With a single loop the fan reaches the rim and no strip follows.
    const double r = outer - delta * (static_cast<double>(loops - 1) / loops);
    gl.Begin(Primitive::TriangleFan);
    if (texture_coords) gl.TexCoord(0.5, 0.5);
    gl.Vertex(0, 0, 0);
    if (outside) {
      // Rising angles run clockwise seen from +Z, so the outside fan goes through them backwards.
      for (int i = slices; i >= 0; --i) vertex(r, static_cast<size_t>(i));
    } else {
      for (int i = 0; i <= slices; ++i) vertex(r, static_cast<size_t>(i));
    }
    gl.End();
  }
  for (int j = 0; j < finish; ++j) {
    const double r_low = outer - delta * (static_cast<double>(j) / loops);
    const double r_high = outer - delta * (static_cast<double>(j + 1) / loops);
    gl.Begin(Primitive::QuadStrip);
    for (int i = 0; i <= slices; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (outside) {
        vertex(r_low, k);
        vertex(r_high, k);
      } else {
        vertex(r_high, k);
        vertex(r_low, k);
      }
    }
    gl.End();
  }
}

void Quadric::Sphere(RenderApi& gl, double radius, int slices, int stacks) const {
  if (slices < 2 || stacks < 1 || radius < 0) return;
  const double sign = orientation == QuadricOrientation::Inside ? -1.0 : 1.0;
  auto point = [&](int i, int j) {
    // j = 0 is the +Z pole, j = stacks the -Z pole.
    const double phi = kPi * j / stacks;
    const double theta = 2 * kPi * (i == slices ? 0 : i) / slices;
    const double nx = std::sin(theta) * std::sin(phi), ny = std::cos(theta) * std::sin(phi), nz = std::cos(phi);
    // The point on the unit sphere is its own normal, so the normal does not depend on the radius.
    if (normals != QuadricNormals::None) gl.Normal(sign * nx, sign * ny, sign * nz);
    if (texture_coords) gl.TexCoord(1 - static_cast<double>(i) / slices, 1 - static_cast<double>(j) / stacks);
    gl.Vertex(radius * nx, radius * ny, radius * nz);
  };
  // Strips run from +Z to -Z; in the first and last one an edge of each quad shrinks to the pole.
  for (int j = 0; j < stacks; ++j) {
    gl.Begin(Primitive::QuadStrip);
    for (int i = 0; i <= slices; ++i) {
      if (orientation == QuadricOrientation::Outside) {
        point(i, j + 1);
        point(i, j);
      } else {
        point(i, j);
        point(i, j + 1);
      }
    }
    gl.End();
  }
}

}  // namespace velta::cad::gl
