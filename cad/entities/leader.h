// The leader (kind 31): a polyline or smooth spline from an arrow tip
// through further points to an annotation, with an optional hook line and
// an extension under the annotation, and an arrow head (a filled triangle
// or a block named by the dimension style). Arrow size and text gap come
// from the leader's dimension style, else from the header's.
#pragma once

#include <vector>

#include "cad/entities/cad_entity.h"

namespace velta::cad {

class TCAD_DimStyle;

class TLeader_ : public TCAD_Entity {
 public:
  explicit TLeader_(const TEntityArgs& a);

  // The vertices in the object coordinates of the extrusion, arrow tip
  // first; filled by the owner, who notifies afterwards.
  std::vector<geo::TPoint3D> LeaderPoints;

  uint8_t PathType() const { return FPathType; }
  void SetPathType(uint8_t v);
  uint8_t ArrowheadOn() const { return FArrowheadon; }
  void SetArrowheadOn(uint8_t v);
  uint8_t HooklineOnXDir() const { return FHooklineonxdir; }
  void SetHooklineOnXDir(uint8_t v);
  uint8_t HasHookLine() const { return Fhashookline; }
  void SetHasHookLine(uint8_t v);
  int16_t AnnoType() const { return Fannotype; }
  void SetAnnoType(int16_t v);
  int16_t ColorForByBlock() const { return FColorForByBlock; }
  void SetColorForByBlock(int16_t v);
  double AnnoHeight() const { return FAnnoheight; }
  void SetAnnoHeight(double v);
  double Annowidth() const { return FAnnowidth; }
  void SetAnnowidth(double v);
  const geo::TPoint3D& TextOffset() const { return FTextOffset; }
  void SetTextOffset(const geo::TPoint3D& v);
  const geo::TPoint3D& XDir() const { return FXdir; }
  void SetXDir(const geo::TPoint3D& v);
  const geo::TPoint3D& OffsetToBlockInsp() const { return FOffsetToBlockInsPt; }
  void SetOffsetToBlockInsp(const geo::TPoint3D& v);
  const std::u16string& DimstyleObjHandle() const { return FDimstyleObjHandle; }
  void SetDimstyleObjHandle(const std::u16string& v);
  const std::u16string& AnnotationHandle() const { return FAnnotationhandle; }
  void SetAnnotationHandle(const std::u16string& v);
  uint8_t SplineOptions() const { return FSplineOptions; }
  void SetSplineOptions(uint8_t v);
  const geo::TPointList& SplinePoints() const { return FSplinePoints; }

  // "00" means no annotation; anything else (also empty) is one.
  bool HasAnnotation() const { return FAnnotationhandle != u"00"; }
  // Arrow size (DIMASZ x DIMSCALE), text gap (|DIMGAP x DIMSCALE|) and arrow
  // length (DIMASZ) of the leader's style, else of the header's.
  double ArrowSize() const;
  double TextGap() const;
  double ArrowLength() const;
  // The i-th drawn vertex; p stays as it was when i is not below the
  // number of points. A leader with fewer than two points has only its
  // stored point.
  void GetLeaderPoint(int32_t i, geo::TPoint3D& p) const;
  // Whether the last segment counts as horizontal (within 15 degrees).
  bool LastSegmentHorizontal() const;
  void calcKnots();
  void calcDeBoor();

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TLeader_"; }

 private:
  TCAD_DimStyle* Style() const;
  const TCAD_DimStyle* HeaderStyle() const;
  geo::TPoint3D ExtensionDirection() const;
  void Changed();

  uint8_t FPathType = 0;
  uint8_t FArrowheadon = 1;
  uint8_t FHooklineonxdir = 0;
  uint8_t Fhashookline = 0;
  int16_t Fannotype = 0;
  int16_t FColorForByBlock = 0;
  double FAnnoheight = 0, FAnnowidth = 0;
  geo::TPoint3D FTextOffset{}, FXdir{1, 0, 0}, FOffsetToBlockInsPt{};
  std::u16string FDimstyleObjHandle;
  std::u16string FAnnotationhandle;
  geo::TPointList FSplinePoints;
  geo::TPointList4D FControlPoints;
  geo::TDoubleArray FKnotValue;
  uint8_t FSplineOptions = 1;
};

}  // namespace velta::cad
