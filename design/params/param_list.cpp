/*
 * Implements typed views over the items of a parameter list. A view creates its item with defaults
 * or binds to an existing one, then reads and writes that node's short properties, so views over
 * one node share its values. Loads are turned into up to three combinations, and anchors keep
 * their results per combination at ids ten apart. TDuebelList derives the anchor positions from
 * the geometry, which must therefore be filled first, and holds one view per anchor beside the
 * child nodes. SetBetonkennwerte in turn needs the class name in the material and the factors in
 * the anchor list.
 */
#include "design/params/param_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "design/params/param_list_store.h"
#include "platform/numeric.h"

namespace velta::design {

using namespace detail;

// ---- slotted holes ------------------------------------------------------------

namespace {

// Stored bit of the h and v member of anchors 1..8.
constexpr int kStoredBitH[8] = {0, 1, 2, 3, 4, 5, 12, 14};
// Together the two tables use bits 0 to 15 once each; a repeated entry would merge two holes in
// the stored value.
constexpr int kStoredBitV[8] = {6, 7, 8, 9, 10, 11, 13, 15};

}  // namespace

// Converts from the layout in memory, where anchor n (from 0) has h at bit 2n and v at bit 2n+1.
// Example: bits 9 is h of anchor 1 and v of anchor 2, which go to stored bits 0 and 7 and give
// 129.
int32_t LangLoecherToStored(TLangLoecher set) {
  uint32_t stored = 0;
  for (int n = 0; n < 8; ++n) {
    if ((set.bits >> (2 * n)) & 1u) stored |= 1u << kStoredBitH[n];
    if ((set.bits >> (2 * n + 1)) & 1u) stored |= 1u << kStoredBitV[n];
  }
  return static_cast<int32_t>(stored);
}

// Inverse of LangLoecherToStored: 129 gives 9 again. Stored bits above 15 are ignored, so they are
// lost when the set is written back.
TLangLoecher LangLoecherFromStored(int32_t stored_value) {
  const uint32_t stored = static_cast<uint32_t>(stored_value);
  TLangLoecher set;
  for (int n = 0; n < 8; ++n) {
    if ((stored >> kStoredBitH[n]) & 1u) set.bits |= 1u << (2 * n);
    if ((stored >> kStoredBitV[n]) & 1u) set.bits |= 1u << (2 * n + 1);
  }
  return set;
}

// ---- geometry type code ---------------------------------------------------------

int32_t GeometrieTypCode(int32_t form, int32_t gruppe) {
  // Rows: anchor group dg_1 .. dg_12; columns: plate form afRechteck .. afEllipse.
  static constexpr int32_t kCodes[10][6] = {
      {1, 40, 70, 60, 50, 30},         // dg_1
      {2, 41, 71, 61, 51, 31},         // dg_2h
      {3, 42, 72, 62, 52, 32},         // dg_2v
      {4, 46, 76, 66, 56, 36},         // dg_3h
      {5, 47, 77, 67, 57, 37},         // dg_3v
      {6, 43, 73, 63, 53, 33},         // dg_4
      {8, 49, 79, 69, 59, 39},         // dg_6h
      {7, 48, 78, 68, 58, 38},         // dg_6v
      {110, 140, 170, 160, 150, 130},  // dg_8
      {111, 141, 171, 161, 151, 131},  // dg_12
  };
  // Anything outside the table gets code 1, the same as a valid form 0 with gruppe 0, so a caller
  // cannot tell the two apart by the result.
  if (form < 0 || form > 5 || gruppe < 0 || gruppe > 9) return 1;
  // Example: gruppe 5 with form 2 gives 73, which DuebelFamilie maps to Four.
  return kCodes[gruppe][form];
}

// Accepts more codes than GeometrieTypCode produces, such as 10 to 17, 20 to 29 and 100. The last
// digit does not determine the family (8 is SixThreeColumns, 48 is SixTwoColumns), which is why
// the codes are listed singly.
TDuebelFamilie DuebelFamilie(int32_t typ) {
  switch (typ) {
    case 1:
    case 10:
    case 20:
    case 30:
    case 40:
    case 50:
    case 60:
    case 70:
    case 100: return TDuebelFamilie::Single;
    case 2:
    case 11:
    case 21:
    case 31:
    case 41:
    case 51:
    case 61:
    case 71: return TDuebelFamilie::PairX;
    case 3:
    case 12:
    case 22:
    case 32:
    case 42:
    case 52:
    case 62:
    case 72: return TDuebelFamilie::PairY;
    case 4:
    case 26:
    case 36:
    case 46:
    case 56:
    case 66:
    case 76: return TDuebelFamilie::RowX3;
    case 5:
    case 27:
    case 37:
    case 47:
    case 57:
    case 67:
    case 77: return TDuebelFamilie::ColumnY3;
    case 14:
    case 24: return TDuebelFamilie::TriangleTop;
    case 15:
    case 25: return TDuebelFamilie::TriangleBottom;
    case 6:
    case 13:
    case 23:
    case 33:
    case 43:
    case 53:
    case 63:
    case 73: return TDuebelFamilie::Four;
    case 7:
    case 16:
    case 28:
    case 38:
    case 48:
    case 58:
    case 68:
    case 78: return TDuebelFamilie::SixTwoColumns;
    case 8:
    case 17:
    case 29:
    case 39:
    case 49:
    case 59:
    case 69:
    case 79: return TDuebelFamilie::SixThreeColumns;
    case 110:
    case 120:
    case 130:
    case 140:
    case 150:
    case 160:
    case 170: return TDuebelFamilie::Eight;
    case 111:
    case 121:
    case 131:
    case 141:
    case 151:
    case 161:
    case 171: return TDuebelFamilie::Twelve;
    // An unknown code leads to no anchors: DuebelAnzahl gives 0 for None and PrepareDuebel places
    // nothing.
    default: return TDuebelFamilie::None;
  }
}

// These counts must match the number of points PrepareDuebel adds for the same family; change both
// together.
int32_t DuebelAnzahl(TDuebelFamilie f) {
  switch (f) {
    case TDuebelFamilie::None: return 0;
    case TDuebelFamilie::Single: return 1;
    case TDuebelFamilie::PairX:
    case TDuebelFamilie::PairY: return 2;
    case TDuebelFamilie::RowX3:
    case TDuebelFamilie::ColumnY3:
    case TDuebelFamilie::TriangleTop:
    case TDuebelFamilie::TriangleBottom: return 3;
    case TDuebelFamilie::Four: return 4;
    case TDuebelFamilie::SixTwoColumns:
    case TDuebelFamilie::SixThreeColumns: return 6;
    case TDuebelFamilie::Eight: return 8;
    case TDuebelFamilie::Twelve: return 12;
  }
  // Reached only by a value that is none of the enumerators. Since the switch has no default
  // label, compilers can warn when a new family is not handled.
  return 0;
}

namespace DLLDatenstruktur {

// ---- creation defaults ------------------------------------------------------------

namespace {

#define VELTA_PL_WRITE_I(o, id, def) WriteInteger(o, id, def)
#define VELTA_PL_WRITE_D(o, id, def) WriteDouble(o, id, def)
#define VELTA_PL_WRITE_B(o, id, def) WriteBoolean(o, id, def)
#define VELTA_PL_WRITE_S(o, id, def) WriteText(o, id, def)
// The kind letter is pasted onto VELTA_PL_WRITE_ and so selects the writer; an entry whose written
// flag is false gets no property here. The macro uses the name o from the function around it, so
// the parameter of those functions must keep that name.
#define VELTA_PL_WRITE_DEFAULT(kind, name, id, def, written) \
  if (written) VELTA_PL_WRITE_##kind(o, id, def);

// The temperatures are written apart from the table with 20, the same value their readers fall
// back to, so a fresh item and one without these properties read alike.
void WriteBelastungDefaults(TUniversalObject* o) {
  VELTA_BELASTUNG_VALUES(VELTA_PL_WRITE_DEFAULT)
  WriteInteger(o, BelastungId::ShortTimeTemperature, 20);
  WriteInteger(o, BelastungId::LongTimeTemperature, 20);
}

// A fresh item gets h = 10, whereas h() falls back to 1 when the property is missing; the two
// cases stay distinguishable.
void WriteGeometrieDefaults(TUniversalObject* o) {
  VELTA_GEOMETRIE_VALUES(VELTA_PL_WRITE_DEFAULT)
  WriteDouble(o, GeometrieId::h, 10.0);
  WriteInteger(o, GeometrieId::LanglochValue, 0);
}

// BewehrungRBO3vorh is true both here and as the fallback of its reader, unlike the false that
// GetBoolean gives for a missing value.
void WriteMaterialDefaults(TUniversalObject* o) {
  VELTA_MATERIAL_VALUES(VELTA_PL_WRITE_DEFAULT)
  WriteBoolean(o, MaterialId::BewehrungRBO3vorh, true);
}

void WriteAnschlussprofilDefaults(TUniversalObject* o) { VELTA_ANSCHLUSSPROFIL_VALUES(VELTA_PL_WRITE_DEFAULT) }

void WriteDuebelListDefaults(TUniversalObject* o) { VELTA_DUEBELLIST_VALUES(VELTA_PL_WRITE_DEFAULT) }

#undef VELTA_PL_WRITE_DEFAULT
#undef VELTA_PL_WRITE_I
#undef VELTA_PL_WRITE_D
#undef VELTA_PL_WRITE_B
#undef VELTA_PL_WRITE_S

}  // namespace

// ---- TItemView ------------------------------------------------------------------

bool TItemView::CreateItem(int32_t typ, const char16_t* name) {
  if (FUniList == nullptr) return false;
  // The type number doubles as the item's id, which is what BindItem later searches for. If this
  // fails, the view keeps the node it had before.
  TUniversalObject* item = FUniList->NewItem(typ, 0, typ, std::u16string(name));
  if (item == nullptr) return false;
  item->PreparePropertyListShort();
  FUniObject = item;
  return true;
}

// A failed search unbinds the node but keeps FUniList, so a following CreateItem still works on
// the list the view had. On success both are replaced together.
bool TItemView::BindItem(TUniversalList* list, int32_t typ) {
  TUniversalObject* item = list != nullptr ? list->SearchObjectByID(typ, 0, false) : nullptr;
  if (item == nullptr) {
    FUniObject = nullptr;
    return false;
  }
  FUniList = list;
  FUniObject = item;
  return true;
}

int32_t TItemView::GetInteger(int32_t id) const { return ReadInteger(FUniObject, id); }
void TItemView::SetInteger(int32_t id, int32_t v) { WriteInteger(FUniObject, id, v); }
// The fallback here is 0. Values with another one have their own reader: a missing h reads 0
// through this method but 1 through h().
double TItemView::GetDouble(int32_t id) const { return ReadDouble(FUniObject, id); }
void TItemView::SetDouble(int32_t id, double v) { WriteDouble(FUniObject, id, v); }
bool TItemView::GetBoolean(int32_t id) const { return ReadBoolean(FUniObject, id); }
void TItemView::SetBoolean(int32_t id, bool v) { WriteBoolean(FUniObject, id, v); }
std::u16string TItemView::GetString(int32_t id) const { return ReadText(FUniObject, id); }
void TItemView::SetString(int32_t id, const std::u16string& v) { WriteText(FUniObject, id, v); }

// ---- TGeometrie -------------------------------------------------------------------

bool TGeometrie::CreateGeometrie() {
  if (!CreateItem(TypID_Geometrie, u"Geometrie")) return false;
  WriteGeometrieDefaults(FUniObject);
  return true;
}

bool TGeometrie::LoadGeometrieFromUniList(TUniversalList* list) { return BindItem(list, TypID_Geometrie); }

// A stored value that is not a number stays one: the range check of every
// library refuses it, where 1.0 would have designed a 1 mm plate.
double TGeometrie::h() const { return ReadDouble(FUniObject, GeometrieId::h, 1.0); }
void TGeometrie::Seth(double v) { WriteDouble(FUniObject, GeometrieId::h, v); }

// A missing property reads 0, which decodes to the empty set.
TLangLoecher TGeometrie::LanglochValue() const {
  return LangLoecherFromStored(ReadInteger(FUniObject, GeometrieId::LanglochValue));
}
void TGeometrie::SetLanglochValue(TLangLoecher v) {
  WriteInteger(FUniObject, GeometrieId::LanglochValue, LangLoecherToStored(v));
}

// ---- TBelastung -------------------------------------------------------------------

bool TBelastung::CreateBelastung() {
  if (!CreateItem(TypID_Belastung, u"Belastung")) return false;
  WriteBelastungDefaults(FUniObject);
  return true;
}

bool TBelastung::LoadBelastungFromUniList(TUniversalList* list) { return BindItem(list, TypID_Belastung); }

int32_t TBelastung::ShortTimeTemperature() const {
  return ReadInteger(FUniObject, BelastungId::ShortTimeTemperature, 20);
}
void TBelastung::SetShortTimeTemperature(int32_t v) { WriteInteger(FUniObject, BelastungId::ShortTimeTemperature, v); }
int32_t TBelastung::LongTimeTemperature() const {
  return ReadInteger(FUniObject, BelastungId::LongTimeTemperature, 20);
}
void TBelastung::SetLongTimeTemperature(int32_t v) { WriteInteger(FUniObject, BelastungId::LongTimeTemperature, v); }

// Gives one load component for combination i: 0 factors both shares, 1 takes the g share
// unfactored, 2 leaves q out. With gammag 1.35, gammaq 1.5, g = 10 and q = 4 the results are 19.5,
// 16 and 13.5. Combination 1 matters when g relieves q: g = -10 and q = 10 give 1.5 in combination
// 0 but 5 in combination 1.
double TBelastung::Kombination(int32_t i, int32_t id_g, int32_t id_q, int32_t id_d) const {
  // Design values already contain their factors, so they pass through unchanged as combination 0
  // and the other combinations are empty.
  if (Bemessungswerte()) return i == 0 ? GetDouble(id_d) : 0.0;
  const double g = GetDouble(id_g);
  const double q = GetDouble(id_q);
  switch (i) {
    case 0: return gammag() * g + gammaq() * q;
    case 1: return 1.0 * g + gammaq() * q;
    case 2: return gammag() * g;
    default: return 0.0;
  }
}

// The ids go in the order g, q, design value. They share one type, so a swapped pair would compile
// and give wrong loads; the same holds for the components below.
double TBelastung::GetN_Kombination(int32_t i) const {
  return Kombination(i, BelastungId::Ng, BelastungId::Nq, BelastungId::N);
}
double TBelastung::GetQy_Kombination(int32_t i) const {
  return Kombination(i, BelastungId::Qyg, BelastungId::Qyq, BelastungId::Qy);
}
double TBelastung::GetQz_Kombination(int32_t i) const {
  return Kombination(i, BelastungId::Qzg, BelastungId::Qzq, BelastungId::Qz);
}
double TBelastung::GetMx_Kombination(int32_t i) const {
  return Kombination(i, BelastungId::Mxg, BelastungId::Mxq, BelastungId::Mx);
}
double TBelastung::GetMy_Kombination(int32_t i) const {
  return Kombination(i, BelastungId::Myg, BelastungId::Myq, BelastungId::My);
}
double TBelastung::GetMz_Kombination(int32_t i) const {
  return Kombination(i, BelastungId::Mzg, BelastungId::Mzq, BelastungId::Mz);
}
// Must agree with Kombination, which returns 0 for indices from this count upwards.
int32_t TBelastung::AnzahlKombinationen() const { return Bemessungswerte() ? 1 : 3; }

// ---- TMaterial ----------------------------------------------------------------------

bool TMaterial::CreateMaterial() {
  if (!CreateItem(TypID_Material, u"Material")) return false;
  WriteMaterialDefaults(FUniObject);
  return true;
}

bool TMaterial::LoadMaterialFromUniList(TUniversalList* list) { return BindItem(list, TypID_Material); }

bool TMaterial::BewehrungRBO3vorh() const { return ReadBoolean(FUniObject, MaterialId::BewehrungRBO3vorh, true); }
void TMaterial::SetBewehrungRBO3vorh(bool v) { WriteBoolean(FUniObject, MaterialId::BewehrungRBO3vorh, v); }

// ---- TAnschlussprofil ---------------------------------------------------------------

bool TAnschlussprofil::CreateAnschlussprofil() {
  if (!CreateItem(TypID_Anschlussprofil, u"Anschlussprofil")) return false;
  WriteAnschlussprofilDefaults(FUniObject);
  return true;
}

bool TAnschlussprofil::LoadAnschlussprofilFromUniList(TUniversalList* list) {
  return BindItem(list, TypID_Anschlussprofil);
}

// Computes the profile's outline centred on (ey, ez) and stores nothing; Top is the larger y.
// Example: bp = 100 and hp = 200 with Einbaurichtung false are swapped to 200 wide and 100 high,
// so at (10, 0) the result is Left -90, Right 110, Top 50, Bottom -50.
TDoubleRect TAnschlussprofil::SetBorderRect(double ey, double ez) const {
  double ext_x = bp();
  double ext_y = hp();
  if (!Einbaurichtung()) std::swap(ext_x, ext_y);
  TDoubleRect r;
  r.Left = ey - ext_x / 2;
  r.Right = ey + ext_x / 2;
  r.Top = ez + ext_y / 2;
  r.Bottom = ez - ext_y / 2;
  return r;
}

// ---- TPrivateDuebel -----------------------------------------------------------------

namespace {
// std::to_string yields only digits and a minus sign here, so widening the characters one by one
// gives correct UTF-16.
std::u16string DecimalText(int32_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Base ids of the values kept per combination; each base also occupies base + 10 and base + 20. A
// new quantity stored through SetKombi has to be added here, or Clear will leave its old results
// behind.
constexpr int32_t kKombiBases[] = {DuebelId::Kraft,       DuebelId::QuerKraft,   DuebelId::Moment,
                                   DuebelId::QuerKraft_y, DuebelId::QuerKraft_z, DuebelId::Torsion_y,
                                   DuebelId::Torsion_z,   DuebelId::Moment_Vz,   DuebelId::Moment_Vy};

// Writes 27 zeros, nine quantities in three combinations, and leaves the coordinates alone.
void ClearKombiValues(TUniversalObject* o) {
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t base : kKombiBases) WriteDouble(o, base + 10 * i, 0.0);
  }
}
}  // namespace

// 0 marks an unbound anchor; the ids given by TDuebelList start at 1.
int32_t TPrivateDuebel::ObjectID() const { return FUniObject != nullptr ? FUniObject->ID() : 0; }

TDuebelPoint2D TPrivateDuebel::DPoint() const {
  return {ReadDouble(FUniObject, DuebelId::DPoint_x), ReadDouble(FUniObject, DuebelId::DPoint_y)};
}
void TPrivateDuebel::SetDPoint(const TDuebelPoint2D& p) {
  WriteDouble(FUniObject, DuebelId::DPoint_x, p.x);
  WriteDouble(FUniObject, DuebelId::DPoint_y, p.y);
}

// Index 2 of a quantity lies at base + 20. Other indices are dropped, since base + 30 or base - 10
// could be the id of a different property.
void TPrivateDuebel::SetKombi(int32_t base, int32_t i, double v) {
  if (i < 0 || i > 2) return;
  WriteDouble(FUniObject, base + 10 * i, v);
}
double TPrivateDuebel::GetKombi(int32_t base, int32_t i) const {
  if (i < 0 || i > 2) return 0.0;
  return ReadDouble(FUniObject, base + 10 * i);
}

void TPrivateDuebel::SetKraft(int32_t i, double v) { SetKombi(DuebelId::Kraft, i, v); }
double TPrivateDuebel::GetKraft(int32_t i) const { return GetKombi(DuebelId::Kraft, i); }
void TPrivateDuebel::SetQuerKraft(int32_t i, double v) { SetKombi(DuebelId::QuerKraft, i, v); }
double TPrivateDuebel::GetQuerKraft(int32_t i) const { return GetKombi(DuebelId::QuerKraft, i); }
void TPrivateDuebel::SetMoment(int32_t i, double v) { SetKombi(DuebelId::Moment, i, v); }
void TPrivateDuebel::SetQuerKraft_y(int32_t i, double v) { SetKombi(DuebelId::QuerKraft_y, i, v); }
double TPrivateDuebel::GetQuerKraft_y(int32_t i) const { return GetKombi(DuebelId::QuerKraft_y, i); }
void TPrivateDuebel::SetQuerKraft_z(int32_t i, double v) { SetKombi(DuebelId::QuerKraft_z, i, v); }
double TPrivateDuebel::GetQuerKraft_z(int32_t i) const { return GetKombi(DuebelId::QuerKraft_z, i); }
void TPrivateDuebel::SetTorsion_y(int32_t i, double v) { SetKombi(DuebelId::Torsion_y, i, v); }
double TPrivateDuebel::GetTorsion_y(int32_t i) const { return GetKombi(DuebelId::Torsion_y, i); }
void TPrivateDuebel::SetTorsion_z(int32_t i, double v) { SetKombi(DuebelId::Torsion_z, i, v); }
double TPrivateDuebel::GetTorsion_z(int32_t i) const { return GetKombi(DuebelId::Torsion_z, i); }
void TPrivateDuebel::SetMoment_Vz(int32_t i, double v) { SetKombi(DuebelId::Moment_Vz, i, v); }
double TPrivateDuebel::GetMoment_Vz(int32_t i) const { return GetKombi(DuebelId::Moment_Vz, i); }
void TPrivateDuebel::SetMoment_Vy(int32_t i, double v) { SetKombi(DuebelId::Moment_Vy, i, v); }
double TPrivateDuebel::GetMoment_Vy(int32_t i) const { return GetKombi(DuebelId::Moment_Vy, i); }

void TPrivateDuebel::Clear() { ClearKombiValues(FUniObject); }

// The leading 0.0 is a floor: an anchor whose three forces are -5, -2 and -1 reports 0, not -1.
double TPrivateDuebel::MaxKraft() const { return std::max({0.0, GetKraft(0), GetKraft(1), GetKraft(2)}); }
double TPrivateDuebel::MaxQuerKraft() const {
  return std::max({0.0, GetQuerKraft(0), GetQuerKraft(1), GetQuerKraft(2)});
}

// ---- TDuebelList --------------------------------------------------------------------

TDuebelList::~TDuebelList() { FreeItems(); }

// Destroys the anchor views, which ends the validity of references obtained from GetItem or
// NewItem. The child nodes are not cleared here; NewChildList does that itself.
void TDuebelList::FreeItems() { FItems.clear(); }

// Positions are computed once from the geometry and stored as numbers, so a later change of the
// geometry needs NewChildList to reach the anchors.
int32_t TDuebelList::CreateDuebelList(const TGeometrie& geometrie) {
  FreeItems();
  if (!CreateItem(TypID_DuebelList, u"DuebelList")) return 0;
  WriteDuebelListDefaults(FUniObject);
  FUniObject->PrepareChildList();
  PrepareDuebel(geometrie);
  return 0;
}

bool TDuebelList::LoadDuebelListFromUniList(TUniversalList* list) {
  FreeItems();
  // BindItem would keep the previous list on a null argument; here it is forgotten too.
  if (list == nullptr) FUniList = nullptr;
  if (!BindItem(list, TypID_DuebelList)) return false;
  TUniversalList* children = FUniObject->ChildList();
  // An item without a child list counts as loaded, with no anchors.
  if (children == nullptr) return true;
  const int32_t n = children->Count();
  FItems.reserve(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    // Children are looked up by id 1..n and not by position, so index k is anchor k + 1 whatever
    // order they are stored in. A missing id still gets a view, bound to no node, which keeps the
    // indices of the following anchors in place.
    const int32_t index = children->IndexOfID(k + 1, 0);
    TUniversalObject* child = index >= 0 ? children->GetItem(index) : nullptr;
    FItems.push_back(std::make_unique<TPrivateDuebel>(FUniList, child));
  }
  return true;
}

// Counts the nodes in the store, whereas GetItem is limited by FItems. On an unbound list this
// stays 0 even after NewItem has added views.
int32_t TDuebelList::Count() const {
  if (FUniObject == nullptr || FUniObject->ChildList() == nullptr) return 0;
  return FUniObject->ChildList()->Count();
}

TPrivateDuebel& TDuebelList::GetItem(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= FItems.size()) {
    // The size is made signed before 1 is subtracted, so an empty list reads "outside 0..-1"
    // instead of a huge wrapped number.
    throw std::out_of_range("anchor index " + std::to_string(i) + " outside 0.." +
                            std::to_string(static_cast<int64_t>(FItems.size()) - 1));
  }
  return *FItems[static_cast<size_t>(i)];
}

