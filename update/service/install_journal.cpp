/*
 * Keeps a journal of a running install, so that an interrupted one can be rolled back or finished
 * after a restart. BeginInstallJournal puts the first journal in place, SaveInstallJournal
 * rewrites it and its copy under a rising generation, and FindInstallJournal picks the newest one
 * that can be read, whole or only its head. With the entries at hand, RollBackInstall or
 * FinishInstall works through them; with a head alone, RollBackFromDisk and FinishFromDisk
 * recognise the install's files in the folders by suffixes derived from the journal's key.
 * RemoveInstallJournal comes last, because the journal is what lets the work be repeated.
 */
#include "update/service/install_journal.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <dirent.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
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
// 48 bits, which is what the 12 hex digits of a second name can hold.
constexpr uint64_t kSuffixMask = 0xFFFFFFFFFFFFull;
// How many suffixes of a target's second names are tried before the install
// gives up (each taken by a file of that name already).
constexpr unsigned kSuffixTries = 16;
// The first write of an install, and the journal renamed aside when it goes.
constexpr const char* kBegunPrefix = ".InstallJournal.json.begun-";
// While a file of this name exists, InstallJournalPending finishes the removal instead of
// reporting an install.
constexpr const char* kEndedName = ".InstallJournal.json.ended";

std::string SysText(int e) { return std::strerror(e); }

// The hidden name beside a target for its kept copy or its temporary: "app", "old" and 0x1f give
// ".app.old-00000000001f". SuffixOf and ProvenSecondNames take this form apart again, so the three
// must change together.
std::string SecondName(const std::string& name, const char* kind, uint64_t suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(suffix & kSuffixMask));
  return "." + name + "." + kind + "-" + digits;
}

// An absolute path as its folder and its last name; false when it is not
// absolute, has no last name or names "." or ".." anywhere.
bool SplitPlain(std::string_view path, std::string_view& folder, std::string_view& name) {
  if (path.empty() || path[0] != '/') return false;
  // Checks each part between slashes. Without a further slash, find gives npos, min makes it the
  // end of the path, and the step past it ends the loop.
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
  // For "/a" the only slash is at 0 and leaves an empty folder, which stands for the root.
  if (folder.empty()) folder = "/";
  return !name.empty();
}

