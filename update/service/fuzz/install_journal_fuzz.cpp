// "InstallJournal.json" is read at every start, before anything else touches
// the installation; it may be damaged or planted. Any content either reads
// as a journal (whole, or as far as its head when its text breaks off)
// whose every path lies inside the installation, its shared folders or its
// download folder, or is refused; a journal that reads whole is saved (with
// its copy) and both read back the same. "@R" in the input stands for the
// private installation's root, so that inputs can name places inside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/keystore.h"
#include "platform/testing/fuzz_target.h"
#include "update/service/install_journal.h"
#include "update/shared/fuzz/private_installation.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace {

using namespace velta::update;
namespace fs = std::filesystem;

std::string g_root;

// A private installation: its folders in a temporary folder, the install
// folder "<root>/bin".
void Prepare() {
  static const bool done = [] {
    const std::string root = fuzz::MakePrivateInstallation("journal");
    g_root = root + "/root";
    fs::create_directories(g_root + "/bin");
    velta::platform::KeyStore::Open(RootKey::Machine)
        .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(fs::path(g_root) / "bin"));
    InitUpdatePaths(UpdatePaths(), u"");
    fs::create_directories(InstallJournalPath().parent_path());
    return true;
  }();
  (void)done;
}

bool Same(const TInstallJournal& a, const TInstallJournal& b) {
  if (a.Entries.size() != b.Entries.size()) return false;
  for (size_t i = 0; i < a.Entries.size(); ++i) {
    const TJournalEntry& x = a.Entries[i];
    const TJournalEntry& y = b.Entries[i];
    if (x.Kind != y.Kind || x.Target != y.Target || x.Kept != y.Kept || x.Temp != y.Temp || x.Existed != y.Existed ||
        x.Id != y.Id) {
      return false;
    }
  }
  auto same_program = [](const auto& p, const auto& q) {
    return p.has_value() == q.has_value() && (!p || (p->Packed == q->Packed && p->Dest == q->Dest));
  };
  bool same_modules = a.Modules.size() == b.Modules.size();
  for (size_t i = 0; same_modules && i < a.Modules.size(); ++i) {
    same_modules = a.Modules[i].Name == b.Modules[i].Name && a.Modules[i].File == b.Modules[i].File;
  }
  const bool same_key =
      a.Key.has_value() == b.Key.has_value() && (!a.Key || (a.Key->k0 == b.Key->k0 && a.Key->k1 == b.Key->k1));
  return a.Generation == b.Generation && same_key && a.Places == b.Places && a.EntriesKnown == b.EntriesKnown &&
         a.NewFilesUnlinked == b.NewFilesUnlinked && a.Folders == b.Folders && a.Downloads == b.Downloads &&
         a.Complete == b.Complete && a.SelfUpdate == b.SelfUpdate && a.Releases == b.Releases &&
         a.ReportTo == b.ReportTo && same_program(a.Service, b.Service) && same_program(a.Client, b.Client) &&
         same_modules && a.ModulesDone == b.ModulesDone && a.ModulesFailed == b.ModulesFailed &&
         a.ModuleRun == b.ModuleRun && a.EndReported == b.EndReported && a.ServiceHandedOver == b.ServiceHandedOver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; (at = text.find("@R", at)) != std::string::npos; at += g_root.size()) {
    text.replace(at, 2, g_root);
  }
  {
    std::ofstream out(InstallJournalPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) std::abort();
  }
  // Only the journal: its copy would stand in for a journal that is refused.
  fs::remove(InstallJournalCopyPath());
  auto inside = [](const fs::path& p) { return InsideInstallPlaces(p); };
  // Read as far as it goes: a head names nothing outside either.
  {
    TJournalSearch found = FindInstallJournal();
    if (found.Found == TJournalFound::None || found.Found == TJournalFound::NotInPlace) std::abort();
    if (found.Found == TJournalFound::Head) {
      const TInstallJournal& h = found.Journal;
      if (!h.Key || h.EntriesKnown || !h.Entries.empty() || !h.Downloads.empty()) std::abort();
      for (const std::string& f : h.Places) {
        if (!inside(fs::path(f) / "a")) std::abort();
      }
      for (const std::string& f : h.Folders) {
        if (!inside(f)) std::abort();
      }
    }
  }
  std::optional<TInstallJournal> j;
  try {
    j = LoadInstallJournal();
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (!j) std::abort();  // the file is there
  for (const TJournalEntry& e : j->Entries) {
    if (!inside(e.TargetPath())) std::abort();
  }
  for (const std::string& f : j->Folders) {
    if (!inside(f)) std::abort();
  }
  for (const std::string& d : j->Downloads) {
    if (!InsideDownloadFolder(d)) std::abort();
  }
  // A module acts on a file or folder inside, or (a module of a root item)
  // on one of the places themselves.
  for (const TInstallJournal::TModule& m : j->Modules) {
    if (!inside(m.File) && !inside(fs::path(m.File) / "a")) std::abort();
  }
  if (j->ModulesDone > j->Modules.size()) std::abort();
  if (j->ProgramsKnown) {
    SaveInstallJournal(*j);
    if (!Same(*j, ReadInstallJournalFile(InstallJournalPath())) ||
        !Same(*j, ReadInstallJournalFile(InstallJournalCopyPath()))) {
      std::abort();
    }
  }
  return 0;
}
