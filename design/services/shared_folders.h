// Where the shared folder tree lies, file versions, document and licence file
// names, natural text order and two report texts. Folder texts end with "/"
// so that callers can append names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "design/services/language_types.h"

namespace velta::design {

// The common files folder (it holds "Velta Shared/") with a trailing "/".
std::u16string GetCommonFilesDir();
// The user's application data folder followed by "Velta Shared/".
std::u16string GetAppDataSharedDir();
// The report library's file in the shared "Bibliotheken" folder.
std::u16string GetPrintDLLPath();

// A folder or file text as a path for the file system.
std::filesystem::path PathFromText(std::u16string_view text);

// The file's version record as "major.minor.release.build"; the empty text
// when the file has none or cannot be read.
std::u16string GetFileVersionString(std::u16string_view file_name);

// "License_enUK.rtf" when english is set, "License_deCH.rtf" otherwise.
std::u16string GetLicenseFileName(bool english);

// The first existing document in "Velta Shared/Dokumente/", trying the
// current language, then English, German, Danish and Bulgarian; language
// receives the language of the file found and stays the current language
// when none exists (the result is then empty). Names that are not plain file
// names are skipped. The current language is that of the program's language
// binding (German when there is none).
std::u16string FindDocumentLanguage(const TText& names, int32_t& language);
std::u16string FindDocumentLanguage(const TText& names, int32_t& language, int32_t current);
std::u16string FindDocument(const TText& names);

// Natural order: runs of digits compared by value, letters without regard to
// case; negative, 0 or positive.
int CompareNatural(std::u16string_view s1, std::u16string_view s2);
// Sorts the lines in ascending natural order (lists of fewer than two lines
// are left alone).
void SortStringsNatural(std::vector<std::u16string>& lines);

// Language text text::kGerissen or text::kUngerissen.
std::u16string GetGerissenText(bool gerissen);
// Language text text::kBewehrungDicht + " (< 150 mm)" or text::kBewehrungNormal + " (≥ 150 mm)".
std::u16string GetBewehrungsAbstandText(bool dicht);

}  // namespace velta::design
