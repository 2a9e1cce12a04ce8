// The anchor catalogue: anchor types with their approval data (TDuebel),
// articles (TProdukt) and accessories and anchor rods (TZubehoerteil), each a
// view over one object-store node of its list, identified by a GUID.
//
// Values are short properties by id. Enumerations are LongInt ordinals,
// Booleans Boolean, numbers Double (anchor) or LongInt (articles and
// accessories), texts and GUIDs text (GUIDs braced, upper case). A missing
// value reads as 0, False, the empty text or the first enumeration value.
//
// Units of the anchor values: lengths in mm, characteristic resistances in
// kN, bending resistances in N·m, bond strengths in N/mm²; they go to the
// design libraries as they are.
//
// A multilingual text (TText) is stored as one text: the German, English,
// Bulgarian and Danish parts joined by "|ö|".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/record_view.h"
#include "design/params/common_types.h"
#include "design/services/guid.h"
#include "design/services/language_types.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"
#include "platform/number_format.h"

namespace velta::design {

// The steel of an anchor or rod (values CommonTypes::mtNone ... mtBSt500S).
using CommonTypes::TMaterial;

enum TMaterialOhneKlasse : int32_t { mokNone, mokVerzinkt, mokA4, mokHCR };
enum TVerfahren : int32_t { bvETAG001CA, bvTR029 };
enum TDuebelTyp : int32_t { dtNone, dtSpreizKraft, dtSpreizWeg, dtVerbund, dtHinterschnitt };
enum TProduktGruppe : int32_t { pgNone, pgMetallduebel, pgChemischeBefestigung, pgBohrer_Trennscheibe_Bit };

// ---- multilingual text ----------------------------------------------------------------------

inline constexpr std::u16string_view kTextTrenner = u"|ö|";
// SplitMultilang (record_view.h) splits a stored text at every separator:
// the first four pieces fill the parts in order, missing pieces stay empty,
// further pieces are ignored. JoinMultilang puts a separator between each
// two parts (none at the end).

// A number in the general format: at most 15 significant digits, no
// trailing zeros, the exponent form ("1.5E+20") only for exponents of 15 and
// more or below -4; the given decimal separator.
std::u16string AllgemeineZahl(double v, char16_t dezimaltrenner);

// ---- records --------------------------------------------------------------------------------

// Property ids of the anchor type.
namespace DuebelId {
inline constexpr int32_t GUID = 0, KurzBezeichnung = 1, Material = 2, d = 3, Bemessungsverfahren = 4, Bilddateiname = 5,
                         Typ = 6, Zulassung = 7, Zulassungsdatei = 8, TechnischeDaten = 11,
                         Sicherheitsbestimmungen = 12, MaterialOhneKlasse = 13, Konformitaetszertifikat = 14;
inline constexpr int32_t FuerGerissen = 100, FuerWassergefuellt = 101, FuerTemperatur40_24 = 102,
                         FuerTemperatur60_43 = 103, FuerTemperatur72_43 = 104, FuerTemperatur80_50 = 105,
                         FuerFeuer = 106, FuerTemperatur120_72 = 107;
inline constexpr int32_t hef = 200, hef_max = 201, hmin = 202, hmin_Formel = 203, smin = 204, cmin = 205, do_ = 206,
                         df = 207, cmin_fuer_smin = 208, smin_fuer_cmin = 209;
inline constexpr int32_t NRks = 300, NRkp_cr = 301, NRkp_ucr = 302;
// Bond strengths by temperature range (40/24, 60/43, 72/43, 80/50).
inline constexpr int32_t TauRk_ucr_40_24 = 303, TauRk_ucr_60_43 = 304, TauRk_ucr_72_43 = 305, TauRk_ucr_80_50 = 306,
                         TauRk_cr_40_24 = 307, TauRk_cr_60_43 = 308, TauRk_cr_72_43 = 309, TauRk_cr_80_50 = 310,
                         TauRk_ucr_40_24_Wasser = 311, TauRk_ucr_60_43_Wasser = 312, TauRk_ucr_72_43_Wasser = 313,
                         TauRk_ucr_80_50_Wasser = 314, TauRk_cr_40_24_Wasser = 315, TauRk_cr_60_43_Wasser = 316,
                         TauRk_cr_72_43_Wasser = 317, TauRk_cr_80_50_Wasser = 318;
inline constexpr int32_t VRks = 319, MRks0 = 320;
// Fire values: 30, 60, 90, 120 minutes from each base.
inline constexpr int32_t NRks_fi30 = 321, NRkp_fi30 = 325, NRkc_fi30 = 329, VRks_fi30 = 333, MRks0_fi30 = 337;
inline constexpr int32_t TauRk_ucr_120_72 = 341, TauRk_cr_120_72 = 342, TauRk_ucr_120_72_Wasser = 343,
                         TauRk_cr_120_72_Wasser = 344;
inline constexpr int32_t scrN_Formel = 400, ccrN_Formel = 401, ccrsp_Formel = 402, ccrsp_hGG_Formel = 403,
                         scrsp_Formel = 404, lf = 405, dnom = 406;
inline constexpr int32_t GammaMsN = 500, GammaMp = 501, GammaMp_Wasser = 502, GammaMsV = 503, GammaMsV_Hebelarm = 504,
                         GammaMcp = 505;
inline constexpr int32_t k = 600, Psi_c_25_30 = 601, Psi_c_30_37 = 602, Psi_c_35_45 = 603, Psi_c_40_50 = 604,
                         Psi_c_45_55 = 605, Psi_c_50_60 = 606;
}  // namespace DuebelId

// Evaluates a catalogue formula with the given variables (names upper-cased,
// 3 decimal places); 0 for an empty or failing formula.
double GetFormelWert(std::u16string_view formel, std::span<const std::u16string> namen, std::span<const double> werte);

using TKatalogRecord = TRecordView;

// An anchor type, read only.
class TDuebelLesen : public TRecordLeser {
 public:
  using TRecordLeser::TRecordLeser;

