// The project input record (module TypEingabe): every value the user enters
// for one anchor fastening, as short properties by id of one object-store
// node, and the project document that holds it.
//
// TEingabe is a view: it holds the node (not owned) and adds no state, so the
// saved project is the node's properties alone. A value the node lacks reads
// as 0, False, the first enumeration value, the empty text or the all-zero
// GUID. Enumerations are stored as LongInt ordinals, GUIDs as text in the
// braced upper-case form.
//
// Units: lengths in mm, forces in N, moments in Nmm, the yield strength in
// N/mm², temperatures in °C, the fire duration in minutes, the profile angle
// in degrees.
#pragma once

#include <cstdint>
#include <string>

#include "design/model/record_view.h"
#include "design/params/param_list.h"
#include "design/services/guid.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design {

// The plate outline (TAnkerplattenForm) and the anchor pattern
// (TDuebelGruppe) are those of the parameter list (param_list.h).

enum TFestigkeitsklasse : int32_t {
  fkC12_15,
  fkC16_20,
  fkC20_25,
  fkC25_30,
  fkC30_37,
  fkC35_45,
  fkC40_50,
  fkC45_55,
  fkC50_60
};
enum TBewehrung : int32_t { bwKeine, bwGerade, bwHaenge };
enum TLastArt : int32_t { laBemessung, laCharakteristisch };
enum TTemperaturBereich : int32_t { tbKein, tb40_24, tb60_43, tb72_43, tb80_50, tb120_72 };
enum TStahlMaterial : int32_t { smS235, smS355, smBenutzerdefiniert };
enum TProfil : int32_t {
  pf_Kein,
  pf_I,
  pf_IPE,
  pf_IPEo,
  pf_IPEv,
  pf_HEA,
  pf_HEB,
  pf_HEM,
  pf_RohrKreis,
  pf_RohrQuadrat,
  pf_RohrRechteck,
  pf_StabFlach,
  pf_StabVierkant
};

// The largest ordinal of each enumeration (for checks of values read back).
inline constexpr int32_t kFestigkeitsklasseMax = fkC50_60;
inline constexpr int32_t kTemperaturBereichMax = tb120_72;
inline constexpr int32_t kProfilMax = pf_StabVierkant;

// "No edge" / "no spacing" value of the extreme-value functions.
inline constexpr double kKeinWert = 1.7e308;

// Property ids of the input record.
namespace EingabeId {
inline constexpr int32_t Festigkeitsklasse = 0, Gerissen = 1, h = 2, c_links = 3, c_rechts = 4, c_oben = 5, c_unten = 6,
                         RandLinks = 7, RandRechts = 8, RandOben = 9, RandUnten = 10, Wassergefuellt = 11;
inline constexpr int32_t Bewehrung = 100, Dicht = 101, BewehrungVorhanden = 102;
inline constexpr int32_t LastArt = 200, N_d = 201, Vx_d = 202, Vy_d = 203, Mx_d = 204, My_d = 205, Mz_d = 206,
                         N_g = 207, Vx_g = 208, Vy_g = 209, Mx_g = 210, My_g = 211, Mz_g = 212, N_q = 213, Vx_q = 214,
                         Vy_q = 215, Mx_q = 216, My_q = 217, Mz_q = 218, gamma_g = 219, gamma_q = 220,
                         TemperaturBereich = 221, FeuerDauer = 222;
inline constexpr int32_t StahlMaterial = 300, StahlStreckgrenze = 301, AnkerplattenBreite = 302,
                         AnkerplattenLaenge = 303, AnkerplattenDicke = 304, Abstandsmontage = 305,
                         AnkerplattenForm = 306, alphaM = 307, AnkerplatteAmDuebel = 308, DurchgangslochOkay = 309,
                         e1 = 310, BerechneAnkerplattenDicke = 311, Unterfuettert = 312;
inline constexpr int32_t DuebelGUID = 400, DuebelGruppenTyp = 401, Geklemmt = 402, LanglochTyp = 403, ProduktGUID = 404,
                         AnkerstangeGUID = 405, sx = 406, sy = 407, GruppenPositionX = 408, GruppenPositionY = 409,
                         Festes_hef = 410, hef = 411;
inline constexpr int32_t ProjektTextErster = 500, ProjektTextLetzter = 523;
inline constexpr int32_t ProfilTyp = 600, ProfilName = 601, ProfilHoehe = 602, ProfilBreite = 603, ProfilDicke = 604,
                         ProfilWinkel = 605, ProfilPositionX = 606, ProfilPositionY = 607;
}  // namespace EingabeId