// The suffix of a second name beside the target ("." + name + "." + kind +
// "-" + 12 hex digits, in the target's folder); no value when it is not one.
std::optional<uint64_t> SuffixOf(std::string_view target, std::string_view second, const char* kind) {
  // The folders are compared as text, without resolving links: the writer builds both paths from
  // the same folder, so they match letter by letter.
  std::string_view folder, name, second_folder, second_name;
  if (!SplitPlain(target, folder, name) || !SplitPlain(second, second_folder, second_name) || folder != second_folder) {
    return std::nullopt;
  }
  const std::string prefix = "." + std::string(name) + "." + kind + "-";
  // The length is exact and only lower-case digits count, as SecondName writes them. With 12
  // digits the value stays below 2^48, so stoull cannot overflow.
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
  // A folder that cannot be resolved or that resolves to the root is dropped. With the root in the
  // list, every absolute path would pass as inside.
  explicit TPlaceCheck(const std::vector<fs::path>& folders) {
    for (const fs::path& f : folders) {
      std::string c = Resolved(f);
      if (!c.empty() && c != "/") fFolders.push_back(std::move(c));
    }
  }
  // Only the parent folder is resolved; the last name is put back as written, so a link at the
  // target itself is judged by where it lies, not by where it points.
  bool Inside(std::string_view path) {
    std::string_view folder, name;
    if (!SplitPlain(path, folder, name)) return false;
    // SplitPlain never gives an empty folder, so the first call always resolves. After that, a run
    // of paths in one folder costs a single resolution, which suits the order of a journal's
    // lists.
    if (folder != fParent) {
      fParent = folder;
      fResolvedParent = Resolved(fs::path(fParent));
    }
    if (fResolvedParent.empty()) return false;
    const std::string p = fResolvedParent + (fResolvedParent.back() == '/' ? "" : "/") + std::string(name);
    for (const std::string& f : fFolders) {
      // The character after the folder must be a slash with something behind it. For "/opt/app",
      // "/opt/app/x" passes, while "/opt/app2/x" fails on the "2" and "/opt/app" itself is too
      // short.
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
    // weakly_canonical resolves the part of the path that exists and appends the rest as text, so
    // a folder that is already gone or not yet made still gets a result.
    std::string r = fs::weakly_canonical(folder, ec).lexically_normal().string();
    if (ec) return {};
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
  }

  std::vector<std::string> fFolders;
  std::string fParent, fResolvedParent;
};

// The configured download folder without its trailing slash. It is empty when none is configured,
// and callers have to reckon with that.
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
  // Throws TJournalTooLarge once more than `limit` bytes are written.
  TJsonOut(int fd, uint64_t limit) : fFd(fd), fLimit(limit) { fBuf.reserve(kChunk + 8192); }
  // Each open bracket has one flag in fFirst, true until its first member or element has been
  // written. Open and Close must therefore be called in pairs.
  void Open(char bracket) {
    Separate();
    fBuf.push_back(bracket);
    fFirst.push_back(true);
  }
  // The text goes to the file only once 64 KiB have gathered, and this is looked at here and in
  // Text; whatever remains needs the explicit Flush at the end.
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
  // For values that are already JSON, such as numbers and true or false. WriteJournal also uses it
  // outside the root object, where Separate adds nothing.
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
  // The limit is checked before the write, so no byte past it reaches the file. The exception
  // leaves a file without its end, which the callers must not put in place.
  void Flush() {
    fWritten += fBuf.size();
    if (fWritten > fLimit) {
      throw TJournalTooLarge("The install journal would be larger than " + std::to_string(fLimit) + " bytes", EFBIG);
    }
    if (!platform::WriteAll(fFd, reinterpret_cast<const uint8_t*>(fBuf.data()), fBuf.size())) {
      throw platform::FileError("Cannot write the install journal: " + SysText(errno), errno);
    }
    fBuf.clear();
  }

 private:
  // A comma before every member or element but the first of its object or
  // array (a member's value follows its key without one).
  void Separate() {
    // The value right after a key takes no comma; Key has already placed the one that belongs
    // before the member.
    if (fKeyed) {
      fKeyed = false;
      return;
    }
    // Outside the root object there is nothing to separate: this is the case for the byte order
    // mark, the root's own bracket and the final line end.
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
  uint64_t fLimit;
  uint64_t fWritten = 0;
  // Text not yet handed to the file; fWritten counts what Flush has taken from here.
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

// Always 16 digits with leading zeros: the reader expects "Key" to be exactly 32 digits and cuts
// it after the sixteenth.
std::string Hex64(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Device and inode in hex without padding: device 0x801 and inode 0x2a give "801:2a". EndEntry
// takes up to 16 digits on each side of the colon.
std::string IdText(const TFileId& id) {
  char text[48];
  std::snprintf(text, sizeof text, "%llx:%llx", static_cast<unsigned long long>(id.Dev),
                static_cast<unsigned long long>(id.Ino));
  return text;
}

// The head first (everything a restart needs to end the install from the
// disk), the long lists last: a journal cut anywhere in its lists still
// has its head.
void WriteJournal(const TInstallJournal& j, TJsonOut& o) {
  // The UTF-8 byte order mark. The JSON parser skips it at the start of the text.
  o.Raw("\xEF\xBB\xBF");
  o.Open('{');
  o.Number("Generation", static_cast<int64_t>(j.Generation));
  if (j.Key) o.Text("Key", Hex64(j.Key->k0) + Hex64(j.Key->k1));
  o.Flag("Complete", j.Complete);
  o.Flag("SelfUpdate", j.SelfUpdate);
  // This flag and the next are written only in the less usual case; a journal without them leaves
  // the reader at the values a TInstallJournal starts with.
  if (!j.EntriesKnown) o.Flag("EntriesKnown", false);
  if (j.NewFilesUnlinked) o.Flag("NewFilesUnlinked", true);
  o.Key("Releases");
  o.Open('{');
  for (const auto& [code, number] : j.Releases) o.Number(platform::Utf16ToUtf8(code), number);
  o.Close('}');
  // -1 stands for no user; the reader then leaves ReportTo empty.
  o.Number("ReportTo", j.ReportTo ? static_cast<int64_t>(*j.ReportTo) : -1);
  o.Key("Programs");
  o.Open('{');
  // A program that is not replaced is left out, but the "Programs" object is written even when
  // empty. The reader tells by it that the journal knows about programs, and checks "SelfUpdate"
  // against them.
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
  // ModulesRun follows from the other module members. On reading it counts only where ModulesDone
  // is absent.
  o.Flag("ModulesRun", j.ModulesEnded());
  o.Number("ModulesDone", static_cast<int64_t>(j.ModulesDone));
  o.Flag("ModulesFailed", j.ModulesFailed);
  if (j.ModuleRun) o.Text("ModuleRun", Hex64(*j.ModuleRun));
  o.Flag("EndReported", j.EndReported);
  if (j.ServiceHandedOver) o.Text("ServiceHandedOver", j.ServiceHandedOver->string());
  // Places and Folders must stay ahead of Entries. The reader takes the head as complete only if
  // it has seen both when Entries begins, and the way back from the disk alone needs them.
  o.Texts("Places", j.Places);
  o.Texts("Folders", j.Folders);
  o.Key("Entries");
  o.Open('[');
  for (const TJournalEntry& e : j.Entries) {
    const fs::path folder = e.Folder();
    o.Open('{');
    o.Text("Kind", KindName(e.Kind));
    o.Text("Target", e.Target);
    // The second names are written as full paths, not as bare suffixes; the reader checks that
    // they lie beside the target and takes the suffix out again.
    o.Text("Kept", (folder / e.KeptName()).string());
    // Suffix 0 means the entry has no temporary; SecondNameSuffix never gives 0.
    if (e.Temp != 0) o.Text("Temp", (folder / e.TempName()).string());
    o.Flag("Existed", e.Existed);
    if (e.Id) o.Text("Id", IdText(*e.Id));
    o.Close('}');
  }
  o.Close(']');
  o.Texts("Downloads", j.Downloads);
  o.Close('}');
  o.Raw("\r\n");
  // Writes what is left below the chunk size. Without it a small journal would stay in memory and
  // the file would be empty.
  o.Flush();
}

// Writes into a temporary beside the file, and Commit comes only after the whole text. When the
// limit is passed or a write fails, the exception skips Commit.
void WriteJournalFile(const TInstallJournal& j, const fs::path& file, uint64_t limit) {
  platform::AtomicFileTemporary tmp(file, 0600);
  TJsonOut out(tmp.Descriptor(), limit);
  WriteJournal(j, out);
  tmp.Commit();
}

// A rename or unlink is on the disk for certain only once its folder is synced. Failures are not
// reported, so callers cannot rely on a result.
void SyncFolderOf(const fs::path& file) {
  const int fd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// ---- reading ----

// Reads a journal's text event by event into a TInstallJournal, checking
// every value as it comes, so that no more than the journal itself is held.
class TJournalReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  // head_only: the reading ends where the long lists begin.
  explicit TJournalReader(TInstallJournal& j, bool head_only = false) : fJ(j), fHeadOnly(head_only) {}

  const std::string& Error() const { return fError; }
  // Whether the text broke off (or went wrong as JSON) after the head had
  // been read: the head can stand in for the journal.
  bool HeadRead() const { return (fSyntax || fHeadOnly) && fHeadDone; }
  // Called after the parsing: checks that nothing needed is absent, moves the gathered flags into
  // the journal and checks the paths. With head_only it accepts a text that broke off in its
  // lists.
  bool Finish(bool head_only = false);

  bool null() override { return Value(Kind::Null); }
  bool boolean(bool b) override {
    // The scalar callbacks first store their value in a field and then pass only its kind; Member
    // takes the value from the field that goes with that kind.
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
  // The parser also delivers integers too large for 64 bits as floats, so these are refused for
  // the members that expect a count.
  bool number_float(number_float_t, const string_t&) override { return Value(Kind::Other); }
  bool string(string_t& s) override {
    fText = std::move(s);
    return Value(Kind::Text);
  }
  bool binary(binary_t&) override { return Value(Kind::Other); }
  bool start_object(std::size_t) override {
    // Taken before the new object is pushed, so this is the place where the object itself lies,
    // for example "Entries/#" for an entry.
    const std::string path = Where(fStack.size());
    for (const char* list : {"Entries", "Folders", "Downloads", "Modules"}) {
      if (path == list) return Fail("no list \"" + path + "\"");
    }
    if (!Open(true)) return false;
    // Starts each entry empty, so that a member missing from it is noticed and not filled from the
    // entry before.
    if (path == "Entries/#") fEntry = Fields{};
    if (path == "Modules/#") fModule = Fields{};
    if (path == "Programs/Service" || path == "Programs/Client") fProgram = Fields{};
    if (path == "Programs") fJ.ProgramsKnown = true;
    return true;
  }
  // The key stays in the frame until the next one replaces it, so Where can name the member while
  // its value, or anything nested in it, is read.
  bool key(string_t& k) override {
    fStack.back().key = std::move(k);
    return true;
  }
  bool end_object() override {
    // The frame being closed is left out, so the path is the same one start_object saw. The object
    // is judged before its frame goes.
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
    // The long lists follow the head.
    if (path == "Entries") {
      // Decided at the moment Entries begins: what stands before it is read in full by then. A
      // text that breaks off earlier gives no head.
      fHeadDone = fLists.count("Places") != 0 && fLists.count("Folders") != 0;
      // Returning false stops the parser, so reading a head costs no more than the text before the
      // entries, however long these are.
      if (fHeadOnly) return false;
    }
    // If a list appears twice, the later one replaces the earlier instead of adding to it.
    if (path == "Entries") fJ.Entries.clear();
    if (path == "Folders") fJ.Folders.clear();
    if (path == "Downloads") fJ.Downloads.clear();
    if (path == "Modules") fJ.Modules.clear();
    if (path == "Places") fJ.Places.clear();
    fLists.insert(path);
    return true;
  }
  bool end_array() override {
    fStack.pop_back();
    return true;
  }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception&) override {
    // An error already noted is kept. Only broken JSON sets fSyntax: a text that parses but holds
    // a refused value does not fall back to its head.
    if (fError.empty()) {
      fError = "not a journal (no JSON text at byte " + std::to_string(at) + ")";
      fSyntax = true;
    }
    return false;
  }

 private:
  enum class Kind { Null, Bool, Int, Unsigned, Text, Other };
  // One open object or array. The key is the member last named in an object and stays empty for an
  // array.
  struct Frame {
    bool object = false;
    std::string key;
  };
  // The members of the object being read (an entry, a module, a program).
  struct Fields {
    // Optional, so that the End functions can tell a missing member from an empty one.
    std::optional<std::string> kind, target, kept, temp, name, file, packed, dest, id;
    std::optional<bool> existed;
  };

  // Keeps the first reason and returns false, which ends the parsing when passed on by a callback.
  bool Fail(std::string why) {
    if (fError.empty()) fError = std::move(why);
    return false;
  }
  // The one place where the stack grows, so the depth limit holds for objects and arrays alike,
  // also inside members the reader does not know. The root must be an object.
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
    // While the member "Kind" of an entry is read, the three open frames are the root at key
    // "Entries", the array and the entry, which gives "Entries/#/Kind".
    std::string p;
    for (size_t i = 0; i < frames; ++i) {
      if (i > 0) p += '/';
      p += fStack[i].object ? fStack[i].key : std::string("#");
    }
    return p;
  }
  bool Value(Kind k);
  bool Member(const std::string& path, Kind k);
  // Moves the text out of fText, so it can be taken once per value. The length is counted in bytes
  // after the escapes have been resolved.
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
  // Kept apart from fJ because the journal's own members could not show whether the text named
  // them; Finish looks at that.
  std::optional<bool> fComplete, fSelfUpdate, fModulesRun;
  std::optional<uint64_t> fModulesDone;
  std::set<std::string> fLists;
  bool fHeadOnly = false;
  bool fSyntax = false;
  bool fHeadDone = false;
  // Built once per reader, so the places are resolved a single time for all paths of the journal.
  TPlaceCheck fInstallPlaces{InstallPlaces()};
  TPlaceCheck fDownloadFolder{{DownloadFolder()}};
};

bool TJournalReader::Value(Kind k) {
  if (fStack.empty()) return Fail("not a journal");
  return Member(Where(fStack.size()), k);
}

// Matches the path of a value against the members of a journal and stores it. Returning false
// refuses the whole text, since a journal that is wrong in one known member is not acted on.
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
  if (path == "Generation") {
    if (k != Kind::Unsigned) return Fail("no count \"Generation\"");
    fJ.Generation = fUnsigned;
    return true;
  }
  if (path == "Key") {
    std::optional<std::string> v;
    if (!TextValue(v, "Key", k)) return false;
    // Exactly what WriteJournal writes as two Hex64 halves: the first 16 digits are k0, the rest
    // k1.
    if (v->size() != 32 || v->find_first_not_of("0123456789abcdef") != std::string::npos) {
      return Fail("no key in \"Key\"");
    }
    fJ.Key = platform::SipKey{std::stoull(v->substr(0, 16), nullptr, 16), std::stoull(v->substr(16), nullptr, 16)};
    return true;
  }
  if (path == "EntriesKnown" || path == "NewFilesUnlinked") {
    std::optional<bool> b;
    if (!flag(b, path.c_str())) return false;
    (path == "EntriesKnown" ? fJ.EntriesKnown : fJ.NewFilesUnlinked) = *b;
    return true;
  }
  if (path == "Places/#") return path_in(fJ.Places, "Places");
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
    // At most 16 digits, so the number fits into 64 bits and stoull does not throw.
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
    // The parser gives negative numbers as Int and others as Unsigned. So -1 means no user, 1000
    // is user 1000, and 4294967295, a negative number below -1 or a text is refused. UINT32_MAX is
    // left out because as a uid_t it is the "no user" value.
    const int64_t r = k == Kind::Int ? fInt : k == Kind::Unsigned && fUnsigned < UINT32_MAX ? int64_t(fUnsigned) : -2;
    if (r < -1 || r >= int64_t{UINT32_MAX}) return Fail("no user in \"ReportTo\"");
    if (r >= 0) fJ.ReportTo = static_cast<uid_t>(r);
    return true;
  }
  if (path == "Folders/#") return path_in(fJ.Folders, "Folders");
  if (path == "Downloads/#") return path_in(fJ.Downloads, "Downloads");
  // "Releases/" has 9 characters, and what follows is the release's code. A further slash means a
  // value nested deeper, which is not a release.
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
  if (path == "Entries/#/Id") return TextValue(fEntry.id, "Id", k);
  if (path == "Modules/#/Name") return TextValue(fModule.name, "Name", k);
  if (path == "Modules/#/File") return TextValue(fModule.file, "File", k);
  if (path == "Programs/Service/Packed" || path == "Programs/Client/Packed") {
    return TextValue(fProgram.packed, "Packed", k);
  }
  if (path == "Programs/Service/Dest" || path == "Programs/Client/Dest") return TextValue(fProgram.dest, "Dest", k);
  // Lists and objects of the journal given as something else.
  for (const char* list : {"Entries", "Folders", "Downloads", "Modules", "Places"}) {
    if (path == list) return Fail("no list \"" + std::string(list) + "\"");
  }
  for (const char* object : {"Releases", "Programs", "Entries/#", "Modules/#"}) {
    if (path == object) return Fail("no object \"" + std::string(object) + "\"");
  }
  // It is passed over, so a journal with additional members can still be read.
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
  // The path of the kept copy is not stored. It must be the target's folder and name plus a
  // suffix, and just the suffix stays, so an entry cannot name a file elsewhere.
  const std::optional<uint64_t> kept = SuffixOf(target, *f.kept, "old");
  if (!kept) return Fail("a kept copy not beside its target");
  if (f.temp) {
    const std::optional<uint64_t> temp = SuffixOf(target, *f.temp, "tmp");
    // Only a placed file has a temporary, and a suffix of 0 would read as "none" later on.
    if (!temp || *temp == 0 || e.Kind != TJournalKind::Place) return Fail("a temporary not beside its target");
    e.Temp = *temp;
  }
  // The roll-back renames and deletes at this path, so it must lie below an install place with
  // links on the way resolved.
  if (!fInstallPlaces.Inside(std::string_view(target))) return Fail("a target outside the installation: " + target);
  if (f.id) {
    // One colon with 1 to 16 hex digits on each side, as IdText writes it: "801:2a" passes, while
    // ":2a", "801:" and "8:0:1" do not.
    const size_t colon = f.id->find(':');
    if (colon == std::string::npos || colon == 0 || colon > 16 || f.id->size() - colon - 1 > 16 ||
        colon + 1 == f.id->size() || f.id->find_first_not_of("0123456789abcdef:") != std::string::npos ||
        f.id->find(':', colon + 1) != std::string::npos) {
      return Fail("no identity in \"Id\"");
    }
    e.Id = TFileId{std::stoull(f.id->substr(0, colon), nullptr, 16), std::stoull(f.id->substr(colon + 1), nullptr, 16)};
  }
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

// The two paths are taken as they are here; Finish checks them once everything has been read.
bool TJournalReader::EndProgram(bool service) {
  Fields f = std::move(fProgram);
  if (!f.packed) return Fail("no text \"Packed\"");
  if (!f.dest) return Fail("no text \"Dest\"");
  (service ? fJ.Service : fJ.Client) = TInstallJournal::TProgram{*f.packed, *f.dest};
  return true;
}

bool TJournalReader::Finish(bool head_only) {
  if (head_only) {
    // Only what came before the lists: the head of a journal with a key.
    if (!HeadRead()) return false;
    // The syntax error that ended the reading must go, because Fail keeps the first reason and
    // would hide a later one.
    fError.clear();
    // The entries may have been cut anywhere, so the part that was read is thrown away.
    // EntriesKnown then tells the caller to work from the disk.
    fJ.Entries.clear();
    fJ.Downloads.clear();
    fJ.EntriesKnown = false;
    // Without the key nobody can tell which second names in the folders belong to the install.
    if (!fJ.Key) return Fail("a head without a key");
  } else {
    if (!fError.empty()) return false;
    // "Places" is not demanded here: with the entries at hand the folders follow from the targets.
    for (const char* list : {"Entries", "Folders", "Downloads"}) {
      if (fLists.count(list) == 0) return Fail("no list \"" + std::string(list) + "\"");
    }
  }
  if (!fComplete) return Fail("no flag \"Complete\"");
  if (!fSelfUpdate) return Fail("no flag \"SelfUpdate\"");
  if (!fJ.EntriesKnown && !fJ.Key) return Fail("no entries and no key");
  fJ.Complete = *fComplete;
  fJ.SelfUpdate = *fSelfUpdate;
  // A self-update is one that replaces the service or the client. Journals without a "Programs"
  // object cannot be compared, so they skip this.
  if (fJ.ProgramsKnown && fJ.SelfUpdate != (fJ.Service || fJ.Client)) {
    return Fail("\"SelfUpdate\" and \"Programs\" differ");
  }
  // A count above the number of modules is cut to it: 5 with 3 modules gives 3. Without a count,
  // ModulesRun set means all of them and otherwise none.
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
  // The folder of an entry may be one of the places itself.
  for (const std::string& f : fJ.Places) {
    // Inside asks for a path strictly below a place, so a made-up last name is added: the place
    // "/opt/app" itself passes as "/opt/app/a".
    if (!fInstallPlaces.Inside(std::string_view(f + "/a"))) return refuse("a folder of second names", f);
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
    // Tried first as a path below a place, then with "/a" added, which lets the place itself
    // through.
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
  // Runs over the bytes without storing any. The opening quote counts as one, so with a limit of 3
  // the text "ab" passes and "abc" does not. An escaped quote does not end the text.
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

// One journal file as read: whole, or (its text broken off after the head)
// only its head, or neither (why).
struct TRead {
  std::optional<TInstallJournal> Whole;
  std::optional<TInstallJournal> Head;
  // The reason the file could not be taken whole. It is also set when a head was found.
  std::string Why;
};

// Reads one file in two passes, first for overlong texts and then for the journal. Failures do not
// leave this function as exceptions but end up in Why.
TRead ReadJournal(const fs::path& file, bool head_only = false) {
  TRead r;
  try {
    struct stat st {};
    const int fd = platform::OpenRegularFile(file, O_NOFOLLOW, &st);
    // The buffer owns the descriptor from here.
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in);
    // Checked before anything is read, so an oversized file costs no time or memory.
    if (static_cast<uint64_t>(st.st_size) > kMaxJsonFileSize) {
      r.Why = "larger than " + std::to_string(kMaxJsonFileSize) + " bytes";
      return r;
    }
    // A text longer than any name may be is refused before the parser would
    // hold it.
    if (!TextsShorterThan(buffer, kMaxPathLength * 6) || buffer.pubseekpos(0, std::ios::in) != 0) {
      r.Why = "a text longer than " + std::to_string(kMaxPathLength) + " characters";
      return r;
    }
    std::istream in(&buffer);
    TInstallJournal j;
    // Set by the reader when it meets "Programs"; cleared here so that its absence can be seen.
    j.ProgramsKnown = false;
    TJournalReader reader(j, head_only);
    bool ok = false;
    try {
      // With head_only the parser is stopped on purpose and returns false, so such a read can give
      // a Head but not a Whole.
      ok = nlohmann::json::sax_parse(in, &reader) && !head_only && reader.Finish();
    } catch (const std::exception& e) {
      if (reader.Error().empty()) r.Why = std::string("not a journal (") + e.what() + ")";
    }
    if (ok) {
      r.Whole = std::move(j);
      return r;
    }
    if (r.Why.empty()) r.Why = reader.Error().empty() ? std::string("not a journal") : reader.Error();
    if (reader.HeadRead() && reader.Finish(true)) {
      r.Head = std::move(j);
    } else {
      // Frees the half-read lists now, before the caller reads the other file.
      j = TInstallJournal{};
      ReturnFreedMemory();
    }
  } catch (const std::exception& e) {
    r.Why = e.what();
  }
  return r;
}

// Looks at the name itself: a link counts as existing even when what it points to is gone.
bool Exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

fs::path EndedPath() { return InstallJournalPath().parent_path() / kEndedName; }

// The first writes of installs whose journal never got in place, each with
// the user its name gives (none: "none").
std::vector<std::pair<fs::path, std::optional<uid_t>>> BegunFiles() {
  // Gives the files in the order of the directory, which is not sorted. A folder that cannot be
  // opened gives an empty list.
  std::vector<std::pair<fs::path, std::optional<uid_t>>> found;
  const fs::path folder = InstallJournalPath().parent_path();
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return found;
  const std::string prefix = kBegunPrefix;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string user = name.substr(prefix.size());
    std::optional<uid_t> uid;
    if (user != "none") {
      // Up to 10 digits fit easily into 64 bits; the next check drops values that are no user
      // number. Names of another form are passed over, so FinishRemoval leaves those files alone.
      if (user.empty() || user.size() > 10 || user.find_first_not_of("0123456789") != std::string::npos) continue;
      const uint64_t n = std::stoull(user);
      if (n >= UINT32_MAX) continue;
      uid = static_cast<uid_t>(n);
    }
    found.emplace_back(folder / name, uid);
  }
  ::closedir(d);
  return found;
}

// For user 1000 the name ends in "begun-1000", without a user in "begun-none". The user stands in
// the name so that it is known even if the content was never written.
fs::path BegunPath(const std::optional<uid_t>& user) {
  return InstallJournalPath().parent_path() / (kBegunPrefix + (user ? std::to_string(*user) : std::string("none")));
}

// Second names proven to be an install's own in one of its folders: for
// each target name, its kept copy and its temporaries.
struct TProven {
  std::optional<std::string> Kept;
  std::vector<std::string> Temps;
};

// Finds the install's files without its entries: each name of the right form is taken apart, and
// its suffix is computed again from the key, the folder and the target name. A file that merely
// looks alike does not match and is left out. The folder's text must be the same one FreeSuffixFor
// used, or nothing matches.
std::map<std::string, TProven> ProvenSecondNames(int folder_fd, const std::string& folder,
                                                 const platform::SipKey& key) {
  std::map<std::string, TProven> found;
  // closedir also closes the descriptor it was given, so the listing gets one of its own and the
  // caller's handle stays open.
  const int fd = ::dup(folder_fd);
  if (fd < 0) return found;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return found;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    // "." + target + "." + kind + "-" + 12 hex digits
    if (name.size() < 1 + 1 + 5 + 12 || name[0] != '.') continue;
    const std::string_view digits = name.substr(name.size() - 12);
    const std::string_view rest = name.substr(0, name.size() - 12);
    const bool kept = rest.ends_with(".old-");
    if (!(kept || rest.ends_with(".tmp-")) || digits.find_first_not_of("0123456789abcdef") != std::string::npos) {
      continue;
    }
    // Drops the leading dot and the five characters of the kind: ".app.old-" has 9, so 3 are left
    // from position 1, "app".
    const std::string target(rest.substr(1, rest.size() - 1 - 5));
    if (target.empty() || target == "." || target == "..") continue;
    const uint64_t suffix = std::stoull(std::string(digits), nullptr, 16);
    bool proven = false;
    // FreeSuffixFor takes the first free of these numbered suffixes, and the number itself is
    // recorded nowhere, so each one it could have taken is tried.
    for (unsigned n = 0; !proven && n < kSuffixTries; ++n) {
      proven = SecondNameSuffix(key, folder + "/" + target, kept ? "old" : "tmp", n) == suffix;
    }
    if (!proven) continue;
    TProven& p = found[target];
    if (kept) {
      p.Kept = std::string(name);
    } else {
      p.Temps.emplace_back(name);
    }
  }
  ::closedir(d);
  return found;
}

