// The whole plate-library run on parameter lists built from code: through the
// in-process entry and through the loaded Platecalc.so.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "calc/common/bemessen_export.h"
#include "calc/platecalc/ankerplatte.h"
#include "calc/platecalc/tests/hostile_seed.h"
#include "calc/platecalc/tests/plate_param_list.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/property.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/testing/temp_dir.h"
#include "platform/velta_abi.h"

namespace velta::calc {
namespace {

using namespace design::DLLDatenstruktur;
using testing::ParamList;

// The output of a run, loaded into a fresh list with its views bound.
class Output {
 public:
  explicit Output(const std::vector<uint8_t>& image) : list(nullptr), geometrie(&list), duebel(&list), ergebnis(&list) {
    EXPECT_EQ(list.LoadFrom_OleVariant(image, u""), 0);
    EXPECT_TRUE(geometrie.LoadGeometrieFromUniList(&list));
    EXPECT_TRUE(duebel.LoadDuebelListFromUniList(&list));
    ergebnis.LoadErgebnisFromUniList(&list);
  }
  TPrivateDuebel& Anker(int32_t k) { return duebel.GetItem(k); }

  store::TUniversalList list;
  TGeometrie geometrie;
  TDuebelList duebel;
  TErgebnisOld ergebnis;
};

std::vector<uint8_t> RunPlate(ParamList& p) {
  const std::vector<uint8_t> in = p.Image();
  return PlatecalcBemessen(in.data(), in.size());
}

TEST(Platecalc, AnchorLayoutOfTheTestList) {
  ParamList p;
  ASSERT_EQ(p.duebel.Count(), 4);
  EXPECT_EQ(p.duebel.GetItem(0).DPoint(), (design::TDuebelPoint2D{-100, 100}));
  EXPECT_EQ(p.duebel.GetItem(3).DPoint(), (design::TDuebelPoint2D{100, -100}));
}

TEST(Platecalc, EccentricTensionWithDesignValues) {
  // N = 40000 N at ez = 50 mm: the plate model of the model test (14998.568 N
  // top, 5001.432 N bottom, no compression); tension centroid at
  // y = 100 * (2 * 14998.568 - 2 * 5001.432) / 40000 = 49.98568 mm, tensioned
  // anchors' centroid (0, 0).
  ParamList p;
  p.belastung.SetN(40000);
  p.geometrie.Setez(50);
  Output out(RunPlate(p));
  EXPECT_NEAR(out.Anker(0).GetKraft(0), 14998.568, 1e-3);
  EXPECT_NEAR(out.Anker(1).GetKraft(0), 14998.568, 1e-3);
  EXPECT_NEAR(out.Anker(2).GetKraft(0), 5001.432, 1e-3);
  EXPECT_NEAR(out.Anker(3).GetKraft(0), 5001.432, 1e-3);
  EXPECT_NEAR(out.ergebnis.GetSchwerpunktZugkraft(0).y, 49.98568, 1e-4);
  EXPECT_EQ(out.ergebnis.GetSchwerpunktZugduebel(0), (design::TDuebelPoint2D{0, 0}));
  EXPECT_EQ(out.ergebnis.MaxH(), 4);
  EXPECT_EQ(out.ergebnis.Massgebend(), 0);
  // Without the thickness request the plate keeps its thickness.
  EXPECT_EQ(out.geometrie.h(), 10.0);
}

TEST(Platecalc, ThreeCombinationsOfPermanentAndVariableLoads) {
  // Ng = 10000, Nq = 5000 at the anchor centroid: N = 21000, 17500, 13500 N,
  // shared by four: 5250, 4375, 3375 N.
  // Qyg = 2000, Qyq = 1000: Qy = 4200, 3500, 2700 N; clearance holes not
  // tight, so only the right column (anchors 2 and 4) takes it: Qy / 2.
  // Mxg = 1e6 Nmm: Mx = 1.35e6, 1.0e6, 1.35e6; T = Mx (load point at the
  // centroid); IP = 80000 mm²: Torsion_y = -y T / IP, Torsion_z = x T / IP,
  // i.e. +-1687.5 N (combinations 1 and 3) and +-1250 N (combination 2).
  ParamList p;
  p.belastung.SetBemessungswerte(false);
  p.belastung.SetNg(10000);
  p.belastung.SetNq(5000);
  p.belastung.SetQyg(2000);
  p.belastung.SetQyq(1000);
  p.belastung.SetMxg(1e6);
  Output out(RunPlate(p));
  const double n_share[] = {5250, 4375, 3375};
  const double qy[] = {4200, 3500, 2700};
  const double t_ip[] = {1.35e6 / 80000, 1e6 / 80000, 1.35e6 / 80000};
  const double x[] = {-100, 100, -100, 100};
  const double y[] = {100, 100, -100, -100};
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(::testing::Message() << "combination " << i << " anchor " << k + 1);
      TPrivateDuebel& a = out.Anker(k);
      EXPECT_DOUBLE_EQ(a.GetKraft(i), n_share[i]);
      const double direct = (k == 1 || k == 3) ? qy[i] / 2 : 0.0;
      EXPECT_DOUBLE_EQ(a.GetQuerKraft_y(i), direct);
      EXPECT_EQ(a.GetQuerKraft_z(i), 0);
      EXPECT_NEAR(a.GetTorsion_y(i), -y[k] * t_ip[i], 1e-9);
      EXPECT_NEAR(a.GetTorsion_z(i), x[k] * t_ip[i], 1e-9);
      EXPECT_NEAR(a.GetQuerKraft(i), std::hypot(direct - y[k] * t_ip[i], x[k] * t_ip[i]), 1e-9);
      // No lever arm (e1 = 0).
      EXPECT_EQ(a.GetMoment_Vy(i), 0);
    }
  }
  // Anchor 4 in combination 1: (2100 + 1687.5, 1687.5) -> 4146.4217 N.
  EXPECT_NEAR(out.Anker(3).GetQuerKraft(0), 4146.421650, 1e-6);
}

