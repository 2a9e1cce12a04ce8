/*
 * Loads a rendered report into a QPDF object, gathers files to append and writes the joined,
 * encrypted PDF. The report comes in through SetFileName or LoadReport, and a later successful
 * load replaces the earlier one; Add collects paths without parsing them. Save copies the pages of
 * the listed files behind the report, then writes through a temporary file that is committed last.
 * A report that fails to parse leaves none loaded, and Save refuses to run without one.
 */
#include "app/print/pdf_utils.h"

#include <stdio.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

#include "platform/files.h"
#include "platform/keystore.h"
#include "platform/text.h"

namespace velta::app {
namespace {

// The password the program used before it became a setting.
constexpr std::u16string_view kDefaultOwnerPassword =
    u"\u00F1\u00C4x9\u00BFWq\u00A3r6\u00FFd\u00DE8h\u00D2k4\u00FCMb\u00C55\u00D8";

std::unique_ptr<QPDF> NewQpdf() {
  auto q = std::make_unique<QPDF>();
  q->setSuppressWarnings(true);
  return q;
}

}  // namespace

std::string PdfOwnerPassword() {
  std::u16string password(kDefaultOwnerPassword);
  try {
    const auto stored =
        platform::KeyStore::Open(platform::KeyScope::Machine).ReadString(kPdfOwnerPasswordKey, kPdfOwnerPasswordValue);
    if (stored && !stored->empty()) password = *stored;
  } catch (const std::exception&) {
    // A damaged store or a value of another kind: the default stays.
  }
  return platform::Utf16ToCp1252(password);
}

TPDFUtils::TPDFUtils() = default;
TPDFUtils::~TPDFUtils() = default;

void TPDFUtils::SetFileName(const std::filesystem::path& file) {
  if (file == FFileName) return;
  FFileName = file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  auto q = NewQpdf();
  try {
    q->processFile(file.c_str());
  } catch (const std::exception& e) {
    // Drops a report loaded earlier, so that Save cannot write the old pages under the new name.
    FPDFOut.reset();
    throw PdfError("the report " + file.string() + " cannot be read: " + e.what());
  }
  FPDFOut = std::move(q);
}

void TPDFUtils::LoadReport(std::span<const uint8_t> pdf) {
  // qpdf reads from this buffer without copying it and fetches objects on demand, so FMemory must
  // live as long as the report is in use.
  FMemory = std::make_shared<std::vector<char>>(pdf.begin(), pdf.end());
  auto q = NewQpdf();
  try {
    q->processMemoryFile("report", FMemory->data(), FMemory->size());
  } catch (const std::exception& e) {
    FPDFOut.reset();
    throw PdfError(std::string("the report cannot be read: ") + e.what());
  }
  FPDFOut = std::move(q);
}

void TPDFUtils::Add(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) FDocList.push_back(file);
}

void TPDFUtils::Save(const std::filesystem::path& target) {
  if (!FPDFOut) throw PdfError("there is no report to save");
  if (target.empty()) throw PdfError("no file name");
  // Copied pages still draw their stream data from the QPDF they came from, so the sources are
  // kept here until the writer is done.
  std::vector<std::unique_ptr<QPDF>> sources;
  QPDFPageDocumentHelper out_pages(*FPDFOut);
  for (const auto& doc : FDocList) {
    auto q = NewQpdf();
    try {
      q->processFile(doc.c_str());
      for (auto& page : QPDFPageDocumentHelper(*q).getAllPages()) out_pages.addPage(page, false);
    } catch (const std::exception& e) {
      throw PdfError("the document " + doc.string() + " cannot be appended: " + e.what());
    }
    sources.push_back(std::move(q));
  }

  // Exports that were killed before their rename left their temporaries
  // beside the target: this one clears them away. Its own temporary stays
  // locked while it is written, so no other export takes it for stale.
  platform::RemoveStaleTemporaries(target);
  try {
    platform::AtomicFileTemporary temp(target);
    // The FILE gets a copy of the descriptor, so fclose closes that copy and leaves the one held
    // by temp open for the commit.
    const int fd = ::dup(temp.Descriptor());
    FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!file) {
      if (fd >= 0) ::close(fd);
      throw PdfError("cannot write " + temp.Path().string());
    }
    try {
      const std::string owner = PdfOwnerPassword();
      // The false leaves closing the file to this function, which needs the result of fclose
      // below.
      QPDFWriter writer(*FPDFOut, temp.Path().c_str(), file, false);
      writer.setStreamDataMode(qpdf_s_compress);
      writer.setObjectStreamMode(qpdf_o_generate);
      writer.setR4EncryptionParametersInsecure("", owner.c_str(),
                                               /*accessibility*/ false, /*extract*/ false, /*assemble*/ false,
                                               /*annotate and forms*/ false, /*form filling*/ false,
                                               /*modify other*/ false, qpdf_r3p_full,
                                               /*encrypt metadata*/ true, /*aes*/ true);
      writer.write();
    } catch (...) {
      std::fclose(file);
      throw;
    }
    // Buffered bytes may go out only at fclose, so a full disk can show up here; committing before
    // this check could put a cut-off file over the target.
    if (std::fclose(file) != 0) throw PdfError("cannot write " + temp.Path().string());
    temp.Commit();
  } catch (const platform::FileError& e) {
    throw PdfError(e.what());
  }
}

}  // namespace velta::app
