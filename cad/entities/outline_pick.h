// The extents and the pick tests of an entity drawn as an outline that may
// be extruded by its thickness: the lightweight and the general polyline (and the meshes
// made from the latter, where they do not pick otherwise).
#pragma once

#include "cad/entities/cad_entity.h"
#include "geometry/types.h"

namespace velta::cad {

class TOutlineEntity : public TCAD_Entity {
 public:
  using TCAD_Entity::TCAD_Entity;

  // The outline's points, and with a thickness their raised copies.
  void CalcExtents() override;

  // Every point of the outline lies inside the rectangle.
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  // The point lies inside the closed outline: in its base or top face, or in
  // one of its extruded walls. Fewer than 3 points enclose nothing.
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  // A side touches the rectangle: at the base, and with a thickness at the
  // top and the vertical edge at its start; a closed outline has its closing
  // side too. Two points are a side: an open two-point outline can be picked.
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;

 protected:
  // The outline's points in the entity's coordinates, and whether it closes.
  virtual const geo::TPointList& OutlinePoints() const = 0;
  virtual bool OutlineClosed() const = 0;
  // Points of the entity projected for picking, raised by dz.
  std::vector<geo::ScreenPoint> Project(const geo::TPointList& pts, const TFangContextInfo& fci, double dz);

 private:
  // The outline at its height, and raised by the thickness (empty without
  // one).
  struct Projected {
    std::vector<geo::ScreenPoint> base, top;
  };
  Projected ProjectOutline(const TFangContextInfo& fci);
};

}  // namespace velta::cad
