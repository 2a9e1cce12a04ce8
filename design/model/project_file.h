// The one project of the backend: the project list with its input record,
// the start values of a new project, project files ("vpj") and the modified
// flag.
//
// A project file is the store's image of the project list, packed, without
// password, in the current image version; it is written to a temporary file
// beside the target and renamed over it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "design/model/eingabe.h"

namespace velta::design {

inline constexpr std::u16string_view kProjektDateiEndung = u"vpj";

// Writes the start values of a new project into the record, in the fixed
// order (the plate form before the plate sides).
void LadeStartwerte(TEingabe eingabe);

// What makes opening or saving refuse the record: its first value outside
// its range (input_ranges.h), a value the design reads that the record lacks,
// or any other stored number that is not finite, as the technical account
// ("property 2: h = -10 mm lies outside its range 0 mm < h ≤ 100000 mm",
// "property 307: the design reads α_M, which the record lacks"); empty when
// the record may be opened and saved.
std::u16string UngueltigerWert(const TEingabeLesen& eingabe);
// The same for the user, in the interface language ("h = -10 mm is outside
// the allowed range ...", "The value α_M is missing."); empty when the record
// may be opened and saved or the language library has no text.
std::u16string UngueltigerWertText(const TEingabeLesen& eingabe);

class TProjekt {
 public:
  // Creates the project list with its input record and sets the start values.
  TProjekt();
  ~TProjekt();
  TProjekt(const TProjekt&) = delete;
  TProjekt& operator=(const TProjekt&) = delete;

  TProjektListe& ProjektListe() { return *FProjektListe; }
  // The current input record; take it again after every open.
  TEingabe Eingabe() { return FEingabe; }
  TEingabeLesen Eingabe() const { return FEingabe; }

  bool Geaendert() const { return FGeaendert; }
  void SetGeaendert(bool v) { FGeaendert = v; }

  // Called after the input record was replaced or reset (new, open): the
  // backend carries the whole input into the parameter list and recalculates.
  std::function<void()> OnEingabeNachDLL;

  // Start values, the transfer, then Geaendert := False.
  void ProjektNeu();
  // Reads the file into a separate list; only when the whole file was read,
  // holds an input record and every value in it is finite and within its
  // range (UngueltigerWert is empty) does it replace the current project:
  // the values with a range that the file lacks and the design does not read
  // get their start values, then the transfer, then Geaendert := False.
  // Otherwise the current project stays as it was and the failure is reported
  // in the store's error mode (a message and False, or an exception): the
  // file cannot be read, is damaged or no project, was saved by a newer
  // version, or holds a value that cannot be designed, each said in the
  // interface language with what the user can do, and the store's or the
  // system's account of the failure as the details (user_message.h).
  bool ProjektOeffnen(const std::filesystem::path& datei);
  // Writes the file; Geaendert is cleared only after a successful write. A
  // record that opening would refuse is refused with the same description of
  // the value, and the file on disk is not touched. A failure (that, a
  // read-only file, a write that fails) is reported in the store's error
  // mode as opening reports its failures, and the project stays as it is,
  // still marked as changed.
  bool ProjektSpeichern(const std::filesystem::path& datei);

 private:
  std::unique_ptr<TProjektListe> FProjektListe;
  TEingabe FEingabe;
  bool FGeaendert = false;
};

}  // namespace velta::design
