// Runs the calculation libraries for one design run (module
// BerechnungsBibliotheken): the anchor-plate library first, then the design
// library of the design method index (3 ETAG 001 Annex C, 8 TR 029, anything
// else none). Before every call the library file in the shared "Bibliotheken"
// folder is checked; a library whose file is unchanged since the last run
// stays loaded, a replaced file is loaded (as a private copy) in place of the
// old one, so a replaced library takes effect at the next run. The library
// keeps nothing of one run for the next. The parameter list is handed over as its plain image and replaced by
// the library's output only when that output is a readable image; after any
// failure the list is exactly as it was before that library's call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/library.h"

namespace velta::store {
class TUniversalList;
}  // namespace velta::store

namespace velta::design {

inline constexpr const char* kPlatecalcFile = "Platecalc.so";
inline constexpr const char* kCalcetagcFile = "Calcetagc.so";
inline constexpr const char* kCalctr029File = "Calctr029.so";

// A calculation library that failed: it could not be loaded, has no Bemessen,
// reported an error, or returned no readable parameter list. what() names the
// library file; LibraryMessage() holds the library's own message (UTF-8) when
// the library reported one, else the reason found by the caller.
class ECalcLibraryError : public platform::LibraryError {
 public:
  ECalcLibraryError(std::filesystem::path file, std::string message);
  const std::string& LibraryMessage() const { return message_; }

 private:
  std::string message_;
};

// The folder of the calculation libraries, read anew on every call.
std::filesystem::path BibliothekenFolder();

// One call of Bemessen of a loaded library on the list.
void BemessungAufrufen(const platform::Library& library, store::TUniversalList& list);

// Unloads every calculation library kept loaded (for the tests and for the
// updater before it replaces library files); the next run loads them afresh.
void UnloadCalcLibraries();

// The whole run on the list. Throws ECalcLibraryError (or the loader's
// LibraryError, both naming the file); the libraries after a failing one are
// not called.
void BerechnungsBibliothekenAusfuehren(store::TUniversalList& list, uint8_t VerfahrenInx);

}  // namespace velta::design
