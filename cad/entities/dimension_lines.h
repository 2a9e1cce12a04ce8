// The dimension line and the arrowheads of an aligned dimension, as plain
// pieces for the dimension's block: lines, filled triangles and arrow-block
// inserts. The decisions they rest on (tick flags, arrows and text outside,
// text breaking the line, text offsets) are made by the dimension's fit and
// handed in.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "geometry/types.h"

namespace velta::cad {

struct TDimLineInput {
  geo::TPoint3D A{}, B{};    // the P2 end and the P3 end (LineDefPoint)
  geo::TPoint3D d{1, 0, 0};  // dimension-line direction
  geo::TPoint3D e{0, 1, 0};  // extension-line direction
  double DIMSCALE = 1, DIMASZ = 2.5, DIMDLE = 0, DIMTSZ = 0, DIMEXE = 1.25, DIMGAP = 0.625;
  int16_t DIMJUST = 0, DIMTOFL = 0, DIMSAH = 0, DIMSD1 = 0, DIMSD2 = 0;
  int16_t DIMCLRD = 0, DIMCLRE = 0;
  std::u16string DIMBLK = u"00", DIMBLK1 = u"00", DIMBLK2 = u"00";
  double TextWidth = 0;          // W
  double Along = 0, Across = 0;  // text offsets
  double Measurement = 0;        // ActualMeasurement
  geo::TPoint3D TextMidPoint{};
  std::array<geo::TPoint3D, 4> TextFrame{};  // corners 0 .. 3
  bool T1 = false, T2 = false;               // tick at the A / B end
  bool ArrowsOutside = false, TextOutside = false, TextBreaksLine = false;
  bool Flip = false;
  double DimensionLineAngle = 0;  // degrees
  // The linear dimension's differences: the gap of an outside text cut on
  // the unlimited line, its outer end for DIMJUST 1, the lengthened
  // extension line of DIMJUST 3 and 4, and the lengthening of both ends by
  // DIMEXO. Mirrored: P2 lies beyond P3 along the axis of the dimension.
  bool Linear = false, Mirrored = false;
  int16_t DIMTAD = 0, DIMTMOVE = 0;
  double DIMEXO = 0;
};

struct TDimPiece {
  enum class Kind { Line, Solid, Insert };
  Kind kind = Kind::Line;
  std::vector<geo::TPoint3D> points;  // 2 for a line, 4 for a solid, 1 for an insert
  int16_t color = 0;
  std::u16string block_handle;  // inserts
  double rotation = 0;          // inserts, radians
  double scale = 1;             // inserts
};

// The gap points F (nearer to A) and E of the text on the dimension line.
void DimensionTextGap(const TDimLineInput& in, geo::TPoint3D& f, geo::TPoint3D& e);
void AddArrowheads(const TDimLineInput& in, std::vector<TDimPiece>& out);
void AddDimensionLine(const TDimLineInput& in, std::vector<TDimPiece>& out);

}  // namespace velta::cad
