// The two checks around a design run. PruefeEingabe runs before every run and
// fills an error list; while it holds an error the calculation libraries are
// not called. PruefeErgebnis runs after a successful run and adds the errors
// that only the result can show, among them a result that is not a finite
// number (which never counts as verified).
#pragma once

#include <span>

#include "design/model/catalogue.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/params/param_list.h"
#include "geometry/types.h"

namespace velta::design {

// What the input check reads besides the input record and the anchor: the
// plate outline and the anchors of the backend's parameter list with their
// slotted holes, and whether the profile stands at angle 0.
struct TPruefDaten {
  std::span<const geo::TPoint3D> AnkerplattenPunkte;
  const DLLDatenstruktur::TDuebelList* Duebel = nullptr;
  TLangLoecher Langloecher;
  bool ProfilEinbaurichtung = true;
};

// True when the anchor plate reaches beyond a concrete edge that is present
// (anchors from the parameter list, plate from the input record).
bool AnkerplattenUeberstand(const TEingabeLesen& e, const DLLDatenstruktur::TDuebelList& dl);
bool AnkerplattenUeberstand(const TEingabeLesen& e, std::span<const TDuebelPoint2D> anker);

// The extreme anchors of the anchor list (the first of equals in index
// order), as plate points (x, y, 0).
geo::TPoint3D DuebelVorn(const DLLDatenstruktur::TDuebelList& dl);
geo::TPoint3D DuebelHinten(const DLLDatenstruktur::TDuebelList& dl);
geo::TPoint3D DuebelLinks(const DLLDatenstruktur::TDuebelList& dl);
geo::TPoint3D DuebelRechts(const DLLDatenstruktur::TDuebelList& dl);
// The same over the anchor positions in anchor order.
geo::TPoint3D DuebelVorn(std::span<const TDuebelPoint2D> anker);
geo::TPoint3D DuebelHinten(std::span<const TDuebelPoint2D> anker);
geo::TPoint3D DuebelLinks(std::span<const TDuebelPoint2D> anker);
geo::TPoint3D DuebelRechts(std::span<const TDuebelPoint2D> anker);

// The required edge distance and spacing of the anchor for the input's
// smallest edge distance and spacing (interpolated between the anchor's two
// pairs), unrounded.
struct TMindestabstaende {
  double s_req = 0;
  double c_req = 0;
};
TMindestabstaende Mindestabstaende(const TDuebelLesen& d, double c_min, double s_min);

// Clears the list, then adds one feEingabeAusserhalb per value of the record
// outside its range (input_ranges.h), then every input error in the fixed
// order. An empty anchor adds feKeinDuebel and ends the check.
void PruefeEingabe(const TEingabeLesen& e, const TDuebelLesen& duebel, const TPruefDaten& daten, TFehlerListe& fehler);

// Adds the errors of the result (never clears). `dl` is the backend's anchor
// list (also for a candidate's result).
void PruefeErgebnis(const TEingabeLesen& e, const TErgebnis& ergebnis, const TProduktLesen& produkt,
                    const TZubehoerteilLesen& ankerstange, const DLLDatenstruktur::TDuebelList& dl,
                    TFehlerListe& fehler);

// True when every utilisation of the record is a finite number.
bool ErgebnisEndlich(const TErgebnis& ergebnis);

}  // namespace velta::design
