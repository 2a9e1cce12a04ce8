#include "update/service/install_journal.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/files.h"
#include "platform/text.h"
#include "update/service/install_folder.h"
#include "update/shared/update_json.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

// Longest name of a path in a journal, and the deepest nesting of its text.
constexpr size_t kMaxPathLength = 4096;
constexpr size_t kMaxDepth = 8;
constexpr uint64_t kSuffixMask = 0xFFFFFFFFFFFFull;

std::string SysText(int e) { return std::strerror(e); }

std::string SecondName(const std::string& name, const char* kind, uint64_t suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(suffix & kSuffixMask));
  return "." + name + "." + kind + "-" + digits;
}

// An absolute path as its folder and its last name; false when it is not
// absolute, has no last name or names "." or ".." anywhere.
bool SplitPlain(std::string_view path, std::string_view& folder, std::string_view& name) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t at = 0; at < path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (part == "." || part == "..") return false;
    at = end + 1;
  }
  const size_t slash = path.rfind('/');
  name = path.substr(slash + 1);
  folder = path.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) folder = "/";
  return !name.empty();
}

// The suffix of a second name beside the target ("." + name + "." + kind +
// "-" + 12 hex digits, in the target's folder); no value when it is not one.
std::optional<uint64_t> SuffixOf(std::string_view target, std::string_view second, const char* kind) {
  std::string_view folder, name, second_folder, second_name;
  if (!SplitPlain(target, folder, name) || !SplitPlain(second, second_folder, second_name) || folder != second_folder) {
    return std::nullopt;
  }
  const std::string prefix = "." + std::string(name) + "." + kind + "-";
  if (second_name.size() != prefix.size() + 12 || second_name.compare(0, prefix.size(), prefix) != 0 ||
      second_name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(std::string(second_name.substr(prefix.size())), nullptr, 16);
}

// Whether paths are absolute and plain ("." and ".." nowhere, no empty
// name) and lie strictly below one of some folders, links on the way to
// the last name resolved (the last name is never followed). The folders,
// and the folder of the path looked at last, are resolved once for the
// many paths of a journal.
class TPlaceCheck {
 public:
  explicit TPlaceCheck(const std::vector<fs::path>& folders) {
    for (const fs::path& f : folders) {
      std::string c = Resolved(f);
      if (!c.empty() && c != "/") fFolders.push_back(std::move(c));
    }
  }
  bool Inside(std::string_view path) {
    std::string_view folder, name;
    if (!SplitPlain(path, folder, name)) return false;
    if (folder != fParent) {
      fParent = folder;
      fResolvedParent = Resolved(fs::path(fParent));
    }
    if (fResolvedParent.empty()) return false;
    const std::string p = fResolvedParent + (fResolvedParent.back() == '/' ? "" : "/") + std::string(name);
    for (const std::string& f : fFolders) {
      if (p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/') return true;
    }
    return false;
  }
  bool Inside(const fs::path& path) { return Inside(std::string_view(path.native())); }

 private:
  // The folder with its links resolved, without a trailing "/"; empty when
  // it cannot be resolved.
  static std::string Resolved(const fs::path& folder) {
    std::error_code ec;
    std::string r = fs::weakly_canonical(folder, ec).lexically_normal().string();
    if (ec) return {};
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
  }

  std::vector<std::string> fFolders;
  std::string fParent, fResolvedParent;
};

fs::path DownloadFolder() {
  fs::path d = PathFromText(UpdatePaths().TempDownloadDir).lexically_normal();
  while (!d.empty() && d.filename().empty() && d != d.root_path()) d = d.parent_path();
  return d;
}

// ---- writing ----

// The journal's text, written to a file in pieces: objects and arrays
// opened and closed, their members and elements separated by commas.
class TJsonOut {
 public:
  explicit TJsonOut(int fd) : fFd(fd) { fBuf.reserve(kChunk + 8192); }
  void Open(char bracket) {
    Separate();
    fBuf.push_back(bracket);
    fFirst.push_back(true);
  }
  void Close(char bracket) {
    fBuf.push_back(bracket);
    fFirst.pop_back();
    if (fBuf.size() >= kChunk) Flush();
  }
  // A member's key; its value follows.
  void Key(std::string_view key) {
    Separate();
    Quoted(key);
    fBuf.push_back(':');
    fKeyed = true;
  }
  void Text(std::string_view s) {
    Separate();
    Quoted(s);
    if (fBuf.size() >= kChunk) Flush();
  }
  void Raw(std::string_view value) {
    Separate();
    fBuf.append(value);
  }
  void Flag(std::string_view key, bool b) {
    Key(key);
    Raw(b ? "true" : "false");
  }
  void Number(std::string_view key, int64_t n) {
    Key(key);
    Raw(std::to_string(n));
  }
  void Text(std::string_view key, std::string_view s) {
    Key(key);
    Text(s);
  }
  template <typename List>
  void Texts(std::string_view key, const List& list) {
    Key(key);
    Open('[');
    for (const std::string& text : list) Text(text);
    Close(']');
  }
  void Flush() {
    if (!platform::WriteAll(fFd, reinterpret_cast<const uint8_t*>(fBuf.data()), fBuf.size())) {
      throw platform::FileError("Cannot write the install journal: " + SysText(errno), errno);
    }
    fBuf.clear();
  }

 private:
  // A comma before every member or element but the first of its object or
  // array (a member's value follows its key without one).
  void Separate() {
    if (fKeyed) {
      fKeyed = false;
      return;
    }
    if (fFirst.empty()) return;
    if (!fFirst.back()) fBuf.push_back(',');
    fFirst.back() = false;
  }
  void Quoted(std::string_view s) {
    fBuf.push_back('"');
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        fBuf.push_back('\\');
        fBuf.push_back(ch);
      } else if (c < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        fBuf.append(esc);
      } else {
        fBuf.push_back(ch);
      }
    }
    fBuf.push_back('"');
  }

  static constexpr size_t kChunk = 1 << 16;
  int fFd;
  std::string fBuf;
  std::vector<bool> fFirst;
  bool fKeyed = false;
};