void TDuebelList::Clear_Belastung() {
  for (auto& d : FItems) d->Clear();
}

// Dereferences FUniObject without a test, so the caller must have checked it, as NewItem does. Id
// 3 gives the name Duebel3.
TUniversalObject* TDuebelList::CreatePrivateDuebel(int32_t id) {
  TUniversalList* children = FUniObject->PrepareChildList();
  TUniversalObject* child = children->NewItem(id, 0, TypID_Duebel, u"Duebel" + DecimalText(id));
  if (child == nullptr) return nullptr;
  child->PreparePropertyListShort();
  ClearKombiValues(child);
  WriteDouble(child, DuebelId::DPoint_x, 0.0);
  WriteDouble(child, DuebelId::DPoint_y, 0.0);
  return child;
}

TPrivateDuebel& TDuebelList::NewItem(const TDuebelPoint2D& p) {
  // Ids follow the index, starting at 1; LoadDuebelListFromUniList depends on this numbering to
  // find the anchors again.
  const int32_t id = static_cast<int32_t>(FItems.size()) + 1;
  TUniversalObject* child = FUniObject != nullptr ? CreatePrivateDuebel(id) : nullptr;
  // A view is appended even when there is no node; the writes below then do nothing. Since each
  // view is allocated separately, the returned reference stays valid while the vector grows.
  FItems.push_back(std::make_unique<TPrivateDuebel>(FUniList, child));
  TPrivateDuebel& d = *FItems.back();
  d.SetDPoint(p);
  d.Clear();
  return d;
}

