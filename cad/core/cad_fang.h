// The settings of the document's pick tool that drawing reads: how the
// selection is highlighted, with which palette colours, which constructions
// are selected and the reference point of the perpendicular snap.
#pragma once

#include <cstdint>

#include "geometry/types.h"
#include "objectstore/numberlist.h"

namespace velta::cad {

enum class TCADFang_Style : uint8_t { fsFangBold, fsRedAndGrey, fsBlinking, fsRed_and_Bold, fsBlendedAndBold };

class TCAD_Fang {
 public:
  TCADFang_Style FangStyle = TCADFang_Style::fsRedAndGrey;
  int32_t SelectionColor = 1;
  int32_t NotSelectionColor = 9;
  uint8_t SelectionColorBlendIntensity = 128;
  // IDs of the selected constructions.
  store::TIntegerList SelectedConstr;
  // World coordinates.
  geo::TPoint3D LastPoint;
};

}  // namespace velta::cad