const char* KindName(TJournalKind k) {
  switch (k) {
    case TJournalKind::Place: return "place";
    case TJournalKind::DeleteFile: return "delete-file";
    case TJournalKind::DeleteFolder: return "delete-folder";
  }
  return "place";
}

void WriteJournal(const TInstallJournal& j, TJsonOut& o) {
  o.Raw("\xEF\xBB\xBF");
  o.Open('{');
  o.Flag("Complete", j.Complete);
  o.Flag("SelfUpdate", j.SelfUpdate);
  o.Key("Entries");
  o.Open('[');
  for (const TJournalEntry& e : j.Entries) {
    const fs::path folder = e.Folder();
    o.Open('{');
    o.Text("Kind", KindName(e.Kind));
    o.Text("Target", e.Target);
    o.Text("Kept", (folder / e.KeptName()).string());
    if (e.Temp != 0) o.Text("Temp", (folder / e.TempName()).string());
    o.Flag("Existed", e.Existed);
    o.Close('}');
  }
  o.Close(']');
  o.Texts("Folders", j.Folders);
  o.Texts("Downloads", j.Downloads);
  o.Key("Releases");
  o.Open('{');
  for (const auto& [code, number] : j.Releases) o.Number(platform::Utf16ToUtf8(code), number);
  o.Close('}');
  o.Number("ReportTo", j.ReportTo ? static_cast<int64_t>(*j.ReportTo) : -1);
  o.Key("Programs");
  o.Open('{');
  for (const auto& [key, program] : {std::pair{"Service", &j.Service}, std::pair{"Client", &j.Client}}) {
    if (!*program) continue;
    o.Key(key);
    o.Open('{');
    o.Text("Packed", (*program)->Packed.string());
    o.Text("Dest", (*program)->Dest.string());
    o.Close('}');
  }
  o.Close('}');
  o.Key("Modules");
  o.Open('[');
  for (const TInstallJournal::TModule& m : j.Modules) {
    o.Open('{');
    o.Text("Name", platform::Utf16ToUtf8(m.Name));
    o.Text("File", m.File);
    o.Close('}');
  }
  o.Close(']');
  o.Flag("ModulesRun", j.ModulesEnded());
  o.Number("ModulesDone", static_cast<int64_t>(j.ModulesDone));
  o.Flag("ModulesFailed", j.ModulesFailed);
  if (j.ModuleRun) {
    char token[24];
    std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(*j.ModuleRun));
    o.Text("ModuleRun", token);
  }
  o.Flag("EndReported", j.EndReported);
  if (j.ServiceHandedOver) o.Text("ServiceHandedOver", j.ServiceHandedOver->string());
  o.Close('}');
  o.Raw("\r\n");
  o.Flush();
}