  Guid GUID() const { return GetGuid(DuebelId::GUID); }
  std::u16string KurzBezeichnung() const { return GetString(DuebelId::KurzBezeichnung); }
  TMaterial Material() const;
  double d() const { return GetDouble(DuebelId::d); }
  TVerfahren Bemessungsverfahren() const;
  std::u16string Bilddateiname() const { return GetString(DuebelId::Bilddateiname); }
  TDuebelTyp Typ() const;
  std::u16string Zulassung() const { return GetString(DuebelId::Zulassung); }
  TMaterialOhneKlasse MaterialOhneKlasse() const;
  bool FuerGerissen() const { return GetBoolean(DuebelId::FuerGerissen); }
  bool FuerWassergefuellt() const { return GetBoolean(DuebelId::FuerWassergefuellt); }
  bool FuerFeuer() const { return GetBoolean(DuebelId::FuerFeuer); }
  double hef() const { return GetDouble(DuebelId::hef); }
  double hef_max() const { return GetDouble(DuebelId::hef_max); }
  double do_() const { return GetDouble(DuebelId::do_); }

  // "Ø%g/%g" (d, do_) for undercut anchors, "Ø%g" for reinforcing bars,
  // "M%g" otherwise; numbers in the general format with the decimal
  // separator of the user's number format.
  std::u16string DuebelGroesse(const platform::UniFormatSettings& fs = platform::UniFormat()) const;

  // s_cr,N and c_cr,N: their formulas evaluated with HEF = the anchor's hef.
  double scrN() const;
  double ccrN() const;
  // GammaMp_Wasser for water-filled holes with the TR 029 method, else GammaMp.
  double Get_gammaMp(bool wassergefuellt) const;
};

// An anchor type with its setters.
class TDuebel : public TSchreibsicht<TDuebelLesen> {
 public:
  using TSchreibsicht::TSchreibsicht;

  void SetGUID(const Guid& g) { SetGuid(DuebelId::GUID, g); }
  void SetMaterial(TMaterial m) { SetInteger(DuebelId::Material, m); }
  void SetBemessungsverfahren(TVerfahren v) { SetInteger(DuebelId::Bemessungsverfahren, v); }
  void SetTyp(TDuebelTyp t) { SetInteger(DuebelId::Typ, t); }
};

// Common part of articles and accessories.
namespace DBItemId {
inline constexpr int32_t GUID = 1001, ItemName = 1002, Bezeichnung = 1003, Info = 1004, ProduktGruppe = 1005;
}

class TDBItemLesen : public TRecordLeser {
 public:
  using TRecordLeser::TRecordLeser;