// Inode numbers are unique only within one file system, so the device is compared too.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The journal, then its copy, then whatever else of it there is, the mark
// of the removal last.
void FinishRemoval() {
  // A file already gone is no error here, so this can run again after being cut short. As long as
  // the mark is there, InstallJournalPending comes back to it.
  const fs::path path = InstallJournalPath();
  const fs::path copy = InstallJournalCopyPath();
  ::unlink(path.c_str());
  ::unlink(copy.c_str());
  for (const auto& [file, user] : BegunFiles()) ::unlink(file.c_str());
  platform::RemoveAtomicWriteTemporaries(path);
  platform::RemoveAtomicWriteTemporaries(copy);
  ::unlink(EndedPath().c_str());
  SyncFolderOf(path);
}

}  // namespace

// Hands free heap pages back to the system; after a large journal the process would otherwise go
// on holding them.
void ReturnFreedMemory() { ::malloc_trim(0); }

std::string TJournalEntry::KeptName() const { return SecondName(Name(), "old", Kept); }
std::string TJournalEntry::TempName() const { return SecondName(Name(), "tmp", Temp); }

bool InsideInstallPlaces(const fs::path& path) { return TPlaceCheck(InstallPlaces()).Inside(path); }

// The check for an empty path covers a configuration without a download folder: nothing is inside
// then.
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