void WriteJournalFile(const TInstallJournal& j, const fs::path& file) {
  platform::AtomicFileTemporary tmp(file, 0600);
  TJsonOut out(tmp.Descriptor());
  WriteJournal(j, out);
  tmp.Commit();
}

// ---- reading ----

// Reads a journal's text event by event into a TInstallJournal, checking
// every value as it comes, so that no more than the journal itself is held.
class TJournalReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TJournalReader(TInstallJournal& j) : fJ(j) {}

  const std::string& Error() const { return fError; }
  bool Finish();

  bool null() override { return Value(Kind::Null); }
  bool boolean(bool b) override {
    fBool = b;
    return Value(Kind::Bool);
  }
  bool number_integer(number_integer_t n) override {
    fInt = n;
    return Value(Kind::Int);
  }
  bool number_unsigned(number_unsigned_t n) override {
    fUnsigned = n;
    return Value(Kind::Unsigned);
  }
  bool number_float(number_float_t, const string_t&) override { return Value(Kind::Other); }
  bool string(string_t& s) override {
    fText = std::move(s);
    return Value(Kind::Text);
  }
  bool binary(binary_t&) override { return Value(Kind::Other); }
  bool start_object(std::size_t) override {
    const std::string path = Where(fStack.size());
    for (const char* list : {"Entries", "Folders", "Downloads", "Modules"}) {
      if (path == list) return Fail("no list \"" + path + "\"");
    }
    if (!Open(true)) return false;
    if (path == "Entries/#") fEntry = Fields{};
    if (path == "Modules/#") fModule = Fields{};
    if (path == "Programs/Service" || path == "Programs/Client") fProgram = Fields{};
    if (path == "Programs") fJ.ProgramsKnown = true;
    return true;
  }
  bool key(string_t& k) override {
    fStack.back().key = std::move(k);
    return true;
  }
  bool end_object() override {
    const std::string path = Where(fStack.size() - 1);
    bool ok = true;
    if (path == "Entries/#") ok = EndEntry();
    if (path == "Modules/#") ok = EndModule();
    if (path == "Programs/Service" || path == "Programs/Client") ok = EndProgram(path == "Programs/Service");
    fStack.pop_back();
    return ok;
  }
  bool start_array(std::size_t) override {
    const std::string path = Where(fStack.size());
    for (const char* object :
         {"Releases", "Programs", "Programs/Service", "Programs/Client", "Entries/#", "Modules/#"}) {
      if (path == object) return Fail("no object \"" + path + "\"");
    }
    if (!Open(false)) return false;
    if (path == "Entries") fJ.Entries.clear();
    if (path == "Folders") fJ.Folders.clear();
    if (path == "Downloads") fJ.Downloads.clear();
    if (path == "Modules") fJ.Modules.clear();
    fLists.insert(path);
    return true;
  }
  bool end_array() override {
    fStack.pop_back();
    return true;
  }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
    if (fError.empty()) fError = "not a journal (no JSON text at byte " + std::to_string(at) + ")";
    return false;
  }

 private:
  enum class Kind { Null, Bool, Int, Unsigned, Text, Other };
  struct Frame {
    bool object = false;
    std::string key;
  };
  // The members of the object being read (an entry, a module, a program).
  struct Fields {
    std::optional<std::string> kind, target, kept, temp, name, file, packed, dest;
    std::optional<bool> existed;
  };

  bool Fail(std::string why) {
    if (fError.empty()) fError = std::move(why);
    return false;
  }
  bool Open(bool object) {
    if (fStack.size() >= kMaxDepth) return Fail("not a journal (nested too deeply)");
    if (fStack.empty() && !object) return Fail("not a journal");
    fStack.push_back(Frame{object, {}});
    return true;
  }
  // Where a value inside the first `frames` open objects and arrays lies:
  // the members' keys and "#" for an array's element, joined by "/", from
  // the root object's member on.
  std::string Where(size_t frames) const {
    std::string p;
    for (size_t i = 0; i < frames; ++i) {
      if (i > 0) p += '/';
      p += fStack[i].object ? fStack[i].key : std::string("#");
    }
    return p;
  }
  bool Value(Kind k);
  bool Member(const std::string& path, Kind k);
  bool TextValue(std::optional<std::string>& field, const char* name, Kind k) {
    if (k != Kind::Text) return Fail("no text \"" + std::string(name) + "\"");
    if (fText.size() > kMaxPathLength) return Fail("a text too long in \"" + std::string(name) + "\"");
    field = std::move(fText);
    return true;
  }
  bool EndEntry();
  bool EndModule();
  bool EndProgram(bool service);

  TInstallJournal& fJ;
  std::vector<Frame> fStack;
  std::string fError;
  bool fBool = false;
  int64_t fInt = 0;
  uint64_t fUnsigned = 0;
  std::string fText;
  Fields fEntry, fModule, fProgram;
  std::optional<bool> fComplete, fSelfUpdate, fModulesRun;
  std::optional<uint64_t> fModulesDone;
  std::set<std::string> fLists;
  TPlaceCheck fInstallPlaces{InstallPlaces()};
  TPlaceCheck fDownloadFolder{{DownloadFolder()}};
};

