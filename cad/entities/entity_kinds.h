// Registers the drawing entities beyond the point, line, ray and circle with
// the entity factory: arc, ellipse, hatch, spline, block insert, viewport,
// leader and plane (construction lines come only from AddXLine). Safe to
// call more than once. The add operations of the spline, block insert,
// hatch, viewport and leader live beside the registration.
#pragma once

namespace velta::cad {

void RegisterDrawingEntityKinds();

}  // namespace velta::cad
