/*
 * Fills a new project's record, checks a record's values, and opens and saves project files around
 * that check. One search finds the first bad value, and two functions word it: technically for the
 * details, in the interface language for the message. Opening builds a separate list and swaps it
 * in only after the checks have passed; saving checks before it writes. A reported failure
 * therefore leaves the project and its modified flag as they were. FEingabe is a view into
 * FProjektListe and has to be taken again whenever the list is replaced.
 */
#include "design/model/project_file.h"

#include <vector>

#include "design/model/display_texts.h"
#include "design/model/input_ranges.h"
#include "design/model/user_message.h"
#include "language/text_ids.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velta::design {

// Runs on a fresh record and, through ProjektNeu, on one already in use. A value left out here
// would keep what the previous project held, so a new input property needs its start value added.
// A view without a node is left alone.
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

namespace {

// The first value that makes opening or saving refuse the record.
struct TWertFehler {
  enum Art : uint8_t { keiner, fehlt, andere_art, ausserhalb, keine_zahl };
  Art art = keiner;
  // Set for fehlt, andere_art and ausserhalb; null for keiner and keine_zahl, where only the id
  // may be used.
  const TWertebereich* bereich = nullptr;
  int32_t id = 0;
};

// Values with a range are searched first, so a non-finite number elsewhere is named only when all
// of those pass. A view without a node counts as having no error.
TWertFehler ErsterWertFehler(const TEingabeLesen& e) {
  if (!e) return {};
  if (const TWertebereich* b = ErsterWertAusserhalb(e)) {
    // A value the design reads and the record lacks is named as missing.
    if (!WertVorhanden(e, *b)) return {TWertFehler::fehlt, b, b->id};
    // The order narrows the cause: ausserhalb is what remains once the value is known to be
    // present and a number, so its message can print the stored value.
    if (WertAndererArt(e, *b)) return {TWertFehler::andere_art, b, b->id};
    return {TWertFehler::ausserhalb, b, b->id};
  }
  // A negative id means that nothing was found; 0 is a hit like any other id.
  if (const int32_t id = e.FirstNonFiniteValue(); id >= 0) return {TWertFehler::keine_zahl, nullptr, id};
  return {};
}

std::u16string Zahl(int64_t v) { return platform::Utf8ToUtf16(std::to_string(v)); }

// The name of the file as the messages give it.
std::u16string DateiName(const std::filesystem::path& datei) { return platform::Utf8ToUtf16(datei.string()); }

}  // namespace

std::u16string UngueltigerWert(const TEingabeLesen& e) {
  const TWertFehler f = ErsterWertFehler(e);
  const std::u16string eigenschaft = u"property " + Zahl(f.id) + u": ";
  switch (f.art) {
    case TWertFehler::keiner: return {};
    case TWertFehler::fehlt:
      return eigenschaft + u"the design reads " + f.bereich->symbol + u", which the record lacks";
    case TWertFehler::andere_art: return eigenschaft + f.bereich->symbol + u" is stored as another kind than a number";
    case TWertFehler::ausserhalb: {
      const platform::UniFormatSettings& s = platform::UniFormat();
      std::u16string wert = std::u16string(f.bereich->symbol) + u" = " +
                            platform::FormatGeneralExact(GespeicherterWert(e, *f.bereich), s);
      // A value without a unit ends after its number, with no trailing space.
      if (*f.bereich->einheit != 0) wert += u" " + std::u16string(f.bereich->einheit);
      return eigenschaft + wert + u" lies outside its range " + BereichText(*f.bereich, s);
    }
    case TWertFehler::keine_zahl: return eigenschaft + u"the value is not a finite number";
  }
  return {};
}

// Repeats the search of UngueltigerWert, so both describe the same value as long as the record is
// not changed between the two calls.
std::u16string UngueltigerWertText(const TEingabeLesen& e) {
  const TWertFehler f = ErsterWertFehler(e);
  switch (f.art) {
    case TWertFehler::keiner: return {};
    case TWertFehler::fehlt: return Meldungstext(text::kProjektWertFehlt, {f.bereich->symbol});
    case TWertFehler::andere_art: return Meldungstext(text::kProjektWertAndereArt, {f.bereich->symbol});
    case TWertFehler::ausserhalb:
      // Without the library's text the result is empty although the value is wrong. Whether a
      // record is acceptable must therefore be decided by UngueltigerWert, as opening and saving
      // do.
      return TToStr::Text(text::kWertAusserhalbBereich).empty()
                 ? std::u16string()
                 : AusserhalbText(*f.bereich, GespeicherterWert(e, *f.bereich));
    case TWertFehler::keine_zahl: return Meldungstext(text::kProjektWertKeineZahl, {f.id});
  }
  return {};
}

// OnEingabeNachDLL cannot be set yet, so these start values are not transferred; the first
// transfer comes with ProjektNeu or an open.
TProjekt::TProjekt() : FProjektListe(std::make_unique<TProjektListe>()) {
  FEingabe = FProjektListe->Eingabe();
  LadeStartwerte(FEingabe);
}