bool TJournalReader::Value(Kind k) {
  if (fStack.empty()) return Fail("not a journal");
  return Member(Where(fStack.size()), k);
}

bool TJournalReader::Member(const std::string& path, Kind k) {
  auto flag = [&](std::optional<bool>& field, const char* name) {
    if (k != Kind::Bool) return Fail("no flag \"" + std::string(name) + "\"");
    field = fBool;
    return true;
  };
  auto path_in = [&](auto& list, const char* name) {
    std::optional<std::string> v;
    if (!TextValue(v, name, k)) return false;
    list.push_back(std::move(*v));
    return true;
  };
  if (path == "Complete") return flag(fComplete, "Complete");
  if (path == "SelfUpdate") return flag(fSelfUpdate, "SelfUpdate");
  if (path == "ModulesRun") return flag(fModulesRun, "ModulesRun");
  if (path == "ModulesFailed" || path == "EndReported") {
    std::optional<bool> b;
    if (!flag(b, path.c_str())) return false;
    (path == "EndReported" ? fJ.EndReported : fJ.ModulesFailed) = *b;
    return true;
  }
  if (path == "ModulesDone") {
    if (k != Kind::Unsigned) return Fail("no count \"ModulesDone\"");
    fModulesDone = fUnsigned;
    return true;
  }
  if (path == "ModuleRun") {
    std::optional<std::string> v;
    if (!TextValue(v, "ModuleRun", k)) return false;
    if (v->empty() || v->size() > 16 || v->find_first_not_of("0123456789abcdef") != std::string::npos) {
      return Fail("no mark in \"ModuleRun\"");
    }
    fJ.ModuleRun = std::stoull(*v, nullptr, 16);
    return true;
  }
  if (path == "ServiceHandedOver") {
    std::optional<std::string> v;
    if (!TextValue(v, "ServiceHandedOver", k)) return false;
    fJ.ServiceHandedOver = fs::path(*v);
    return true;
  }
  if (path == "ReportTo") {
    const int64_t r = k == Kind::Int ? fInt : k == Kind::Unsigned && fUnsigned < UINT32_MAX ? int64_t(fUnsigned) : -2;
    if (r < -1 || r >= int64_t{UINT32_MAX}) return Fail("no user in \"ReportTo\"");
    if (r >= 0) fJ.ReportTo = static_cast<uid_t>(r);
    return true;
  }
  if (path == "Folders/#") return path_in(fJ.Folders, "Folders");
  if (path == "Downloads/#") return path_in(fJ.Downloads, "Downloads");
  if (path.rfind("Releases/", 0) == 0 && path.find('/', 9) == std::string::npos) {
    const std::string code = path.substr(9);
    if (k != Kind::Unsigned || fUnsigned > UINT32_MAX || code.empty() || code.size() > 64) {
      return Fail("not a release in \"Releases\"");
    }
    fJ.Releases[platform::Utf8ToUtf16(code)] = static_cast<uint32_t>(fUnsigned);
    return true;
  }
  if (path == "Entries/#/Kind") return TextValue(fEntry.kind, "Kind", k);
  if (path == "Entries/#/Target") return TextValue(fEntry.target, "Target", k);
  if (path == "Entries/#/Kept") return TextValue(fEntry.kept, "Kept", k);
  if (path == "Entries/#/Temp") return TextValue(fEntry.temp, "Temp", k);
  if (path == "Entries/#/Existed") return flag(fEntry.existed, "Existed");
  if (path == "Modules/#/Name") return TextValue(fModule.name, "Name", k);
  if (path == "Modules/#/File") return TextValue(fModule.file, "File", k);
  if (path == "Programs/Service/Packed" || path == "Programs/Client/Packed") {
    return TextValue(fProgram.packed, "Packed", k);
  }
  if (path == "Programs/Service/Dest" || path == "Programs/Client/Dest") return TextValue(fProgram.dest, "Dest", k);
  // Lists and objects of the journal given as something else.
  for (const char* list : {"Entries", "Folders", "Downloads", "Modules"}) {
    if (path == list) return Fail("no list \"" + std::string(list) + "\"");
  }
  for (const char* object : {"Releases", "Programs", "Entries/#", "Modules/#"}) {
    if (path == object) return Fail("no object \"" + std::string(object) + "\"");
  }
  return true;  // a member this reader does not know
}

