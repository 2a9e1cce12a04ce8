// Verification result objects of a design run (module CommonTypes): typed
// views over the child nodes of the result item's "Zuglast", "Querlast" and
// "Interaktion" children. A view adds no state; it may be laid over any node,
// and a default-made view is bound to nothing (reads 0 / False, writes
// nothing). Values are short properties by id: Double unless stated, a
// missing Double reads 0 and a missing Boolean False. BetaN and BetaV are
// utilisations in percent; the units of the other values are those in which
// the writing design library computes them (forces in N, catalogue
// resistances in kN, areas in cm²).
#pragma once

#include <cstdint>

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

// A view over one node; default-made views are bound to nothing.
class TNodeView {
 public:
  TNodeView() = default;
  explicit TNodeView(TUniversalObject* node) : FNode(node) {}

  TUniversalObject* UniObject() const { return FNode; }
  explicit operator bool() const { return FNode != nullptr; }

 protected:
  TUniversalObject* FNode = nullptr;
};

// One verification.
class TNachweis : public TNodeView {
 public:
  using TNodeView::TNodeView;

  double GetDouble(int32_t id) const;
  void SetDouble(int32_t id, double v);
  bool GetBoolean(int32_t id) const;
  void SetBoolean(int32_t id, bool v);

  // The verification applies to the design and its result counts.
  bool IsRelevant() const { return GetBoolean(kIsRelevantId); }
  void SetIsRelevant(bool v) { SetBoolean(kIsRelevantId, v); }
};

#define VELTA_NW_DOUBLE(name, id)               \
  static constexpr int32_t id_##name = id;      \
  double name() const { return GetDouble(id); } \
  void Set##name(double v) { SetDouble(id, v); }
#define VELTA_NW_BOOL(name, id)                \
  static constexpr int32_t id_##name = id;     \
  bool name() const { return GetBoolean(id); } \
  void Set##name(bool v) { SetBoolean(id, v); }

class TStahlversagen : public TNachweis {
 public:
  using TNachweis::TNachweis;
  VELTA_NW_DOUBLE(NRksh, 1001)
  VELTA_NW_DOUBLE(GammaMs, 1002)
  VELTA_NW_DOUBLE(NRdsh, 1003)
  VELTA_NW_DOUBLE(NSdh, 1004)
  VELTA_NW_DOUBLE(BetaN, 1005)
};

class THerausziehen : public TNachweis {
 public:
  using TNachweis::TNachweis;
  VELTA_NW_DOUBLE(NRkph, 1001)
  VELTA_NW_DOUBLE(Psic, 1002)
  VELTA_NW_DOUBLE(GammaMp, 1003)
  VELTA_NW_DOUBLE(NRdph, 1004)
  VELTA_NW_DOUBLE(NSdh, 1005)
  VELTA_NW_DOUBLE(BetaN, 1006)
};

class THerausziehenUndBetonausbruch : public TNachweis {
 public:
  using TNachweis::TNachweis;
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

class TBetonausbruch : public TNachweis {
 public:
  using TNachweis::TNachweis;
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

class TSpalten : public TNachweis {
 public:
  using TNachweis::TNachweis;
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

class TStahlversagenOhneHebelarm : public TNachweis {
 public:
  using TNachweis::TNachweis;
  VELTA_NW_DOUBLE(VRks, 1001)
  VELTA_NW_DOUBLE(GammaMs, 1002)
  VELTA_NW_DOUBLE(VRds, 1003)
  VELTA_NW_DOUBLE(VSdh, 1004)
  VELTA_NW_DOUBLE(BetaV, 1005)
};

class TStahlversagenMitHebelarm : public TNachweis {
 public:
  using TNachweis::TNachweis;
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

class TPryout : public TNachweis {
 public:
  using TNachweis::TNachweis;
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
class TPryoutD : public TPryout {
 public:
  using TPryout::TPryout;
  VELTA_NW_DOUBLE(VSdh, 2001)
};

// Pry-out of the group.
class TPryoutG : public TPryout {
 public:
  using TPryout::TPryout;
  VELTA_NW_DOUBLE(VSdg, 2001)
};

// Concrete edge failure: common values and one block of fourteen values per
// edge (links = left 2000, rechts = right 3000, unten = bottom 4000, oben =
// top 5000) with one relevance flag per edge (10001 to 10004).
class TBetonkantenbruch : public TNachweis {
 public:
  using TNachweis::TNachweis;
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
class TInteraktion : public TNachweis {
 public:
  using TNachweis::TNachweis;
  VELTA_NW_DOUBLE(MaxBetaN, 1001)
  VELTA_NW_DOUBLE(MaxBetaV, 1002)
  VELTA_NW_DOUBLE(Alpha, 1003)
  VELTA_NW_DOUBLE(Beta, 1004)
  VELTA_NW_DOUBLE(Beta2, 1005)
  VELTA_NW_BOOL(StahlversagenMassgebend, 1006)
};

#undef VELTA_NW_DOUBLE
#undef VELTA_NW_BOOL

// Parent view of the verification objects (another class than the load view
// of DLLDatenstruktur).
class TBelastung : public TNodeView {
 public:
  using TNodeView::TNodeView;

  // The first child with that type id; when there is none, a new child with
  // that type id, no name and the next free (negative) id of the tree is
  // appended first. nil for an unbound view.
  TUniversalObject* GetChildObject(int32_t typ) const;

 protected:
  // GetChildObject, then the item name is set (again).
  TUniversalObject* NamedChild(int32_t typ, const char16_t* name) const;
};

// The tension verifications.
class TZuglast : public TBelastung {
 public:
  using TBelastung::TBelastung;
  TStahlversagen GetStahlversagen() const;
  THerausziehen GetHerausziehen() const;
  TBetonausbruch GetBetonausbruch() const;
  TSpalten GetSpalten() const;
  THerausziehenUndBetonausbruch GetHerausziehenUndBetonausbruch() const;
};

// The shear verifications. The two steel getters are spelled without the n.
class TQuerlast : public TBelastung {
 public:
  using TBelastung::TBelastung;
  TStahlversagenMitHebelarm GetStahlversageMitHebelarm() const;
  TStahlversagenOhneHebelarm GetStahlversageOhneHebelarm() const;
  TBetonkantenbruch GetBetonkantenbruch() const;
  TPryoutD GetPryoutD() const;
  TPryoutG GetPryoutG() const;
};

}  // namespace velta::design::CommonTypes
