// The report as a PDF file. The archive's pages are painted into QPdfWriter
// (A4, 300 dpi, no margins); without attachments pictures go in as JPEG,
// with attachments losslessly (no JPEG loss before merging). The PDF is then
// finished by TPDFUtils: the documents appended in the order given,
// compressed and encrypted, written through a temporary file beside the
// target. With attachments the rendered report passes through the fixed-name
// intermediate file in the run's private folder, which is removed again.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "report/format/archive.h"
#include "report/page_pictures.h"

namespace velta::app {

// The archive's pictures come decoded from `pictures` when given (those the
// preview draws), else they are decoded for the PDF.
QByteArray RenderReportPdf(const report::Archive& archive, bool lossless, const QString& title = {},
                           std::shared_ptr<const report::PagePictures> pictures = nullptr);

// merge: documents were asked for (any switch on), even when none of them
// exists; attachments: the existing documents in their order; intermediate:
// the plain file name of the intermediate ("Anchor design_Temp.pdf").
void ExportReportPdf(const report::Archive& archive, bool merge, const std::vector<std::filesystem::path>& attachments,
                     const std::filesystem::path& target, const std::u16string& intermediate, const QString& title = {},
                     std::shared_ptr<const report::PagePictures> pictures = nullptr);

}  // namespace velta::app
