// Dimension entities (kind 27). A dimension draws itself as an anonymous
// block of ordinary entities (extension lines, dimension line, arrowheads,
// the measurement text and its frame) that it creates when it is made and
// fills again while it is marked dirty. The base binds the block, the
// dimension style and the text, formats the measured value, draws the block
// with the dimension's colour and passes hit tests, changes and lighting on
// to the block's entities. The aligned dimension measures the true distance
// between its two definition points; the linear one only the horizontal or
// the vertical distance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cad/entities/cad_entity.h"

namespace velta::cad {

class TCAD_Block;
class TCAD_DimStyle;
class TCAD_EntityList;
class TMText_;

enum TDimensionOption : uint8_t { doDimensionDirty = 1 };
using TDimensionOptions = uint8_t;

// The room both arrowheads take on the dimension line; a tick flag says
// that its end needs no room (a tick or a tick-like block).
struct TDimArrowSpace {
  double Length = 0;
  bool Tick1 = false;  // the P2 end
  bool Tick2 = false;  // the P3 end
};

// Low byte: both arrowheads outside the extension lines; high byte: the
// text outside. The values are 0, 1, 256 and 257.
using TDimFit = uint16_t;
inline bool FitArrowsOutside(TDimFit f) { return (f & 0xFF) != 0; }
inline bool FitTextOutside(TDimFit f) { return (f >> 8) != 0; }

// Along: distance of the text centre from the P3 end, back toward the P2
// end; Across: offset of the text centre from the dimension line.
struct TDimTextOffsets {
  double Along = 0;
  double Across = 0;
};

// The separator of the measured values' decimals (the program sets the
// user's; "." until then).
void SetMeasurementDecimalSeparator(char16_t separator);
char16_t MeasurementDecimalSeparator();

// The number in the general format with up to 15 significant digits
// (trailing zeros dropped, exponent form for very large or small values).
std::u16string FormatGeneral(double value, char16_t separator);

class TDimension_ : public TCAD_Entity {
 public:
  // Makes the dimension's block in the document's block list (named D1,
  // D2, ...) and marks the dimension dirty.
  explicit TDimension_(const TEntityArgs& a);
  ~TDimension_() override;

  // The bound block; bound by BlockHandle on first use.
  TCAD_Block* Block();
  const geo::TPoint3D& LineDefPoint() const { return Flinedefpt; }
  void SetLineDefPoint(const geo::TPoint3D& v);
  const geo::TPoint3D& TextMidPoint() const { return Ftextmidpt; }
  void SetTextMidPoint(const geo::TPoint3D& v);
  double TextAngle() const { return FTextAngle; }
  void SetTextAngle(double v);
  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& v);
  const std::u16string& BlockHandle() const { return FBlockHandle; }
  void SetBlockHandle(const std::u16string& v) { FBlockHandle = v; }
  const std::u16string& StyleHandle() const { return FStyleHandle; }
  void SetStyleHandle(const std::u16string& v) { FStyleHandle = v; }
  int16_t DimensionType() const { return FDimensionType; }
  void SetDimensionType(int16_t v);
  const std::vector<geo::TPoint3D>& TextFramePoints() const { return FTextFramePoints; }
  TDimensionOptions DimOptions = doDimensionDirty;
  bool HasExtendedData() const { return false; }

  // The value the dimension measures.
  virtual double ActualMeasurement() const = 0;
  // The measurement text of a value after the style and the dimension's
  // own text ("<>" stands for the value).
  virtual void FormatMeasurement(const TCAD_DimStyle& style, std::u16string& result, double value) const;
  // Empties the block and fills it again; clears doDimensionDirty.
  virtual void BuildDimension() = 0;

