// The shadow plane (kind 35): a plane that also receives the planar shadow
// which one light entity casts from one node of the object tree (or from
// the whole drawing) onto it. The stencil keeps the shadow on the plane and
// draws each shadow pixel once; the scissor box limits it to the plane's
// rectangle on the screen. Seen from behind it draws nothing.
#pragma once

#include <functional>

#include "cad/entities/plane.h"
#include "cad/gl/colors.h"

namespace velta::cad {

class CadTreeNode;
class TCAD_EntityList;
class TLight_;

enum TShadowPlaneOption : uint8_t { spoUseStencil = 1, spoScissor = 2, spoTransparent = 4, spoIgnoreZ = 8 };

// Window pixels, y counted from the top; all 0 when empty.
struct TScreenRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

class TShadowPlane_ : public TPlane_ {
 public:
  TShadowPlane_(const TEntityArgs& a, double angle, const geo::TPoint3D& p);

  // The tree node whose entities and children cast the shadow; null: the
  // whole drawing. Neither it nor the light is owned.
  CadTreeNode* ShadowingObject() const { return FShadowingObject; }
  void SetShadowingObject(CadTreeNode* v);
  TLight_* ShadowedLight() const { return FShadowedLight; }
  void SetShadowedLight(TLight_* v);
  uint8_t ShadowOptions() const { return FShadowOptions; }
  void SetShadowOptions(uint8_t v);
  gl::Color4f ShadowColor{0.8f, 0.8f, 0.8f, 0.3f};
  // Called around the drawing of the shadow casters, with the plane.
  std::function<void(TShadowPlane_*)> OnBeginRenderingShadows, OnEndRenderingShadows;

  // The plane's rectangle in window pixels; empty without a view.
  TScreenRect ScreenRect() const;
  double BoundingRadius() const { return 0; }
  // The planar projection from the light position l (homogeneous) onto the
  // plane through p with normal n, as a row-vector matrix.
  static geo::Matrix ShadowMatrix(const geo::TPoint3D& p, const geo::TPoint3D& n, const double l[4]);

  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void AssignEntity(const TCAD_Entity& source) override;
  const char* ClassName() const override { return "TShadowPlane_"; }

 private:
  void RenderShadow(TRenderContextInfo& rci, const TParentDrawStates& pds);
  bool FRendering = false;
  CadTreeNode* FShadowingObject = nullptr;
  TLight_* FShadowedLight = nullptr;
  uint8_t FShadowOptions = spoUseStencil | spoScissor;
};

// Adds a shadow plane of the given size with the list's current attributes.
TShadowPlane_* AddShadowPlane(TCAD_EntityList& list, const geo::TPoint3D& centre, float width, float height,
                              const geo::TPoint3D& extrusion = {0, 0, 1});
// Makes the entity factory create shadow planes. Safe to call more than once.
void RegisterShadowPlaneKind();

}  // namespace velta::cad