// The key behind all second names of one install. getrandom may be interrupted or give fewer bytes
// than asked for, so the loop goes on until all 16 are there. If it fails, the install does not
// begin.
platform::SipKey NewJournalKey() {
  platform::SipKey key;
  uint64_t words[2] = {};
  size_t got = 0;
  while (got < sizeof words) {
    const ssize_t n = ::getrandom(reinterpret_cast<char*>(words) + got, sizeof words - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw platform::FileError("No random key for the install journal: " + SysText(errno), errno);
    got += static_cast<size_t>(n);
  }
  key.k0 = words[0];
  key.k1 = words[1];
  return key;
}

// A keyed hash over the kind, the target and a counter, cut to 48 bits. The same input gives the
// same suffix after a restart, which is how ProvenSecondNames knows the install's files. Any
// change here makes the second names of an interrupted install unrecognisable.
uint64_t SecondNameSuffix(const platform::SipKey& key, std::string_view target, const char* kind, unsigned n) {
  std::string text(kind);
  // The zero bytes keep the three parts apart, as neither a path nor a kind can contain one.
  // Otherwise target "a1" with try 2 and target "a" with try 12 would give the same text.
  text.push_back('\0');
  text.append(target);
  text.push_back('\0');
  text.append(std::to_string(n));
  const uint64_t h =
      platform::SipHash13(key, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())) &
      kSuffixMask;
  // 0 is reserved: as Temp it means no temporary, and from FreeSuffixFor it means none was found.
  return h != 0 ? h : 1;
}