  // The style with the handle StyleHandle, else the header's; null without
  // a document.
  TCAD_DimStyle* GetDimStyle() const;
  // Ascent and width (advance x 1.25) of the first line of a formatted
  // text, in drawing units.
  double TextAscent(const TMText_& text) const;
  double TextWidth(const TMText_& text) const;
  // Whether the arrow block with that handle draws a head that takes room:
  // false for the tick-like blocks "_NONE", "_ARCHTICK", "_OBLIQUE",
  // "_INTEGRAL", "_DOTSMALL" and "_SMALL".
  bool HasArrowHead(const std::u16string& block_handle) const;
  bool ArrowTakesSpace(const std::u16string& block_handle) const { return HasArrowHead(block_handle); }
  bool UsesDimStyle(const std::u16string& handle) const override { return handle == FStyleHandle; }

  void BuildList(TRenderContextInfo&, const TParentDrawStates&) override {}
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  bool IsInsideRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void EnableLightning(bool value) override;
  const char* ClassName() const override { return "TDimension_"; }

 protected:
  void Changed();
  // The block's list combined with the dimension's matrix for a context.
  geo::Matrix BlockMatrix(const TFangContextInfo& fci);

  TCAD_Block* FBlockPtr = nullptr;
  geo::TPoint3D Flinedefpt{};
  geo::TPoint3D Ftextmidpt{};
  double FTextAngle = 0;
  std::u16string FText;
  std::u16string FBlockHandle;
  std::u16string FStyleHandle;
  int16_t FDimensionType = 0;
  std::vector<geo::TPoint3D> FTextFramePoints;
};

// What the aligned and the linear dimension share: the two definition
// points, the build procedure and the generated pieces. The geometry that
// differs (direction, measurement, fit, offsets) is virtual.
class TDimensionTwoPoint_ : public TDimension_ {
 public:
  explicit TDimensionTwoPoint_(const TEntityArgs& a);

  const geo::TPoint3D& CloneInsertionPoint() const { return FCloneInsertionPoint; }
  void SetCloneInsertionPoint(const geo::TPoint3D& v);
  const geo::TPoint3D& P2() const { return FP2; }
  void SetP2(const geo::TPoint3D& v);
  const geo::TPoint3D& P3() const { return FP3; }
  void SetP3(const geo::TPoint3D& v);

  // The ends of the dimension line: A at P2, B = LineDefPoint at P3.
  virtual geo::TPoint3D EndA() const = 0;
  geo::TPoint3D EndB() const { return Flinedefpt; }
  // Unit vectors.
  virtual geo::TPoint3D DimensionLineDirection() const = 0;
  geo::TPoint3D ExtensionLineDirection() const;
  virtual geo::TPoint3D TextDirection(const TCAD_DimStyle& style) const = 0;
  // Degrees for the aligned, radians for the linear dimension.
  virtual double DimensionLineAngle() const = 0;

  TDimArrowSpace CalcArrowSpace(const TCAD_DimStyle& style) const;
  virtual TDimFit CalcFit(const TCAD_DimStyle& style, bool& breaks, double w, double arrow_space) const = 0;
  virtual double TextOffsetAlong(const TCAD_DimStyle& style, bool& breaks, double w, const TDimArrowSpace& r,
                                 TDimFit f) const = 0;
  virtual double TextOffsetAcross(const TCAD_DimStyle& style, bool& breaks, const TDimArrowSpace& r,
                                  TDimFit f) const = 0;
  TDimTextOffsets CalcTextOffsets(const TCAD_DimStyle& style, bool& breaks, double w, const TDimArrowSpace& r,
                                  TDimFit f) const;
  void BuildTextFramePoints(const TCAD_DimStyle& style, double w);
  double TextFrameLength() const;

  void AddDefinitionPoints(const TCAD_DimStyle& style);
  void AddExtensionLines(const TCAD_DimStyle& style);
  void AddTextFrame(const TCAD_DimStyle& style);
  // The dimension line and the arrowheads (ticks, filled triangles or
  // arrow-block inserts).
  void AddArrowheads(const TCAD_DimStyle& style, bool flip);
  void AddDimensionLine(const TCAD_DimStyle& style, const TDimTextOffsets& off, double w, bool breaks,
                        const TDimArrowSpace& r, TDimFit f);