// Places the anchors relative to the plate's centre, with x growing to the right and y upwards.
// Points are added from the top row down and from left to right within a row. That order fixes the
// anchor ids, so reordering a list would attach results to other positions.
void TDuebelList::PrepareDuebel(const TGeometrie& g) {
  const double b = g.b(), d = g.d();
  const double b1 = g.b1(), b4 = g.b4(), b5 = g.b5();
  const double d1 = g.d1(), d4 = g.d4(), d5 = g.d5();
  double b2 = g.b2(), b3 = g.b3(), d2 = g.d2(), d3 = g.d3();
  // If the parts do not add up to the width, the edge distances are replaced by equal halves of
  // the remainder, in the local copies only. Example: b = 300 and b1 = 180 with b4 = b5 = 0 give
  // b2 = b3 = 60, hence xL = -90 and xR = 90.
  if (b1 + b2 + b3 + b4 + b5 != b) b2 = b3 = (b - b1 - b4 - b5) / 2;
  if (d1 + d2 + d3 + d4 + d5 != d) d2 = d3 = (d - d1 - d4 - d5) / 2;

  const double xL = -b / 2 + b2;
  const double x2 = xL + b1;
  // Lies midway between xL and xR only when b4 + b5 is 0, because b1 then spans the full distance.
  const double xM = xL + b1 / 2;
  const double xR = b / 2 - b3;
  // Counted from the right edge inwards, while x2 is counted from the left; b4 is the gap left
  // between them. With b = 300 and all five parts 60, the columns are -90, -30, 30 and 90.
  const double x3 = xR - b5;
  const double yT = d / 2 - d2;
  const double yB = -d / 2 + d3;
  // Rows work the same way, with d1 going up from the bottom row and d5 going down from the top
  // row.
  const double y2 = yB + d1;
  const double y3 = yT - d5;

  auto add = [this](std::initializer_list<TDuebelPoint2D> points) {
    for (const TDuebelPoint2D& p : points) NewItem(p);
  };
  const int32_t typ = g.Typ();
  switch (DuebelFamilie(typ)) {
    case TDuebelFamilie::None: break;
    case TDuebelFamilie::Single:
      // Code 100 sits at the plate's centre whatever the edge distances are. The other single
      // codes follow them: b = 200, b1 = 0, b2 = 50, b3 = 150 puts the anchor at x = -50.
      if (typ == 100)
        add({{0.0, 0.0}});
      else
        add({{xL, yB}});
      break;
    case TDuebelFamilie::PairX: add({{xL, yB}, {xR, yB}}); break;
    case TDuebelFamilie::PairY: add({{xL, yT}, {xL, yB}}); break;
    case TDuebelFamilie::RowX3: add({{xL, yB}, {x2, yB}, {xR, yB}}); break;
    case TDuebelFamilie::ColumnY3: add({{xL, yT}, {xL, y2}, {xL, yB}}); break;
    case TDuebelFamilie::TriangleTop: add({{xM, yT}, {xL, yB}, {xR, yB}}); break;
    case TDuebelFamilie::TriangleBottom: add({{xL, yT}, {xR, yT}, {xM, yB}}); break;
    case TDuebelFamilie::Four: add({{xL, yT}, {xR, yT}, {xL, yB}, {xR, yB}}); break;
    case TDuebelFamilie::SixTwoColumns: add({{xL, yT}, {xR, yT}, {xL, y2}, {xR, y2}, {xL, yB}, {xR, yB}}); break;
    case TDuebelFamilie::SixThreeColumns: add({{xL, yT}, {x2, yT}, {xR, yT}, {xL, yB}, {x2, yB}, {xR, yB}}); break;
    case TDuebelFamilie::Eight:
      // A grid of three by three without its centre point.
      add({{xL, yT}, {x2, yT}, {xR, yT}, {xL, y2}, {xR, y2}, {xL, yB}, {x2, yB}, {xR, yB}});
      break;
    case TDuebelFamilie::Twelve:
      // The rim of a four by four grid; the four inner points are left out.
      add({{xL, yT},
           {x2, yT},
           {x3, yT},
           {xR, yT},
           {xL, y3},
           {xR, y3},
           {xL, y2},
           {xR, y2},
           {xL, yB},
           {x2, yB},
           {x3, yB},
           {xR, yB}});
      break;
  }
}