// Tries the numbered suffixes in turn and returns the first whose name is not there yet. The
// result is 0 when all 16 are taken, so the caller has to check for it.
uint64_t FreeSuffixFor(const platform::SipKey& key, const fs::path& target, const char* kind) {
  // The target's folder and name as a restart sees them in the folder.
  const std::string folder = target.parent_path().string();
  const std::string name = target.filename().string();
  for (unsigned n = 0; n < kSuffixTries; ++n) {
    // The same joining of folder and name as in ProvenSecondNames; both must build the identical
    // text.
    const uint64_t suffix = SecondNameSuffix(key, folder + "/" + name, kind, n);
    struct stat st {};
    if (::lstat((target.parent_path() / SecondName(name, kind, suffix)).c_str(), &st) != 0) return suffix;
  }
  return 0;
}

// Writes the journal first and its copy second, both with the same generation. If the process ends
// in between, the journal is one generation ahead of its copy and FindInstallJournal prefers it.
void SaveInstallJournal(TInstallJournal& journal, uint64_t room) {
  ++journal.Generation;
  // room is the space to be kept free below the size limit of the reader. If it is as large as
  // that limit, 0 is left, which avoids an unsigned wrap-around and makes the write throw
  // TJournalTooLarge.
  const uint64_t limit = room < kMaxJsonFileSize ? kMaxJsonFileSize - room : 0;
  WriteJournalFile(journal, InstallJournalPath(), limit);
  WriteJournalFile(journal, InstallJournalCopyPath(), limit);
}

