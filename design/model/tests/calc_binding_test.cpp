#include "design/model/calc_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"
#include "platform/folders.h"
#include "platform/library_cache.h"
#include "platform/testing/temp_dir.h"

#ifndef VELTA_CALC_TEST_MODULES
#error "VELTA_CALC_TEST_MODULES names the folder of the test libraries"
#endif

namespace velta::design {
namespace {

namespace fs = std::filesystem;
using namespace DLLDatenstruktur;
using store::TUniversalList;

// An installation in a temporary folder whose "Bibliotheken" folder receives
// copies of the test libraries under the names of the real ones.
struct Binding : ::testing::Test {
  testing::TempDir root;
  testing::ScopedEnv env{"VELTA_ROOT", root.path().string()};
  TUniversalList list{nullptr};

  void SetUp() override {
    fs::create_directories(platform::folders::Shared(platform::SharedFolder::Bibliotheken));
    CreateParameterListItems(list);
    TGeometrie g(&list);
    ASSERT_TRUE(g.LoadGeometrieFromUniList(&list));
    g.SetTyp(111);  // twelve anchors
    g.Setb(420);
    TDuebelList d(&list);
    ASSERT_TRUE(d.LoadDuebelListFromUniList(&list));
    d.NewChildList(g);
  }

  static void Install(const std::string& module, const char* as) {
    const fs::path from = fs::path(VELTA_CALC_TEST_MODULES) / ("test_calc_" + module + ".so");
    const fs::path to = BibliothekenFolder() / as;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  }

  std::vector<uint8_t> Image() { return list.SaveTo_OleVariant(false, u"", 0); }

  double Kraft(int32_t anchor) {
    TDuebelList d(&list);
    EXPECT_TRUE(d.LoadDuebelListFromUniList(&list));
    return d.GetItem(anchor).GetKraft(0);
  }
  int32_t MaxH() {
    TErgebnisOld e(&list);
    e.LoadErgebnisFromUniList(&list);
    return e.MaxH();
  }

