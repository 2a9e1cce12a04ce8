// Random characteristic loads through the real Platecalc.so: every load
// combination must end in the one state in equilibrium of the cracked plate
// section, found here by a solver of the test's own (Newton's method on the
// section's energy), and the anchor forces that the library writes back must
// leave a compression resultant that presses and acts inside the contact area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "calc/plate/tests/equilibrium_oracle.h"
#include "calc/platecalc/tests/plate_param_list.h"
#include "design/model/calc_binding.h"
#include "platform/library.h"

namespace velta::calc {
namespace plate_equilibrium_sweep_test {
namespace {

using namespace design::DLLDatenstruktur;
namespace eo = equilibrium_oracle;
using testing::ParamList;

// Combinations of characteristic loads: 10,000 designs of three combinations
// each (fewer under the sanitizers, which run the same designs from the start).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDesigns = 600;
#else
constexpr int kDesigns = 10000;
#endif

// Difference of an anchor force from the equilibrium that counts as equal, N.
constexpr double kSameForce = 2.0;

struct Random {
  uint64_t state;
  double Uniform() {  // 0 .. 1
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
  }
  int Below(int n) { return std::min(n - 1, static_cast<int>(Uniform() * n)); }
  // A load of either sign up to `size`, one in five of them a thousand times
  // smaller (a second moment next to nothing is where the passes went astray).
  double Load(double size) {
    const double v = (2 * Uniform() - 1) * size;
    return Uniform() < 0.2 ? v * 1e-3 : v;
  }
};

// One design: a rectangular plate with a group of 4, 6, 8 or 12 anchors on
// spacings of 60 to 250 mm, 30 to 100 mm from each of the plate's edges (so
// the group mostly stands off the plate's centre), M8 to M24, a concrete
// class, concrete edges on some sides (the plate clipped where one is nearer
// to the anchors than the plate's edge), a load point off the centre and
// characteristic loads N, My and Mz (permanent and variable).
void RandomDesign(Random& r, ParamList& p) {
  static constexpr int32_t kCodes[] = {6, 7, 8, 110, 111};  // 4, 6 (2 columns), 6 (3 columns), 8, 12
  static constexpr int32_t kDiameters[] = {8, 10, 12, 16, 20, 24};
  static constexpr int32_t kModuli[] = {27000, 29000, 30000, 31000, 33000, 34000, 35000, 36000, 37000};
  TGeometrie& g = p.geometrie;
  const int32_t code = kCodes[r.Below(5)];
  const bool three_columns = code == 8 || code == 110, four_columns = code == 111;
  const bool three_rows = code == 7 || code == 110, four_rows = code == 111;
  auto spacing = [&r]() { return 60 + 10 * r.Below(20); };
  const int32_t b1 = spacing(), b4 = three_columns || four_columns ? spacing() : 0, b5 = four_columns ? spacing() : 0;
  const int32_t d1 = spacing(), d4 = three_rows || four_rows ? spacing() : 0, d5 = four_rows ? spacing() : 0;
  auto margin = [&r]() { return 30 + 10 * r.Below(8); };
  const int32_t left = margin(), right = margin(), bottom = margin(), top = margin();
  g.SetTyp(code);
  g.Setb(b1 + b4 + b5 + left + right);
  g.Setd(d1 + d4 + d5 + bottom + top);
  // A middle column or row halves its two spacings in the layout: the eight
  // anchors sit at xL, xL + b1, xR; the twelve at xL, xL + b1, xR - b5, xR.
  g.Setb1(b1);
  g.Setb4(b4);
  g.Setb5(b5);
  g.Setd1(d1);
  g.Setd4(d4);
  g.Setd5(d5);
  g.Setb2(left);
  g.Setb3(right);
  g.Setd2(top);
  g.Setd3(bottom);
  for (auto set : {&TGeometrie::Setc1, &TGeometrie::Setc2, &TGeometrie::Setc3, &TGeometrie::Setc4}) {
    (g.*set)(r.Uniform() < 0.25 ? 40 + 10 * r.Below(20) : 10000);
  }
  g.Setey(static_cast<int32_t>(std::lround((2 * r.Uniform() - 1) * 40)));
  g.Setez(static_cast<int32_t>(std::lround((2 * r.Uniform() - 1) * 40)));
  p.duebel.NewChildList(g);
  p.duebel.SetDurchmesser(kDiameters[r.Below(6)]);
  p.material.SetEb(kModuli[r.Below(9)]);

  TBelastung& l = p.belastung;
  l.SetBemessungswerte(false);
  l.SetNg(r.Load(25000));
  l.SetNq(r.Load(15000));
  l.SetMyg(r.Load(5e6));
  l.SetMyq(r.Load(3e6));
  l.SetMzg(r.Load(5e6));
  l.SetMzq(r.Load(3e6));
}

// The section as the plate model takes it from the list: the plate clipped at
// the concrete edges around the anchors (cm), the anchors (cm) and n = Es / Eb.
// The normal force acts at the load point of the list, (ey, ez) mm from the
// plate's centre, wherever the plate is clipped.
struct Model {
  eo::Section section;
  eo::Point load_point;
};

Model SectionOfTheList(ParamList& p) {
  Model m;
  const TGeometrie& g = p.geometrie;
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
  const double d = p.duebel.Durchmesser() / 10;
  for (int32_t k = 0; k < p.duebel.Count(); ++k) {
    const design::TDuebelPoint2D a = p.duebel.GetItem(k).DPoint();
    m.section.anchors.push_back({a.x / 10, a.y / 10, d});
    xmin = std::min(xmin, a.x);
    xmax = std::max(xmax, a.x);
    ymin = std::min(ymin, a.y);
    ymax = std::max(ymax, a.y);
  }
  const double b2 = g.b() / 20.0, d2 = g.d() / 20.0;
  const double left = g.c1() == 10000 ? -b2 : std::max((xmin - g.c1()) / 10, -b2);
  const double right = g.c2() == 10000 ? b2 : std::min((xmax + g.c2()) / 10, b2);
  const double bottom = g.c3() == 10000 ? -d2 : std::max((ymin - g.c3()) / 10, -d2);
  const double top = g.c4() == 10000 ? d2 : std::min((ymax + g.c4()) / 10, d2);
  m.section.contour = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
  m.section.n = static_cast<double>(p.material.Es()) / p.material.Eb();
  m.load_point = {g.ey() / 10.0, g.ez() / 10.0};
  return m;
}

TEST(PlateEquilibrium, RandomCharacteristicLoadsEndInEquilibrium) {
  platform::Library lib{std::filesystem::path(VELTA_PLATECALC_MODULE)};
  Random r{20240617};
  int combinations = 0, refused = 0, off = 0, pulling = 0, outside = 0;
  double largest = 0;
  for (int design = 0; design < kDesigns; ++design) {
    ParamList p;
    RandomDesign(r, p);
    // The views of p name the items of the list before the run, which the
    // run replaces: everything is read from them first.
    const Model m = SectionOfTheList(p);
    try {
      design::BemessungAufrufen(lib, p.list);
    } catch (const std::exception& e) {
      ++refused;
      ADD_FAILURE() << "design " << design << ": " << e.what();
      continue;
    }
    TBelastung belastung(&p.list);
    TDuebelList duebel(&p.list);
    ASSERT_TRUE(belastung.LoadBelastungFromUniList(&p.list));
    ASSERT_TRUE(duebel.LoadDuebelListFromUniList(&p.list));
    for (int32_t i = 0; i < 3; ++i) {
      ++combinations;
      const eo::Loads loads{belastung.GetN_Kombination(i) / 1000, m.load_point, belastung.GetMy_Kombination(i) / 1e6,
                            belastung.GetMz_Kombination(i) / 1e6};
      const eo::Solution o = eo::Solve(m.section, loads);
      ASSERT_TRUE(o.converged) << "design " << design << " combination " << i;
      double diff = 0, sum = 0, sx = 0, sy = 0, fmax = 0;
      for (int32_t k = 0; k < duebel.Count(); ++k) {
        const double f = duebel.GetItem(k).GetKraft(i);
        fmax = std::max(fmax, 1000 * o.force[static_cast<size_t>(k)]);
        diff = std::max(diff, std::fabs(f - 1000 * o.force[static_cast<size_t>(k)]));
        sum += f / 1000;
        sx += f / 1000 * m.section.anchors[static_cast<size_t>(k)].x;
        sy += f / 1000 * m.section.anchors[static_cast<size_t>(k)].y;
      }
      largest = std::max(largest, diff);
      if (diff > kSameForce) {
        ++off;
        ADD_FAILURE() << "design " << design << " combination " << i << ": an anchor force differs by " << diff
                      << " N from the equilibrium (its largest anchor force " << fmax << " N)";
      }
      // The compression that the written forces leave: D = sum - N (kN),
      // acting where it balances the moments with the anchors' forces and
      // their own bending (the sum of n d⁴ / 64 times the slope of the
      // equilibrium's stress).
      const double dres = sum - loads.N;
      if (dres < -kSameForce / 1000) ++pulling;
      if (dres > kSameForce / 1000) {
        const double dd = m.section.anchors.front().d;
        const double own = static_cast<double>(m.section.anchors.size()) * m.section.n * dd * dd * dd * dd / 64;
        sx += own * o.stress[1];
        sy += own * o.stress[2];
        const eo::Point at{(sx - loads.N * loads.p.x + 100 * loads.Mz) / dres,
                           (sy - loads.N * loads.p.y - 100 * loads.My) / dres};
        if (!eo::InsidePolygon(m.section.contour, at, 0.01)) {
          ++outside;
          ADD_FAILURE() << "design " << design << " combination " << i << ": the compression acts at (" << at.x << ", "
                        << at.y << ") cm, outside the contact area";
        }
      }
    }
  }
  EXPECT_EQ(pulling, 0);
  std::cout << "[ sweep    ] " << combinations << " combinations of " << kDesigns << " designs; refused " << refused
            << ", forces off the equilibrium by more than " << kSameForce << " N: " << off
            << ", compression outside the contact area: " << outside << "; largest difference " << largest << " N\n";
}

}  // namespace
}  // namespace plate_equilibrium_sweep_test
}  // namespace velta::calc