  Guid GUID() const { return GetGuid(DBItemId::GUID); }
  std::u16string ItemName() const { return GetString(DBItemId::ItemName); }
  TText Bezeichnung() const { return GetStringMultilang(DBItemId::Bezeichnung); }
  std::u16string Info() const { return GetString(DBItemId::Info); }
  // Stored 1, 2, 3 for the three groups; every other number reads pgNone.
  TProduktGruppe ProduktGruppe() const;
};

// Sets the item name's property and the node's own name (catalogue.cpp).
void SetzeItemName(store::TUniversalObject* node, const std::u16string& v);

// The setters of articles and accessories over their reader R.
template <typename R>
class TDBItemSchreibsicht : public TSchreibsicht<R> {
 public:
  using TSchreibsicht<R>::TSchreibsicht;

  void SetGUID(const Guid& g) { this->SetGuid(DBItemId::GUID, g); }
  // Stores a freshly made GUID.
  void NewGuid() { SetGUID(design::NewGuid()); }
  // Also sets the node's own name.
  void SetItemName(const std::u16string& v) { SetzeItemName(this->UniObject(), v); }
  void SetBezeichnung(const TText& v) { this->SetStringMultilang(DBItemId::Bezeichnung, v); }
  void SetProduktGruppe(TProduktGruppe g) { this->SetInteger(DBItemId::ProduktGruppe, g); }
};

class TDBItem : public TDBItemSchreibsicht<TDBItemLesen> {
 public:
  using TDBItemSchreibsicht::TDBItemSchreibsicht;
};

namespace ProduktId {
inline constexpr int32_t Bestellnummer = 2001, Laenge = 2002, h0 = 2003, tfix = 2004, hef = 2005, VE_Stueck = 2007,
                         VE_Sammelkarton = 2008, VE_Palette = 2009, KartuschenGroesse = 2010, Bilddateiname = 2011,
                         Katalog = 2012;
}

// An article, read only.
class TProduktLesen : public TDBItemLesen {
 public:
  using TDBItemLesen::TDBItemLesen;
  std::u16string Bestellnummer() const { return GetString(ProduktId::Bestellnummer); }
  int32_t Laenge() const { return GetInteger(ProduktId::Laenge); }
  int32_t h0() const { return GetInteger(ProduktId::h0); }
  int32_t tfix() const { return GetInteger(ProduktId::tfix); }
  int32_t hef() const { return GetInteger(ProduktId::hef); }
  int32_t KartuschenGroesse() const { return GetInteger(ProduktId::KartuschenGroesse); }
  std::u16string Bilddateiname() const { return GetString(ProduktId::Bilddateiname); }
  TText Katalog() const { return GetStringMultilang(ProduktId::Katalog); }
};

// An article with its setters.
class TProdukt : public TDBItemSchreibsicht<TProduktLesen> {
 public:
  using TDBItemSchreibsicht::TDBItemSchreibsicht;
};

namespace ZubehoerId {
inline constexpr int32_t Bestellnummer = 2001, VE_Stueck = 2002, VE_Sammelkarton = 2003, VE_Palette = 2004,
                         Bilddateiname = 2005, Aktiv = 2006, Durchmesser = 2007, Laenge = 2008, tfix = 2009, hef = 2010,
                         UeberstandsLaenge = 2011, Material = 2012;
}

// An accessory or an anchor rod, read only.
class TZubehoerteilLesen : public TDBItemLesen {
 public:
  using TDBItemLesen::TDBItemLesen;
  std::u16string Bestellnummer() const { return GetString(ZubehoerId::Bestellnummer); }
  std::u16string Bilddateiname() const { return GetString(ZubehoerId::Bilddateiname); }
  bool Aktiv() const { return GetBoolean(ZubehoerId::Aktiv); }
  int32_t Durchmesser() const { return GetInteger(ZubehoerId::Durchmesser); }
  int32_t Laenge() const { return GetInteger(ZubehoerId::Laenge); }
  int32_t tfix() const { return GetInteger(ZubehoerId::tfix); }
  int32_t hef() const { return GetInteger(ZubehoerId::hef); }
  int32_t UeberstandsLaenge() const { return GetInteger(ZubehoerId::UeberstandsLaenge); }
  TMaterial Material() const;
};

// An accessory or an anchor rod with its setters.
class TZubehoerteil : public TDBItemSchreibsicht<TZubehoerteilLesen> {
 public:
  using TDBItemSchreibsicht::TDBItemSchreibsicht;
};

// ---- lists ----------------------------------------------------------------------------------

// A catalogue list whose items are read through the view R. The list owns
// its items; the views refer to them. A const list hands out readers only
// (Leser), a writable one the writable views R.
template <typename R>
class TKatalogListe : public store::TUniversalList {
 public:
  using Leser = typename R::Leser;
  int32_t Anzahl() const { return Count(); }
  Leser Record(int32_t index) const { return Leser(At(index)); }
  R Record(int32_t index) { return R(At(index)); }
  // A new node (next free automatic id, type id 0, empty name) with a new GUID.
  R AddRecord();
  // A copy of the record with all its properties, the next free automatic id
  // and a new GUID.
  R CopyRecord(const Leser& record);
  // The first record with that GUID in list order; unbound when none and
  // for the all-zero GUID.
  Leser GetByGUID(const Guid& g) const;
  R GetByGUID(const Guid& g);
  // The records of the GUIDs in their order; GUIDs without a record are skipped.
  std::vector<Leser> GetByGUIDs(std::span<const Guid> guids) const;
  std::vector<R> GetByGUIDs(std::span<const Guid> guids);
};

class TDuebelListe : public TKatalogListe<TDuebel> {
 public:
  TDuebel AddDuebel() { return AddRecord(); }
  TDuebel CopyDuebel(const TDuebelLesen& d) { return CopyRecord(d); }
  TDuebelLesen GetDuebelByGUID(const Guid& g) const { return GetByGUID(g); }
  TDuebel GetDuebelByGUID(const Guid& g) { return GetByGUID(g); }
  std::vector<TDuebelLesen> GetDuebelByGUID(std::span<const Guid> g) const { return GetByGUIDs(g); }
  std::vector<TDuebel> GetDuebelByGUID(std::span<const Guid> g) { return GetByGUIDs(g); }
};

class TProduktListe : public TKatalogListe<TProdukt> {
 public:
  TProdukt AddProdukt() { return AddRecord(); }
  TProdukt CopyProdukt(const TProduktLesen& p) { return CopyRecord(p); }
  TProduktLesen GetProduktByGUID(const Guid& g) const { return GetByGUID(g); }
  TProdukt GetProduktByGUID(const Guid& g) { return GetByGUID(g); }
  std::vector<TProduktLesen> GetProdukteByGUID(std::span<const Guid> g) const { return GetByGUIDs(g); }
  std::vector<TProdukt> GetProdukteByGUID(std::span<const Guid> g) { return GetByGUIDs(g); }
};

class TZubehoerListe : public TKatalogListe<TZubehoerteil> {
 public:
  TZubehoerteil AddZubehoerteil() { return AddRecord(); }
  TZubehoerteil CopyZubehoerteil(const TZubehoerteilLesen& z) { return CopyRecord(z); }
  TZubehoerteilLesen GetZubehoerteilByGuid(const Guid& g) const { return GetByGUID(g); }
  TZubehoerteil GetZubehoerteilByGuid(const Guid& g) { return GetByGUID(g); }
  std::vector<TZubehoerteilLesen> GetZubehoerteileByGuid(std::span<const Guid> g) const { return GetByGUIDs(g); }
  std::vector<TZubehoerteil> GetZubehoerteileByGuid(std::span<const Guid> g) { return GetByGUIDs(g); }
};

extern template class TKatalogListe<TDuebel>;
extern template class TKatalogListe<TProdukt>;
extern template class TKatalogListe<TZubehoerteil>;

}  // namespace velta::design
