// Everything one design run writes: values of the result item, the
// verification objects below the tension, shear and interaction items, and
// the load-capacity option of the load item.
#pragma once

#include <array>
#include <optional>

#include "calc/frame/group_geometry.h"
#include "calc/frame/result_ids.h"
#include "calc/frame/result_values.h"

namespace velta::calc {

struct DesignResults {
  // The result item takes about a hundred values: room for them from the start.
  ValueSet ergebnis{256};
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
  // Centroids of combination j (0..6): tension-weighted and of the tensioned
  // anchors, as far as a check stored them.
  static constexpr int kCentroidSlots = 7;
  std::array<std::optional<Point2>, kCentroidSlots> schwerpunktZugkraft{};
  std::array<std::optional<Point2>, kCentroidSlots> schwerpunktZugduebel{};
};

// Store the centroid points of combination j; j outside 0..6 is ignored.
void SetSchwerpunktZugkraft(DesignResults& r, int j, Point2 p);
void SetSchwerpunktZugduebel(DesignResults& r, int j, Point2 p);
// Read back what the setters stored; a point never stored reads (0, 0), and
// for j outside 0..6 the point stays untouched.
void GetSchwerpunktZugkraft(const DesignResults& r, int j, Point2& p);
void GetSchwerpunktZugduebel(const DesignResults& r, int j, Point2& p);

}  // namespace velta::calc