TEST(Platecalc, SlottedHoleShareIsKeptAsTheRulesGiveIt) {
  // Four anchors, Qy = 8000 N, clearance holes not tight, anchor 1 slotted
  // along x: anchors 2, 3 and 4 take shear (a slot in the load direction opens
  // the group) while the count stays 2, so each takes 4000 N and together
  // 12000 N, more than the applied 8000 N. The rules give it so; kept.
  ParamList p;
  design::TLangLoecher slots;
  slots.Include(design::ll1h);
  p.geometrie.SetLanglochValue(slots);
  p.belastung.SetQy(8000);
  Output out(RunPlate(p));
  EXPECT_EQ(out.Anker(0).GetQuerKraft_y(0), 0);
  double sum = 0;
  for (int32_t k = 1; k < 4; ++k) {
    EXPECT_EQ(out.Anker(k).GetQuerKraft_y(0), 4000);
    sum += out.Anker(k).GetQuerKraft_y(0);
  }
  EXPECT_EQ(sum, 12000);
}

TEST(Platecalc, PlateThicknessOnRequest) {
  {
    SCOPED_TRACE("no load: the 4 mm minimum stands");
    ParamList p;
    p.material.SetMitBemessungAP(true);
    Output out(RunPlate(p));
    EXPECT_EQ(out.ergebnis.MaxH(), 4);
    EXPECT_EQ(out.ergebnis.Massgebend(), 0);
    EXPECT_EQ(out.geometrie.h(), 4.0);
  }
  {
    // Qy = 200000 N on the two front anchors: 100000 N each; no tension, no
    // compression. Bearing: h = 100000 * 1.1 / (355 * 12) = 25.82 -> 26 mm.
    SCOPED_TRACE("shear bearing governs");
    ParamList p;
    p.material.SetMitBemessungAP(true);
    p.belastung.SetQy(200000);
    Output out(RunPlate(p));
    EXPECT_EQ(out.Anker(1).GetQuerKraft(0), 100000);
    EXPECT_EQ(out.ergebnis.MaxH(), 26);
    EXPECT_EQ(out.ergebnis.Massgebend(), 3);
    EXPECT_EQ(out.geometrie.h(), 26.0);
  }
}

