// Verification result objects of a design run (module CommonTypes): typed
// views over the child nodes of the result item's "Zuglast", "Querlast" and
// "Interaktion" children. A view adds no state; it may be laid over any node,
// and a default-made view is bound to nothing (reads 0 / False, writes
// nothing). Values are short properties by id: Double unless stated, a
// missing Double reads 0 and a missing Boolean False. Each view comes as a
// writable view over a writable node (TZuglast, TStahlversagen, ...) and as a
// reader over a const node (TZuglastLesen, TStahlversagenLesen, ...): a reader
// offers no setter and reaches its node only const, a writable view held
// const reads like a reader, and only a writable view that is not const
// changes its node or makes a missing verification. BetaN and BetaV are
// utilisations in percent; the units of the other values are those in which
// the writing design library computes them (forces in N, catalogue
// resistances in kN, areas in cm²).
#pragma once

#include <cstdint>
#include <type_traits>

namespace velta::store {
class TUniversalObject;
}  // namespace velta::store

namespace velta::design::CommonTypes {

using store::TUniversalObject;

// Steel of an anchor or an anchor rod (not the parameter-list material view
// of DLLDatenstruktur).
enum TMaterial : uint8_t {
  mtNone,
  mtVerzinkt_46,
  mtVerzinkt_48,
  mtVerzinkt_56,
  mtVerzinkt_58,
  mtVerzinkt_88,
  mtA4_50,
  mtA4_70,
  mtA4_80,
  mtHCR_50,
  mtHCR_70,
  mtBSt500S
};

// Type ids of the verification objects below "Zuglast" ...
inline constexpr int32_t TypID_Stahlversagen = 1001;
inline constexpr int32_t TypID_Herausziehen = 1002;
inline constexpr int32_t TypID_Betonausbruch = 1003;
inline constexpr int32_t TypID_Spalten = 1004;
inline constexpr int32_t TypID_HerausziehenUndBetonausbruch = 1005;
// ... and below "Querlast".
inline constexpr int32_t TypID_StahlversagenMitHebelarm = 1001;
inline constexpr int32_t TypID_StahlversagenOhneHebelarm = 1002;
inline constexpr int32_t TypID_Betonkantenbruch = 1003;
inline constexpr int32_t TypID_PryoutD = 1004;
inline constexpr int32_t TypID_PryoutG = 1005;

inline constexpr int32_t kIsRelevantId = 2000;

// A view over one node; default-made views are bound to nothing. Node is
// TUniversalObject (a writable view) or const TUniversalObject (a reader).
template <typename Node>
class TNodeViewOf {
 public:
  TNodeViewOf() = default;
  explicit TNodeViewOf(Node* node) : FNode(node) {}

  // A view held const gives its node out const.
  const TUniversalObject* UniObject() const { return FNode; }
  Node* UniObject() { return FNode; }
  explicit operator bool() const { return FNode != nullptr; }

 protected:
  Node* FNode = nullptr;
};

// One verification.
template <typename Node>
class TNachweisOf : public TNodeViewOf<Node> {
 public:
  using TNodeViewOf<Node>::TNodeViewOf;

  double GetDouble(int32_t id) const;
  void SetDouble(int32_t id, double v) requires(!std::is_const_v<Node>);
  bool GetBoolean(int32_t id) const;
  void SetBoolean(int32_t id, bool v) requires(!std::is_const_v<Node>);

  // The verification applies to the design and its result counts.
  bool IsRelevant() const { return GetBoolean(kIsRelevantId); }
  void SetIsRelevant(bool v) requires(!std::is_const_v<Node>) { SetBoolean(kIsRelevantId, v); }
};

// The classes below each take the node type as Node; the setters exist on
// the writable views only.
#define VELTA_NW_DOUBLE(name, id)                     \
  static constexpr int32_t id_##name = id;            \
  double name() const { return this->GetDouble(id); } \
  void Set##name(double v) requires(!std::is_const_v<Node>) { this->SetDouble(id, v); }
#define VELTA_NW_BOOL(name, id)                      \
  static constexpr int32_t id_##name = id;           \
  bool name() const { return this->GetBoolean(id); } \
  void Set##name(bool v) requires(!std::is_const_v<Node>) { this->SetBoolean(id, v); }
// A writable view and a reader of each kind.
#define VELTA_NW_VIEWS(name)               \
  using name = name##Of<TUniversalObject>; \
  using name##Lesen = name##Of<const TUniversalObject>;

VELTA_NW_VIEWS(TNodeView)
VELTA_NW_VIEWS(TNachweis)

template <typename Node>
class TStahlversagenOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(NRksh, 1001)
  VELTA_NW_DOUBLE(GammaMs, 1002)
  VELTA_NW_DOUBLE(NRdsh, 1003)
  VELTA_NW_DOUBLE(NSdh, 1004)
  VELTA_NW_DOUBLE(BetaN, 1005)
};

