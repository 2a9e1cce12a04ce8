/*
 * Builds the UTF-16 texts for folders and files of the shared tree, picks an installed document by
 * language, compares and sorts strings in natural order and fetches report texts. Locations are
 * put together as text and become file system paths only when the disk is asked, so a folder text
 * must have its closing slash before a name is appended. The document search and the report texts
 * read the process-wide language binding, which may be null: the search then starts from language
 * 0 and the looked-up texts are empty.
 */
#include "design/services/shared_folders.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "design/services/language_binding.h"
#include "language/text_ids.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/version_record.h"

namespace velta::design {

namespace fs = std::filesystem;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

namespace {

std::u16string FolderText(const fs::path& p) {
  std::u16string s = Utf8ToUtf16(p.string());
  // The test for an empty text comes first because back() on an empty string is undefined. A slash
  // that is already there is not doubled.
  if (s.empty() || s.back() != u'/') s.push_back(u'/');
  return s;
}

std::u16string SharedSubFolder(std::u16string_view name) {
  return GetCommonFilesDir() + u"Velta Shared/" + std::u16string(name) + u"/";
}

}  // namespace

std::u16string GetCommonFilesDir() { return FolderText(platform::folders::CommonFilesDir()); }

std::u16string GetAppDataSharedDir() { return FolderText(platform::folders::UserSharedDir()); }

std::u16string GetPrintDLLPath() { return SharedSubFolder(u"Bibliotheken") + u"Veltaprint.so"; }

fs::path PathFromText(std::u16string_view text) { return fs::path(Utf16ToUtf8(text)); }

std::u16string GetFileVersionString(std::u16string_view file_name) {
  const auto v = platform::ReadFileVersion(PathFromText(file_name));
  if (!v) return {};
  return Utf8ToUtf16(std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->release) +
                     "." + std::to_string(v->build));
}

std::u16string GetLicenseFileName(bool english) { return english ? u"License_enUK.rtf" : u"License_deCH.rtf"; }

std::u16string FindDocumentLanguage(const TText& names, int32_t& language, int32_t current) {
  language = current;
  // The current language can appear twice: 1 gives 1, 1, 0, 3, 2. The repeat only looks again for
  // a file already missed, so it needs no filtering.
  const std::array<int32_t, 5> order{current, 1, 0, 3, 2};
  const std::u16string folder = SharedSubFolder(u"Dokumente");
  for (int32_t lang : order) {
    // Current comes from the caller and may be out of range; -1 cast to size_t would index far
    // outside names.
    if (lang < 0 || lang >= kSprachenAnzahl) continue;
    const std::u16string& name = names[static_cast<size_t>(lang)];
    // Names come from the catalogue: only plain names inside the folder.
    if (!platform::IsPlainFileName(name)) continue;
    const std::u16string path = folder + name;
    // With an error code the check reports failure as false instead of throwing, so the search
    // goes on to the next language. A folder of that name does not count either.
    std::error_code ec;
    if (fs::is_regular_file(PathFromText(path), ec)) {
      language = lang;
      return path;
    }
  }
  return {};
}

std::u16string FindDocumentLanguage(const TText& names, int32_t& language) {
  const TSprachBibliothek* binding = GetSprachBibliothek();
  return FindDocumentLanguage(names, language, binding ? binding->GetSprache() : 0);
}

std::u16string FindDocument(const TText& names) {
  int32_t language = 0;
  return FindDocumentLanguage(names, language);
}

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

int CompareNatural(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs by value: skip leading zeros, then the longer run of
      // significant digits is the larger number, else the first differing digit.
      while (i < a.size() && a[i] == u'0') ++i;
      while (j < b.size() && b[j] == u'0') ++j;
      // The runs are never converted to integers, so their length cannot overflow. "007" and "7"
      // both leave one digit here, and a run of zeros leaves none.
      size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      // Both runs have the same length here, so the bound on i covers j too.
      for (; i < ei; ++i, ++j) {
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      }
      continue;
    }
    const char16_t ca = platform::FoldCase(a[i]), cb = platform::FoldCase(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // At least one text is used up here and all before it was equal, so the one with characters left
  // is the larger: "a" comes before "a1".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void SortStringsNatural(std::vector<std::u16string>& lines) {
  if (lines.size() < 2) return;
  std::vector<std::u16string> sorted(lines);
  // Stable, so lines that compare equal, such as "m10" and "M10", keep their given order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::u16string& x, const std::u16string& y) { return CompareNatural(x, y) < 0; });
  lines = std::move(sorted);
}

namespace {
std::u16string LanguageText(int32_t id) {
  const TSprachBibliothek* binding = GetSprachBibliothek();
  return binding ? binding->Get(id) : std::u16string();
}
}  // namespace

std::u16string GetGerissenText(bool gerissen) { return LanguageText(gerissen ? text::kGerissen : text::kUngerissen); }

std::u16string GetBewehrungsAbstandText(bool dicht) {
  // The limit is appended outside the language text, so it appears even when the looked-up word is
  // empty.
  return dicht ? LanguageText(text::kBewehrungDicht) + u" (< 150 mm)"
               : LanguageText(text::kBewehrungNormal) + u" (\u2265 150 mm)";
}

}  // namespace velta::design
