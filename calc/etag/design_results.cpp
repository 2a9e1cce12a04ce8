/*
 * Stores two centroid points per combination j in a value set and reads them back; setter and
 * getter meet through the ids that CentroidIdsOf(j) yields, so both sides must take the same pair.
 */
#include "calc/etag/design_results.h"

namespace velta::calc {

namespace {
// Runs before CentroidIdsOf in all four functions: with j = 7 or -1 a setter stores nothing and a
// getter returns before it assigns p.
bool InRange(int j) { return j >= 0 && j <= 6; }
}  // namespace

void SetSchwerpunktZugkraft(ValueSet& ergebnis, int j, Point2 p) {
  if (!InRange(j)) return;
  const ids::CentroidIds c = ids::CentroidIdsOf(j);
  ergebnis.Set({c.zugkraftX, "tension centroid x"}, p.x);
  ergebnis.Set({c.zugkraftY, "tension centroid y"}, p.y);
}

void SetSchwerpunktZugduebel(ValueSet& ergebnis, int j, Point2 p) {
  if (!InRange(j)) return;
  const ids::CentroidIds c = ids::CentroidIdsOf(j);
  ergebnis.Set({c.zugduebelX, "centroid of the tensioned anchors x"}, p.x);
  ergebnis.Set({c.zugduebelY, "centroid of the tensioned anchors y"}, p.y);
}

void GetSchwerpunktZugkraft(const ValueSet& ergebnis, int j, Point2& p) {
  if (!InRange(j)) return;
  const ids::CentroidIds c = ids::CentroidIdsOf(j);
  p = {ergebnis.Get({c.zugkraftX, ""}), ergebnis.Get({c.zugkraftY, ""})};
}

void GetSchwerpunktZugduebel(const ValueSet& ergebnis, int j, Point2& p) {
  if (!InRange(j)) return;
  const ids::CentroidIds c = ids::CentroidIdsOf(j);
  p = {ergebnis.Get({c.zugduebelX, ""}), ergebnis.Get({c.zugduebelY, ""})};
}

}  // namespace velta::calc
