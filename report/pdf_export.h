// Writes the pages of an archive into a PDF (QPdfWriter, 1200 dpi, each page
// the size of its paper, no margins). The file is written to a temporary file
// beside it and renamed.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <memory>
#include <string>

#include "report/format/archive.h"
#include "report/page_pictures.h"

namespace velta::report {

// The archive's pictures come decoded from `pictures` when given (the ones
// its other painters draw), else they are decoded for the PDF.
QByteArray ArchiveToPdf(const Archive& archive, const std::u16string& title = u"Report",
                        std::shared_ptr<const PagePictures> pictures = nullptr);
void WriteArchivePdf(const Archive& archive, const std::filesystem::path& file, const std::u16string& title = u"Report",
                     std::shared_ptr<const PagePictures> pictures = nullptr);

}  // namespace velta::report
