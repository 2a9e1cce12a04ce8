// Project files are outside input: any bytes either open as a project whose
// input record holds only finite numbers, every value of a range inside it,
// or fail and leave the current project exactly as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "design/model/input_ranges.h"
#include "design/model/project_file.h"
#include "objectstore/settings.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::design;
  static const std::filesystem::path file = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           ("velta-project-fuzz-" + std::to_string(::getpid()) + ".vpj");
  }();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  velta::store::UniSettingsGuard guard;
  velta::store::UniSettings().UniErrorsAsMessages = true;
  velta::store::UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) { return 0; };

  TProjekt p;
  p.Eingabe().Seth(123.5);
  p.SetGeaendert(true);
  int transfers = 0;
  p.OnEingabeNachDLL = [&] { ++transfers; };
  const bool ok = p.ProjektOeffnen(file);
  if (ok) {
    if (!p.Eingabe() || p.Eingabe().FirstNonFiniteValue() >= 0 || p.Geaendert() || transfers != 1) std::abort();
    // Every value of a range is of its kind and inside its range; one the
    // design does not read is there.
    if (ErsterWertAusserhalb(p.Eingabe()) != nullptr) std::abort();
    for (const TWertebereich& b : Wertebereiche()) {
      if (!WertVorhanden(p.Eingabe(), b) && !WertGenutzt(p.Eingabe(), b.id)) std::abort();
    }
  } else {
    if (!p.Eingabe() || p.Eingabe().h() != 123.5 || !p.Geaendert() || transfers != 0 || p.ProjektListe().Count() != 1) {
      std::abort();
    }
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return 0;
}
