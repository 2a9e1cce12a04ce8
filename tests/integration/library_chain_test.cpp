// A design run hands the plate library's output to the design library as it
// came back, instead of saving the list again in between. On every anchor of
// the sample catalogue, in fastenings of every anchor group with design and
// characteristic loads, edges, fire and slotted holes, the list must end
// exactly as with the two libraries called one after the other on the list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "design/model/backend.h"
#include "design/model/calc_binding.h"
#include "design/model/input_transfer.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"
#include "platform/library_cache.h"
#include "tests/integration/sample_installation.h"

namespace velta::design {
namespace {

using namespace DLLDatenstruktur;

// The run as two library calls on the list, each saving and reading it.
void OneAfterTheOther(store::TUniversalList& list, uint8_t verfahren) {
  const auto folder = BibliothekenFolder();
  BemessungAufrufen(*platform::ProcessLibraryCache().Acquire(folder / kPlatecalcFile), list);
  if (verfahren == kVerfahrenEtagAnnexC) {
    BemessungAufrufen(*platform::ProcessLibraryCache().Acquire(folder / kCalcetagcFile), list);
  } else if (verfahren == kVerfahrenTR029) {
    BemessungAufrufen(*platform::ProcessLibraryCache().Acquire(folder / kCalctr029File), list);
  }
}

// The list's image after the run, or the error's text.
std::string ImageAfter(const std::function<void(store::TUniversalList&)>& run, store::TUniversalList& list) {
  try {
    run(list);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  const std::vector<uint8_t> image = list.SaveTo_OleVariant(false, u"", 0);
  return std::string(image.begin(), image.end());
}

TEST(LibraryChain, EverySampleAnchorEndsAsWithTheListSavedInBetween) {
  testing::TestInstallation inst;
  testing::KopiereBeispielkatalog(inst, VELTA_SAMPLE_DATEN_DIR);
  testing::InstalliereRechenbibliotheken(inst);
  const std::vector<std::function<void(TFormBackendMain&)>> fastenings = {
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_4);
        b.SetLastN_d(20000);
        b.SetLastVx_d(5000);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_1);
        b.SetLastN_d(12000);
        b.SetLastVy_d(3000);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_2h);
        b.SetLastArt(laCharakteristisch);
        b.SetLastN_g(8000);
        b.SetLastN_q(6000);
        b.SetLastVx_g(2000);
        b.SetLastMx_q(1.0e5);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_6v);
        b.SetLastN_d(30000);
        b.SetLastMx_d(3.0e6);
        b.SetLastVx_d(-3000);
        b.SetRandLinks(true);
        b.SetRandAbstandLinks(90);
        b.SetRandOben(true);
        b.SetRandAbstandOben(150);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_12);
        b.SetLastArt(laCharakteristisch);
        b.SetLastN_g(20000);
        b.SetLastN_q(15000);
        b.SetLastVx_g(-6000);
        b.SetLastVy_g(-2500);
        b.SetLastMx_g(1.0e6);
        b.SetLastMy_g(4.0e6);
        b.SetRandLinks(true);
        b.SetRandAbstandLinks(80);
        b.SetRandUnten(true);
        b.SetRandAbstandUnten(120);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_8);
        b.SetLastN_d(50000);
        b.SetLastVy_d(9000);
        b.SetBetondicke(120);
        b.SetRandOben(true);
        b.SetRandAbstandOben(60);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_4);
        b.SetLastN_d(15000);
        b.SetLastVx_d(4000);
        b.SetFeuerDauer(90);
      },
      [](TFormBackendMain& b) {
        b.SetDuebelGruppe(dg_4);
        b.SetLastArt(laCharakteristisch);
        b.SetLastN_g(5000);
        b.SetLastVx_g(6000);
        b.SetLastMx_g(5.0e5);
        b.SetLanglochTyp(1);
        b.SetRandLinks(true);
        b.SetRandAbstandLinks(70);
      },
  };
  int runs = 0, errors = 0;
  for (size_t f = 0; f < fastenings.size(); ++f) {
    TFormBackendMain b;
    fastenings[f](b);
    for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
      const TDuebel d = b.DuebelListe().Record(i);
      SCOPED_TRACE("fastening " + std::to_string(f) + ", anchor " + std::to_string(i));
      store::TUniversalList chained, stepwise;
      b.KandidatenListe(d, chained);
      b.KandidatenListe(d, stepwise);
      TErgebnisOld eo(&chained);
      eo.LoadErgebnisFromUniList(&chained);
      const uint8_t verfahren = eo.VerfahrenInx();
      const std::string got =
          ImageAfter([&](store::TUniversalList& l) { BerechnungsBibliothekenAusfuehren(l, verfahren); }, chained);
      const std::string want = ImageAfter([&](store::TUniversalList& l) { OneAfterTheOther(l, verfahren); }, stepwise);
      EXPECT_TRUE(got == want) << (got.rfind("error", 0) == 0 ? got : "the lists differ");
      // The image the plate library hands back has the form of these lists:
      // the binding checks it without reading it into a list.
      EXPECT_TRUE(store::TUniversalList::IsPlainReadableImage(stepwise.SaveTo_OleVariant(false, u"", 0)));
      // A failing design library leaves the list as the plate library left it
      // in both ways.
      if (got.rfind("error", 0) == 0) {
        ++errors;
        EXPECT_TRUE(chained.SaveTo_OleVariant(false, u"", 0) == stepwise.SaveTo_OleVariant(false, u"", 0));
      }
      ++runs;
    }
  }
  EXPECT_GT(runs, 100);
  // The fire fastening finds anchors without fire values: the error path is covered.
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, runs);
}

}  // namespace
}  // namespace velta::design