// Replaces the anchors but keeps the list item and its own properties. The views go first because
// they point to the nodes being cleared, and because NewItem numbers from the size of FItems,
// which must be back at 0.
void TDuebelList::NewChildList(const TGeometrie& geometrie) {
  FreeItems();
  if (FUniObject == nullptr) return;
  if (TUniversalList* children = FUniObject->ChildList()) children->Clear();
  PrepareDuebel(geometrie);
}

// Unweighted mean of the positions, rounded to whole numbers. Example: a triangle at (0, 90),
// (-90, -90), (90, -90) gives (0, -30). An empty list or an anchor without a node gives the
// default point.
TPoint TDuebelList::GetSchwerpunkt() const {
  const int32_t n = static_cast<int32_t>(FItems.size());
  if (n == 0) return {};
  double sx = 0.0, sy = 0.0;
  for (const auto& d : FItems) {
    if (d->UniObject() == nullptr) return {};
    const TDuebelPoint2D p = d->DPoint();
    sx += p.x;
    sy += p.y;
  }
  try {
    return {platform::RoundToInt32(sx / n), platform::RoundToInt32(sy / n)};
  } catch (const platform::ConversionError&) {
    // A mean that RoundToInt32 cannot convert ends in the default point too, so this exception
    // does not reach the caller.
    return {};
  }
}

