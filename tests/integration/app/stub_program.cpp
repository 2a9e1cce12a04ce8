// A stand-in for a program of the installation: writes its arguments into the
// marker file named by VELTA_STUB_MARKER and ends.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  const char* marker = std::getenv("VELTA_STUB_MARKER");
  if (!marker) return 1;
  std::ofstream out(marker, std::ios::app);
  out << "started";
  for (int i = 1; i < argc; ++i) out << ' ' << argv[i];
  out << '\n';
  return 0;
}