bool TJournalReader::EndEntry() {
  Fields f = std::move(fEntry);
  if (!f.kind) return Fail("no text \"Kind\"");
  if (!f.target) return Fail("no text \"Target\"");
  if (!f.kept) return Fail("no text \"Kept\"");
  if (!f.existed) return Fail("no flag \"Existed\"");
  TJournalEntry e;
  if (*f.kind == "place") {
    e.Kind = TJournalKind::Place;
  } else if (*f.kind == "delete-file") {
    e.Kind = TJournalKind::DeleteFile;
  } else if (*f.kind == "delete-folder") {
    e.Kind = TJournalKind::DeleteFolder;
  } else {
    return Fail("unknown entry kind \"" + *f.kind + "\"");
  }
  const std::string& target = *f.target;
  const std::optional<uint64_t> kept = SuffixOf(target, *f.kept, "old");
  if (!kept) return Fail("a kept copy not beside its target");
  if (f.temp) {
    const std::optional<uint64_t> temp = SuffixOf(target, *f.temp, "tmp");
    if (!temp || *temp == 0 || e.Kind != TJournalKind::Place) return Fail("a temporary not beside its target");
    e.Temp = *temp;
  }
  if (!fInstallPlaces.Inside(std::string_view(target))) return Fail("a target outside the installation: " + target);
  e.Target = std::move(*f.target);
  e.Kept = *kept;
  e.Existed = *f.existed;
  fJ.Entries.push_back(std::move(e));
  return true;
}