  // Runs and expects a failure naming the file; the list must be exactly as
  // before.
  std::string ExpectFailure(uint8_t inx, const char* file) {
    const std::vector<uint8_t> before = Image();
    std::string what;
    try {
      BerechnungsBibliothekenAusfuehren(list, inx);
      ADD_FAILURE() << "no error";
    } catch (const platform::LibraryError& e) {
      what = e.what();
      EXPECT_EQ(e.File().filename(), file);
      EXPECT_NE(what.find(file), std::string::npos) << what;
    }
    EXPECT_EQ(Image(), before) << "the list changed";
    return what;
  }
};

TEST_F(Binding, LibraryFailureCarriesItsMessage) {
  Install("fail", kPlatecalcFile);
  const std::vector<uint8_t> before = Image();
  try {
    BerechnungsBibliothekenAusfuehren(list, 0);
    FAIL() << "no error";
  } catch (const ECalcLibraryError& e) {
    EXPECT_EQ(e.File().filename(), "Platecalc.so");
    EXPECT_EQ(e.LibraryMessage(), "Lastkombination 2: Plattenmodell konvergiert nicht (Dübel 3)");
    EXPECT_NE(std::string(e.what()).find("Platecalc.so"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("konvergiert nicht"), std::string::npos);
  }
  EXPECT_EQ(Image(), before);
}

TEST_F(Binding, UnreadableOutputLeavesTheListAsItWas) {
  for (const char* module : {"garbage", "truncated", "nooutput"}) {
    SCOPED_TRACE(module);
    Install(module, kPlatecalcFile);
    ExpectFailure(0, "Platecalc.so");
  }
}

TEST_F(Binding, LibraryWithoutBemessen) {
  Install("noexport", kPlatecalcFile);
  const std::string what = ExpectFailure(0, "Platecalc.so");
  EXPECT_NE(what.find("Bemessen"), std::string::npos) << what;
}

TEST_F(Binding, MissingPlateLibrary) { ExpectFailure(0, "Platecalc.so"); }

TEST_F(Binding, EchoReplacesEveryItemByAnEqualOne) {
  Install("echo", kPlatecalcFile);
  const std::vector<uint8_t> before = Image();
  std::vector<store::TUniversalObject*> old_items;
  for (int32_t k = 0; k < list.Count(); ++k) old_items.push_back(list.GetItem(k));
  BerechnungsBibliothekenAusfuehren(list, 0);
  EXPECT_EQ(Image(), before);
  ASSERT_EQ(list.Count(), 7);
  for (int32_t k = 0; k < list.Count(); ++k) {
    EXPECT_NE(list.GetItem(k), old_items[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(list.GetItem(k)->ParentList(), &list);
  }
}

TEST_F(Binding, PlateResultsComeBack) {
  Install("mark", kPlatecalcFile);
  BerechnungsBibliothekenAusfuehren(list, 0);
  // The test library writes 1000·(k + 1) + b as the tension of anchor k and b/10 as MaxH.
  EXPECT_EQ(Kraft(0), 1420.0);
  EXPECT_EQ(Kraft(11), 12420.0);
  EXPECT_EQ(MaxH(), 42);
}

TEST_F(Binding, DesignLibraryByMethodIndex) {
  struct Case {
    uint8_t inx;
    const char* design_file;  // the one that must run, or nullptr
  };
  const Case cases[] = {{0, nullptr}, {1, nullptr}, {255, nullptr}, {3, kCalcetagcFile}, {8, kCalctr029File}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.inx));
    // Every design library fails, except the one that the index selects,
    // which marks the list; the plate library only echoes.
    Install("echo", kPlatecalcFile);
    Install("fail", kCalcetagcFile);
    Install("fail", kCalctr029File);
    if (c.design_file != nullptr) Install("mark", c.design_file);
    TGeometrie g(&list);
    ASSERT_TRUE(g.LoadGeometrieFromUniList(&list));
    g.Setb(300 + c.inx);
    ASSERT_NO_THROW(BerechnungsBibliothekenAusfuehren(list, c.inx));
    EXPECT_EQ(Kraft(0), c.design_file != nullptr ? 1300.0 + c.inx : 0.0);
  }
}

TEST_F(Binding, MissingDesignLibraryKeepsThePlateResults) {
  // Until the design libraries are installed, a run with index 3 or 8 stops
  // with the missing-library error after the plate library has run.
  Install("mark", kPlatecalcFile);
  for (uint8_t inx : {uint8_t{3}, uint8_t{8}}) {
    const char* file = inx == 3 ? "Calcetagc.so" : "Calctr029.so";
    try {
      BerechnungsBibliothekenAusfuehren(list, inx);
      ADD_FAILURE() << "no error";
    } catch (const platform::LibraryError& e) {
      EXPECT_EQ(e.File().filename(), file);
    }
    EXPECT_EQ(Kraft(0), 1420.0);
    EXPECT_EQ(MaxH(), 42);
  }
}

TEST_F(Binding, FailingDesignLibraryKeepsThePlateResults) {
  Install("mark", kPlatecalcFile);
  Install("fail", kCalctr029File);
  EXPECT_THROW(BerechnungsBibliothekenAusfuehren(list, 8), ECalcLibraryError);
  EXPECT_EQ(Kraft(5), 6420.0);
}

TEST_F(Binding, ALibraryThatFailsStopsTheRun) {
  // The design library would mark the list; it must not be called.
  Install("fail", kPlatecalcFile);
  Install("mark", kCalcetagcFile);
  ExpectFailure(3, "Platecalc.so");
}

}  // namespace
}  // namespace velta::design

namespace velta::design {
namespace {

// The libraries stay loaded between runs; a replaced file takes effect at the
// next run all the same.
struct KeptLoaded : Binding {
  void TearDown() override { UnloadCalcLibraries(); }
  static uint64_t Copies() { return platform::ProcessLibraryCache().CopiesMade(); }
  // Replaced by rename, as an update does it.
  static void Replace(const std::string& module, const char* as) {
    const fs::path from = fs::path(VELTA_CALC_TEST_MODULES) / ("test_calc_" + module + ".so");
    const fs::path tmp = BibliothekenFolder() / (std::string(as) + ".new");
    fs::copy_file(from, tmp);
    fs::permissions(tmp, fs::perms(0755), fs::perm_options::replace);
    fs::rename(tmp, BibliothekenFolder() / as);
  }
};

TEST_F(KeptLoaded, AnUnchangedLibraryIsNotLoadedAgainAReplacedOneTakesEffect) {
  UnloadCalcLibraries();
  Install("mark", kPlatecalcFile);
  const uint64_t start = Copies();
  BerechnungsBibliothekenAusfuehren(list, 0);
  EXPECT_EQ(Kraft(0), 1420.0);
  BerechnungsBibliothekenAusfuehren(list, 0);
  EXPECT_EQ(Kraft(0), 1420.0);
  EXPECT_EQ(Copies(), start + 1);
  EXPECT_EQ(platform::ProcessLibraryCache().LoadedCount(), 1u);

  Replace("fail", kPlatecalcFile);
  EXPECT_THROW(BerechnungsBibliothekenAusfuehren(list, 0), ECalcLibraryError);
  Replace("mark", kPlatecalcFile);
  BerechnungsBibliothekenAusfuehren(list, 0);
  EXPECT_EQ(Kraft(0), 1420.0);
  EXPECT_EQ(Copies(), start + 3);

  // Gone: the error names the file, and nothing of it stays loaded.
  fs::remove(BibliothekenFolder() / kPlatecalcFile);
  ExpectFailure(0, "Platecalc.so");
  EXPECT_EQ(platform::ProcessLibraryCache().LoadedCount(), 0u);
}

TEST_F(KeptLoaded, ALibraryFolderWritableByGroupOrOthersIsRefused) {
  Install("mark", kPlatecalcFile);
  BerechnungsBibliothekenAusfuehren(list, 0);
  fs::permissions(BibliothekenFolder(), fs::perms(0777), fs::perm_options::replace);
  const std::string what = ExpectFailure(0, "Platecalc.so");
  EXPECT_NE(what.find("folder writable by group or others"), std::string::npos) << what;
}

}  // namespace
}  // namespace velta::design
