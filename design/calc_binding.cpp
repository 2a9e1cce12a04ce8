#include "design/calc_binding.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "design/param_list.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/folders.h"
#include "platform/library_cache.h"
#include "platform/velta_abi.h"

namespace velta::design {

namespace fs = std::filesystem;

ECalcLibraryError::ECalcLibraryError(fs::path file, std::string message)
    : platform::LibraryError(std::move(file), message), message_(std::move(message)) {}

fs::path BibliothekenFolder() {
  return platform::folders::Shared(platform::SharedFolder::Bibliotheken);
}

namespace {

struct Output {
  std::vector<uint8_t> bytes;
  int calls = 0;
};

extern "C" void CollectOutput(void* ctx, const uint8_t* data, size_t size) {
  auto* out = static_cast<Output*>(ctx);
  ++out->calls;
  if (out->calls == 1 && size > 0) out->bytes.assign(data, data + size);
}

// Moves every item of `from` into `to`, whose own items are freed, together
// with the list's stored header values.
void ReplaceItems(store::TUniversalList& to, store::TUniversalList& from) {
  const double last_update = from.LastUpdate();
  const int16_t update_nr = from.UpdateNr();
  const int32_t zuordnung_nr = from.ZuordnungNr();
  const bool super_protection = from.SuperProtection();
  std::vector<std::unique_ptr<store::TUniversalObject>> items = from.ClearListOnly();
  to.Clear();
  to.ReserveCapacity(static_cast<int32_t>(items.size()));
  for (auto& item : items) to.Add(std::move(item), true);
  to.SetLastUpdate(last_update);
  to.SetUpdateNr(update_nr);
  to.SetZuordnungNr(zuordnung_nr);
  to.SetSuperProtection(super_protection);
}

void RunLibrary(const fs::path& file, store::TUniversalList& list) {
  // The file is checked anew for every run, and a replaced file is loaded in
  // place of the old one; an unchanged library stays loaded. Errors name the file.
  const std::shared_ptr<const platform::Library> library = platform::ProcessLibraryCache().Acquire(file);
  BemessungAufrufen(*library, list);
}

}  // namespace

void BemessungAufrufen(const platform::Library& library, store::TUniversalList& list) {
  const fs::path& file = library.File();
  const std::vector<uint8_t> input = list.SaveTo_OleVariant(false, u"", 0);

  auto bemessen = reinterpret_cast<VeltaBemessenFn>(library.FindSymbol("Bemessen"));
  if (bemessen == nullptr) throw ECalcLibraryError(file, "the library has no entry point Bemessen");

  Output output;
  std::array<char, 2048> err{};
  const int32_t status =
      bemessen(input.data(), input.size(), &CollectOutput, &output, err.data(), err.size());
  err.back() = '\0';
  if (status != 0) {
    std::string message(err.data());
    if (message.empty()) message = "the design run failed (status " + std::to_string(status) + ")";
    throw ECalcLibraryError(file, message);
  }
  if (output.calls != 1) {
    throw ECalcLibraryError(file, output.calls == 0 ? "the library returned no parameter list"
                                                    : "the library returned more than one result");
  }

  // Read the output into a list of its own first: the caller's list is
  // replaced only by a readable image. A damaged image raises here (no store
  // message of its own), and the error names the library.
  store::TUniversalList fresh(nullptr);
  int32_t code = 0;
  try {
    store::UniExceptionModeGuard exceptions;
    code = fresh.LoadFrom_OleVariant(output.bytes, u"");
  } catch (const std::exception& e) {
    throw ECalcLibraryError(file, std::string("the returned parameter list cannot be read: ") + e.what());
  }
  if (code != 0) {
    throw ECalcLibraryError(
        file, "the returned parameter list cannot be read (code " + std::to_string(code) + ")");
  }
  ReplaceItems(list, fresh);
}

void UnloadCalcLibraries() { platform::ProcessLibraryCache().UnloadAll(); }

void BerechnungsBibliothekenAusfuehren(store::TUniversalList& list, uint8_t VerfahrenInx) {
  RunLibrary(BibliothekenFolder() / kPlatecalcFile, list);
  if (VerfahrenInx == kVerfahrenEtagAnnexC) {
    RunLibrary(BibliothekenFolder() / kCalcetagcFile, list);
  } else if (VerfahrenInx == kVerfahrenTR029) {
    RunLibrary(BibliothekenFolder() / kCalctr029File, list);
  }
}

}  // namespace velta::design