// Takes an install on. The first text is written under a name that gives the user to answer, then
// renamed to the journal, and only then copied. Wherever this is cut short after the file was
// created, a restart finds the begun file or the journal.
void BeginInstallJournal(TInstallJournal& journal) {
  journal.Key = NewJournalKey();
  journal.Generation = 1;
  const fs::path path = InstallJournalPath();
  const fs::path begun = BegunPath(journal.ReportTo);
  ::unlink(begun.c_str());
  // Made with its name: from here on the install is taken on, and a restart
  // that finds this file without a journal answers the user it names.
  const int fd = ::open(begun.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw platform::FileError("Cannot write the install journal: " + SysText(errno), errno);
  try {
    TJsonOut out(fd, kMaxJsonFileSize);
    WriteJournal(journal, out);
    // The content must be on the disk before the rename, or after a power cut the journal's name
    // could stand for an empty or partial file.
    if (::fsync(fd) != 0) throw platform::FileError("Cannot write the install journal: " + SysText(errno), errno);
  } catch (...) {
    ::close(fd);
    ::unlink(begun.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(begun.c_str(), path.c_str()) != 0) {
    // Kept because the unlink that follows may change errno.
    const int e = errno;
    ::unlink(begun.c_str());
    throw platform::FileError("Cannot write the install journal: " + SysText(e), e);
  }
  SyncFolderOf(path);
  WriteJournalFile(journal, InstallJournalCopyPath(), kMaxJsonFileSize);
}

// Accepts only a journal that was read whole; a head alone also ends in the exception.
TInstallJournal ReadInstallJournalFile(const fs::path& file) {
  TRead r = ReadJournal(file);
  if (!r.Whole) throw std::runtime_error(r.Why);
  return std::move(*r.Whole);
}

// Not a mere question: it completes a removal that was cut short and clears temporaries when
// nothing is pending.
bool InstallJournalPending() {
  const fs::path path = InstallJournalPath();
  const fs::path copy = InstallJournalCopyPath();
  // A removal that had begun: it is finished, nothing else.
  if (Exists(EndedPath())) {
    FinishRemoval();
    return false;
  }
  if (Exists(path)) return true;
  // A copy without its journal: the journal was lost, and its copy stands
  // for it.
  if (Exists(copy)) return true;
  // The install was taken on but has no journal yet. The begun files must not be cleared here, as
  // FindInstallJournal still takes the user from their name.
  if (!BegunFiles().empty()) return true;
  // What a killed writer left.
  platform::RemoveAtomicWriteTemporaries(path);
  platform::RemoveAtomicWriteTemporaries(copy);
  return false;
}

// Chooses among up to four candidates, the journal and its copy, each whole or as a head. The
// newest generation wins, and Notes say why something other than the journal was taken.
TJournalSearch FindInstallJournal() {
  TJournalSearch s;
  if (!InstallJournalPending()) return s;
  const fs::path path = InstallJournalPath();
  const fs::path copy = InstallJournalCopyPath();
  const bool has_journal = Exists(path);
  const bool has_copy = Exists(copy);
  if (!has_journal && !has_copy) {
    // Taken on; the journal never got in place.
    const auto begun = BegunFiles();
    s.Found = TJournalFound::NotInPlace;
    // Neither file is there, yet InstallJournalPending said yes, so a begun file was the reason.
    // With several, the first one listed gives the user.
    s.Journal.ReportTo = begun.front().second;
    return s;
  }
  TRead j, c;
  if (has_journal) j = ReadJournal(path);
  // The copy is read whole only when the journal is not, or when its head
  // is newer than the journal.
  if (has_copy) {
    // With a whole journal in hand only the copy's head is read, enough to compare generations
    // without loading a second list of entries.
    c = ReadJournal(copy, j.Whole.has_value());
    // A copy that is newer, or the only hope, is read again in full. Should that fail as well, its
    // head remains a candidate.
    if (c.Head && (!j.Whole || c.Head->Generation > j.Whole->Generation)) c = ReadJournal(copy);
    if (j.Whole && !c.Whole && !c.Head) c.Why.clear();
  }
  if (!has_journal) {
    s.Notes.push_back("\tThe journal of an interrupted install is missing: its copy is used");
  } else if (!j.Whole) {
    s.Notes.push_back("\tThe journal of an interrupted install cannot be read (" + j.Why + ")" +
                      (c.Whole ? ": its copy is used" : ""));
  }
  // Of whatever can be read, the newest generation; whole before head.
  auto gen = [](const std::optional<TInstallJournal>& x) { return x ? x->Generation : 0; };
  std::optional<TInstallJournal>* whole = nullptr;
  // At equal generations the journal goes before its copy.
  if (j.Whole && (!c.Whole || gen(j.Whole) >= gen(c.Whole))) {
    whole = &j.Whole;
  } else if (c.Whole) {
    whole = &c.Whole;
    if (j.Whole) {
      s.Notes.push_back("\tThe journal of an interrupted install is older than its copy (generation " +
                        std::to_string(gen(j.Whole)) + ", its copy " + std::to_string(gen(c.Whole)) +
                        "): its copy is used");
    }
  }
  std::optional<TInstallJournal>* head = nullptr;
  if (j.Head && (!c.Head || gen(j.Head) >= gen(c.Head))) {
    head = &j.Head;
  } else if (c.Head) {
    head = &c.Head;
  }
  // A whole text wins a tie, since it has the entries. If the journal is whole at generation 7 and
  // the copy gives only a head at 8, the head is taken, because the older entries may lack what
  // was done since.
  if (whole != nullptr && (head == nullptr || gen(*whole) >= gen(*head))) {
    // A journal may itself have been saved without its entries. Its text is whole then, but it can
    // serve only as a head.
    s.Found = (*whole)->EntriesKnown ? TJournalFound::Journal : TJournalFound::Head;
    s.Journal = std::move(**whole);
  } else if (head != nullptr) {
    s.Found = TJournalFound::Head;
    s.Notes.push_back(
        "\tNeither the journal of an interrupted install nor its copy can be read whole" +
        std::string(whole != nullptr ? " in its newest form" : "") + (has_copy && !c.Whole ? " (" + c.Why + ")" : "") +
        ": the install is ended from what is on the disk, by the head of generation " + std::to_string(gen(*head)));
    s.Journal = std::move(**head);
  } else {
    s.Found = TJournalFound::Unreadable;
    // Exactly two notes in this case, the reason for the journal first and the one for its copy
    // second.
    s.Notes.clear();
    s.Notes.push_back(has_journal ? j.Why : std::string("the journal is missing"));
    s.Notes.push_back(has_copy ? c.Why : std::string("there is no copy"));
  }
  // The chosen journal has been moved out already; what is left of the other one is released
  // before its memory is handed back.
  j = TRead{};
  c = TRead{};
  ReturnFreedMemory();
  return s;
}

// For callers that need the entries: no value when there is no journal to act on, an exception
// when only a head or nothing could be read. damaged receives the first note if another file had
// to stand in, and is emptied otherwise.
std::optional<TInstallJournal> LoadInstallJournal(std::string* damaged) {
  TJournalSearch s = FindInstallJournal();
  switch (s.Found) {
    case TJournalFound::None:
    case TJournalFound::NotInPlace: return std::nullopt;
    case TJournalFound::Journal:
      if (damaged != nullptr) *damaged = s.Notes.empty() ? std::string() : s.Notes.front();
      return std::move(s.Journal);
    case TJournalFound::Head:
    case TJournalFound::Unreadable: break;
  }
  std::string why;
  for (const std::string& n : s.Notes) why += (why.empty() ? "" : "; ") + n;
  throw std::runtime_error(why);
}

// To be called only when the install has been finished or rolled back, because nothing can be
// repeated afterwards. If the mark cannot be made, the removal goes ahead without it.
void RemoveInstallJournal() {
  const fs::path path = InstallJournalPath();
  const fs::path copy = InstallJournalCopyPath();
  // Marked first: a copy then found alone is what this left, not a journal
  // that was lost.
  const int mark = ::open(EndedPath().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (mark >= 0) {
    ::close(mark);
    // The mark has to be on the disk before the first file goes, or a power cut could leave the
    // copy alone without it.
    SyncFolderOf(path);
  }
  FinishRemoval();
  ReturnFreedMemory();
}

// Keeps both files under a name ending in ".damaged", where no restart looks for a journal, and
// then clears the rest like any removal. ClearIncompleteInstallation deletes them later.
void SetInstallJournalAside() {
  for (const fs::path& file : {InstallJournalPath(), InstallJournalCopyPath()}) {
    fs::path aside = file;
    aside += ".damaged";
    ::rename(file.c_str(), aside.c_str());
  }
  RemoveInstallJournal();
}

// Undoes the entries from last to first and returns one flag for each, true where the target is as
// it was before. lost counts the targets whose old content was found neither at its place nor as a
// kept copy. Running it again after an interruption is possible: what has been put back has no
// kept copy any more.
std::vector<bool> RollBackInstall(const TInstallJournal& j, const std::atomic<bool>* stop, size_t* lost) {
  std::vector<bool> back(j.Entries.size(), true);
  size_t lost_entries = 0;
  // Journals with a key: a new file keeps its temporary as a second link
  // until the install is complete, and only such a file is the install's.
  const bool linked = j.Key.has_value() && !j.NewFilesUnlinked;
  auto not_back = [&](size_t k, const TJournalEntry& e) {
    back[k] = false;
    ++lost_entries;
    Trace("\tNot put back: " + e.Target + " has no kept copy, and what is there is not the old file");
  };
  TFolderHandles folders(InstallPlaces());
  // Backwards, so that later steps are undone before the ones they built on. The test runs before
  // the decrement, so the unsigned index reaches 0 and the loop ends without using a wrapped
  // value.
  for (size_t k = j.Entries.size(); k-- > 0;) {
    if (stop != nullptr && stop->load()) {
      // Entry k and those before it have not been looked at. With 5 entries and a stop at k = 2,
      // entries 0 to 2 become false and 3 and 4 keep their result.
      std::fill(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(k) + 1, false);
      break;
    }
    const TJournalEntry& e = j.Entries[k];
    const int fd = folders.Get(e.Folder());
    if (fd < 0) {
      // A missing folder holds neither the target nor its kept copy: as it
      // was only when nothing was there.
      if (errno == ENOENT) {
        // Only an entry with a recorded identity can be called lost; without one there is nothing
        // to compare with.
        if (e.Existed && e.Id) not_back(k, e);
        continue;
      }
      // A link on the way: nothing is done through it.
      back[k] = false;
      Trace("\tNot put back through a link or a folder that cannot be opened: " + e.Target + " (" + SysText(errno) +
            ")");
      continue;
    }
    const std::string name = e.Name();
    const std::string kept = e.KeptName();
    struct stat now {};
    struct stat old {};
    struct stat temp {};
    const bool has_target = StatAt(fd, name, &now);
    const bool has_kept = StatAt(fd, kept, &old);
    // Its identity is read before the name is removed just below, because the check for a new file
    // still needs it.
    const bool has_temp = e.Temp != 0 && StatAt(fd, e.TempName(), &temp);
    if (has_temp && ::unlinkat(fd, e.TempName().c_str(), 0) == 0) folders.Changed();
    if (has_kept) {
      // Still the same file under both names (kept, not yet replaced): the
      // second name just goes, as a rename would do nothing.
      const bool same = has_target && SameFile(now, old);
      // The rename puts the old file over whatever is at the target in one step, so the name is at
      // no moment without a file.
      if (same ? ::unlinkat(fd, kept.c_str(), 0) != 0 : ::renameat(fd, kept.c_str(), fd, name.c_str()) != 0) {
        back[k] = false;
        Trace("\tCould not put back: " + e.Target + " (" + SysText(errno) + "); the old file is " + kept);
      }
      folders.Changed();
    } else if (e.Kind == TJournalKind::Place && !e.Existed) {
      // A new file of the install goes; a file the install did not make is
      // not touched.
      if (has_target && !S_ISDIR(now.st_mode) && (!linked || (has_temp && SameFile(now, temp)))) {
        if (::unlinkat(fd, name.c_str(), 0) != 0) back[k] = false;
        folders.Changed();
      }
    } else if (e.Existed && e.Id && !(has_target && TFileId{now.st_dev, now.st_ino} == *e.Id)) {
      // No kept copy: as it was only while the target is the old file.
      not_back(k, e);
    }
  }
  // Backwards again, so that a folder made inside another goes first. AT_REMOVEDIR removes only
  // empty folders; one that holds something else stays and is not counted as a failure.
  for (size_t k = j.Folders.size(); k-- > 0;) {
    const fs::path folder(j.Folders[k]);
    const int fd = folders.Get(folder.parent_path());
    if (fd >= 0 && ::unlinkat(fd, folder.filename().c_str(), AT_REMOVEDIR) == 0) folders.Changed();
  }
  // Every put-back is on the disk of its own file system before the journal
  // that would otherwise redo it goes.
  folders.Close();
  // A change that did not reach the disk counts as not done, so the entries of that folder are
  // reported as not put back.
  for (const fs::path& folder : folders.Unflushed()) {
    for (size_t k = 0; k < j.Entries.size(); ++k) {
      if (j.Entries[k].Folder() == folder) back[k] = false;
    }
  }
  if (lost != nullptr) *lost = lost_entries;
  return back;
}

// Ends a completed install by deleting the kept copies, left-over temporaries and downloads. The
// result is false when a second name remains or a folder could not be flushed; the caller can then
// keep the journal and try again.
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
      // A name that is already gone is no failure, so a second run passes over what the first one
      // did.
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
    // A download that cannot be removed does not change the result: it is not part of the
    // installation.
    if (fd >= 0 && RemoveAt(fd, download.filename().string())) downloads.Changed();
  }
  downloads.Close();
  return all && folders.Unflushed().empty();
}

// Rolls back without entries, from the places named in the head and the second names found there.
// Whole starts out as the promise that everything was undone and is withdrawn for each thing that
// could not be done or decided.
TDiskEnd RollBackFromDisk(const TInstallJournal& head, const std::atomic<bool>* stop) {
  TDiskEnd r;
  if (!head.Key) {
    r.Whole = false;
    return r;
  }
  // A new file renamed into place without its temporary cannot be told.
  if (head.NewFilesUnlinked) r.Whole = false;
  TFolderHandles folders(InstallPlaces());
  for (const std::string& place : head.Places) {
    if (stop != nullptr && stop->load()) {
      r.Whole = false;
      break;
    }
    // A place that no longer exists has nothing to put back; any other failure leaves the outcome
    // open.
    const int fd = folders.Get(fs::path(place));
    if (fd < 0) {
      if (errno != ENOENT) r.Whole = false;
      continue;
    }
    for (const auto& [name, proven] : ProvenSecondNames(fd, place, *head.Key)) {
      struct stat now {};
      const bool has_target = StatAt(fd, name, &now);
      // A new file that still has its temporary as a second link is the
      // install's: it goes, where nothing was kept for its name.
      bool new_file = false;
      for (const std::string& temp : proven.Temps) {
        struct stat st {};
        // Three things must hold: the target exists, no old copy was kept for it, and one of its
        // temporaries is the same file.
        new_file = new_file || (has_target && !proven.Kept && StatAt(fd, temp, &st) && SameFile(now, st));
      }
      if (new_file) {
        // The new file goes before its temporaries. In the other order, an interruption in between
        // would leave it without the second link that shows whose it is.
        if (::unlinkat(fd, name.c_str(), 0) == 0) {
          ++r.Removed;
        } else {
          r.Whole = false;
        }
      }
      for (const std::string& temp : proven.Temps) {
        if (::unlinkat(fd, temp.c_str(), 0) == 0) {
          ++r.Removed;
        } else {
          r.Whole = false;
        }
      }
      if (proven.Kept) {
        struct stat old {};
        // If both names are the same file, the old one was never replaced. A rename would then do
        // nothing and leave both, so the second name is unlinked.
        const bool same = has_target && StatAt(fd, *proven.Kept, &old) && SameFile(now, old);
        if (same ? ::unlinkat(fd, proven.Kept->c_str(), 0) == 0
                 : ::renameat(fd, proven.Kept->c_str(), fd, name.c_str()) == 0) {
          ++r.PutBack;
        } else {
          r.Whole = false;
          Trace("\tCould not put back: " + place + "/" + name + " (" + SysText(errno) + "); the old file is " +
                *proven.Kept);
        }
      }
      folders.Changed();
    }
  }
  // From the last folder to the first, empty ones only, as in RollBackInstall.
  for (size_t k = head.Folders.size(); k-- > 0;) {
    const fs::path folder(head.Folders[k]);
    const int fd = folders.Get(folder.parent_path());
    if (fd >= 0 && ::unlinkat(fd, folder.filename().c_str(), AT_REMOVEDIR) == 0) folders.Changed();
  }
  folders.Close();
  if (!folders.Unflushed().empty()) r.Whole = false;
  return r;
}

// The counterpart for a completed install: the targets stay as they are, and the proven second
// names beside them are deleted.
TDiskEnd FinishFromDisk(const TInstallJournal& head) {
  TDiskEnd r;
  if (!head.Key) {
    r.Whole = false;
    return r;
  }
  TFolderHandles folders(InstallPlaces());
  for (const std::string& place : head.Places) {
    const int fd = folders.Get(fs::path(place));
    if (fd < 0) {
      if (errno != ENOENT) r.Whole = false;
      continue;
    }
    for (const auto& [name, proven] : ProvenSecondNames(fd, place, *head.Key)) {
      std::vector<std::string> seconds = proven.Temps;
      if (proven.Kept) seconds.push_back(*proven.Kept);
      for (const std::string& second : seconds) {
        folders.Changed();
        if (RemoveAt(fd, second)) {
          // PutBack counts the kept copies removed here, although nothing is put back; Removed
          // counts the temporaries.
          ++(second == proven.Kept ? r.PutBack : r.Removed);
        } else {
          r.Whole = false;
          Trace("\tCould not remove " + place + "/" + second + " (" + SysText(errno) + ")");
        }
      }
    }
  }
  folders.Close();
  if (!folders.Unflushed().empty()) r.Whole = false;
  return r;
}

namespace {
fs::path IncompletePath() {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(kIncompleteInstallationFile));
}
}  // namespace

