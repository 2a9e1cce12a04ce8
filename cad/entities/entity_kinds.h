// Registers the drawing entities beyond the point, line, ray and circle with
// the entity factory: arc, ellipse, hatch, spline, block insert, viewport,
// leader and plane (construction lines come only from AddXLine). Safe to
// call more than once.
#pragma once

namespace velta::cad {

void RegisterDrawingEntityKinds();

}  // namespace velta::cad