// Shear shared by the anchors facing the load (clearance holes not tight),
// per combination and sign. Qyg = 2000, Qyq = -3000 N: Qy = 2700 - 4500 =
// -1800, 2000 - 4500 = -2500 and 2700 N: the left column (anchors 1 and 3)
// takes -900 and -1250 N each, the right column (2 and 4) 1350 N each.
TEST(Platecalc, ShearSharedByTheAnchorsFacingTheLoadOfEachCombination) {
  ParamList p;
  p.belastung.SetBemessungswerte(false);
  p.belastung.SetQyg(2000);
  p.belastung.SetQyq(-3000);
  Output out(RunPlate(p));
  const double left[] = {-900, -1250, 0}, right[] = {0, 0, 1350};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(out.Anker(0).GetQuerKraft_y(i), left[i]);
    EXPECT_DOUBLE_EQ(out.Anker(2).GetQuerKraft_y(i), left[i]);
    EXPECT_DOUBLE_EQ(out.Anker(1).GetQuerKraft_y(i), right[i]);
    EXPECT_DOUBLE_EQ(out.Anker(3).GetQuerKraft_y(i), right[i]);
  }
  // A positive load below 1 N is positive: Qyg = 0.5/1.35, Qyq = -1000:
  // combination 3 has Qy = 0.5 N, shared by the right column, 0.25 N each.
  p.belastung.SetQyg(0.5 / 1.35);
  p.belastung.SetQyq(-1000);
  Output small(RunPlate(p));
  EXPECT_NEAR(small.Anker(1).GetQuerKraft_y(2), 0.25, 1e-12);
  EXPECT_EQ(small.Anker(0).GetQuerKraft_y(2), 0);
}

// A load of 1 N is a load: Qy = 1 N on the right column, 0.5 N each; Qz =
// 1 N on the top row (anchors 1 and 2), 0.5 N each.
TEST(Platecalc, ShearOfOneNewton) {
  ParamList p;
  p.belastung.SetQy(1);
  Output y(RunPlate(p));
  EXPECT_DOUBLE_EQ(y.Anker(1).GetQuerKraft_y(0), 0.5);
  EXPECT_DOUBLE_EQ(y.Anker(3).GetQuerKraft_y(0), 0.5);
  p.belastung.SetQy(0);
  p.belastung.SetQz(1);
  Output z(RunPlate(p));
  EXPECT_DOUBLE_EQ(z.Anker(0).GetQuerKraft_z(0), 0.5);
  EXPECT_DOUBLE_EQ(z.Anker(1).GetQuerKraft_z(0), 0.5);
}

// Two anchors in a row (code 2): shear along the row is taken by the anchor
// facing it alone, shear across the row by both: Qy = 4000 N gives 4000 N on
// the right anchor, Qz = 4000 N 2000 N on each.
TEST(Platecalc, ShearAlongAndAcrossARow) {
  ParamList p;
  p.geometrie.SetTyp(2);
  p.duebel.NewChildList(p.geometrie);
  p.belastung.SetQy(4000);
  Output y(RunPlate(p));
  EXPECT_EQ(y.Anker(0).GetQuerKraft_y(0), 0);
  EXPECT_EQ(y.Anker(1).GetQuerKraft_y(0), 4000);
  p.belastung.SetQy(0);
  p.belastung.SetQz(4000);
  Output z(RunPlate(p));
  EXPECT_EQ(z.Anker(0).GetQuerKraft_z(0), 2000);
  EXPECT_EQ(z.Anker(1).GetQuerKraft_z(0), 2000);
}

