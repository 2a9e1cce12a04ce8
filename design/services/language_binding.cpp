/*
 * Loads the language library, fetches texts from it through a callback and can move the program
 * onto a private copy of the file. Load and Unload keep the handle and the two entry points in
 * step, and the other methods test those pointers before calling. MakeCopy and DeleteCopy switch
 * FFileName between the copy and the shared file, then load again. A pointer per thread makes one
 * binding reachable for helpers.
 */
#include "design/services/language_binding.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "design/services/guid.h"
#include "design/services/shared_folders.h"
#include "platform/folders.h"

namespace velta::design {

namespace fs = std::filesystem;
using platform::LibraryError;

namespace {

// Not owned. The destructor clears it only on the thread that runs it, so a registration on
// another thread must be withdrawn there.
thread_local TSprachBibliothek* g_binding = nullptr;

struct TextResult {
  std::u16string text;
};

// Called by the library at most once; nothing may escape into the library.
void AssignText(void* ctx, const char16_t* text, size_t length) noexcept {
  auto* out = static_cast<TextResult*>(ctx);
  if (text == nullptr && length != 0) return;
  // An exception leaving a noexcept function would end the program; when memory runs out the
  // caller gets the empty text instead.
  try {
    out->text.assign(text, length);
  } catch (...) {
    out->text.clear();
  }
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Copies `from` into a new file `name` inside the open folder `dir_fd`:
// created exclusively, links never followed, mode 0700.
void CopyInto(const fs::path& from, int dir_fd, const std::string& name, const fs::path& shown) {
  // O_NOFOLLOW makes the copy fail if the source file itself is a symbolic link.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) throw LibraryError(from, "cannot be copied: " + ErrnoText(errno));
  const int out = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (out < 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(in);
    throw LibraryError(shown, "cannot be created: " + ErrnoText(err));
  }
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    const char* p = buf;
    // write may take less than asked: after 4096 of 65536 bytes the loop goes on with the
    // remaining 61440.
    while (n > 0) {
      const ssize_t w = ::write(out, p, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      p += w;
      n -= w;
    }
    if (err) break;
  }
  ::close(in);
  // Closing can report a delayed write error, which counts unless an earlier one is already held.
  if (::close(out) != 0 && !err) err = errno;
  // A partial file is deleted, which also lets the caller remove the folder.
  if (err) {
    ::unlinkat(dir_fd, name.c_str(), 0);
    throw LibraryError(shown, "cannot be written: " + ErrnoText(err));
  }
}

}  // namespace

fs::path SprachBibliothekFile() { return PathFromText(GetCommonFilesDir() + u"Velta Shared/Bibliotheken/Sprache.so"); }

TSprachBibliothek::TSprachBibliothek() : TSprachBibliothek(SprachBibliothekFile()) {}

TSprachBibliothek::TSprachBibliothek(fs::path file) : FFileName(std::move(file)), shared_file_(FFileName) { Load(); }

TSprachBibliothek::~TSprachBibliothek() {
  if (g_binding == this) g_binding = nullptr;
  Unload();
  if (FIsCopy) RemoveCopyFile();
}

// The entry points lie inside the library, so they are cleared before it is closed.
void TSprachBibliothek::Unload() {
  FSetSprache = nullptr;
  FGetText = nullptr;
  FHandle.Close();
}

void TSprachBibliothek::Load() {
  Unload();
  load_error_.clear();
  try {
    platform::Library lib(FFileName);
    auto set = reinterpret_cast<VeltaSetSpracheFn>(lib.FindSymbol("SetSprache"));
    auto get = reinterpret_cast<VeltaGetTextFn>(lib.FindSymbol("GetText"));
    // Both entry points are required. If one is missing nothing is handed to the members and the
    // binding stays unloaded; if both are, the message names SetSprache.
    if (!set || !get) {
      load_error_ = "The language library \"" + FFileName.string() + "\" lacks the entry point \"" +
                    (set ? "GetText" : "SetSprache") + "\"";
    }
    FHandle = std::move(lib);
    FSetSprache = set;
    FGetText = get;
  } catch (const LibraryError& e) {
    load_error_ = e.what();
  }
}

std::u16string TSprachBibliothek::Get(int32_t id) const {
  TextResult result;
  // The library hands its text to AssignText through &result; if it never calls back, the text
  // stays empty.
  if (FGetText) FGetText(id, &AssignText, &result);
  return std::move(result.text);
}

void TSprachBibliothek::SetSprache(int32_t aSprachID) {
  TSprache s;
  // An index such as 7 leaves FSprache unchanged but still reaches the library below.
  if (SpracheFromIndex(aSprachID, s)) FSprache = s;
  if (FSetSprache) FSetSprache(aSprachID);
}

int32_t TSprachBibliothek::GetSprache() const {
  const auto v = static_cast<int32_t>(FSprache);
  return v >= 0 && v < kSprachenAnzahl ? v : -1;
}

void TSprachBibliothek::MakeCopy() {
  // Returns to the shared file first, since FFileName is the source of the copy below.
  if (FIsCopy) DeleteCopy();
  // A private folder for the copy: created exclusively with mode 0700.
  std::string templ = (platform::folders::TempDir() / "velta-sprache-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) {
    throw LibraryError(FFileName, "cannot be copied: no private temporary folder (" + ErrnoText(errno) + ")");
  }
  const fs::path dir(templ);
  const std::string name = GuidToString(NewGuid()) + ".so";
  const fs::path copy = dir / name;
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) {
    const int err = errno;
    ::rmdir(dir.c_str());
    throw LibraryError(FFileName, "cannot be copied: " + ErrnoText(err));
  }
  try {
    CopyInto(FFileName, dir_fd, name, copy);
  } catch (...) {
    ::close(dir_fd);
    ::rmdir(dir.c_str());
    throw;
  }
  ::close(dir_fd);
  // Reached only with a complete copy; until here the shared library stayed loaded, so earlier
  // failures need no reload.
  FIsCopy = true;
  Unload();
  FFileName = copy;
  Load();
  if (!IsLoaded()) {
    // The copy does not load (a temporary folder mounted without execution,
    // for one): go back to the shared library and report it.
    const std::string why = load_error_;
    // Must run while FFileName still names the copy. The reason was saved before, because the next
    // Load clears load_error_.
    RemoveCopyFile();
    FIsCopy = false;
    FFileName = shared_file_;
    Load();
    throw LibraryError(copy, "the private copy of the language library cannot be used: " + why);
  }
}

// Deletes whatever FFileName names, so call it only while that is the copy, and after Unload.
// Errors are ignored; rmdir leaves a folder that is not empty.
void TSprachBibliothek::RemoveCopyFile() {
  ::unlink(FFileName.c_str());
  ::rmdir(FFileName.parent_path().c_str());
}

void TSprachBibliothek::DeleteCopy() {
  if (!FIsCopy) return;
  Unload();
  RemoveCopyFile();
  FIsCopy = false;
  FFileName = shared_file_;
  Load();
}

TSprachBibliothek* GetSprachBibliothek() noexcept { return g_binding; }

void SetSprachBibliothek(TSprachBibliothek* binding) noexcept { g_binding = binding; }

}  // namespace velta::design