template <typename Node>
class THerausziehenOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(NRkph, 1001)
  VELTA_NW_DOUBLE(Psic, 1002)
  VELTA_NW_DOUBLE(GammaMp, 1003)
  VELTA_NW_DOUBLE(NRdph, 1004)
  VELTA_NW_DOUBLE(NSdh, 1005)
  VELTA_NW_DOUBLE(BetaN, 1006)
};

template <typename Node>
class THerausziehenUndBetonausbruchOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(d, 1002)
  VELTA_NW_DOUBLE(hef, 1003)
  VELTA_NW_DOUBLE(TauRk, 1004)
  VELTA_NW_DOUBLE(NRkp0, 1005)
  VELTA_NW_DOUBLE(ApN, 1006)
  VELTA_NW_DOUBLE(ApN0, 1007)
  VELTA_NW_DOUBLE(PsiNp, 1008)
  VELTA_NW_DOUBLE(PsigNp, 1009)
  VELTA_NW_DOUBLE(PsiecNp, 1010)
  VELTA_NW_DOUBLE(PsireNp, 1011)
  VELTA_NW_DOUBLE(NRkp, 1012)
  VELTA_NW_DOUBLE(GammaMp, 1013)
  VELTA_NW_DOUBLE(NRdp, 1014)
  VELTA_NW_DOUBLE(NSd, 1015)
  VELTA_NW_DOUBLE(BetaN, 1016)
  VELTA_NW_DOUBLE(eN_x, 1017)
  VELTA_NW_DOUBLE(eN_y, 1018)
};

template <typename Node>
class TBetonausbruchOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(k1, 1001)
  VELTA_NW_DOUBLE(hef, 1002)
  VELTA_NW_DOUBLE(fckcube, 1003)
  VELTA_NW_DOUBLE(NRkc0, 1004)
  VELTA_NW_DOUBLE(AcN, 1005)
  VELTA_NW_DOUBLE(AcN0, 1006)
  VELTA_NW_DOUBLE(PsisN, 1007)
  VELTA_NW_DOUBLE(PsireN, 1008)
  VELTA_NW_DOUBLE(PsiecN, 1009)
  VELTA_NW_DOUBLE(NRkcg, 1010)
  VELTA_NW_DOUBLE(GammaMc, 1011)
  VELTA_NW_DOUBLE(NSdg, 1012)
  VELTA_NW_DOUBLE(BetaN, 1013)
  VELTA_NW_DOUBLE(NRdcg, 1014)
};

template <typename Node>
class TSpaltenOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(k1, 1001)
  VELTA_NW_DOUBLE(hef, 1002)
  VELTA_NW_DOUBLE(fckcube, 1003)
  VELTA_NW_DOUBLE(NRksp0, 1004)
  VELTA_NW_DOUBLE(Acsp, 1005)
  VELTA_NW_DOUBLE(Acsp0, 1006)
  VELTA_NW_DOUBLE(Psissp, 1007)
  VELTA_NW_DOUBLE(Psiresp, 1008)
  VELTA_NW_DOUBLE(Psiecsp, 1009)
  VELTA_NW_DOUBLE(NRkspg, 1010)
  VELTA_NW_DOUBLE(GammaMsp, 1011)
  VELTA_NW_DOUBLE(NSdg, 1012)
  VELTA_NW_DOUBLE(BetaN, 1013)
  VELTA_NW_DOUBLE(NRdspg, 1014)
  VELTA_NW_DOUBLE(Psihsp, 1015)
};

template <typename Node>
class TStahlversagenOhneHebelarmOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(VRks, 1001)
  VELTA_NW_DOUBLE(GammaMs, 1002)
  VELTA_NW_DOUBLE(VRds, 1003)
  VELTA_NW_DOUBLE(VSdh, 1004)
  VELTA_NW_DOUBLE(BetaV, 1005)
};