bool TJournalReader::EndModule() {
  Fields f = std::move(fModule);
  if (!f.name) return Fail("no text \"Name\"");
  if (!f.file) return Fail("no text \"File\"");
  if (f.name->empty() || f.name->size() > 64) return Fail("not a module in \"Modules\"");
  fJ.Modules.push_back(TInstallJournal::TModule{platform::Utf8ToUtf16(*f.name), std::move(*f.file)});
  return true;
}

bool TJournalReader::EndProgram(bool service) {
  Fields f = std::move(fProgram);
  if (!f.packed) return Fail("no text \"Packed\"");
  if (!f.dest) return Fail("no text \"Dest\"");
  (service ? fJ.Service : fJ.Client) = TInstallJournal::TProgram{*f.packed, *f.dest};
  return true;
}

bool TJournalReader::Finish() {
  if (!fError.empty()) return false;
  if (!fComplete) return Fail("no flag \"Complete\"");
  if (!fSelfUpdate) return Fail("no flag \"SelfUpdate\"");
  for (const char* list : {"Entries", "Folders", "Downloads"}) {
    if (fLists.count(list) == 0) return Fail("no list \"" + std::string(list) + "\"");
  }
  fJ.Complete = *fComplete;
  fJ.SelfUpdate = *fSelfUpdate;
  if (fJ.ProgramsKnown && fJ.SelfUpdate != (fJ.Service || fJ.Client)) {
    return Fail("\"SelfUpdate\" and \"Programs\" differ");
  }
  fJ.ModulesDone = fModulesDone ? static_cast<size_t>(std::min<uint64_t>(*fModulesDone, fJ.Modules.size()))
                   : fModulesRun && *fModulesRun ? fJ.Modules.size()
                                                 : 0;
  if (fJ.ModuleRun && fJ.ModulesEnded()) return Fail("a module marked running after the last");
  // Nothing outside the installation is ever acted on.
  auto refuse = [this](const char* what, const fs::path& p) {
    return Fail(std::string(what) + " outside the installation: " + p.string());
  };
  for (const std::string& f : fJ.Folders) {
    if (!fInstallPlaces.Inside(std::string_view(f))) return refuse("a folder", f);
  }
  for (const std::string& d : fJ.Downloads) {
    if (!fDownloadFolder.Inside(std::string_view(d))) return refuse("a download", d);
  }
  for (const auto* program : {&fJ.Service, &fJ.Client}) {
    if (!*program) continue;
    if (!InsideDownloadFolder((*program)->Packed)) return refuse("a program's download", (*program)->Packed);
    if (!InsideInstallPlaces((*program)->Dest)) return refuse("a program", (*program)->Dest);
  }
  if (fJ.ServiceHandedOver && !InsideDownloadFolder(*fJ.ServiceHandedOver)) {
    return refuse("the service's new program", *fJ.ServiceHandedOver);
  }
  // A module acts on a file or folder inside the installation, or (a module
  // of a root item) on one of the places an install may change itself.
  for (const TInstallJournal::TModule& m : fJ.Modules) {
    if (!fInstallPlaces.Inside(std::string_view(m.File)) &&
        !(fs::path(m.File).is_absolute() && fInstallPlaces.Inside(std::string_view(m.File + "/a")))) {
      return refuse("a module's file", m.File);
    }
  }
  return true;
}

// Whether every quoted text of a JSON text is shorter than `limit` bytes
// (escapes counted as written).
bool TextsShorterThan(std::streambuf& in, size_t limit) {
  bool inside = false, escaped = false;
  size_t length = 0;
  for (int c; (c = in.sbumpc()) != std::char_traits<char>::eof();) {
    if (!inside) {
      inside = c == '"';
      length = 0;
    } else if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      inside = false;
    }
    if (inside && ++length > limit) return false;
  }
  return true;
}

}  // namespace

void ReturnFreedMemory() { ::malloc_trim(0); }

std::string TJournalEntry::KeptName() const { return SecondName(Name(), "old", Kept); }
std::string TJournalEntry::TempName() const { return SecondName(Name(), "tmp", Temp); }

