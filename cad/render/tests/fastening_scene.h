// A small scene like the fastening drawing, built through the document: a
// plate, four anchors, a framed text label, two straight arrows, two spot lights,
// a sphere and a rough concrete outline from a fixed seed. Shared by the
// picture tests, the widget test and the benchmark.
#pragma once

#include <cstdint>
#include <memory>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/light_entity.h"
#include "cad/entities/arrow.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/sphere.h"

namespace velta::cad::scene {

// Palette index of the plate (blue).
inline constexpr int16_t kPlateColor = 5;

inline TEntityArgs Args(TCAD_EntityList* list, uint8_t kind, int16_t col, double thickness = 0,
                        const geo::TPoint3D& extrusion = {0, 0, 1}) {
  TEntityArgs a;
  list->GetCurrentIndexValues(a.ColIndex, a.LayerID, a.LinetypeID, a.Entityhandle);
  a.ColIndex = col;
  a.Thickness = thickness;
  a.Extrusion = extrusion;
  a.ParentEntityList = list;
  a.EntityKind = kind;
  return a;
}

inline TLWPolyline_* Polyline(TCAD_EntityList* list, const geo::TPointList& pts, int16_t col, double thickness,
                              bool closed) {
  auto p = std::make_unique<TLWPolyline_>(Args(list, ekLWPolyline, col, thickness), pts, nullptr, 0, 0,
                                          static_cast<int16_t>(closed ? 1 : 0));
  TLWPolyline_* r = p.get();
  list->AddEntity(std::move(p));
  return r;
}

// Deterministic pseudo-random numbers in [0, 1).
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : s_(seed) {}
  double Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return (s_ >> 8) / 16777216.0;
  }

 private:
  uint32_t s_;
};

// The document must have its view (Initialize) and an object tree.
// Construction IDs: plate, anchors, label, arrows, concrete, sphere, in
// this order, returned through ids when given.
inline void Build(TCAD_Document& doc, std::vector<int32_t>* ids = nullptr) {
  doc.New(true);
  TUniversalCADList* constructions = doc.CurrentGroup->ChildList();
  auto next = [&](const char16_t* name) {
    TUniversalCADObject* c = constructions->NewConstruction(name);
    if (ids) ids->push_back(c->ID());
    return c->Entities();
  };
  TCAD_EntityList* plate = next(u"Platte");
  // Top, bottom and walls drawn.
  Polyline(plate, {{-100, -75, 0}, {100, -75, 0}, {100, 75, 0}, {-100, 75, 0}}, kPlateColor, 15, true)->SetZQFlag(7);

  TCAD_EntityList* anchors = next(u"Anker");
  for (double x : {-70.0, 70.0})
    for (double y : {-45.0, 45.0}) {
      auto c = std::make_unique<TCircle_>(Args(anchors, ekCircle, 1, 40), 0, geo::TPoint3D{x, y, 15}, 8);
      c->SetZQFlag(1);  // filled
      anchors->AddEntity(std::move(c));
    }

  TCAD_EntityList* label = next(u"Beschriftung");
  Polyline(label, {{110, 80, 15}, {190, 80, 15}, {190, 110, 15}, {110, 110, 15}}, 7, 0, true);
  Polyline(label, {{110, 80, 15}, {70, 45, 15}}, 7, 0, false);
  label->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {120, 87, 15}, {0, 0, 0}, u"4 x M12", u"", 14, 1, 0, 0, 0, 0);

  TCAD_EntityList* arrows = next(u"Pfeile");
  auto arrow = [&](const geo::TPoint3D& p, const geo::TPoint3D& dir) {
    arrows->AddEntity(std::make_unique<TArrow_>(Args(arrows, ekArrow, 3, 0, dir), 16, 40, 2, 5, 12, p));
  };
  arrow({0, 0, 80}, {0, 0, -1});
  arrow({-160, 0, 8}, {1, 0, 0});

  TCAD_EntityList* concrete = next(u"Beton");
  Lcg rng(20240611u);
  geo::TPointList outline;
  const int n = 28;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * geo::Pi * i / n;
    const double r = 1 + 0.06 * (rng.Next() - 0.5);
    outline.push_back({260 * r * std::cos(t), 200 * r * std::sin(t), 0});
  }
  Polyline(concrete, outline, 8, 0, true);

  TCAD_EntityList* sphere = next(u"Kugel");
  AddSphere(*sphere, 1, {0, 0, 130}, 14)->SetColIndex(2);

  TLightValues spot;
  spot.LightStyle = TLightStyle::lsSpot;
  spot.SpotCutOff = 60;
  spot.Diffuse = 0x00505050;
  spot.SpotDirection = {0, 0, -1};
  AddLight(*sphere, {0, 0, 600}, spot);
  spot.SpotDirection = {0.5, 0.5, -0.7};
  spot.Diffuse = 0x00303030;
  AddLight(*sphere, {-400, -400, 500}, spot);
}

// Perspective view from the front and above, or the plan view.
inline void SetPerspective(TCadViewCore& view) {
  view.Reset_Matrix();
  view.Camera().CameraStyle = TGLCameraStyle::csPerspective;
  view.RotateAxis(TArtRotation::rotX, 55);
  view.RotateAxis(TArtRotation::rotZ, 25);
}
inline void SetPlan(TCadViewCore& view) {
  view.Reset_Matrix();
  view.Camera().CameraStyle = TGLCameraStyle::csOrthogonal;
}

}  // namespace velta::cad::scene
