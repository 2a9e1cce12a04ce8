/*
 * Stores and reads back the centroid points of a run; an index outside the slots makes each call a
 * no-op, so the arrays are never accessed out of bounds.
 */
#include "calc/frame/design_results.h"

#include "calc/frame/calc_error.h"

namespace velta::calc {

namespace {

bool InRange(int j) { return j >= 0 && j < DesignResults::kCentroidSlots; }

// Raises before the caller assigns, so a NaN or infinite coordinate leaves the slot's earlier
// content in place.
Point2 Checked(Point2 p, const char* what) {
  CheckFinite(p.x, what);
  CheckFinite(p.y, what);
  return p;
}

}  // namespace

void SetSchwerpunktZugkraft(DesignResults& r, int j, Point2 p) {
  if (InRange(j)) r.schwerpunktZugkraft[j] = Checked(p, "tension-weighted centroid");
}

void SetSchwerpunktZugduebel(DesignResults& r, int j, Point2 p) {
  if (InRange(j)) r.schwerpunktZugduebel[j] = Checked(p, "centroid of the tensioned anchors");
}

void GetSchwerpunktZugkraft(const DesignResults& r, int j, Point2& p) {
  if (InRange(j)) p = r.schwerpunktZugkraft[j].value_or(Point2{});
}

void GetSchwerpunktZugduebel(const DesignResults& r, int j, Point2& p) {
  if (InRange(j)) p = r.schwerpunktZugduebel[j].value_or(Point2{});
}

}  // namespace velta::calc