TProjekt::~TProjekt() = default;

// Resets the record in place: the list stays the same object, so views taken earlier remain valid,
// unlike after an open.
void TProjekt::ProjektNeu() {
  LadeStartwerte(FEingabe);
  if (OnEingabeNachDLL) OnEingabeNachDLL();
  // Cleared after the callback, so that a change flagged during the transfer does not mark a new
  // project as modified.
  FGeaendert = false;
}

bool TProjekt::ProjektOeffnen(const std::filesystem::path& datei) {
  const std::u16string name = DateiName(datei);
  using store::EUniListReadError;
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(datei, store::kMaxImageFileSize);
  } catch (const std::exception& e) {
    MeldeFehler<EUniListReadError>(Meldungstext(text::kProjektUnlesbar, {name}), platform::Utf8ToUtf16(e.what()));
    return false;
  }
  // The store's own account of a failure becomes the details of the
  // message, which says in the user's language what happened.
  auto neu = std::make_unique<TProjektListe>(TProjektListe::Leer{});
  // Returns False so that each caller can report and leave in one statement.
  const auto beschaedigt = [&name](const std::u16string& details) {
    MeldeFehler<EUniListReadError>(Meldungstext(text::kProjektBeschaedigt, {name}), details);
    return false;
  };
  try {
    // Makes the store throw while loading. The guard ends with the try block, before a handler
    // runs, so the handlers report in the error mode the caller had set.
    store::UniExceptionModeGuard fehler_werfen;
    if (neu->LoadImage(bytes, u"", nullptr, store::kMaxImageFileSize) != store::kLoadOk) {
      return beschaedigt(u"the file is no project list");
    }
  } catch (const store::EUniListVersionError& e) {
    MeldeFehler<store::EUniListVersionError>(Meldungstext(text::kProjektNeuereVersion, {name}), e.Message());
    return false;
  } catch (const store::EUniListError& e) {
    return beschaedigt(e.Message());
  }
  TEingabe eingabe = neu->Eingabe();
  if (!eingabe) return beschaedigt(u"the file holds no project input (an object of type 0)");
  // Must come before the missing values are filled in: afterwards a value the design reads but the
  // file lacks would have become a start value and passed unnoticed.
  if (const std::u16string fehler = UngueltigerWert(eingabe); !fehler.empty()) {
    MeldeFehler<EUniListReadError>(Meldungstext(text::kProjektWertUngueltig, {name, UngueltigerWertText(eingabe)}),
                                   fehler);
    return false;
  }
  // A value the design does not read may be missing: it starts where a new
  // project starts once the user switches it on.
  FehlendeWerteErgaenzen(eingabe);
  // Destroys the old list and with it the node FEingabe still points to; the view is renewed
  // before the callback can read it.
  FProjektListe = std::move(neu);
  FEingabe = FProjektListe->Eingabe();
  if (OnEingabeNachDLL) OnEingabeNachDLL();
  FGeaendert = false;
  return true;
}

bool TProjekt::ProjektSpeichern(const std::filesystem::path& datei) {
  const std::u16string name = DateiName(datei);
  using store::EUniListWriteError;
  // The atomic save would rename over a read-only file: refuse it as the
  // store's own file save does, and keep the file.
  if (store::FileIsReadOnly(datei.string())) {
    MeldeFehler<EUniListWriteError>(
        Meldungstext(text::kProjektSchreibgeschuetzt, {name}),
        store::U16Format(
            store::U16("Die Datei >%s< ist schreibgeschützt vorhanden und kann nicht überschrieben werden."), {name}));
    return false;
  }
  // What opening would refuse is never written: the file on disk stays.
  if (const std::u16string fehler = UngueltigerWert(FEingabe); !fehler.empty()) {
    MeldeFehler<EUniListWriteError>(
        Meldungstext(text::kProjektWertNichtGespeichert, {name, UngueltigerWertText(FEingabe)}), fehler);
    return false;
  }
  // The whole image is built in memory first, so a list that cannot be packed leaves the disk
  // untouched.
  std::vector<uint8_t> image;
  if (!FProjektListe->SaveTo_ExternMemoryStream(image, true, u"", 0)) return false;
  try {
    // Saves that were killed before their rename left their temporaries
    // (as large as a project) beside the file: this save clears them away.
    platform::RemoveStaleTemporaries(datei);
    // Follows the clearing, which thus cannot meet this save's own temporary; an exception from
    // either step is reported as a failed save.
    platform::WriteFileAtomic(datei, image);
  } catch (const std::exception& e) {
    MeldeFehler<EUniListWriteError>(Meldungstext(text::kProjektNichtGespeichert, {name}),
                                    platform::Utf8ToUtf16(e.what()));
    return false;
  }
  // Every failure above leaves earlier, so the project stays marked as changed until the file is
  // written.
  FGeaendert = false;
  return true;
}

}  // namespace velta::design
