/*
 * Decides which anchors of a group carry a shear load, and how many. IsDuebelValid judges a single
 * anchor from the sign of the load, the slots and the hole clearance, with IsRandDuebel supplying
 * the outermost anchors of the pattern; the two AnzahlQuerkraftDuebel operations derive a count
 * from the pattern without asking IsDuebelValid, so a changed rule has to be made in both places.
 * Load direction y runs left to right in the pattern and z bottom to top, which is why y goes with
 * slots along x and with patterns such as PairX.
 */
#include "design/params/shear_anchors.h"

#include <algorithm>
#include <initializer_list>

namespace velta::design {

namespace {

bool In(int32_t n, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), n) != set.end(); }

// The outermost anchors of each pattern towards the left, right, bottom and
// top edge.
bool RandDuebelOfFamily(TDuebelFamilie f, TRand rand, int32_t n) {
  using F = TDuebelFamilie;
  // Anchors are numbered row by row from the top left: Eight has 1 to 3 on top, 4 and 5 at the
  // sides, 6 to 8 below. Where the inner switch names rac1 to rac3, default means the top edge, so
  // raany must be handled before the call.
  switch (f) {
    case F::Single: return n == 1;
    case F::PairX:
      switch (rand) {
        case rac1: return n == 1;
        case rac2: return n == 2;
        default: return In(n, {1, 2});
      }
    case F::PairY:
      switch (rand) {
        case rac3: return n == 2;
        case rac4: return n == 1;
        default: return In(n, {1, 2});
      }
    case F::RowX3:
      switch (rand) {
        case rac1: return n == 1;
        case rac2: return n == 3;
        default: return In(n, {1, 2, 3});
      }
    case F::ColumnY3:
      switch (rand) {
        case rac3: return n == 3;
        case rac4: return n == 1;
        default: return In(n, {1, 2, 3});
      }
    case F::TriangleTop:
      switch (rand) {
        // The apex, anchor 1, lies between the base anchors 2 and 3 and counts towards both the
        // left and the right edge.
        case rac1: return In(n, {1, 2});
        case rac2: return In(n, {1, 3});
        case rac3: return In(n, {2, 3});
        default: return n == 1;
      }
    case F::TriangleBottom:
      switch (rand) {
        case rac1: return In(n, {1, 3});
        case rac2: return In(n, {2, 3});
        case rac3: return n == 3;
        default: return In(n, {1, 2});
      }
    case F::Four:
      switch (rand) {
        case rac1: return In(n, {1, 3});
        case rac2: return In(n, {2, 4});
        case rac3: return In(n, {3, 4});
        default: return In(n, {1, 2});
      }
    case F::SixTwoColumns:
      switch (rand) {
        case rac1: return In(n, {1, 3, 5});
        case rac2: return In(n, {2, 4, 6});
        case rac3: return In(n, {5, 6});
        default: return In(n, {1, 2});
      }
    case F::SixThreeColumns:
      switch (rand) {
        case rac1: return In(n, {1, 4});
        case rac2: return In(n, {3, 6});
        case rac3: return In(n, {4, 5, 6});
        default: return In(n, {1, 2, 3});
      }
    case F::Eight:
      switch (rand) {
        case rac1: return In(n, {1, 4, 6});
        case rac2: return In(n, {3, 5, 8});
        case rac3: return In(n, {6, 7, 8});
        default: return In(n, {1, 2, 3});
      }
    case F::Twelve:
      switch (rand) {
        case rac1: return In(n, {1, 5, 7, 9});
        case rac2: return In(n, {4, 6, 8, 12});
        case rac3: return In(n, {9, 10, 11, 12});
        default: return In(n, {1, 2, 3, 4});
      }
    case F::None: return true;
  }
  return true;
}

int32_t AnzahlLangloecher(TLangLoecher set, int32_t anzahl, bool (*hat)(int32_t, TLangLoecher)) {
  int32_t count = 0;
  for (int32_t n = 1; n <= anzahl; ++n) {
    if (hat(n, set)) ++count;
  }
  return count;
}

bool IrgendeinLangloch(TLangLoecher set, bool (*hat)(int32_t, TLangLoecher)) {
  // Slots exist for anchors 1 to 8 only, so 8 covers each pattern without knowing its size.
  return AnzahlLangloecher(set, 8, hat) > 0;
}

}  // namespace

bool IsRandDuebel(TRand rand, int32_t nummer, int32_t typ) {
  const TDuebelFamilie f = DuebelFamilie(typ);
  if (f == TDuebelFamilie::None || nummer > DuebelAnzahl(f)) return true;
  if (rand == raany) return true;
  return RandDuebelOfFamily(f, rand, nummer);
}