TEST(Platecalc, FailingCombinationIsReportedNotHidden) {
  // Code 20 (one anchor) has no plate contour. Myg = 1e6, Myq = -0.9e6 Nmm:
  // combination 1 has My = 1.35e6 - 1.35e6 = 0 and is computed, combination 2
  // has My = 1e6 - 1.35e6 != 0 and needs the plate model: the run fails there.
  ParamList p;
  p.geometrie.SetTyp(20);
  p.duebel.NewChildList(p.geometrie);
  p.belastung.SetBemessungswerte(false);
  p.belastung.SetMyg(1e6);
  p.belastung.SetMyq(-0.9e6);
  const std::vector<uint8_t> in = p.Image();
  try {
    PlatecalcBemessen(in.data(), in.size());
    FAIL() << "no error";
  } catch (const EPlateCalcError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("load combination 2 of 3 (1.0*G + gamma_q*Q)"), std::string::npos) << m;
    EXPECT_NE(m.find("geometry code 20"), std::string::npos) << m;
  }
  // Without the variable part combination 1 fails already, named with its rule.
  p.belastung.SetMyq(0);
  const std::vector<uint8_t> first = p.Image();
  try {
    PlatecalcBemessen(first.data(), first.size());
    FAIL() << "no error";
  } catch (const EPlateCalcError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("load combination 1 of 3 (gamma_g*G + gamma_q*Q)"), std::string::npos) << m;
  }
}