template <typename Node>
class TStahlversagenMitHebelarmOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(MRks0, 1001)
  VELTA_NW_DOUBLE(NSd, 1002)
  VELTA_NW_DOUBLE(NRds, 1003)
  VELTA_NW_DOUBLE(MRks, 1004)
  VELTA_NW_DOUBLE(alphaM, 1005)
  VELTA_NW_DOUBLE(l, 1006)
  VELTA_NW_DOUBLE(VRks, 1007)
  VELTA_NW_DOUBLE(VRds, 1008)
  VELTA_NW_DOUBLE(VSd, 1009)
  VELTA_NW_DOUBLE(BetaV, 1010)
  VELTA_NW_DOUBLE(GammaMs, 1011)
};

template <typename Node>
class TPryoutOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(AcN, 1001)
  VELTA_NW_DOUBLE(AcN0, 1002)
  VELTA_NW_DOUBLE(PsisN, 1003)
  VELTA_NW_DOUBLE(PsireN, 1004)
  VELTA_NW_DOUBLE(PsiecN, 1005)
  VELTA_NW_DOUBLE(NRkc, 1006)
  VELTA_NW_DOUBLE(VRkcp, 1007)
  VELTA_NW_DOUBLE(k, 1008)
  VELTA_NW_DOUBLE(GammaMcp, 1009)
  VELTA_NW_DOUBLE(VRdcp, 1010)
  VELTA_NW_DOUBLE(BetaV, 1011)
  VELTA_NW_DOUBLE(NRkc0, 1012)
};

// Pry-out of the single anchor.
template <typename Node>
class TPryoutDOf : public TPryoutOf<Node> {
 public:
  using TPryoutOf<Node>::TPryoutOf;
  VELTA_NW_DOUBLE(VSdh, 2001)
};

// Pry-out of the group.
template <typename Node>
class TPryoutGOf : public TPryoutOf<Node> {
 public:
  using TPryoutOf<Node>::TPryoutOf;
  VELTA_NW_DOUBLE(VSdg, 2001)
};

// Concrete edge failure: common values and one block of fourteen values per
// edge (links = left 2000, rechts = right 3000, unten = bottom 4000, oben =
// top 5000) with one relevance flag per edge (10001 to 10004).
template <typename Node>
class TBetonkantenbruchOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(k1, 1001)
  VELTA_NW_DOUBLE(dnom, 1002)
  VELTA_NW_DOUBLE(hef, 1003)
  VELTA_NW_DOUBLE(fckcube, 1004)
  VELTA_NW_DOUBLE(GammaMc, 1005)
  VELTA_NW_DOUBLE(PsireV, 1006)

  static constexpr int32_t kBase_links = 2000;
  static constexpr int32_t kBase_rechts = 3000;
  static constexpr int32_t kBase_unten = 4000;
  static constexpr int32_t kBase_oben = 5000;

