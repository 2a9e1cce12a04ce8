#include "design/model/calc_binding.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "design/params/param_list.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/folders.h"
#include "platform/library_cache.h"
#include "platform/velta_abi.h"

namespace velta::design {

namespace fs = std::filesystem;

ECalcLibraryError::ECalcLibraryError(fs::path file, std::string message)
    : platform::LibraryError(std::move(file), message), message_(std::move(message)) {}

fs::path BibliothekenFolder() { return platform::folders::Shared(platform::SharedFolder::Bibliotheken); }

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

// The library's output for the image; throws ECalcLibraryError naming the
// library when it fails or hands back no list.
std::vector<uint8_t> CallBemessen(const platform::Library& library, const std::vector<uint8_t>& input) {
  const fs::path& file = library.File();
  auto bemessen = reinterpret_cast<VeltaBemessenFn>(library.FindSymbol("Bemessen"));
  if (bemessen == nullptr) throw ECalcLibraryError(file, "the library has no entry point Bemessen");

  Output output;
  std::array<char, 2048> err{};
  const int32_t status = bemessen(input.data(), input.size(), &CollectOutput, &output, err.data(), err.size());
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
  return std::move(output.bytes);
}

// Reads a library's output into a list of its own first: the caller's list
// is replaced only by a readable image. A damaged image raises here (no store
// message of its own), and the error names the library.
void ReadOutput(const fs::path& file, const std::vector<uint8_t>& bytes, store::TUniversalList& fresh) {
  int32_t code = 0;
  try {
    store::UniExceptionModeGuard exceptions;
    code = fresh.LoadFrom_OleVariant(bytes, u"");
  } catch (const std::exception& e) {
    throw ECalcLibraryError(file, std::string("the returned parameter list cannot be read: ") + e.what());
  }
  if (code != 0) {
    throw ECalcLibraryError(file, "the returned parameter list cannot be read (code " + std::to_string(code) + ")");
  }
}

// The file is checked anew for every run, and a replaced file is loaded in
// place of the old one; an unchanged library stays loaded. Errors name the file.
std::shared_ptr<const platform::Library> Acquire(const fs::path& file) {
  return platform::ProcessLibraryCache().Acquire(file);
}

}  // namespace

void BemessungAufrufen(const platform::Library& library, store::TUniversalList& list) {
  const std::vector<uint8_t> output = CallBemessen(library, list.SaveTo_OleVariant(false, u"", 0));
  store::TUniversalList fresh(nullptr);
  ReadOutput(library.File(), output, fresh);
  ReplaceItems(list, fresh);
}

void UnloadCalcLibraries() { platform::ProcessLibraryCache().UnloadAll(); }

void BerechnungsBibliothekenAusfuehren(store::TUniversalList& list, uint8_t VerfahrenInx) {
  const fs::path folder = BibliothekenFolder();
  const std::shared_ptr<const platform::Library> plate = Acquire(folder / kPlatecalcFile);
  const std::vector<uint8_t> plated = CallBemessen(*plate, list.SaveTo_OleVariant(false, u"", 0));
  const char* design = VerfahrenInx == kVerfahrenEtagAnnexC ? kCalcetagcFile
                       : VerfahrenInx == kVerfahrenTR029    ? kCalctr029File
                                                            : nullptr;
  store::TUniversalList afterPlate(nullptr);
  // The plate library's output must be readable before the design library
  // runs. A plain image is checked without reading it into a list; that list
  // is only needed when the design library fails.
  const bool checked = design != nullptr && store::TUniversalList::IsPlainReadableImage(plated);
  if (!checked) ReadOutput(plate->File(), plated, afterPlate);
  if (design == nullptr) {
    ReplaceItems(list, afterPlate);
    return;
  }
  try {
    // The design library reads the plate library's output as it came back.
    // The list that took that output would save it to the same image: a list
    // read from an image holds everything the image stores, and what a load
    // drops or normalises the library's own load drops alike.
    const std::shared_ptr<const platform::Library> library = Acquire(folder / design);
    const std::vector<uint8_t> designed = CallBemessen(*library, plated);
    store::TUniversalList afterDesign(nullptr);
    ReadOutput(library->File(), designed, afterDesign);
    ReplaceItems(list, afterDesign);
  } catch (...) {
    // The list as the plate library left it.
    if (checked) ReadOutput(plate->File(), plated, afterPlate);
    ReplaceItems(list, afterPlate);
    throw;
  }
}

}  // namespace velta::design