// The 24 project texts 500-523: Projekt_, Bauherr_, Planer_ and Firma_ ...
enum TProjektText : int32_t {
  Projekt_Name = 500,
  Projekt_Nummer,
  Projekt_Objekt,
  Projekt_Ort,
  Projekt_Termin,
  Projekt_Bemerkungen,
  Bauherr_Name,
  Bauherr_Kontakt,
  Bauherr_Adresse,
  Bauherr_Telefon,
  Bauherr_Fax,
  Bauherr_EMail,
  Planer_Name,
  Planer_Kontakt,
  Planer_Adresse,
  Planer_Telefon,
  Planer_Fax,
  Planer_EMail,
  Firma_Name,
  Firma_Kontakt,
  Firma_Adresse,
  Firma_Telefon,
  Firma_Fax,
  Firma_EMail
};

// The values of an input record, read only.
class TEingabeLesen : public TRecordLeser {
 public:
  using TRecordLeser::TRecordLeser;

  // ---- concrete member ----
  TFestigkeitsklasse Festigkeitsklasse() const;
  bool Gerissen() const { return GetBoolean(EingabeId::Gerissen); }
  double h() const { return GetDouble(EingabeId::h); }
  double c_links() const { return GetDouble(EingabeId::c_links); }
  double c_rechts() const { return GetDouble(EingabeId::c_rechts); }
  double c_oben() const { return GetDouble(EingabeId::c_oben); }
  double c_unten() const { return GetDouble(EingabeId::c_unten); }
  bool RandLinks() const { return GetBoolean(EingabeId::RandLinks); }
  bool RandRechts() const { return GetBoolean(EingabeId::RandRechts); }
  bool RandOben() const { return GetBoolean(EingabeId::RandOben); }
  bool RandUnten() const { return GetBoolean(EingabeId::RandUnten); }
  bool Wassergefuellt() const { return GetBoolean(EingabeId::Wassergefuellt); }
  // ---- reinforcement ----
  TBewehrung Bewehrung() const;
  bool Dicht() const { return GetBoolean(EingabeId::Dicht); }
  bool BewehrungVorhanden() const { return GetBoolean(EingabeId::BewehrungVorhanden); }
  // ---- loads ----
  TLastArt LastArt() const;
  // Design values 201-206: stored as given.
  double N_d() const { return GetDouble(EingabeId::N_d); }
  double Vx_d() const { return GetDouble(EingabeId::Vx_d); }
  double Vy_d() const { return GetDouble(EingabeId::Vy_d); }
  double Mx_d() const { return GetDouble(EingabeId::Mx_d); }
  double My_d() const { return GetDouble(EingabeId::My_d); }
  double Mz_d() const { return GetDouble(EingabeId::Mz_d); }
  // Characteristic loads 207-218 (component 0..5 = N, Vx, Vy, Mx, My, Mz):
  // writing one recomputes the design value X_d = gamma_g X_g + gamma_q X_q.
  double Last_g(int komponente) const { return GetDouble(EingabeId::N_g + komponente); }
  double Last_q(int komponente) const { return GetDouble(EingabeId::N_q + komponente); }
  double Last_d(int komponente) const { return GetDouble(EingabeId::N_d + komponente); }
  // A load of the kind 'd' (design), 'g' (permanent) or 'q' (variable).
  double Last(char art, int komponente) const;
  double N_g() const { return Last_g(0); }
  double N_q() const { return Last_q(0); }
  double gamma_g() const { return GetDouble(EingabeId::gamma_g); }
  double gamma_q() const { return GetDouble(EingabeId::gamma_q); }
  TTemperaturBereich TemperaturBereich() const;
  double FeuerDauer() const { return GetDouble(EingabeId::FeuerDauer); }
  // ---- plate and steel ----
  TStahlMaterial StahlMaterial() const;
  double StahlStreckgrenze() const { return GetDouble(EingabeId::StahlStreckgrenze); }
  double AnkerplattenBreite() const { return GetDouble(EingabeId::AnkerplattenBreite); }
  double AnkerplattenLaenge() const { return GetDouble(EingabeId::AnkerplattenLaenge); }
  double AnkerplattenDicke() const { return GetDouble(EingabeId::AnkerplattenDicke); }
  bool Abstandsmontage() const { return GetBoolean(EingabeId::Abstandsmontage); }
  TAnkerplattenForm AnkerplattenForm() const;
  // 2.0 when grouted; the stored value with stand-off installation; else 1.0.
  double alphaM() const;
  bool AnkerplatteAmDuebel() const { return GetBoolean(EingabeId::AnkerplatteAmDuebel); }
  bool DurchgangslochOkay() const { return GetBoolean(EingabeId::DurchgangslochOkay); }
  // 0 without stand-off installation.
  double e1() const;
  bool BerechneAnkerplattenDicke() const { return GetBoolean(EingabeId::BerechneAnkerplattenDicke); }
  // False unless e1 (as read) is greater than 0.
  bool Unterfuettert() const;
  // ---- anchor group ----
  Guid DuebelGUID() const { return GetGuid(EingabeId::DuebelGUID); }
  TDuebelGruppe DuebelGruppenTyp() const;
  // False unless e1 > 0 and not grouted.
  bool Geklemmt() const;
  int32_t LanglochTyp() const { return GetInteger(EingabeId::LanglochTyp); }
  Guid ProduktGUID() const { return GetGuid(EingabeId::ProduktGUID); }
  Guid AnkerstangeGUID() const { return GetGuid(EingabeId::AnkerstangeGUID); }
  // 0 for the patterns without spacing in that direction.
  double sx() const;
  double sy() const;
  double GruppenPositionX() const { return GetDouble(EingabeId::GruppenPositionX); }
  double GruppenPositionY() const { return GetDouble(EingabeId::GruppenPositionY); }
  bool Festes_hef() const { return GetBoolean(EingabeId::Festes_hef); }
  // 0 unless the depth is fixed.
  double hef() const;
  // ---- project information ----
  std::u16string ProjektText(TProjektText id) const { return GetString(id); }
  // ---- profile ----
  TProfil ProfilTyp() const;
  std::u16string ProfilName() const { return GetString(EingabeId::ProfilName); }
  double ProfilHoehe() const { return GetDouble(EingabeId::ProfilHoehe); }
  double ProfilBreite() const { return GetDouble(EingabeId::ProfilBreite); }
  double ProfilDicke() const { return GetDouble(EingabeId::ProfilDicke); }
  double ProfilWinkel() const { return GetDouble(EingabeId::ProfilWinkel); }
  double ProfilPositionX() const { return GetDouble(EingabeId::ProfilPositionX); }
  double ProfilPositionY() const { return GetDouble(EingabeId::ProfilPositionY); }
  // ---- derived values ----
  double c_max() const;
  double c_min() const;
  double s_max() const;
  double s_min() const;
  double s_mean() const;
  int32_t DuebelAnzahl() const;
  int32_t RandAnzahl() const;
  double fck_cube() const;
  double KurzzeitTemperatur() const;
  double LangzeitTemperatur() const;