// Lists that a run passed with results that are none: loads without anchors
// (every anchor value 0), N = 1e308 (a tension centroid of NaN; now refused
// at the entry as a load outside its range), a value of the list that is not
// a number. Each is an error naming the reason.
TEST(Platecalc, HostileListsAreErrors) {
  struct Case {
    const char* seed;
    const char* named;
    void (*change)(ParamList&);
  };
  const Case cases[] = {
      {"plate_no_anchors", "no anchors",
       [](ParamList& p) {
         p.belastung.SetN(10000);
         p.geometrie.SetTyp(999);
         p.duebel.NewChildList(p.geometrie);
       }},
      {"plate_n_1e308", "load N = 1e+308 N lies outside its physical range",
       [](ParamList& p) { p.belastung.SetN(1e308); }},
      {"plate_diameter_nan", "Durchmesser",
       [](ParamList& p) {
         p.belastung.SetN(10000);
         p.duebel.SetDurchmesser(std::numeric_limits<double>::quiet_NaN());
       }},
      {"plate_qy_inf", "load Qy", [](ParamList& p) { p.belastung.SetQy(std::numeric_limits<double>::infinity()); }},
  };
  {
    ParamList p;
    p.belastung.SetN(40000);
    p.geometrie.Setez(50);
    seeds::WriteSeed("plate_eccentric_tension", p.Image());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    ParamList p;
    c.change(p);
    const std::vector<uint8_t> in = p.Image();
    seeds::WriteSeed(c.seed, in);
    try {
      PlatecalcBemessen(in.data(), in.size());
      FAIL() << "no error";
    } catch (const EPlateCalcError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  // No anchors and no loads is no error.
  ParamList p;
  p.geometrie.SetTyp(999);
  p.duebel.NewChildList(p.geometrie);
  ASSERT_EQ(p.duebel.Count(), 0);
  const std::vector<uint8_t> in = p.Image();
  EXPECT_NO_THROW(PlatecalcBemessen(in.data(), in.size()));
}

// Every value the plate library reads lies inside its physical range, or
// the run is refused naming it: a plate thickness that is not a number was
// designed as a 1 mm plate, one of 0.000001 mm or 4.9e-324 mm (printed as
// 0 mm) was verified. A plate that the run designs gets its thickness from
// the run.
TEST(Platecalc, ValuesOutsideTheirRangeAreRefusedNamingThem) {
  struct Case {
    const char* named;
    void (*change)(ParamList&);
    const char* seed = nullptr;  // a seed of the fuzz target
  };
  const Case cases[] = {
      {"plate thickness = nan mm", [](ParamList& p) { p.geometrie.Seth(std::numeric_limits<double>::quiet_NaN()); },
       "plate_thickness_nan"},
      {"plate thickness = 1e-06 mm", [](ParamList& p) { p.geometrie.Seth(0.000001); }},
      {"plate thickness = 4.940656458e-324 mm", [](ParamList& p) { p.geometrie.Seth(4.9e-324); },
       "plate_thickness_denormal"},
      {"plate thickness is not stored as a floating-point number",
       [](ParamList& p) {
         p.geometrie.UniObject()->ShortProps()->Remove_ByID(design::GeometrieId::h);
         p.geometrie.SetInteger(design::GeometrieId::h, 10);
       },
       "plate_thickness_of_another_kind"},
      {"yield strength fyk = 0 N/mm2", [](ParamList& p) { p.material.Setfyk(0); }},
      {"load Mx = 1e+12 Nmm", [](ParamList& p) { p.belastung.SetMx(1e12); }},
      {"partial factor gammaq = -1.5", [](ParamList& p) { p.belastung.Setgammaq(-1.5); }},
      {"anchor diameter Durchmesser = 0 mm", [](ParamList& p) { p.duebel.SetDurchmesser(0); }},
      {"stand-off e1 = -5 mm", [](ParamList& p) { p.duebel.Sete1(-5); }},
      {"value alphaM = 0.5", [](ParamList& p) { p.duebel.SetalphaM(0.5); }},
      {"value Einspannstelle = 5", [](ParamList& p) { p.duebel.SetEinspannstelle(5); }},
      {"profile height hp = -80 mm", [](ParamList& p) { p.profil.Sethp(-80); }},
      {"load point ey = 200000 mm", [](ParamList& p) { p.geometrie.Setey(200000); }},
      // The old entry designed an anchor 1e300 mm from the plate centre,
      // which both design libraries refuse; and wrote a plate just thicker
      // than 100 m as "100000 mm lies outside ... <= 100000 mm".
      {"position x of anchor 2 = 1e+300 mm lies outside its physical range -100000 mm <= x <= 100000 mm",
       [](ParamList& p) {
         p.duebel.GetItem(1).SetDPoint({1e300, 100});
       },
       "plate_anchor_position_1e300"},
      {"position y of anchor 4 = -100001 mm",
       [](ParamList& p) {
         p.duebel.GetItem(3).SetDPoint({100, -100001});
       }},
      {"plate thickness = 100000.00000000001 mm lies outside its physical range 1 mm <= h <= 100000 mm",
       [](ParamList& p) { p.geometrie.Seth(std::nextafter(100000.0, 1e6)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    ParamList p;
    p.belastung.SetN(40000);
    c.change(p);
    const std::vector<uint8_t> in = p.Image();
    if (c.seed != nullptr) seeds::WriteSeed(c.seed, in);
    try {
      PlatecalcBemessen(in.data(), in.size());
      ADD_FAILURE() << "designed";
    } catch (const EPlateCalcError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  // The plate that the run designs: its thickness in the list is the run's.
  ParamList p;
  p.belastung.SetN(40000);
  p.material.SetMitBemessungAP(true);
  p.geometrie.Seth(std::numeric_limits<double>::quiet_NaN());
  Output out(RunPlate(p));
  EXPECT_EQ(out.geometrie.h(), out.ergebnis.MaxH());
  EXPECT_GE(out.geometrie.h(), 4.0);
}

// Parameter lists with odd and extreme values: every run either returns a
// list with finite, non-negative anchor forces and a thickness of at least
// 4 mm, or fails with an error. Nothing crashes or hangs. A list whose
// geometry or material lies outside its physical range (a plate or spacing
// of 0 or -100 mm, an edge at 0 mm, a modulus or yield strength of 0) always
// fails, with a message that names the value.
TEST(Platecalc, OddInputGivesResultsOrErrors) {
  uint64_t state = 987654321;
  auto pick = [&state](size_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<size_t>((state >> 33) % n);
  };
  const int32_t codes[] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 13,  14,  15,  17,  20,  24,  25,  29,  31,  33,
                           38, 43, 49, 53, 59, 63, 68, 73, 79, 100, 110, 111, 120, 121, 131, 151, 171, 999, -1};
  const int32_t lengths[] = {50, 150, 300, 600};
  const int32_t edges[] = {10000, 20, 100, 500};
  const double diameters[] = {8, 16, 30};
  const int32_t moduli[] = {30000, 210000};
  // One value outside its range in every fourth list (a diameter of 0 or
  // -8 mm, alpha_M 0 and loads of 10^12 were odd values that gave results or
  // errors; the entry now refuses them all).
  const std::function<void(ParamList&)> absurd[] = {
      [](ParamList& p) { p.geometrie.Setb(0); },
      [](ParamList& p) { p.geometrie.Setd(-100); },
      [](ParamList& p) { p.geometrie.Setb1(-100); },
      [](ParamList& p) { p.geometrie.Setd1(-100); },
      [](ParamList& p) { p.geometrie.Setc3(0); },
      [](ParamList& p) { p.material.SetEs(0); },
      [](ParamList& p) { p.material.SetEb(0); },
      [](ParamList& p) { p.material.Setfyk(0); },
      [](ParamList& p) { p.geometrie.SetDicke(-10); },
      [](ParamList& p) { p.duebel.SetDurchmesser(0); },
      [](ParamList& p) { p.duebel.SetDurchmesser(-8); },
      [](ParamList& p) { p.duebel.SetalphaM(0); },
      [](ParamList& p) { p.belastung.SetN(1e12); },
      [](ParamList& p) { p.belastung.SetMzq(-1e12); },
      [](ParamList& p) {
        p.material.SetMitBemessungAP(false);
        p.geometrie.Seth(1e-6);
      },
  };
  int refused = 0;
  const double loads[] = {0, 1, -1, 5000, -5000, 1e5, -1e5, 1e8};
  int ok = 0;
  for (int it = 0; it < 400; ++it) {
    SCOPED_TRACE(it);
    ParamList p;
    p.geometrie.SetTyp(codes[pick(std::size(codes))]);
    p.geometrie.Setb(lengths[pick(std::size(lengths))]);
    p.geometrie.Setd(lengths[pick(std::size(lengths))]);
    p.geometrie.Setb1(lengths[pick(std::size(lengths))]);
    p.geometrie.Setd1(lengths[pick(std::size(lengths))]);
    p.geometrie.Setb4(lengths[pick(std::size(lengths))] / 2);
    p.geometrie.Setd4(lengths[pick(std::size(lengths))] / 2);
    p.geometrie.Setey(lengths[pick(std::size(lengths))] / 3);
    p.geometrie.Setez(-lengths[pick(std::size(lengths))] / 4);
    p.geometrie.Setc1(edges[pick(std::size(edges))]);
    p.geometrie.Setc2(edges[pick(std::size(edges))]);
    p.geometrie.Setc3(edges[pick(std::size(edges))]);
    p.geometrie.Setc4(edges[pick(std::size(edges))]);
    p.duebel.NewChildList(p.geometrie);
    p.duebel.SetDurchmesser(diameters[pick(std::size(diameters))]);
    p.duebel.Sete1(static_cast<int32_t>(pick(3)) * 10);
    p.duebel.SetalphaM(1.0 + static_cast<double>(pick(3)) / 2.0);
    p.duebel.SetEinspannstelle(0.5);
    p.duebel.SetKlemmung(pick(2) == 0);
    p.duebel.SetDurchgangslochOk(pick(2) == 0);
    p.material.SetEs(moduli[pick(std::size(moduli))]);
    p.material.SetEb(moduli[pick(std::size(moduli))]);
    p.material.Setfyk(235);
    p.material.SetMitBemessungAP(pick(2) == 0);
    p.belastung.SetBemessungswerte(pick(2) == 0);
    p.belastung.SetLastAufGruppe(pick(4) != 0);
    for (auto set : {&TBelastung::SetN, &TBelastung::SetQy, &TBelastung::SetQz, &TBelastung::SetMx, &TBelastung::SetMy,
                     &TBelastung::SetMz, &TBelastung::SetNg, &TBelastung::SetNq, &TBelastung::SetQyg,
                     &TBelastung::SetMyg, &TBelastung::SetMzq}) {
      (p.belastung.*set)(loads[pick(std::size(loads))]);
    }
    const bool outside = pick(4) == 0;
    if (outside) absurd[pick(std::size(absurd))](p);
    const std::vector<uint8_t> in = p.Image();
    std::vector<uint8_t> image;
    try {
      image = PlatecalcBemessen(in.data(), in.size());
    } catch (const std::exception& e) {
      EXPECT_GT(std::string(e.what()).size(), 0u);
      if (outside) {
        EXPECT_NE(std::string(e.what()).find("outside its physical range"), std::string::npos) << e.what();
        ++refused;
      }
      continue;
    }
    EXPECT_FALSE(outside) << "a list with a value outside its range was designed";
    ++ok;
    Output out(image);
    for (int32_t k = 0; k < out.duebel.Count(); ++k) {
      for (int32_t i = 0; i < 3; ++i) {
        const double f = out.Anker(k).GetKraft(i);
        EXPECT_TRUE(std::isfinite(f) && f >= 0) << f;
        EXPECT_TRUE(std::isfinite(out.Anker(k).GetQuerKraft(i)));
      }
    }
    EXPECT_GE(out.ergebnis.MaxH(), 4);
  }
  EXPECT_GT(ok, 50);  // the table is not all errors
  EXPECT_GT(refused, 50);
}

TEST(Platecalc, UnreadableInputIsAnError) {
  const std::vector<uint8_t> junk{1, 2, 3, 4, 5};
  EXPECT_ANY_THROW(PlatecalcBemessen(junk.data(), junk.size()));
  EXPECT_ANY_THROW(PlatecalcBemessen(nullptr, 0));
}

TEST(Platecalc, ErrorTextIsCutBetweenCharacters) {
  char buf[5];
  WriteBemessenError(buf, sizeof buf, "ab\xE2\x82\xAC!");  // "ab€!": € takes three bytes
  EXPECT_EQ(std::string(buf), "ab");
  WriteBemessenError(buf, 1, "abc");
  EXPECT_EQ(std::string(buf), "");
  WriteBemessenError(nullptr, 0, "abc");  // no buffer: nothing written
}

struct SinkRecord {
  int calls = 0;
  std::vector<uint8_t> data;
};

void RecordSink(void* ctx, const uint8_t* data, size_t size) {
  auto* r = static_cast<SinkRecord*>(ctx);
  ++r->calls;
  r->data.assign(data, data + size);
}

TEST(Platecalc, ExportOfTheLoadedLibrary) {
  platform::Library lib{std::filesystem::path(VELTA_PLATECALC_MODULE)};
  const auto bemessen = lib.Require<VeltaBemessenFn>("Bemessen");

  ParamList p;
  p.belastung.SetN(20000);
  const std::vector<uint8_t> in = p.Image();
  SinkRecord rec;
  char err[256] = "untouched";
  ASSERT_EQ(bemessen(in.data(), in.size(), &RecordSink, &rec, err, sizeof err), 0) << err;
  ASSERT_EQ(rec.calls, 1);
  Output out(rec.data);
  EXPECT_EQ(out.Anker(0).GetKraft(0), 5000);

  // A failure: non-zero, no sink call, a message cut to the buffer.
  p.geometrie.SetTyp(20);
  p.belastung.SetMy(1e6);
  const std::vector<uint8_t> bad = p.Image();
  SinkRecord none;
  char small[24];
  EXPECT_NE(bemessen(bad.data(), bad.size(), &RecordSink, &none, small, sizeof small), 0);
  EXPECT_EQ(none.calls, 0);
  EXPECT_EQ(std::string(small), std::string("load combination 1 (design values)").substr(0, 23));

  const uint8_t junk[] = {0xff, 0x00, 0x13};
  EXPECT_NE(bemessen(junk, sizeof junk, &RecordSink, &none, err, sizeof err), 0);
  EXPECT_EQ(none.calls, 0);
  EXPECT_GT(std::string(err).size(), 0u);
}

}  // namespace
}  // namespace velta::calc
