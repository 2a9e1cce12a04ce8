// A project input record, a catalogue anchor, article and rod, and a
// parameter list whose geometry and anchors follow the input, for the tests
// of the input checks, the transfer and the result mapping.
#pragma once

#include <string>

#include "design/model/catalogue.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/model/input_checks.h"
#include "design/model/input_transfer.h"
#include "design/model/project_file.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace velta::design::testing {

struct EingabeUndListe {
  TProjektListe projekt;
  TEingabe e = projekt.Eingabe();
  TDuebelListe duebel_liste;
  TProduktListe produkt_liste;
  TZubehoerListe zubehoer_liste;
  TDuebel duebel;
  store::TUniversalList pl;
  DLLDatenstruktur::TGeometrie geo{&pl};
  DLLDatenstruktur::TDuebelList dl{&pl};
  DLLDatenstruktur::TMaterial ma{&pl};
  DLLDatenstruktur::TBelastung bel{&pl};
  DLLDatenstruktur::TErgebnisOld eo{&pl};
  TFehlerListe fehler;

  EingabeUndListe() {
    LadeStartwerte(e);
    e.SetN_d(10000);
    CreateParameterListItems(pl);
    geo.LoadGeometrieFromUniList(&pl);
    dl.LoadDuebelListFromUniList(&pl);
    ma.LoadMaterialFromUniList(&pl);
    bel.LoadBelastungFromUniList(&pl);
    eo.LoadErgebnisFromUniList(&pl);
    duebel = duebel_liste.AddDuebel();
    // An expansion anchor that every check lets pass with the start values.
    duebel.SetBemessungsverfahren(bvETAG001CA);
    duebel.SetTyp(dtSpreizKraft);
    duebel.SetDouble(DuebelId::d, 12);
    duebel.SetBoolean(DuebelId::FuerGerissen, true);
    duebel.SetBoolean(DuebelId::FuerWassergefuellt, true);
    duebel.SetBoolean(DuebelId::FuerFeuer, true);
    duebel.SetDouble(DuebelId::hef, 80);
    duebel.SetDouble(DuebelId::hef_max, 200);
    duebel.SetDouble(DuebelId::hmin, 100);
    duebel.SetString(DuebelId::hmin_Formel, u"hef+30");
    duebel.SetDouble(DuebelId::smin, 50);
    duebel.SetDouble(DuebelId::cmin, 50);
    duebel.SetDouble(DuebelId::smin_fuer_cmin, 50);
    duebel.SetDouble(DuebelId::cmin_fuer_smin, 50);
    duebel.SetDouble(DuebelId::do_, 14);
  }

  void Tr029() {
    duebel.SetBemessungsverfahren(bvTR029);
    duebel.SetTyp(dtVerbund);
  }

  // The geometry of the input into the list, then the input check.
  void Pruefe(const TDuebel& d) {
    RaenderNachDLL(e, geo);
    geo.SetTyp(GeometrieTyp(e));
    AnkerplattenMasseNachDLL(e, geo);
    LanglochNachDLL(e, geo);
    AbstaendeNachDLL(e, geo, dl);
    const geo::TPointList punkte = BerechneAnkerplattenPunkte(e);
    PruefeEingabe(e, d, TPruefDaten{punkte, &dl, geo.LanglochValue(), true}, fehler);
  }
  void Pruefe() { Pruefe(duebel); }
};

}  // namespace velta::design::testing
