// Everything one design run writes: values of the result item, the
// verification objects below the tension, shear and interaction items, and
// the load-capacity option of the load item.
#pragma once

#include <optional>

#include "calc/etag/group_geometry.h"
#include "calc/etag/result_ids.h"
#include "calc/etag/result_values.h"

namespace velta::calc {

struct DesignResults {
  ValueSet ergebnis;
  // Below the tension item.
  ValueSet stahlversagen;
  ValueSet herausziehen;
  ValueSet betonausbruch;
  ValueSet spalten;
  ValueSet herausziehenUndBetonausbruch;
  // Below the shear item.
  ValueSet stahlOhneHebelarm;
  ValueSet stahlMitHebelarm;
  ValueSet pryoutG;
  ValueSet pryoutD;
  ValueSet betonkantenbruch;
  // The interaction item.
  ValueSet interaktion;
  // Load item: whether the high-load value set is in use, when a check set it.
  std::optional<bool> optionMaxTragfaehigkeit;
};

// The centroid points stored per combination j (0..6) in the result item.
void SetSchwerpunktZugkraft(ValueSet& ergebnis, int j, Point2 p);
void SetSchwerpunktZugduebel(ValueSet& ergebnis, int j, Point2 p);
// Read back what the setters stored; a missing coordinate reads 0, and for
// j outside 0..6 the point stays untouched.
void GetSchwerpunktZugkraft(const ValueSet& ergebnis, int j, Point2& p);
void GetSchwerpunktZugduebel(const ValueSet& ergebnis, int j, Point2& p);

}  // namespace velta::calc