bool InsideInstallPlaces(const fs::path& path) { return TPlaceCheck(InstallPlaces()).Inside(path); }

bool InsideDownloadFolder(const fs::path& path) {
  const fs::path d = DownloadFolder();
  return !d.empty() && TPlaceCheck({d}).Inside(path);
}

fs::path InstallJournalPath() {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(kInstallJournalFile));
}

fs::path InstallJournalCopyPath() {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(kInstallJournalCopyFile));
}

uint64_t FreeSuffixFor(const fs::path& target, const char* kind) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    const uint64_t suffix = rng() & kSuffixMask;
    struct stat st {};
    if (suffix != 0 &&
        ::lstat((target.parent_path() / SecondName(target.filename().string(), kind, suffix)).c_str(), &st) != 0) {
      return suffix;
    }
  }
}

void SaveInstallJournal(const TInstallJournal& journal) {
  WriteJournalFile(journal, InstallJournalPath());
  WriteJournalFile(journal, InstallJournalCopyPath());
}

TInstallJournal ReadInstallJournalFile(const fs::path& file) {
  struct stat st {};
  const int fd = platform::OpenRegularFile(file, O_NOFOLLOW, &st);
  // The buffer owns the descriptor from here.
  __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in);
  if (static_cast<uint64_t>(st.st_size) > kMaxJsonFileSize) {
    throw std::runtime_error("larger than " + std::to_string(kMaxJsonFileSize) + " bytes");
  }
  // A text longer than any name may be is refused before the parser would
  // hold it.
  if (!TextsShorterThan(buffer, kMaxPathLength * 6) || buffer.pubseekpos(0, std::ios::in) != 0) {
    throw std::runtime_error("a text longer than " + std::to_string(kMaxPathLength) + " characters");
  }
  std::istream in(&buffer);
  TInstallJournal j;
  j.ProgramsKnown = false;
  TJournalReader reader(j);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(in, &reader) && reader.Finish();
  } catch (const std::exception& e) {
    if (reader.Error().empty()) throw std::runtime_error(std::string("not a journal (") + e.what() + ")");
  }
  if (!ok) {
    const std::string why = reader.Error().empty() ? std::string("not a journal") : reader.Error();
    j = TInstallJournal{};
    ReturnFreedMemory();
    throw std::runtime_error(why);
  }
  return j;
}

bool InstallJournalPending() {
  const fs::path path = InstallJournalPath();
  const fs::path copy = InstallJournalCopyPath();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  // The journal goes before its copy: a copy alone is what a removal left
  // (and a temporary what a killed writer left).
  ::unlink(copy.c_str());
  platform::RemoveAtomicWriteTemporaries(path);
  platform::RemoveAtomicWriteTemporaries(copy);
  return false;
}

std::optional<TInstallJournal> LoadInstallJournal(std::string* damaged) {
  if (!InstallJournalPending()) return std::nullopt;
  const fs::path path = InstallJournalPath();
  const fs::path copy = InstallJournalCopyPath();
  try {
    return ReadInstallJournalFile(path);
  } catch (const std::exception& e) {
    if (damaged != nullptr) *damaged = e.what();
    try {
      return ReadInstallJournalFile(copy);
    } catch (const std::exception&) {
      throw std::runtime_error(e.what());
    }
  }
}

void RemoveInstallJournal() {
  const fs::path path = InstallJournalPath();
  ::unlink(path.c_str());
  ::unlink(InstallJournalCopyPath().c_str());
  platform::RemoveAtomicWriteTemporaries(path);
  platform::RemoveAtomicWriteTemporaries(InstallJournalCopyPath());
  const int fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  ReturnFreedMemory();
}

void SetInstallJournalAside() {
  for (const fs::path& file : {InstallJournalPath(), InstallJournalCopyPath()}) {
    fs::path aside = file;
    aside += ".damaged";
    ::rename(file.c_str(), aside.c_str());
  }
  RemoveInstallJournal();
}