// Adds signed forces, so 20 and -5 give 15, where MaxKraft would ignore the negative one. An index
// outside 0 to 2 gives 0, as GetKraft does.
double TDuebelList::SummeKraft(int32_t i) const {
  double sum = 0.0;
  for (const auto& d : FItems) sum += d->GetKraft(i);
  return sum;
}

// ---- TProgrammeinstellungen -----------------------------------------------------------

bool TProgrammeinstellungen::CreateProgrammeinstellungen() {
  if (!CreateItem(TypID_Programmeinstellungen, u"Programmeinstellungen")) return false;
  WriteBoolean(FUniObject, ProgrammeinstellungenId::AnnexC, false);
  return true;
}

bool TProgrammeinstellungen::LoadProgrammeinstellungenFromUniList(TUniversalList* list) {
  return BindItem(list, TypID_Programmeinstellungen);
}

// A missing value or an unbound view reads true, while a freshly created item holds false; code
// that depends on the setting should therefore not treat the two as equal.
bool TProgrammeinstellungen::AnnexC() const { return ReadBoolean(FUniObject, ProgrammeinstellungenId::AnnexC, true); }
void TProgrammeinstellungen::SetAnnexC(bool v) { WriteBoolean(FUniObject, ProgrammeinstellungenId::AnnexC, v); }

