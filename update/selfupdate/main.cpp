// Veltaselfup: replaces the update service's program while the service is
// stopped, and starts the update client again after its replacement. A
// console program without a window and without a log; see self_updater.h.
#include <iostream>
#include <string>
#include <vector>

#include "update/selfupdate/self_updater.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return velta::selfupdate::RunUpdaterCommand(args, std::cout, std::cerr);
}
