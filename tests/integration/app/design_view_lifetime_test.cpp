// A program that makes a design view and ends at once never crashes: the
// view's check of the platform's OpenGL runs on a thread of its own and
// must have ended before the application goes. Run many times side by side
// on the test's display, so that some of the runs end while the check is
// still making its context. Half of them start the check themselves, as
// the main program does: the check then also makes a context ready for
// the views' pictures, and some runs end while it draws in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"

extern char** environ;

namespace velta::app {
namespace design_view_lifetime_test {
namespace {

struct Lauf {
  pid_t pid = -1;
  std::filesystem::path ausgabe;
};

Lauf Starte(const std::string& modus, const std::string& start, const std::filesystem::path& ausgabe) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::string programm = VELTA_QUIT_PROBE;
  std::vector<char*> argv = {programm.data(), const_cast<char*>(modus.c_str()), const_cast<char*>(start.c_str()),
                             nullptr};
  Lauf l;
  l.ausgabe = ausgabe;
  const int rc = posix_spawn(&l.pid, programm.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) l.pid = -1;
  return l;
}

std::string Lies(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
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
    std::vector<Lauf> gestartet;
    for (int i = 0; i < kNebeneinander; ++i) {
      const std::string modus = i % 2 == 0 ? "closed" : "leaked";
      const std::string start = i % 4 < 2 ? "" : "started";
      gestartet.push_back(
          Starte(modus, start, inst.path() / ("run_" + std::to_string(runde) + "_" + std::to_string(i) + ".txt")));
      ASSERT_GT(gestartet.back().pid, 0);
    }
    for (const Lauf& l : gestartet) {
      int status = 0;
      ASSERT_EQ(waitpid(l.pid, &status, 0), l.pid);
      ++laeufe;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                  : "exit code " + std::to_string(WEXITSTATUS(status)))
          << "\n"
          << Lies(l.ausgabe);
    }
  }
  EXPECT_EQ(laeufe, kRunden * kNebeneinander);
}

}  // namespace
}  // namespace design_view_lifetime_test
}  // namespace velta::app