// ---- concrete class ---------------------------------------------------------------------

void SetBetonkennwerte(TMaterial& material, const TDuebelList& duebel) {
  struct Klasse {
    const char16_t* text;
    double fck_cube;  // cube strength, N/mm²
    int32_t psi_id;   // product's increasing factor; 0: none (1.0)
    int32_t eb;       // modulus of elasticity, N/mm²
  };
  // C12/15 and C16/20 have no increasing factor in the product (it is never
  // below 1.0); their strength and modulus follow the same form as the other
  // classes.
  static constexpr Klasse kKlassen[] = {
      {u"C12/15", 15.0, 0, 27000},
      {u"C16/20", 20.0, 0, 29000},
      {u"C20/25", 25.0, DuebelListId::PsiC20_25, 30000},
      {u"C25/30", 30.0, DuebelListId::PsiC25_30, 31000},
      {u"C30/37", 37.0, DuebelListId::PsiC30_37, 33000},
      {u"C35/45", 45.0, DuebelListId::PsiC35_45, 34000},
      {u"C40/50", 50.0, DuebelListId::PsiC40_50, 35000},
      {u"C45/55", 55.0, DuebelListId::PsiC45_55, 36000},
      {u"C50/60", 60.0, DuebelListId::PsiC50_60, 37000},
  };
  // The name must match a table entry exactly. With any other text no branch is taken and the
  // material keeps its previous strength, factor and modulus.
  const std::u16string klasse = material.Baustoffguete();
  for (const Klasse& k : kKlassen) {
    if (klasse != k.text) continue;
    material.Setfck_cube(k.fck_cube);
    // The factor is read from the anchor list's properties, so the list has to be filled before
    // this call.
    const double psi = k.psi_id != 0 ? duebel.GetDouble(k.psi_id) : 1.0;
    // A missing factor reads 0 and is raised to 1.0 here, as is 0.9, while 1.2 passes unchanged.
    material.SetPsiBeton(psi < 1.0 ? 1.0 : psi);
    material.SetEb(k.eb);
    return;
  }
}

}  // namespace DLLDatenstruktur
}  // namespace velta::design
