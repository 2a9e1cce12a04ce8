#include "design/model/catalogue_ranges.h"

#include <array>

#include "design/model/catalogue_loader.h"
#include "objectstore/universal_object.h"

namespace velta::design {

namespace {

namespace K = DuebelId;
namespace Pd = ProduktId;
namespace Z = ZubehoerId;
using store::pkDouble;
using store::pkLongInt;

constexpr const char* kEnum = "the enumeration's values";
constexpr TBereich kTyp{0, true, dtHinterschnitt, false, {}, kEnum};
constexpr TBereich kVerfahren{0, true, bvTR029, false, {}, kEnum};
constexpr TBereich kStahl{0, true, CommonTypes::mtBSt500S, false, {}, kEnum};

double Formel(const TDuebelLesen& d, int32_t id) {
  const std::u16string namen[] = {u"hef"};
  const double werte[] = {d.hef()};
  return GetFormelWert(d.GetString(id), namen, werte);
}
double ScrN(const TDuebelLesen& d) { return d.scrN(); }
double CcrN(const TDuebelLesen& d) { return d.ccrN(); }
double Ccrsp(const TDuebelLesen& d) { return Formel(d, K::ccrsp_Formel); }
double Scrsp(const TDuebelLesen& d) { return Formel(d, K::scrsp_Formel); }

constexpr TKatalogWert A(int32_t id, const char* symbol, const char* einheit, const TBereich& b, uint8_t verfahren) {
  return {TKatalogArt::Duebel, id, pkDouble, symbol, einheit, &b, verfahren, nullptr};
}
constexpr TKatalogWert AEnum(int32_t id, const char* symbol, const TBereich& b) {
  return {TKatalogArt::Duebel, id, pkLongInt, symbol, "", &b, vmJedes, nullptr};
}
constexpr TKatalogWert AFormel(int32_t formel_id, const char* symbol, const TBereich& b,
                               double (*f)(const TDuebelLesen&)) {
  return {TKatalogArt::Duebel, formel_id, pkDouble, symbol, "mm", &b, vmEtag, f};
}
constexpr TKatalogWert Art(int32_t id, const char* symbol, const char* einheit, const TBereich& b) {
  return {TKatalogArt::Produkt, id, pkLongInt, symbol, einheit, &b, vmJedes, nullptr};
}
constexpr TKatalogWert Zu(int32_t id, const char* symbol, const char* einheit, const TBereich& b) {
  return {TKatalogArt::Zubehoer, id, pkLongInt, symbol, einheit, &b, vmJedes, nullptr};
}
constexpr TKatalogWert Pf(int32_t id, const char* symbol) {
  return {TKatalogArt::Profil, id, pkDouble, symbol, "mm", &kBereichLaengeOderNull, vmJedes, nullptr};
}

constexpr std::array kWerte = std::to_array<TKatalogWert>({
    // Every anchor: what decides whether it is offered and how it is designed.
    AEnum(K::Typ, "Typ", kTyp),
    AEnum(K::Bemessungsverfahren, "Bemessungsverfahren", kVerfahren),
    AEnum(K::Material, "Material", kStahl),
    // Both methods.
    A(K::d, "d", "mm", kBereichDurchmesser, vmBeide),
    A(K::do_, "do", "mm", kBereichDurchmesser, vmBeide),
    A(K::hef, "hef", "mm", kBereichEinbindetiefe, vmBeide),
    A(K::smin, "smin", "mm", kBereichLaengeOderNull, vmBeide),
    A(K::cmin, "cmin", "mm", kBereichLaengeOderNull, vmBeide),
    A(K::cmin_fuer_smin, "cmin_fuer_smin", "mm", kBereichLaengeOderNull, vmBeide),
    A(K::smin_fuer_cmin, "smin_fuer_cmin", "mm", kBereichLaengeOderNull, vmBeide),
    A(K::NRks, "NRks", "kN", kBereichWiderstand, vmBeide),
    A(K::VRks, "VRks", "kN", kBereichWiderstand, vmBeide),
    A(K::MRks0, "MRks0", "N m", kBereichBiegewiderstand, vmBeide),
    A(K::GammaMsN, "GammaMsN", "", kBereichTeilsicherheit, vmBeide),
    A(K::GammaMp, "GammaMp", "", kBereichTeilsicherheit, vmBeide),
    A(K::GammaMp_Wasser, "GammaMp_Wasser", "", kBereichTeilsicherheit, vmBeide),
    A(K::GammaMsV, "GammaMsV", "", kBereichTeilsicherheit, vmBeide),
    A(K::GammaMsV_Hebelarm, "GammaMsV_Hebelarm", "", kBereichTeilsicherheit, vmBeide),
    A(K::GammaMcp, "GammaMcp", "", kBereichTeilsicherheit, vmBeide),
    A(K::k, "k", "", kBereichPryout, vmBeide),
    A(K::Psi_c_25_30, "Psi_c_25_30", "", kBereichPsiCKatalog, vmBeide),
    A(K::Psi_c_30_37, "Psi_c_30_37", "", kBereichPsiCKatalog, vmBeide),
    A(K::Psi_c_35_45, "Psi_c_35_45", "", kBereichPsiCKatalog, vmBeide),
    A(K::Psi_c_40_50, "Psi_c_40_50", "", kBereichPsiCKatalog, vmBeide),
    A(K::Psi_c_45_55, "Psi_c_45_55", "", kBereichPsiCKatalog, vmBeide),
    A(K::Psi_c_50_60, "Psi_c_50_60", "", kBereichPsiCKatalog, vmBeide),
    // ETAG 001 Annex C.
    A(K::hmin, "hmin", "mm", kBereichMindestdicke, vmEtag),
    A(K::lf, "lf", "mm", kBereichEinbindetiefe, vmEtag),
    A(K::dnom, "dnom", "mm", kBereichDurchmesser, vmEtag),
    A(K::NRkp_cr, "NRkp_cr", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkp_ucr, "NRkp_ucr", "kN", kBereichWiderstand, vmEtag),
    A(K::NRks_fi30, "NRks_fi30", "kN", kBereichWiderstand, vmEtag),
    A(K::NRks_fi30 + 1, "NRks_fi60", "kN", kBereichWiderstand, vmEtag),
    A(K::NRks_fi30 + 2, "NRks_fi90", "kN", kBereichWiderstand, vmEtag),
    A(K::NRks_fi30 + 3, "NRks_fi120", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkp_fi30, "NRkp_fi30", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkp_fi30 + 1, "NRkp_fi60", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkp_fi30 + 2, "NRkp_fi90", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkp_fi30 + 3, "NRkp_fi120", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkc_fi30, "NRkc_fi30", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkc_fi30 + 1, "NRkc_fi60", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkc_fi30 + 2, "NRkc_fi90", "kN", kBereichWiderstand, vmEtag),
    A(K::NRkc_fi30 + 3, "NRkc_fi120", "kN", kBereichWiderstand, vmEtag),
    A(K::VRks_fi30, "VRks_fi30", "kN", kBereichWiderstand, vmEtag),
    A(K::VRks_fi30 + 1, "VRks_fi60", "kN", kBereichWiderstand, vmEtag),
    A(K::VRks_fi30 + 2, "VRks_fi90", "kN", kBereichWiderstand, vmEtag),
    A(K::VRks_fi30 + 3, "VRks_fi120", "kN", kBereichWiderstand, vmEtag),
    A(K::MRks0_fi30, "MRks0_fi30", "N m", kBereichBiegewiderstand, vmEtag),
    A(K::MRks0_fi30 + 1, "MRks0_fi60", "N m", kBereichBiegewiderstand, vmEtag),
    A(K::MRks0_fi30 + 2, "MRks0_fi90", "N m", kBereichBiegewiderstand, vmEtag),
    A(K::MRks0_fi30 + 3, "MRks0_fi120", "N m", kBereichBiegewiderstand, vmEtag),
    AFormel(K::scrN_Formel, "scrN_Formel (s_cr,N at hef)", kBereichKritischerAbstand, &ScrN),
    AFormel(K::ccrN_Formel, "ccrN_Formel (c_cr,N at hef)", kBereichKritischerAbstand, &CcrN),
    AFormel(K::scrsp_Formel, "scrsp_Formel (s_cr,sp at hef)", kBereichAbstandOderNull, &Scrsp),
    AFormel(K::ccrsp_Formel, "ccrsp_Formel (c_cr,sp at hef)", kBereichAbstandOderNull, &Ccrsp),
    // TR 029.
    A(K::hef_max, "hef_max", "mm", kBereichEinbindetiefe, vmTr029),
#define VELTA_TAU(name) A(K::name, #name, "N/mm2", kBereichVerbundfestigkeit, vmTr029)
    VELTA_TAU(TauRk_ucr_40_24),
    VELTA_TAU(TauRk_ucr_60_43),
    VELTA_TAU(TauRk_ucr_72_43),
    VELTA_TAU(TauRk_ucr_80_50),
    VELTA_TAU(TauRk_ucr_120_72),
    VELTA_TAU(TauRk_cr_40_24),
    VELTA_TAU(TauRk_cr_60_43),
    VELTA_TAU(TauRk_cr_72_43),
    VELTA_TAU(TauRk_cr_80_50),
    VELTA_TAU(TauRk_cr_120_72),
    VELTA_TAU(TauRk_ucr_40_24_Wasser),
    VELTA_TAU(TauRk_ucr_60_43_Wasser),
    VELTA_TAU(TauRk_ucr_72_43_Wasser),
    VELTA_TAU(TauRk_ucr_80_50_Wasser),
    VELTA_TAU(TauRk_ucr_120_72_Wasser),
    VELTA_TAU(TauRk_cr_40_24_Wasser),
    VELTA_TAU(TauRk_cr_60_43_Wasser),
    VELTA_TAU(TauRk_cr_72_43_Wasser),
    VELTA_TAU(TauRk_cr_80_50_Wasser),
    VELTA_TAU(TauRk_cr_120_72_Wasser),
#undef VELTA_TAU
    // Articles: clamping thickness and mortar (the result checks and the
    // mortar quantity), lengths (the product choice and the report).
    Art(Pd::Laenge, "Laenge", "mm", kBereichLaengeOderNull),
    Art(Pd::h0, "h0", "mm", kBereichLaengeOderNull),
    Art(Pd::tfix, "tfix", "mm", kBereichLaengeOderNull),
    Art(Pd::hef, "hef", "mm", kBereichEinbindetiefeOderNull),
    Art(Pd::KartuschenGroesse, "KartuschenGroesse", "ml", kBereichKartusche),
    // Accessories and anchor rods: the usable clamping thickness.
    Zu(Z::Durchmesser, "Durchmesser", "mm", kBereichDurchmesserOderNull),
    Zu(Z::Laenge, "Laenge", "mm", kBereichLaengeOderNull),
    Zu(Z::tfix, "tfix", "mm", kBereichLaengeOderNull),
    Zu(Z::hef, "hef", "mm", kBereichEinbindetiefeOderNull),
    Zu(Z::UeberstandsLaenge, "UeberstandsLaenge", "mm", kBereichLaengeOderNull),
    Zu(Z::Material, "Material", "", kStahl),
    // Profiles: height, width, thickness.
    Pf(ProfilId_Hoehe, "height"),
    Pf(ProfilId_Breite, "width"),
    Pf(ProfilId_Dicke, "thickness"),
});

std::string Meldung(const TKatalogWert& w, double v) {
  const std::string u = *w.einheit ? std::string(" ") + w.einheit : std::string();
  return "the value " + std::string(w.symbol) + " (" + std::to_string(w.id) + ") = " + ZahlText(v) + u +
         " lies outside its range " + BereichText(*w.bereich, w.symbol, w.einheit);
}

// The value of the row in the node: 0 when missing; empty (and the message
// set) when it is stored as another kind.
bool Lies(const store::TUniversalObject* o, const TKatalogWert& w, double& v, std::string& fehler) {
  v = 0;
  const store::TPropertyObject_Short* p = store::FindShortProp(o, w.id);
  if (p == nullptr) return true;
  if (p->PropertyKind() != w.kind) {
    fehler = "the value " + std::string(w.symbol) + " (" + std::to_string(w.id) + ") is not stored as a " +
             (w.kind == pkDouble ? "floating-point number" : "whole number");
    return false;
  }
  bool ok = false;
  v = p->GetValueAsDouble(ok);
  if (!ok) {
    fehler = "the value " + std::string(w.symbol) + " (" + std::to_string(w.id) + ") cannot be read";
    return false;
  }
  return true;
}

// The first row of the kind whose mask admits the record that it fails.
template <typename Admit>
std::string Pruefe(const store::TUniversalObject* o, TKatalogArt art, const TDuebelLesen* duebel, Admit admit) {
  if (o == nullptr) return {};
  for (const TKatalogWert& w : kWerte) {
    if (w.art != art || !admit(w)) continue;
    double v = 0;
    std::string fehler;
    if (w.formel != nullptr) {
      v = w.formel(*duebel);
    } else if (!Lies(o, w, v, fehler)) {
      return fehler;
    }
    if (!ImBereich(*w.bereich, v)) return Meldung(w, v);
  }
  return {};
}

}  // namespace

std::span<const TKatalogWert> KatalogWerte() { return kWerte; }

std::string KatalogArtAusserhalb(const TDuebelLesen& d) {
  return Pruefe(d.UniObject(), TKatalogArt::Duebel, &d, [](const TKatalogWert& w) { return w.verfahren == vmJedes; });
}

std::string KatalogWertAusserhalb(const TDuebelLesen& d) {
  const store::TUniversalObject* o = d.UniObject();
  // Kind, method and steel first: the other values are read as they say.
  if (std::string f = KatalogArtAusserhalb(d); !f.empty()) return f;
  const TDuebelTyp typ = d.Typ();
  if (typ != dtSpreizKraft && typ != dtSpreizWeg && typ != dtVerbund) return {};
  const uint8_t verfahren = d.Bemessungsverfahren() == bvTR029 ? vmTr029 : vmEtag;
  if (std::string f =
          Pruefe(o, TKatalogArt::Duebel, &d,
                 [verfahren](const TKatalogWert& w) { return w.verfahren != vmJedes && (w.verfahren & verfahren); });
      !f.empty()) {
    return f;
  }
  // The depths TR 029 designs between: an approval whose largest depth lies
  // below its smallest approves none (and a fixed depth would be refused
  // against an empty range).
  if (verfahren == vmTr029 && d.hef_max() < d.hef()) {
    return "the largest embedment depth hef_max (" + std::to_string(DuebelId::hef_max) +
           ") = " + ZahlText(d.hef_max()) + " mm is less than the smallest, hef (" + std::to_string(DuebelId::hef) +
           ") = " + ZahlText(d.hef()) + " mm: no depth is approved";
  }
  return {};
}

std::string KatalogWertAusserhalb(const TProduktLesen& p) {
  return Pruefe(p.UniObject(), TKatalogArt::Produkt, nullptr, [](const TKatalogWert&) { return true; });
}

std::string KatalogWertAusserhalb(const TZubehoerteilLesen& z) {
  return Pruefe(z.UniObject(), TKatalogArt::Zubehoer, nullptr, [](const TKatalogWert&) { return true; });
}

std::string ProfilWertAusserhalb(const store::TUniversalObject& profil) {
  return Pruefe(&profil, TKatalogArt::Profil, nullptr, [](const TKatalogWert&) { return true; });
}

}  // namespace velta::design
