// A program that puts a file into its run's private folder, prints the
// folder's path and ends normally, so that a test can see the folder go with
// the program's end.
#include <cstdio>
#include <fstream>

#include "platform/mail.h"

int main() {
  const std::filesystem::path folder = velta::platform::RunPrivateFolder();
  std::ofstream(folder / "Anchor design.vpj") << "project";
  std::printf("%s\n", folder.c_str());
  return 0;
}