  void CalcExtents() override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  void Move_(const geo::TPoint3D& d) override;

 protected:
  // The list being filled during a build (the block's), and the common
  // attributes of a generated entity.
  TCAD_EntityList* Target();
  void Finish(TCAD_Entity* e, int16_t color);
  // One formatted text of the measurement at TextMidPoint.
  TMText_* MakeText(const TCAD_DimStyle& style, const std::u16string& s, const geo::TPoint3D& dir);
  // Whether the direction of the generated pieces runs from B toward A.
  virtual bool LineMirrored() const { return false; }
  virtual bool IsLinear() const { return false; }

  geo::TPoint3D FCloneInsertionPoint{};
  geo::TPoint3D FP2{};
  geo::TPoint3D FP3{};
};

class TDimensionAligned_ : public TDimensionTwoPoint_ {
 public:
  explicit TDimensionAligned_(const TEntityArgs& a);

  double ActualMeasurement() const override;
  geo::TPoint3D EndA() const override;
  geo::TPoint3D DimensionLineDirection() const override;
  geo::TPoint3D TextDirection(const TCAD_DimStyle& style) const override;
  double DimensionLineAngle() const override;
  TDimFit CalcFit(const TCAD_DimStyle& style, bool& breaks, double w, double arrow_space) const override;
  double TextOffsetAlong(const TCAD_DimStyle& style, bool& breaks, double w, const TDimArrowSpace& r,
                         TDimFit f) const override;
  double TextOffsetAcross(const TCAD_DimStyle& style, bool& breaks, const TDimArrowSpace& r, TDimFit f) const override;
  void BuildDimension() override;
  const char* ClassName() const override { return "TDimensionAligned_"; }
};

class TDimensionLinear_ : public TDimensionTwoPoint_ {
 public:
  explicit TDimensionLinear_(const TEntityArgs& a);

  // The rotation angle of the exchange format; stored, not drawn.
  double AngleLines = 0;
  // Horizontal when LineDefPoint lies below or above both points (1e-8).
  bool IsHorizontal() const;

  double ActualMeasurement() const override;
  geo::TPoint3D EndA() const override;
  geo::TPoint3D DimensionLineDirection() const override;
  geo::TPoint3D TextDirection(const TCAD_DimStyle& style) const override;
  double DimensionLineAngle() const override;
  TDimFit CalcFit(const TCAD_DimStyle& style, bool& breaks, double w, double arrow_space) const override;
  double TextOffsetAlong(const TCAD_DimStyle& style, bool& breaks, double w, const TDimArrowSpace& r,
                         TDimFit f) const override;
  double TextOffsetAcross(const TCAD_DimStyle& style, bool& breaks, const TDimArrowSpace& r, TDimFit f) const override;
  void BuildDimension() override;
  const char* ClassName() const override { return "TDimensionLinear_"; }

 protected:
  bool LineMirrored() const override;
  bool IsLinear() const override { return true; }
};

// The fit and the text offsets on plain numbers, shared by the two classes.
// m = measurement, w = text width, a = arrow space, g = |DIMGAP| x DIMSCALE.
TDimFit DimFit(const TCAD_DimStyle& style, bool linear, bool& breaks, double m, double w, double a);
// Along for the aligned rules: half_span is half the distance P2-P3.
double DimAlong(const TCAD_DimStyle& style, bool& breaks, double m, double half_span, double w, const TDimArrowSpace& r,
                TDimFit f, double text_angle);
// Across for the aligned rules; line_angle_deg of the dimension line.
double DimAcross(const TCAD_DimStyle& style, bool& breaks, double line_angle_deg, double text_angle);

}  // namespace velta::cad