#define VELTA_KANTE_VALUES(X, edge, base) \
  X(c1_##edge, base + 1)                  \
  X(VRkc0_##edge, base + 2)               \
  X(AcV_##edge, base + 3)                 \
  X(AcV0_##edge, base + 4)                \
  X(PsisV_##edge, base + 5)               \
  X(PsihV_##edge, base + 6)               \
  X(PsiaV_##edge, base + 7)               \
  X(PsiecV_##edge, base + 8)              \
  X(VRkc_##edge, base + 9)                \
  X(VRdc_##edge, base + 10)               \
  X(VSd_##edge, base + 11)                \
  X(BetaV_##edge, base + 12)              \
  X(Alpha_##edge, base + 13)              \
  X(Beta_##edge, base + 14)
  VELTA_KANTE_VALUES(VELTA_NW_DOUBLE, links, 2000)
  VELTA_KANTE_VALUES(VELTA_NW_DOUBLE, rechts, 3000)
  VELTA_KANTE_VALUES(VELTA_NW_DOUBLE, unten, 4000)
  VELTA_KANTE_VALUES(VELTA_NW_DOUBLE, oben, 5000)
#undef VELTA_KANTE_VALUES

  VELTA_NW_BOOL(IsRelevant_links, 10001)
  VELTA_NW_BOOL(IsRelevant_rechts, 10002)
  VELTA_NW_BOOL(IsRelevant_unten, 10003)
  VELTA_NW_BOOL(IsRelevant_oben, 10004)
};

// Interaction of tension and shear (the "Interaktion" child itself).
template <typename Node>
class TInteraktionOf : public TNachweisOf<Node> {
 public:
  using TNachweisOf<Node>::TNachweisOf;
  VELTA_NW_DOUBLE(MaxBetaN, 1001)
  VELTA_NW_DOUBLE(MaxBetaV, 1002)
  VELTA_NW_DOUBLE(Alpha, 1003)
  VELTA_NW_DOUBLE(Beta, 1004)
  VELTA_NW_DOUBLE(Beta2, 1005)
  VELTA_NW_BOOL(StahlversagenMassgebend, 1006)
};

VELTA_NW_VIEWS(TStahlversagen)
VELTA_NW_VIEWS(THerausziehen)
VELTA_NW_VIEWS(THerausziehenUndBetonausbruch)
VELTA_NW_VIEWS(TBetonausbruch)
VELTA_NW_VIEWS(TSpalten)
VELTA_NW_VIEWS(TStahlversagenOhneHebelarm)
VELTA_NW_VIEWS(TStahlversagenMitHebelarm)
VELTA_NW_VIEWS(TPryout)
VELTA_NW_VIEWS(TPryoutD)
VELTA_NW_VIEWS(TPryoutG)
VELTA_NW_VIEWS(TBetonkantenbruch)
VELTA_NW_VIEWS(TInteraktion)

#undef VELTA_NW_DOUBLE
#undef VELTA_NW_BOOL

// Parent view of the verification objects (another class than the load view
// of DLLDatenstruktur).
template <typename Node>
class TBelastungOf : public TNodeViewOf<Node> {
 public:
  using TNodeViewOf<Node>::TNodeViewOf;

  // The first child with that type id; when there is none, a new child with
  // that type id, no name and the next free (negative) id of the tree is
  // appended first. nil for an unbound view.
  TUniversalObject* GetChildObject(int32_t typ) requires(!std::is_const_v<Node>);
  // The first child with that type id; nil when there is none or the view is
  // unbound. Appends nothing.
  const TUniversalObject* FindChildObject(int32_t typ) const;

 protected:
  // GetChildObject, then the item name is set (again).
  TUniversalObject* NamedChild(int32_t typ, const char16_t* name) requires(!std::is_const_v<Node>);
};

// A getter of a verification: on a writable view that is not const, the
// writable view of the child (made when missing, its name set again); on any
// other, the reader of the child (unbound when missing).
#define VELTA_NW_GETTER(Getter, View)             \
  View Getter() requires(!std::is_const_v<Node>); \
  View##Lesen Getter() const;

// The tension verifications.
template <typename Node>
class TZuglastOf : public TBelastungOf<Node> {
 public:
  using TBelastungOf<Node>::TBelastungOf;
  VELTA_NW_GETTER(GetStahlversagen, TStahlversagen)
  VELTA_NW_GETTER(GetHerausziehen, THerausziehen)
  VELTA_NW_GETTER(GetBetonausbruch, TBetonausbruch)
  VELTA_NW_GETTER(GetSpalten, TSpalten)
  VELTA_NW_GETTER(GetHerausziehenUndBetonausbruch, THerausziehenUndBetonausbruch)
};

// The shear verifications. The two steel getters are spelled without the n.
template <typename Node>
class TQuerlastOf : public TBelastungOf<Node> {
 public:
  using TBelastungOf<Node>::TBelastungOf;
  VELTA_NW_GETTER(GetStahlversageMitHebelarm, TStahlversagenMitHebelarm)
  VELTA_NW_GETTER(GetStahlversageOhneHebelarm, TStahlversagenOhneHebelarm)
  VELTA_NW_GETTER(GetBetonkantenbruch, TBetonkantenbruch)
  VELTA_NW_GETTER(GetPryoutD, TPryoutD)
  VELTA_NW_GETTER(GetPryoutG, TPryoutG)
};

#undef VELTA_NW_GETTER

VELTA_NW_VIEWS(TBelastung)
VELTA_NW_VIEWS(TZuglast)
VELTA_NW_VIEWS(TQuerlast)

#undef VELTA_NW_VIEWS

}  // namespace velta::design::CommonTypes
