// The sample catalogue and the calculation libraries that the build made,
// installed into a test installation (for the backend's tests and benchmark).
// The including target defines VELTA_SAMPLE_DATEN_DIR and, for each library
// it has, VELTA_PLATECALC_MODULE, VELTA_CALCETAGC_MODULE, VELTA_CALCTR029_MODULE.
#pragma once

#include <filesystem>

#include "design/model/calc_binding.h"
#include "design/services/tests/test_installation.h"

namespace velta::design::testing {

inline void KopiereBeispielkatalog(const TestInstallation& inst, const std::filesystem::path& quelle) {
  namespace fs = std::filesystem;
  const fs::path daten = inst.Shared(platform::SharedFolder::Daten);
  for (const auto& entry : fs::directory_iterator(quelle)) {
    fs::copy_file(entry.path(), daten / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
}

inline void InstalliereRechenbibliotheken(const TestInstallation& inst) {
#ifdef VELTA_PLATECALC_MODULE
  inst.InstallLibrary(VELTA_PLATECALC_MODULE, kPlatecalcFile);
#endif
#ifdef VELTA_CALCETAGC_MODULE
  inst.InstallLibrary(VELTA_CALCETAGC_MODULE, kCalcetagcFile);
#endif
#ifdef VELTA_CALCTR029_MODULE
  inst.InstallLibrary(VELTA_CALCTR029_MODULE, kCalctr029File);
#endif
  (void)inst;
}

}  // namespace velta::design::testing
