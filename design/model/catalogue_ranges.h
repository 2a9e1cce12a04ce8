// The ranges of the catalogue's values that reach a design, through the
// parameter list (the anchor's approval values), the input checks (minimum
// spacings and edge distances, drill hole) or the result checks and the
// mortar quantity (clamping thicknesses, lengths, cartridge size), and the
// check of one record against them. The bounds are those the calculation
// libraries check (design/params/physical_ranges.h), so that a record the
// loader keeps is designed, never refused by a library or designed with a
// value no approval gives. A 0 that means something in the design keeps its
// meaning: a resistance of 0 is "no value" (the check is left out where the
// method says so), a clamping thickness of 0 is derived from the rod's
// length, a concrete factor of 0 is 1.0.
//
// An anchor's values are checked as its method reads them: every anchor its
// kind, method and steel; an anchor that can be offered (expansion or bonded
// anchor) the values of its method, and of an ETAG 001 Annex C anchor the
// characteristic distances its formulas give at its h_ef.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "design/model/catalogue.h"
#include "design/params/physical_ranges.h"
#include "objectstore/property.h"

namespace velta::design {

enum class TKatalogArt : uint8_t { Duebel, Produkt, Zubehoer, Profil };

// Methods whose anchors a row of an anchor value checks.
enum TVerfahrenMaske : uint8_t { vmEtag = 1, vmTr029 = 2, vmBeide = vmEtag | vmTr029, vmJedes = 4 | vmBeide };

struct TKatalogWert {
  TKatalogArt art;
  int32_t id;                 // property id; for a formula value the id of its formula
  store::TPropertyKind kind;  // the kind the record stores it as (pkDouble, pkLongInt)
  const char* symbol;         // "NRks", "scrN (s_cr,N at h_ef)"
  const char* einheit;        // "kN", "mm"; empty for none
  const TBereich* bereich;
  uint8_t verfahren;                      // anchors: TVerfahrenMaske; vmJedes also for anchors that cannot be offered
  double (*formel)(const TDuebelLesen&);  // a value computed from the record, else nullptr
};

// Every row, anchors first, then articles, accessories and rods, profiles.
std::span<const TKatalogWert> KatalogWerte();

// The first value of the record that lies outside its range, as
// "the value NRks (300) = -5 kN lies outside its range 0 kN <= NRks <= 20000
// kN", or that is stored as another kind than a number of its row, or (a
// TR 029 anchor) a largest embedment depth below the smallest; empty when
// every value is inside. A value the record lacks reads 0.
std::string KatalogWertAusserhalb(const TDuebelLesen& duebel);
// Only the anchor's kind, method and steel (which the pruning of the
// anchors that cannot be offered reads).
std::string KatalogArtAusserhalb(const TDuebelLesen& duebel);
std::string KatalogWertAusserhalb(const TProduktLesen& produkt);
std::string KatalogWertAusserhalb(const TZubehoerteilLesen& zubehoerteil);
// A profile record of "Profile.db" (height, width, thickness).
std::string ProfilWertAusserhalb(const store::TUniversalObject& profil);

}  // namespace velta::design
