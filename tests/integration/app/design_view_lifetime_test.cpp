// A program that makes a design view and ends at once never crashes: the
// view's check of the platform's OpenGL runs on a thread of its own and
// must have ended before the application goes. Run many times side by side
// on the test's display, so that some of the runs end while the check is
// still making its context. Half of them start the check themselves, as
// the main program does: the check then also makes a context ready for
// the views' pictures, and some runs end while it draws in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/testing/child_process.h"

namespace velta::app {
namespace design_view_lifetime_test {
namespace {

// A run of the probe, its output into a file of its own.
velta::testing::Child Starte(const std::string& modus, const std::string& start, const std::filesystem::path& ausgabe) {
  return velta::testing::Child({VELTA_QUIT_PROBE, modus, start}, {.output_file = ausgabe});
}

TEST(DesignViewLifetime, AProgramThatEndsRightAfterMakingAViewNeverCrashes) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
  }
  design::testing::TestInstallation inst;
  testing::InstallSample(inst);
  constexpr int kRunden = 3, kNebeneinander = 8;
  int laeufe = 0;
  for (int runde = 0; runde < kRunden; ++runde) {
    std::vector<velta::testing::Child> gestartet;
    for (int i = 0; i < kNebeneinander; ++i) {
      const std::string modus = i % 2 == 0 ? "closed" : "leaked";
      const std::string start = i % 4 < 2 ? "" : "started";
      gestartet.push_back(
          Starte(modus, start, inst.path() / ("run_" + std::to_string(runde) + "_" + std::to_string(i) + ".txt")));
      ASSERT_TRUE(gestartet.back().Started()) << gestartet.back().Describe();
    }
    // Each for as long as it gets on with its work.
    for (velta::testing::Child& l : gestartet) {
      const velta::testing::ChildEnd ende = l.Wait();
      ++laeufe;
      EXPECT_TRUE(ende.ExitedWith(0)) << ende.Describe();
    }
  }
  EXPECT_EQ(laeufe, kRunden * kNebeneinander);
}

}  // namespace
}  // namespace design_view_lifetime_test
}  // namespace velta::app
