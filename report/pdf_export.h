// Writes the pages of an archive into a PDF (QPdfWriter, 1200 dpi, each page
// the size of its paper, no margins). The file is written to a temporary file
// beside it and renamed.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <string>

#include "report/format/archive.h"

namespace velta::report {

QByteArray ArchiveToPdf(const Archive& archive, const std::u16string& title = u"Report");
void WriteArchivePdf(const Archive& archive, const std::filesystem::path& file,
                     const std::u16string& title = u"Report");

}  // namespace velta::report
