// Every source file of ours is compiled as its own translation unit, so that
// it computes what its own text says wherever it stands in its library. The
// probe library's files compute their own values (each would compute another
// one after its "first" file in a shared translation unit), and the build's
// compile_commands.json has an entry of its own for every source file of
// every target, while no file it compiles includes a source file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe {
namespace {

namespace fs = std::filesystem;

TEST(TranslationUnits, EveryProbeFileComputesWhatItsOwnTextSays) {
  struct Case {
    const char* probe;
    double (*value)();
    double own;     // what the file computes on its own
    double shared;  // what it would compute after its "first" file
  };
  const Case cases[] = {
      {"overload", overload::Value, 2.0, 10.0},
      {"header", header::Value, 2.0, 1.0},
      {"constant", constant::Value, 1e-9, 0.5},
      {"alias", alias::Value, 0.5, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value(), c.own) << c.probe << "_value.cpp (" << c.shared
                                << " would mean it shares a translation unit with " << c.probe << "_first.cpp)";
  }
  // The first files compute what theirs say as well.
  EXPECT_EQ(overload::First(), 10);
  EXPECT_EQ(header::First(), 1);
  EXPECT_EQ(constant::First(), 0.5);
  EXPECT_EQ(alias::First(), 2.0);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The build folder, named by the test's registration.
fs::path BuildDir() {
  const char* dir = std::getenv("VELTA_BUILD_DIR");
  return dir ? fs::path(dir) : fs::path();
}

TEST(TranslationUnits, EverySourceFileOfEveryTargetHasItsOwnCompileCommand) {
  const fs::path build = BuildDir();
  ASSERT_FALSE(build.empty()) << "VELTA_BUILD_DIR is not set";
  const nlohmann::json commands = nlohmann::json::parse(ReadFile(build / "compile_commands.json"));
  ASSERT_TRUE(commands.is_array());
  std::map<fs::path, int> compiled;
  for (const auto& entry : commands) {
    fs::path file = entry.at("file").get<std::string>();
    if (file.is_relative()) file = fs::path(entry.at("directory").get<std::string>()) / file;
    ++compiled[file.lexically_normal()];
  }

  // "<target> <absolute path>" per line, written when the build is configured.
  std::istringstream sources(ReadFile(build / "velta_sources.txt"));
  std::string line;
  std::map<std::string, int> listed;  // file name -> times listed
  while (std::getline(sources, line)) {
    const auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const fs::path file = fs::path(line.substr(space + 1)).lexically_normal();
    ++listed[file.filename().string()];
    EXPECT_TRUE(compiled.count(file)) << line.substr(0, space) << ": " << file.string()
                                      << " is not compiled as a translation unit of its own";
  }
  // The list holds the sources of this test and of the probe library.
  EXPECT_EQ(listed["translation_units_test.cpp"], 1);
  EXPECT_EQ(listed["overload_value.cpp"], 1);
}

TEST(TranslationUnits, NoCompiledFileIncludesASourceFile) {
  const fs::path build = BuildDir();
  ASSERT_FALSE(build.empty()) << "VELTA_BUILD_DIR is not set";
  const nlohmann::json commands = nlohmann::json::parse(ReadFile(build / "compile_commands.json"));
  const std::regex include(R"(^\s*#\s*include\s*["<]([^">]*[.](c|cc|cpp|cxx))[">])");
  const std::regex forced(R"((^|\s)-include\s*(\S*[.](c|cc|cpp|cxx))(\s|$))");
  for (const auto& entry : commands) {
    fs::path file = entry.at("file").get<std::string>();
    if (file.is_relative()) file = fs::path(entry.at("directory").get<std::string>()) / file;
    std::smatch m;
    const std::string command = entry.value("command", std::string());
    EXPECT_FALSE(std::regex_search(command, m, forced)) << file.string() << " is compiled with " << m.str(2);
    std::istringstream text(ReadFile(file));
    std::string line;
    while (std::getline(text, line)) {
      if (!std::regex_search(line, m, include)) continue;
      // Qt's moc output of a library, gathered into one generated file.
      const bool moc_output = fs::path(m.str(1)).filename().string().rfind("moc_", 0) == 0 &&
                              file.lexically_normal().string().rfind(build.lexically_normal().string(), 0) == 0;
      EXPECT_TRUE(moc_output) << file.string() << " includes " << m.str(1);
    }
  }
}

}  // namespace
}  // namespace velta::tu_probe
