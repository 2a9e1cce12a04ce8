#include "design/model/project_file.h"

#include <vector>

#include "design/model/input_ranges.h"
#include "objectstore/settings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velta::design {

void LadeStartwerte(TEingabe e) {
  if (!e) return;
  // 1
  e.SetFestigkeitsklasse(fkC20_25);
  e.SetGerissen(false);
  e.Seth(260);
  // 2
  e.Setc_links(300);
  e.Setc_rechts(300);
  e.Setc_oben(300);
  e.Setc_unten(300);
  e.SetRandLinks(true);
  e.SetRandRechts(true);
  e.SetRandOben(true);
  e.SetRandUnten(true);
  e.SetWassergefuellt(false);
  // 3
  e.SetBewehrung(bwKeine);
  e.SetDicht(false);
  e.SetBewehrungVorhanden(true);
  // 4
  e.SetLastArt(laBemessung);
  e.LastenLoeschen();
  e.Setgamma_g(1.35);
  e.Setgamma_q(1.5);
  // 5
  e.SetTemperaturBereich(tbKein);
  e.SetFeuerDauer(0);
  // 6
  e.SetStahlMaterial(smS355);
  // 7: the form first, so that the sides are not coupled by the old form
  e.SetAnkerplattenForm(afRechteck);
  e.SetAnkerplattenBreite(300);
  e.SetAnkerplattenLaenge(300);
  e.SetAnkerplattenDicke(10);
  // 8
  e.SetAbstandsmontage(false);
  e.SetalphaM(1);
  e.SetAnkerplatteAmDuebel(true);
  e.SetDurchgangslochOkay(true);
  e.Sete1(0);
  e.SetBerechneAnkerplattenDicke(false);
  e.SetUnterfuettert(false);
  // 9
  e.SetDuebelGUID(Guid{});
  e.SetProduktGUID(Guid{});
  e.SetAnkerstangeGUID(Guid{});
  // 10
  e.SetDuebelGruppenTyp(dg_1);
  e.SetGeklemmt(false);
  e.SetLanglochTyp(0);
  e.Setsx(100);
  e.Setsy(100);
  e.SetGruppenPositionX(0);
  e.SetGruppenPositionY(0);
  e.SetFestes_hef(false);
  e.Sethef(120);
  // 11
  for (int32_t id = EingabeId::ProjektTextErster; id <= EingabeId::ProjektTextLetzter; ++id) e.SetString(id, u"");
  // 12
  e.SetProfilTyp(pf_Kein);
  e.SetProfilName(u"");
  e.SetProfilHoehe(0);
  e.SetProfilBreite(0);
  e.SetProfilDicke(0);
  e.SetProfilWinkel(0);
  e.SetProfilPositionX(0);
  e.SetProfilPositionY(0);
}

std::u16string UngueltigerWert(const TEingabeLesen& e) {
  if (!e) return {};
  if (const TWertebereich* b = ErsterWertAusserhalb(e)) {
    const std::u16string id = platform::Utf8ToUtf16(std::to_string(b->id));
    // A value the design reads and the record lacks is named as missing.
    if (!WertVorhanden(e, *b)) return u"keinen Wert für " + std::u16string(b->symbol) + u" (Eigenschaft " + id + u")";
    if (WertAndererArt(e, *b)) {
      return u"einen Wert anderer Art für " + std::u16string(b->symbol) + u" (Eigenschaft " + id + u")";
    }
    return u"einen ungültigen Zahlenwert (Eigenschaft " + id + u": " + AusserhalbText(*b, GespeicherterWert(e, *b)) +
           u")";
  }
  if (const int32_t id = e.FirstNonFiniteValue(); id >= 0) {
    return u"einen ungültigen Zahlenwert (Eigenschaft " + platform::Utf8ToUtf16(std::to_string(id)) + u")";
  }
  return {};
}

TProjekt::TProjekt() : FProjektListe(std::make_unique<TProjektListe>()) {
  FEingabe = FProjektListe->Eingabe();
  LadeStartwerte(FEingabe);
}

TProjekt::~TProjekt() = default;

void TProjekt::ProjektNeu() {
  LadeStartwerte(FEingabe);
  if (OnEingabeNachDLL) OnEingabeNachDLL();
  FGeaendert = false;
}

bool TProjekt::ProjektOeffnen(const std::filesystem::path& datei) {
  auto neu = std::make_unique<TProjektListe>(TProjektListe::Leer{});
  const std::u16string name = platform::Utf8ToUtf16(datei.string());
  if (!neu->LoadFrom_File(datei.string(), u"", false)) return false;
  const TEingabe eingabe = neu->Eingabe();
  if (!eingabe) {
    store::ReportUniError<store::EUniListReadError>(u"Die Datei >" + name +
                                                    u"< enthält keine Projekteingabe und wurde nicht geöffnet.");
    return false;
  }
  if (const std::u16string fehler = UngueltigerWert(eingabe); !fehler.empty()) {
    store::ReportUniError<store::EUniListReadError>(u"Die Datei >" + name + u"< enthält " + fehler +
                                                    u" und wurde nicht geöffnet.");
    return false;
  }
  // A value the design does not read may be missing: it starts where a new
  // project starts once the user switches it on.
  FehlendeWerteErgaenzen(eingabe);
  FProjektListe = std::move(neu);
  FEingabe = FProjektListe->Eingabe();
  if (OnEingabeNachDLL) OnEingabeNachDLL();
  FGeaendert = false;
  return true;
}

bool TProjekt::ProjektSpeichern(const std::filesystem::path& datei) {
  // The atomic save would rename over a read-only file: refuse it as the
  // store's own file save does, and keep the file.
  if (store::FileIsReadOnly(datei.string())) {
    store::ReportUniError<store::EUniListWriteError>(store::U16Format(
        store::U16("Die Datei >%s< ist schreibgeschützt vorhanden und kann nicht überschrieben werden."),
        {platform::Utf8ToUtf16(datei.string())}));
    return false;
  }
  // What opening would refuse is never written: the file on disk stays.
  if (const std::u16string fehler = UngueltigerWert(FEingabe); !fehler.empty()) {
    store::ReportUniError<store::EUniListWriteError>(u"Das Projekt enthält " + fehler +
                                                     u" und wurde nicht in die Datei >" +
                                                     platform::Utf8ToUtf16(datei.string()) + u"< gespeichert.");
    return false;
  }
  std::vector<uint8_t> image;
  if (!FProjektListe->SaveTo_ExternMemoryStream(image, true, u"", 0)) return false;
  try {
    // Saves that were killed before their rename left their temporaries
    // (as large as a project) beside the file: this save clears them away.
    platform::RemoveStaleTemporaries(datei);
    platform::WriteFileAtomic(datei, image);
  } catch (const std::exception& e) {
    store::ReportUniError<store::EUniListWriteError>(u"Das Projekt wurde nicht in die Datei >" +
                                                     platform::Utf8ToUtf16(datei.string()) + u"< gespeichert.\r\n" +
                                                     platform::Utf8ToUtf16(e.what()));
    return false;
  }
  FGeaendert = false;
  return true;
}

}  // namespace velta::design
