// Finishing the PDF files that leave the program: a report rendered by
// QPdfWriter is loaded, the chosen documents are appended after it in the
// order they were added, and the result is compressed and encrypted
// (AES-128, no user password, an owner password, printing only) into a
// temporary file beside the target that is then renamed over it. Nothing is
// written when the report or a document cannot be read.
//
// The owner password is the machine setting "PDFOwnerPassword" under
// "Software\Velta" (a string), defaulting to the value the program always
// used. It is only handed to the PDF writer, never logged or shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QPDF;

namespace velta::app {

class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::u16string_view kPdfOwnerPasswordKey = u"Software\\Velta";
inline constexpr std::u16string_view kPdfOwnerPasswordValue = u"PDFOwnerPassword";

// The owner password as code-page-1252 bytes (the machine setting, or the
// built-in default when it is missing or unreadable).
std::string PdfOwnerPassword();

class TPDFUtils {
 public:
  TPDFUtils();
  ~TPDFUtils();
  TPDFUtils(const TPDFUtils&) = delete;
  TPDFUtils& operator=(const TPDFUtils&) = delete;

  const std::filesystem::path& FileName() const { return FFileName; }
  // Stores the name and, when it differs from the stored one and the file
  // exists, loads it as the report; PdfError when it does not parse.
  void SetFileName(const std::filesystem::path& file);
  // The report from memory (the bytes are copied).
  void LoadReport(std::span<const uint8_t> pdf);
  bool Loaded() const { return FPDFOut != nullptr; }

  // Appends the file to the list only when it exists.
  void Add(const std::filesystem::path& file);
  const std::vector<std::filesystem::path>& Documents() const { return FDocList; }

  // Appends the listed documents to the report and writes the result,
  // encrypted, to `target`. PdfError, with nothing written, when no report
  // is loaded or a document does not parse.
  void Save(const std::filesystem::path& target);
  void Save() { Save(FFileName); }

 private:
  std::filesystem::path FFileName;
  std::unique_ptr<QPDF> FPDFOut;
  std::shared_ptr<std::vector<char>> FMemory;
  std::vector<std::filesystem::path> FDocList;
};

}  // namespace velta::app
