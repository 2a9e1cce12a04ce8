// The plane (kind 34): a textured rectangle of Width by Height about P1 in
// the plane of its object coordinate system, drawn as one quad or as a grid
// of XTiles by YTiles tiles.
#pragma once

#include "cad/entities/point.h"

namespace velta::cad {

class TCAD_EntityList;

enum TPlaneStyle : uint8_t { psSingleQuad = 1, psTileTexture = 2 };

class TPlane_ : public TPoint_ {
 public:
  TPlane_(const TEntityArgs& a, double angle, const geo::TPoint3D& p);

  float XOffset() const { return FXOffset; }
  void SetXOffset(float v);
  float YOffset() const { return FYOffset; }
  void SetYOffset(float v);
  float XScope() const { return FXScope; }
  // Values above 1 are stored as 1.
  void SetXScope(float v);
  float YScope() const { return FYScope; }
  void SetYScope(float v);
  float Width() const { return FWidth; }
  void SetWidth(float v);
  float Height() const { return FHeight; }
  void SetHeight(float v);
  uint32_t XTiles() const { return FXTiles; }
  // At least one tile.
  void SetXTiles(uint32_t v);
  uint32_t YTiles() const { return FYTiles; }
  void SetYTiles(uint32_t v);
  uint8_t Style() const { return FStyle; }
  void SetStyle(uint8_t v);
  bool NoZWrite = false;

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  const char* ClassName() const override { return "TPlane_"; }

 protected:
  void Structure();
  std::vector<geo::TPoint3D> Corners() const;
  std::vector<geo::ScreenPoint> ScreenCorners(const TFangContextInfo& fci);

  float FXOffset = 0, FYOffset = 0;
  float FXScope = 0.1f, FYScope = 0.1f;
  float FWidth = 0, FHeight = 0;
  uint32_t FXTiles = 1, FYTiles = 1;
  uint8_t FStyle = psSingleQuad | psTileTexture;
};

// Adds a plane of the given size with the list's current attributes.
TPlane_* AddPlane(TCAD_EntityList& list, const geo::TPoint3D& centre, float width, float height,
                  const geo::TPoint3D& extrusion = {0, 0, 1});

}  // namespace velta::cad