bool HatLanglochH(int32_t nummer, TLangLoecher set) {
  if (nummer < 1 || nummer > 8) return false;
  // Each anchor takes two neighbouring members, h before v: anchor 3 gives 2 * (3 - 1) = 4 here
  // and 5 in HatLanglochV.
  return set.Contains(static_cast<TLangLochOld>(2 * (nummer - 1)));
}

bool HatLanglochV(int32_t nummer, TLangLoecher set) {
  if (nummer < 1 || nummer > 8) return false;
  return set.Contains(static_cast<TLangLochOld>(2 * (nummer - 1) + 1));
}

namespace DLLDatenstruktur {

bool TDuebelList::IsDuebelValid(int32_t i, const TGeometrie& geometrie, TRand rand, TDir dir,
                                const TPrivateDuebel& duebel, const TBelastung& belastung) const {
  const int32_t typ = geometrie.Typ();
  const int32_t nummer = duebel.ObjectID();
  if (dir == ydir || dir == zdir) {
    const TLangLoecher set = geometrie.LanglochValue();
    const bool along_y = dir == ydir;
    const double q = along_y ? belastung.GetQy_Kombination(i) : belastung.GetQz_Kombination(i);
    // The front is the edge the load points at; a load of 0 is treated as positive, so right or
    // top.
    const TRand front = along_y ? (q >= 0 ? rac2 : rac1) : (q >= 0 ? rac4 : rac3);
    auto* hat = along_y ? &HatLanglochH : &HatLanglochV;
    if (hat(nummer, set)) return false;
    // With clearance in the holes and no slot in this direction, only the front anchors count. As
    // soon as one anchor is slotted, those without a slot count wherever they stand.
    if (!IsRandDuebel(front, nummer, typ) && !DurchgangslochOk() && !IrgendeinLangloch(set, hat)) {
      return false;
    }
  }
  if (rand == raany) return true;
  return IsRandDuebel(rand, nummer, typ);
}

namespace {

// Shared counting of both directions. "along" is the family whose anchors
// line up along the shear (pair/row in the shear direction), "across" the one
// whose anchors stand side by side across it.
int32_t AnzahlQuerkraftDuebel(TDuebelFamilie f, bool ok, TLangLoecher set, bool along_y) {
  using F = TDuebelFamilie;
  auto* hat = along_y ? &HatLanglochH : &HatLanglochV;
  const int32_t slots = AnzahlLangloecher(set, DuebelAnzahl(f), hat);
  // A pair with a slot counts as 1 even when both anchors are slotted, whereas 3 - slots can reach
  // 0.
  const bool pair_slot = hat(1, set) || hat(2, set);
  // Pair and three-anchor line in the shear direction / across it.
  const F pair_along = along_y ? F::PairX : F::PairY;
  const F pair_across = along_y ? F::PairY : F::PairX;
  const F line_along = along_y ? F::RowX3 : F::ColumnY3;
  const F line_across = along_y ? F::ColumnY3 : F::RowX3;
  // Six anchors: front column of three (ok False gives 3) or of two.
  const F six_three_front = along_y ? F::SixTwoColumns : F::SixThreeColumns;
  const F six_two_front = along_y ? F::SixThreeColumns : F::SixTwoColumns;

  if (f == pair_along) return ok ? (pair_slot ? 1 : 2) : 1;
  if (f == pair_across) return pair_slot ? 1 : 2;
  if (f == line_along) return ok ? 3 - slots : 1;
  if (f == line_across) return 3;
  if (f == F::Four) return ok ? 4 - slots : 2;
  if (f == six_three_front) return ok ? 6 - slots : 3;
  // The front holds two anchors, but five or six slots leave fewer than that: with five, min(6 -
  // 5, 2) = 1.
  if (f == six_two_front) return ok ? 6 - slots : std::min(6 - slots, 2);
  if (f == F::Eight) return ok ? 8 - slots : 3;
  if (f == F::Twelve) return ok ? 12 - slots : 4;
  // The single anchor and both triangles end here, as would a newly added family without a line of
  // its own.
  return 1;
}

}  // namespace

int32_t TDuebelList::AnzahlQuerkraftDuebel_y(int32_t /*i*/, const TGeometrie& geometrie,
                                             const TBelastung& /*belastung*/) const {
  return AnzahlQuerkraftDuebel(DuebelFamilie(geometrie.Typ()), DurchgangslochOk(), geometrie.LanglochValue(), true);
}

int32_t TDuebelList::AnzahlQuerkraftDuebel_z(int32_t /*i*/, const TGeometrie& geometrie,
                                             const TBelastung& /*belastung*/) const {
  return AnzahlQuerkraftDuebel(DuebelFamilie(geometrie.Typ()), DurchgangslochOk(), geometrie.LanglochValue(), false);
}

}  // namespace DLLDatenstruktur
}  // namespace velta::design