// Leaves a record that the installation is not whole and whom to tell. A failure to write it is
// only traced, so the caller cannot count on the record being there.
void NoteIncompleteInstallation(const TIncompleteInstallation& incomplete) {
  JsonObject o = JsonObject::object();
  o["ReportTo"] = incomplete.ReportTo ? static_cast<int64_t>(*incomplete.ReportTo) : int64_t{-1};
  o["Why"] = incomplete.Why;
  try {
    SaveSuperObjectToFile(o, IncompletePath(), true, false, 0600);
  } catch (const platform::FileError& e) {
    Trace(std::string("\tThe record of the incomplete installation could not be written: ") + e.what());
  }
}

// The file's mere presence means incomplete. If its content cannot be read or is not an object, a
// record without user and reason is returned, not "no value".
std::optional<TIncompleteInstallation> IncompleteInstallation() {
  std::optional<JsonObject> o;
  try {
    o = LoadSuperObjectFromFile(IncompletePath(), kUpdateRecordLimits);
  } catch (const std::exception&) {
    // There, but not readable: still incomplete.
    return TIncompleteInstallation{};
  }
  if (!Exists(IncompletePath())) return std::nullopt;
  TIncompleteInstallation r;
  if (!o || !o->is_object()) return r;
  int64_t to = -1;
  // Numbers outside the range of a user, including the -1 written for none, leave ReportTo empty.
  if (JsonReadInt(*o, "ReportTo", to, -1) && to >= 0 && to < int64_t{UINT32_MAX}) r.ReportTo = static_cast<uid_t>(to);
  std::u16string why;
  if (JsonReadString(*o, "Why", why)) r.Why = platform::Utf16ToUtf8(why);
  return r;
}

// Deletes the files set aside first and the record last. If it is cut short, the record is still
// there and the next call takes up the rest.
void ClearIncompleteInstallation() {
  if (!Exists(IncompletePath())) return;
  for (const fs::path& file : {InstallJournalPath(), InstallJournalCopyPath()}) {
    fs::path aside = file;
    aside += ".damaged";
    ::unlink(aside.c_str());
  }
  ::unlink(IncompletePath().c_str());
  SyncFolderOf(IncompletePath());
}

}  // namespace velta::update
