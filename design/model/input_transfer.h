// Carrying the project input and the chosen anchor's catalogue data into the
// parameter list, one group of values at a time, and the plate outline and
// slotted holes derived from the input. The backend's full transfer and its
// property setters are built from these routines, so that a setter writes
// exactly what the full transfer would write for the record as it stands.
//
// Values that go into an integer value of the list are rounded half to even;
// the edge distance of a concrete edge that is not present goes in as 10000.
#pragma once

#include <cstdint>

#include "design/model/catalogue.h"
#include "design/model/eingabe.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "geometry/types.h"

namespace velta::design {

// Direction of the slotted hole of one anchor.
enum TLanglochRichtung : uint8_t { lr_Keine, lr_h, lr_v };

// The edge distance of a missing concrete edge in the geometry item, mm.
inline constexpr int32_t kKeinRand = 10000;

// Rounded half to even for an integer value of the list; a value that is not
// finite or does not fit raises platform::ConversionError naming the value.
int32_t RundeNachDLL(double v, const char* name);

// The values of the input record that reach the list only as whole numbers
// (rounded by the transfer): the member thickness, the four edge distances,
// the plate's width and length, the spacings, the group's and the profile's
// position (in mm), the fixed embedment depth, the stand-off (mm), the
// yield strength of the plate (N/mm²) and the fire duration (min). Every
// other number reaches the list as it is.
bool GanzzahligGetragen(int32_t id);
// The value that the list carries for the record's value `v` under `id`:
// rounded half to even (a zero without its sign) for the ids above, `v`
// itself otherwise and for a value that is not finite.
double GetragenerWert(int32_t id, double v);
// Sets every value of the record that the list carries whole, and that the
// record holds as a floating-point number, to the value the list carries, so
// that the record, its fields, its drawing and its report hold what is
// designed. Whether any value changed.
bool AufGetrageneWerte(TEingabe e);

// The geometry type code of the input's plate form and anchor group.
int32_t GeometrieTyp(const TEingabeLesen& e);

// Spacings, margins and group position into the geometry item, then the
// anchors rebuilt from it (every per-anchor value of the last run is gone).
void AbstaendeNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TGeometrie& geo, DLLDatenstruktur::TDuebelList& dl);

// The outline of the anchor plate in plate coordinates.
geo::TPointList BerechneAnkerplattenPunkte(const TEingabeLesen& e);

// The slotted holes of an anchor group and slotted-hole type.
TLangLoecher LanglochSet(TDuebelGruppe gruppe, int32_t typ);
void LanglochNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TGeometrie& geo);
// The slotted-hole direction of anchor `index` (0-based); lr_Keine beyond 7.
TLanglochRichtung GetLanglochRichtung(TLangLoecher set, int32_t index);

// The four concrete edges into c1 (left), c2 (right), c3 (bottom), c4 (top).
void RaenderNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TGeometrie& geo);
// Temperatures of the range into the loads item.
void TemperaturNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TBelastung& bel);
// The concrete class as its text, then the concrete values of the class.
void FestigkeitsklasseNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TMaterial& ma,
                              const DLLDatenstruktur::TDuebelList& dl);
void BewehrungNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TMaterial& ma);
// The six design loads, each under the libraries' name of its load (load_axes.h).
void BemessungslastenNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TBelastung& bel);
// The twelve characteristic loads and the two partial factors.
void CharakteristischeLastenNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TBelastung& bel);
// Sets the eighteen load values to 0; the partial factors and flags stay.
void LastenNachDLLLoeschen(DLLDatenstruktur::TBelastung& bel);
// Stand-off installation: e1 (rounded), alphaM and clamping.
void AbstandsmontageNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TDuebelList& dl);
// The load point: the profile position (rounded) into ey, ez.
void ProfilPositionNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TGeometrie& geo);
// Plate width and length into b and d (rounded).
void AnkerplattenMasseNachDLL(const TEingabeLesen& e, DLLDatenstruktur::TGeometrie& geo);

// The catalogue data of the anchor into the anchor list, the design method
// index of the result item and the concrete values of the material item, all
// three views on one parameter list. Nothing happens without an anchor.
void DuebelNachDLL(const TDuebelLesen& duebel, const TEingabeLesen& e, DLLDatenstruktur::TDuebelList& dl,
                   DLLDatenstruktur::TErgebnisOld& eo, DLLDatenstruktur::TMaterial& ma);

}  // namespace velta::design
