// One design run on a parameter list and its results turned into the plain
// result record: the calculation libraries run on the list, then the summary
// utilisations (fractions) and the verification parts (as the libraries wrote
// them) are read from the list's result item.
#pragma once

#include "design/model/catalogue.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace velta::design {

// Runs the libraries on `list` with the design method index of `eo` (a result
// view on that list, reloaded afterwards) and fills `ergebnis` for the anchor
// `duebel`. Library errors pass on; `ergebnis` is then incomplete.
//
// The plate thickness that the plate library computed is returned in
// `berechnete_dicke` when the input asks for it (and 0 is left otherwise);
// the caller decides whether it belongs in the input record: only the
// backend's own recalculation writes it back, a candidate design never does.
void BerechneUndUebernehme(const TDuebelLesen& duebel, store::TUniversalList& list, TErgebnis& ergebnis,
                           DLLDatenstruktur::TErgebnisOld& eo, const TEingabeLesen& eingabe,
                           double* berechnete_dicke = nullptr);

// Only the reading half: the record from the list's result item after a run
// (`eo` bound to it), the depth taken for `duebel` from the geometry item.
void UebernehmeErgebnis(const TDuebelLesen& duebel, store::TUniversalList& list, TErgebnis& ergebnis,
                        const DLLDatenstruktur::TErgebnisOld& eo);

}  // namespace velta::design