std::vector<bool> RollBackInstall(const TInstallJournal& j, const std::atomic<bool>* stop) {
  std::vector<bool> back(j.Entries.size(), true);
  TFolderHandles folders(InstallPlaces());
  for (size_t k = j.Entries.size(); k-- > 0;) {
    if (stop != nullptr && stop->load()) {
      std::fill(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(k) + 1, false);
      break;
    }
    const TJournalEntry& e = j.Entries[k];
    const int fd = folders.Get(e.Folder());
    if (fd < 0) {
      // A missing folder holds neither the target nor its kept copy.
      if (errno == ENOENT) continue;
      // A link on the way: nothing is done through it.
      back[k] = false;
      Trace("\tNot put back through a link or a folder that cannot be opened: " + e.Target + " (" + SysText(errno) +
            ")");
      continue;
    }
    const std::string name = e.Name();
    const std::string kept = e.KeptName();
    if (e.Temp != 0 && StatAt(fd, e.TempName())) {
      if (::unlinkat(fd, e.TempName().c_str(), 0) == 0) folders.Changed();
    }
    struct stat old {};
    struct stat now {};
    if (StatAt(fd, kept, &old)) {
      // Still the same file under both names (kept, not yet replaced): the
      // second name just goes, as a rename would do nothing.
      const bool same = StatAt(fd, name, &now) && now.st_dev == old.st_dev && now.st_ino == old.st_ino;
      if (same ? ::unlinkat(fd, kept.c_str(), 0) != 0 : ::renameat(fd, kept.c_str(), fd, name.c_str()) != 0) {
        back[k] = false;
        Trace("\tCould not put back: " + e.Target + " (" + SysText(errno) + "); the old file is " + kept);
      }
      folders.Changed();
    } else if (e.Kind == TJournalKind::Place && !e.Existed && StatAt(fd, name, &now) && !S_ISDIR(now.st_mode)) {
      // A new file of the install.
      if (::unlinkat(fd, name.c_str(), 0) != 0) back[k] = false;
      folders.Changed();
    }
  }
  for (size_t k = j.Folders.size(); k-- > 0;) {
    const fs::path folder(j.Folders[k]);
    const int fd = folders.Get(folder.parent_path());
    if (fd >= 0 && ::unlinkat(fd, folder.filename().c_str(), AT_REMOVEDIR) == 0) folders.Changed();
  }
  // Every put-back is on the disk of its own file system before the journal
  // that would otherwise redo it goes.
  folders.Close();
  for (const fs::path& folder : folders.Unflushed()) {
    for (size_t k = 0; k < j.Entries.size(); ++k) {
      if (j.Entries[k].Folder() == folder) back[k] = false;
    }
  }
  return back;
}

bool FinishInstall(const TInstallJournal& j) {
  bool all = true;
  TFolderHandles folders(InstallPlaces());
  for (const TJournalEntry& e : j.Entries) {
    const int fd = folders.Get(e.Folder());
    if (fd < 0) {
      if (errno != ENOENT) {
        all = false;
        Trace("\tKept copy not removed through a link or a folder that cannot be opened: " + e.Target);
      }
      continue;
    }
    for (const std::string& second : {e.KeptName(), e.Temp != 0 ? e.TempName() : std::string()}) {
      if (second.empty() || !StatAt(fd, second)) continue;
      folders.Changed();
      if (!RemoveAt(fd, second)) {
        all = false;
        Trace("\tCould not remove " + (e.Folder() / second).string() + " (" + SysText(errno) + ")");
      }
    }
  }
  folders.Close();
  TFolderHandles downloads({DownloadFolder()});
  for (const std::string& d : j.Downloads) {
    const fs::path download(d);
    const int fd = downloads.Get(download.parent_path());
    if (fd >= 0 && RemoveAt(fd, download.filename().string())) downloads.Changed();
  }
  downloads.Close();
  return all && folders.Unflushed().empty();
}

}  // namespace velta::update
