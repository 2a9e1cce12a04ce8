// A parameter list with all seven items for the plate library's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace velta::calc::testing {

using namespace design::DLLDatenstruktur;

// A parameter list with all seven items: a 300 x 300 plate with four M12
// anchors at (+-100, +-100) (code 6), no concrete edges, profile 42 x 80 on
// the plate centre.
class ParamList {
 public:
  ParamList()
      : list(nullptr),
        geometrie(&list),
        belastung(&list),
        material(&list),
        profil(&list),
        duebel(&list),
        einstellungen(&list),
        ergebnis(&list) {
    geometrie.CreateGeometrie();
    belastung.CreateBelastung();
    material.CreateMaterial();
    profil.CreateAnschlussprofil();
    geometrie.SetTyp(6);
    geometrie.Setb1(200);
    geometrie.Setb2(50);
    geometrie.Setb3(50);
    geometrie.Setd1(200);
    geometrie.Setd2(50);
    geometrie.Setd3(50);
    for (auto set : {&TGeometrie::Setc1, &TGeometrie::Setc2, &TGeometrie::Setc3, &TGeometrie::Setc4}) {
      (geometrie.*set)(10000);
    }
    duebel.CreateDuebelList(geometrie);
    duebel.SetDurchmesser(12);
    einstellungen.CreateProgrammeinstellungen();
    ergebnis.CreateErgebnis();
    // Es / Eb = 7 as in the model's default.
    material.SetEs(210000);
    material.SetEb(30000);
  }

  std::vector<uint8_t> Image() { return list.SaveTo_OleVariant(false, u"", 0); }

  store::TUniversalList list;
  TGeometrie geometrie;
  TBelastung belastung;
  TMaterial material;
  TAnschlussprofil profil;
  TDuebelList duebel;
  TProgrammeinstellungen einstellungen;
  TErgebnisOld ergebnis;
};

}  // namespace velta::calc::testing
