// The hatch (kind 20): an area bounded by closed loops of boundary entities
// (lines, arcs, ellipses, lightweight polylines, splines), filled solid or
// with families of parallel pattern lines, each dashed by its own dash
// sequence. P1 and Extrusion place the hatch's coordinate system; loops and
// pattern are in it. The generated lines and dots are kept in a private
// list and rebuilt at every change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/core/cad_types.h"
#include "cad/entities/point.h"

namespace velta::cad {

class THatch_ : public TPoint_ {
 public:
  // A dash walk of one piece ends after this many elements.
  static constexpr int kMaxDashSteps = 1000;

  THatch_(const TEntityArgs& a, std::u16string name, double angle, const geo::TPoint3D& p1, uint8_t solid_fill);
  ~THatch_() override;

  // The loops, outer first; each list's ListFlag carries the path type
  // (1 external, 16 outermost).
  int32_t LoopCount() const { return static_cast<int32_t>(FPathListArray.size()); }
  TCAD_EntityList* Loop(int32_t i) const;
  // A new empty loop list of type eltHatchlist.
  TCAD_EntityList* AddLoop(int32_t list_flag);
  const std::vector<geo::TPointList>& PointLists() const { return FPointListarray; }
  const std::vector<THatchpatterndata>& PatternLineData() const { return FPatternLineData; }
  void SetPatternLineData(const std::vector<THatchpatterndata>& v);
  const std::vector<geo::TPoint3D>& SeedPoints() const { return FSeedPoints; }
  void SetSeedPoints(const std::vector<geo::TPoint3D>& v);
  const std::vector<std::u16string>& SourceBoundaries() const { return FSourceBoundaries; }
  void SetSourceBoundaries(std::vector<std::u16string> v);
  TCAD_EntityList& Hatchentities() { return *FHatchentities; }

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& v);
  double Flag41() const { return FFlag41; }
  void SetFlag41(double v);
  double Flag47() const { return FFlag47; }
  void SetFlag47(double v);
  double Flag52() const { return FFlag52; }
  void SetFlag52(double v);
  bool SolidFill() const { return FSolidFill; }
  void SetSolidFill(bool v);
  bool Flag71() const { return FFlag71; }
  void SetFlag71(bool v);
  uint8_t Flag75() const { return FFlag75; }
  void SetFlag75(uint8_t v);
  uint8_t Flag76() const { return FFlag76; }
  void SetFlag76(uint8_t v);
  uint8_t Flag77() const { return FFlag77; }
  void SetFlag77(uint8_t v);
  uint8_t Flag78() const { return FFlag78; }
  void SetFlag78(uint8_t v);

  void BuildBoundaryPoints();
  void BuildPatternLines();
  // The polygon of the first n loops, joined by bridges.
  geo::TPointList BuildOutline(int32_t n) const;

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  bool IsIntersection(geo::ScreenPoint, int32_t, const TFangContextInfo&, TFangResult&) override { return false; }
  const char* ClassName() const override { return "THatch_"; }

 private:
  void EmitPatternSegments(const THatchpatterndata& f, double period, std::vector<geo::TPoint3D> c,
                           const geo::TPointList& outline);
  void EmitDashes(const THatchpatterndata& f, double period, const geo::TPoint3D& s, const geo::TPoint3D& a,
                  const geo::TPoint3D& a2);
  void DrawFill(gl::RenderApi& api);

  std::vector<std::unique_ptr<TCAD_EntityList>> FPathListArray;
  std::u16string FName;
  std::vector<geo::TPointList> FPointListarray;
  double FFlag41 = 0, FFlag47 = 0, FFlag52 = 0;
  bool FSolidFill = false;
  bool FFlag71 = false;
  uint8_t FFlag75 = 0, FFlag76 = 0, FFlag77 = 0, FFlag78 = 0;
  std::vector<geo::TPoint3D> FSeedPoints;
  std::vector<THatchpatterndata> FPatternLineData;
  std::vector<std::u16string> FSourceBoundaries;
  std::unique_ptr<TCAD_EntityList> FHatchentities;
  // Base point of the pattern line being clipped.
  geo::TPoint3D FLineBase{};
};

}  // namespace velta::cad
