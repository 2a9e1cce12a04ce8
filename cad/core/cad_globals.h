// The header variables of a drawing (named as the DXF header variables) and
// the handle seed from which every table entry and entity takes its handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cad/core/dimstyle_list.h"

namespace velta::cad {

class TCAD_DocumentBase;

class TCAD_Globals {
 public:
  explicit TCAD_Globals(TCAD_DocumentBase* document);

  // Handling 1, OSMode 0, Fillmode 1, Handseed "01", LTScale 1, TextSize
  // 3.5, PSLTScale 1, AcadVer empty; the header's own dimension style gets
  // the first handle and the standard values.
  void Initialize();
  // Returns the current seed and advances it by one (upper-case hexadecimal,
  // no leading zeros); a seed that is no hexadecimal number stays.
  std::u16string IncHandseed();

  double LTScale() const { return FLTScale; }
  // 0 is stored as 1; a change drops the cached line-type patterns.
  void SetLTScale(double v);
  int16_t PSLTScale() const { return FPSLTScale; }
  void SetPSLTScale(int16_t v);
  TCAD_DimStyle& Dimstyle() { return *FDimstyle; }
  // Takes over the given style's values.
  void SetDimstyle(const TCAD_DimStyle& s) { FDimstyle->assign(s); }

  std::u16string AcadVer;
  int16_t Attmode = 0;
  int16_t OSMode = 0;
  int16_t Visretain = 0;
  int16_t PDMode = 0;
  std::u16string CLayer;
  double TextSize = 0;
  int16_t Handling = 0;
  int16_t SPLFrame = 0;
  int16_t Tilemode = 0;
  int16_t QtextMode = 0;
  std::u16string Handseed;
  int16_t Fillmode = 0;
  double PDSize = 0;

 private:
  TCAD_DocumentBase* FDocument;
  std::unique_ptr<TCAD_DimStyle> FDimstyle;
  double FLTScale = 1;
  int16_t FPSLTScale = 0;
};

}  // namespace velta::cad