  // The first stored number that is not finite, by id; -1 when all are
  // finite. Values from a file pass this check before any design.
  int32_t FirstNonFiniteValue() const;

 protected:
  double LengthForWidth(double width) const;
  double WidthForLength(double length) const;
};

// A writable input record: the values and their setters.
class TEingabe : public TSchreibsicht<TEingabeLesen> {
 public:
  using TSchreibsicht::TSchreibsicht;

  // ---- concrete member ----
  void SetFestigkeitsklasse(TFestigkeitsklasse v) { SetInteger(EingabeId::Festigkeitsklasse, v); }
  void SetGerissen(bool v) { SetBoolean(EingabeId::Gerissen, v); }
  void Seth(double v) { SetDouble(EingabeId::h, v); }
  void Setc_links(double v) { SetDouble(EingabeId::c_links, v); }
  void Setc_rechts(double v) { SetDouble(EingabeId::c_rechts, v); }
  void Setc_oben(double v) { SetDouble(EingabeId::c_oben, v); }
  void Setc_unten(double v) { SetDouble(EingabeId::c_unten, v); }
  void SetRandLinks(bool v) { SetBoolean(EingabeId::RandLinks, v); }
  void SetRandRechts(bool v) { SetBoolean(EingabeId::RandRechts, v); }
  void SetRandOben(bool v) { SetBoolean(EingabeId::RandOben, v); }
  void SetRandUnten(bool v) { SetBoolean(EingabeId::RandUnten, v); }
  void SetWassergefuellt(bool v) { SetBoolean(EingabeId::Wassergefuellt, v); }
  // ---- reinforcement ----
  void SetBewehrung(TBewehrung v) { SetInteger(EingabeId::Bewehrung, v); }
  void SetDicht(bool v) { SetBoolean(EingabeId::Dicht, v); }
  void SetBewehrungVorhanden(bool v) { SetBoolean(EingabeId::BewehrungVorhanden, v); }
  // ---- loads ----
  // laCharakteristisch clears all 18 loads (also when it already was set).
  void SetLastArt(TLastArt v);
  void SetN_d(double v) { SetDouble(EingabeId::N_d, v); }
  void SetVx_d(double v) { SetDouble(EingabeId::Vx_d, v); }
  void SetVy_d(double v) { SetDouble(EingabeId::Vy_d, v); }
  void SetMx_d(double v) { SetDouble(EingabeId::Mx_d, v); }
  void SetMy_d(double v) { SetDouble(EingabeId::My_d, v); }
  void SetMz_d(double v) { SetDouble(EingabeId::Mz_d, v); }
  void SetLast_g(int komponente, double v);
  void SetLast_q(int komponente, double v);
  void SetLast(char art, int komponente, double v);
  void SetN_g(double v) { SetLast_g(0, v); }
  void SetN_q(double v) { SetLast_q(0, v); }
  void Setgamma_g(double v);
  void Setgamma_q(double v);
  void SetTemperaturBereich(TTemperaturBereich v) { SetInteger(EingabeId::TemperaturBereich, v); }
  void SetFeuerDauer(double v) { SetDouble(EingabeId::FeuerDauer, v); }
  // Sets the 18 loads 201-218 to 0; the partial factors stay.
  void LastenLoeschen();
  // ---- plate and steel ----
  // smS235 / smS355 set the yield strength; user-defined keeps it.
  void SetStahlMaterial(TStahlMaterial v);
  void SetStahlStreckgrenze(double v) { SetDouble(EingabeId::StahlStreckgrenze, v); }
  // The length follows the plate form.
  void SetAnkerplattenBreite(double v);
  // The width follows the plate form.
  void SetAnkerplattenLaenge(double v);
  void SetAnkerplattenDicke(double v) { SetDouble(EingabeId::AnkerplattenDicke, v); }
  void SetAbstandsmontage(bool v) { SetBoolean(EingabeId::Abstandsmontage, v); }
  // The length follows the new form.
  void SetAnkerplattenForm(TAnkerplattenForm v);
  void SetalphaM(double v) { SetDouble(EingabeId::alphaM, v); }
  void SetAnkerplatteAmDuebel(bool v) { SetBoolean(EingabeId::AnkerplatteAmDuebel, v); }
  void SetDurchgangslochOkay(bool v) { SetBoolean(EingabeId::DurchgangslochOkay, v); }
  void Sete1(double v) { SetDouble(EingabeId::e1, v); }
  void SetBerechneAnkerplattenDicke(bool v) { SetBoolean(EingabeId::BerechneAnkerplattenDicke, v); }
  void SetUnterfuettert(bool v) { SetBoolean(EingabeId::Unterfuettert, v); }
  // ---- anchor group ----
  void SetDuebelGUID(const Guid& v) { SetGuid(EingabeId::DuebelGUID, v); }
  void SetDuebelGruppenTyp(TDuebelGruppe v) { SetInteger(EingabeId::DuebelGruppenTyp, v); }
  void SetGeklemmt(bool v) { SetBoolean(EingabeId::Geklemmt, v); }
  void SetLanglochTyp(int32_t v) { SetInteger(EingabeId::LanglochTyp, v); }
  void SetProduktGUID(const Guid& v) { SetGuid(EingabeId::ProduktGUID, v); }
  void SetAnkerstangeGUID(const Guid& v) { SetGuid(EingabeId::AnkerstangeGUID, v); }
  void Setsx(double v) { SetDouble(EingabeId::sx, v); }
  void Setsy(double v) { SetDouble(EingabeId::sy, v); }
  void SetGruppenPositionX(double v) { SetDouble(EingabeId::GruppenPositionX, v); }
  void SetGruppenPositionY(double v) { SetDouble(EingabeId::GruppenPositionY, v); }
  void SetFestes_hef(bool v) { SetBoolean(EingabeId::Festes_hef, v); }
  void Sethef(double v) { SetDouble(EingabeId::hef, v); }
  // ---- project information ----
  void SetProjektText(TProjektText id, const std::u16string& v) { SetString(id, v); }
  // ---- profile ----
  void SetProfilTyp(TProfil v) { SetInteger(EingabeId::ProfilTyp, v); }
  void SetProfilName(const std::u16string& v) { SetString(EingabeId::ProfilName, v); }
  void SetProfilHoehe(double v) { SetDouble(EingabeId::ProfilHoehe, v); }
  void SetProfilBreite(double v) { SetDouble(EingabeId::ProfilBreite, v); }
  void SetProfilDicke(double v) { SetDouble(EingabeId::ProfilDicke, v); }
  void SetProfilWinkel(double v) { SetDouble(EingabeId::ProfilWinkel, v); }
  void SetProfilPositionX(double v) { SetDouble(EingabeId::ProfilPositionX, v); }
  void SetProfilPositionY(double v) { SetDouble(EingabeId::ProfilPositionY, v); }

 private:
  void RecomputeDesignLoad(int komponente);
};

// The project document: an object list holding one input item (type id 0).
class TProjektListe : public store::TUniversalList {
 public:
  // Creates the list and its input item (type id 0, empty name, the next
  // free negative id of the list).
  TProjektListe();
  // An empty list (for loading a file into it).
  struct Leer {};
  explicit TProjektListe(Leer) {}

  // The first item of type id 0 on the top level; an unbound view when the
  // list holds none. A const list gives it out to read only.
  TEingabeLesen Eingabe() const;
  TEingabe Eingabe();
};

}  // namespace velta::design
