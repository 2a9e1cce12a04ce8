// Cylinders, cones, disks, partial disks and spheres drawn as the GLU
// quadrics are: a point at angle a and radius r lies at (r sin a, r cos a, z);
// cylinders and spheres are quad strips around the Z axis, disks a triangle
// fan at the centre (when the inner radius is 0) and quad strips outwards;
// texture coordinates and normals follow the GLU conventions, and the inside
// orientation turns the normals and the vertex order of every strip.
#pragma once

#include <cstdint>

#include "cad/gl/render_api.h"

namespace velta::cad::gl {

enum class QuadricNormals : uint8_t { None, Flat, Smooth };
enum class QuadricOrientation : uint8_t { Outside, Inside };

class Quadric {
 public:
  QuadricNormals normals = QuadricNormals::Smooth;
  QuadricOrientation orientation = QuadricOrientation::Outside;
  bool texture_coords = false;

  // Base radius at z = 0, top radius at z = height. Fewer than 2 slices or
  // fewer than 1 stack draw nothing.
  void Cylinder(RenderApi& gl, double base_radius, double top_radius, double height, int slices, int stacks) const;
  void Disk(RenderApi& gl, double inner, double outer, int slices, int loops) const;
  // Angles in degrees from +Y, clockwise seen from +Z (as GLU counts them);
  // a sweep of 360 or more is a full disk.
  void PartialDisk(RenderApi& gl, double inner, double outer, int slices, int loops, double start_deg,
                   double sweep_deg) const;
  void Sphere(RenderApi& gl, double radius, int slices, int stacks) const;
};

}  // namespace velta::cad::gl
