/*
 * Gives the drawing header its starting values, hands out handles from the hexadecimal seed and
 * has the document drop its line-type caches when a line-type scale changes.
 */
#include "cad/core/cad_globals.h"

#include "cad/core/document_base.h"

namespace velta::cad {

TCAD_Globals::TCAD_Globals(TCAD_DocumentBase* document)
    : FDocument(document), FDimstyle(std::make_unique<TCAD_DimStyle>(u"Standard", nullptr)) {}

void TCAD_Globals::Initialize() {
  Handling = 1;
  OSMode = 0;
  Fillmode = 1;
  Handseed = u"01";
  FLTScale = 1.0;
  TextSize = 3.5;
  FPSLTScale = 1;
  AcadVer.clear();
  TCAD_DimStyle& d = *FDimstyle;
  // The seed must be set by now: the style takes 01, and the seed moves on to 2.
  d.SetDimStyle_Handle(IncHandseed());
  d.FillWithDefault();
  d.SetDimStyle_Name(u"Standard");
  d.SetDIMTDEC(4);
}

std::u16string TCAD_Globals::IncHandseed() {
  const std::u16string current = Handseed;
  // Beyond 16 digits the value would not fit in 64 bits.
  if (current.empty() || current.size() > 16) return current;
  uint64_t value = 0;
  for (char16_t c : current) {
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      return current;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  ++value;
  std::u16string next;
  do {
    const int d = static_cast<int>(value % 16);
    // Digits come out lowest first, so each goes in front: 1F is 31, plus one is 32, written 20.
    next.insert(next.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10));
    value /= 16;
  } while (value != 0);
  Handseed = next;
  return current;
}

void TCAD_Globals::SetLTScale(double v) {
  // Replaced before the comparison, so 0 on a scale of 1 keeps the caches.
  if (v == 0) v = 1.0;
  if (v != FLTScale && FDocument) FDocument->ClearAllLineTypeCaches();
  FLTScale = v;
}

void TCAD_Globals::SetPSLTScale(int16_t v) {
  if (v == FPSLTScale) return;
  if (FDocument) FDocument->ClearAllLineTypeCaches();
  FPSLTScale = v;
}

}  // namespace velta::cad
