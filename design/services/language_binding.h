// The binding of the language library "Sprache.so": keeps the current
// user-interface language and returns every user-interface text by number.
//
// The library is loaded from the shared "Bibliotheken" folder through the
// platform loader. When the file cannot be loaded or lacks an entry point the
// binding still works: Get returns the empty text, SetSprache only stores the
// language, and LoadError() tells why (for the caller to show).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "design/services/language_types.h"
#include "platform/library.h"
#include "platform/velta_abi.h"

namespace velta::design {

// First and last text number of the language library.
inline constexpr int32_t kErsterText = 20000001;
inline constexpr int32_t kLetzterText = 20000743;

class TSprachBibliothek {
 public:
  // The library of the shared "Bibliotheken" folder.
  TSprachBibliothek();
  // Another library file (the start centre's tests, tools).
  explicit TSprachBibliothek(std::filesystem::path file);
  ~TSprachBibliothek();
  TSprachBibliothek(const TSprachBibliothek&) = delete;
  TSprachBibliothek& operator=(const TSprachBibliothek&) = delete;

  // The text of a number in the current language; the empty text for a
  // number or language outside the library's range, or without library.
  std::u16string Get(int32_t id) const;
  // The text unchanged (fixed texts and text numbers are treated alike).
  std::u16string Get(std::u16string_view text) const { return std::u16string(text); }

  // 0 to 3 set the current language; every value is passed on unchanged to
  // the library, which stores it without a check.
  void SetSprache(int32_t aSprachID);
  // The current language as 0 to 3, -1 when it holds no valid language.
  int32_t GetSprache() const;
  TSprache Sprache() const { return FSprache; }

  // Switches to a private copy of the library, so that the file in the shared
  // folder can be replaced while the program runs. The copy starts in its
  // own default language (English); callers set the language again. Throws
  // platform::LibraryError naming the file when the copy cannot be made; the
  // binding then stays as it was.
  void MakeCopy();
  // Unloads the copy, deletes it and loads the shared library again; nothing
  // happens when no copy is in use.
  void DeleteCopy();

  bool IsLoaded() const { return FGetText != nullptr; }
  bool IsCopy() const { return FIsCopy; }
  const std::filesystem::path& FileName() const { return FFileName; }
  const std::string& LoadError() const { return load_error_; }

 private:
  void Load();
  void Unload();
  void RemoveCopyFile();

  platform::Library FHandle;
  std::filesystem::path FFileName;
  std::filesystem::path shared_file_;  // the file in the shared folder
  bool FIsCopy = false;
  VeltaSetSpracheFn FSetSprache = nullptr;
  VeltaGetTextFn FGetText = nullptr;
  TSprache FSprache = TSprache::sp_deu;
  std::string load_error_;
};

// The binding registered for the calling thread by whoever created it (the
// main window, the start centre, on the user-interface thread); nullptr when
// none is registered. The helpers that need texts or the current language use
// it. As the store's settings, the registration is per thread: a worker
// thread sees no binding until it registers one of its own.
TSprachBibliothek* GetSprachBibliothek() noexcept;
void SetSprachBibliothek(TSprachBibliothek* binding) noexcept;

// The library file in the shared folder.
std::filesystem::path SprachBibliothekFile();

}  // namespace velta::design
