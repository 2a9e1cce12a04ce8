/*
 * Holds the setters of a space's fields, which store the new value before they call Changed(), so
 * that a listener already sees it.
 */
#include "cad/document/space_fields.h"

#include <cwctype>

#include "geometry/utilities.h"

namespace velta::cad {

// Folds one UTF-16 unit at a time, so texts of different length never match.
bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

void TCAD_SpaceFields::Changed() {
  if (OnChange) OnChange(this);
}

void TCAD_SpaceFields::SetName(const std::u16string& v) {
  if (v == FName) return;
  FName = v;
  Changed();
}
void TCAD_SpaceFields::SetSpaceHandle(const std::u16string& v) {
  if (v == FHandle) return;
  FHandle = v;
  Changed();
}
void TCAD_SpaceFields::SetFlag(uint8_t v) {
  if (v == FFlag) return;
  FFlag = v;
  Changed();
}
// A move within 1e-10 is dropped: going from 0 to 1e-11 keeps 0 and reports nothing.
void TCAD_SpaceFields::SetBasePoint(const geo::TPoint3D& p) {
  if (geo::PointsEqual(p, FBasePoint, 1e-10)) return;
  FBasePoint = p;
  Changed();
}
// A change of case alone is not stored: "Plan" stays when "PLAN" is set.
void TCAD_SpaceFields::SetDescription(const std::u16string& v) {
  if (SameTextIgnoringCase(v, FDescription)) return;
  FDescription = v;
  Changed();
}
void TCAD_SpaceFields::SetLayoutObjHandle(const std::u16string& v) {
  FLayoutObjHandle = v;
  Changed();
}

// OnChange is not copied either; the target keeps its own listener.
void TCAD_SpaceFields::AssignFields(const TCAD_SpaceFields& s) {
  FName = s.FName;
  FHandle = s.FHandle;
  FFlag = s.FFlag;
  FBasePoint = s.FBasePoint;
  FDescription = s.FDescription;
  FLayoutObjHandle = s.FLayoutObjHandle;
}

}  // namespace velta::cad
