// The viewport (kind 29): a rectangle in a paper space (or any entity list)
// through which the document's object tree is drawn with a view of its own
// (direction, target, centre, twist, and the scale Height / ViewHeight).
// The model is clipped with the stencil buffer to the rectangle or to the
// outline of the entity named as clip boundary. The other viewport values
// of the exchange format are carried as data.
#pragma once

#include <string>
#include <vector>

#include "cad/entities/cad_entity.h"

namespace velta::cad {

class TViewport_ : public TCAD_Entity {
 public:
  TViewport_(const TEntityArgs& a, std::u16string name);

  // Plain values: setters store only; a caller that changes the centre or
  // the size notifies the change itself.
  std::vector<std::u16string> FrozenLayers;
  uint8_t Stackval = 0;
  geo::TPoint3D Center{};
  double Width = 0, Height = 0;
  uint8_t ID = 0;  // 1: the paper space's overall viewport, never drawn
  std::u16string Clipboundobjecthandle;
  uint32_t Statusflags = 0;
  uint8_t Rendermode = 0;
  std::u16string Plotstylesheetname;
  uint8_t UCSVP = 0, UCSIconAtUCSOrigin = 0;
  geo::TPoint3D UCSOrg{}, UCSXDir{}, UCSYDir{};
  uint8_t UCSOrthoViewType = 0;
  double UCSElevation = 0;
  std::u16string UCSObjectHandle, BaseUCSObjectHandle;
  geo::TPoint3D ViewTarget{};
  geo::TPoint3D ViewDir{0, 0, 1};
  double ViewTwist = 0;
  double ViewHeight = 0;
  geo::TPoint2D ViewCenter{};
  double Viewlenslength = 0, ViewFrontClip = 0, ViewBackClip = 0;
  uint8_t ViewCircleZoom = 0;
  geo::TPoint2D ViewSnapDist{}, ViewGridDist{};
  double ViewSnapAngle = 0;
  geo::TPoint2D ViewSnapBase{};
  std::u16string Name;

  // The view transformation of the model; without a view height the model
  // keeps its scale.
  geo::Matrix ViewportMatrix() const;
  // The entity whose outline clips the view, or null.
  TCAD_Entity* ClipEntity(bool tree_only) const;

  void BuildList(TRenderContextInfo&, const TParentDrawStates&) override {}
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void UpdateOCS_WCS() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override { TCAD_Entity::Move_(d); }
  const char* ClassName() const override { return "TViewport_"; }

 private:
  std::vector<geo::ScreenPoint> ScreenCorners(const TFangContextInfo& fci);
  void DrawClipArea(gl::RenderApi& api, TCAD_Entity* clip);
  // Set while the viewport draws the tree: the tree holds the viewport
  // itself (or another viewport showing this one), which must not draw the
  // tree again.
  bool FRendering = false;
};

}  // namespace velta::cad
