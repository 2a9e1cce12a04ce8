// The plate library run the way the main program runs it, through the
// calculation library binding.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calc/platecalc/tests/plate_param_list.h"
#include "design/model/calc_binding.h"
#include "platform/library.h"
#include "platform/testing/temp_dir.h"

namespace velta::calc {
namespace {

using namespace design::DLLDatenstruktur;
using testing::ParamList;

// The way the main program runs it: the binding loads Platecalc.so from the
// installation's library folder, hands over the list and takes the output back
// into the same list. The views are bound again afterwards, since every item
// of the list is a new one.
TEST(Platecalc, RunThroughTheBindingBringsBackAnchorForces) {
  namespace fs = std::filesystem;
  velta::testing::TempDir root;
  velta::testing::ScopedEnv env("VELTA_ROOT", root.path().string());
  const fs::path folder = design::BibliothekenFolder();
  fs::create_directories(folder);
  fs::copy_file(VELTA_PLATECALC_MODULE, folder / design::kPlatecalcFile);
  fs::permissions(folder / design::kPlatecalcFile, fs::perms(0755), fs::perm_options::replace);

  // N = 40000 N at ez = 50 mm, as in the eccentric-tension case above.
  ParamList p;
  p.belastung.SetN(40000);
  p.geometrie.Setez(50);
  design::BerechnungsBibliothekenAusfuehren(p.list, 0);
  TDuebelList duebel(&p.list);
  ASSERT_TRUE(duebel.LoadDuebelListFromUniList(&p.list));
  ASSERT_EQ(duebel.Count(), 4);
  EXPECT_NEAR(duebel.GetItem(0).GetKraft(0), 14998.568, 1e-3);
  EXPECT_NEAR(duebel.GetItem(1).GetKraft(0), 14998.568, 1e-3);
  EXPECT_NEAR(duebel.GetItem(2).GetKraft(0), 5001.432, 1e-3);
  EXPECT_NEAR(duebel.GetItem(3).GetKraft(0), 5001.432, 1e-3);

  // A design method whose library is not installed stops the run with an
  // error naming the missing file; the plate library's forces stay.
  p.belastung.LoadBelastungFromUniList(&p.list);
  p.belastung.SetN(20000);
  p.geometrie.LoadGeometrieFromUniList(&p.list);
  p.geometrie.Setez(0);
  try {
    design::BerechnungsBibliothekenAusfuehren(p.list, 3);
    FAIL() << "no error";
  } catch (const platform::LibraryError& e) {
    EXPECT_NE(std::string(e.what()).find(design::kCalcetagcFile), std::string::npos) << e.what();
  }
  TDuebelList after(&p.list);
  ASSERT_TRUE(after.LoadDuebelListFromUniList(&p.list));
  EXPECT_NEAR(after.GetItem(0).GetKraft(0), 5000, 1e-6);
}

}  // namespace
}  // namespace velta::calc
