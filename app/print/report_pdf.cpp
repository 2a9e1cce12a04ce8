/*
 * Draws a finished report into a PDF in memory and saves it, alone or followed by other documents.
 * A plain export goes from memory to the target; a merging one passes through a temporary file
 * that is removed afterwards. Failures detected here are thrown as PdfError.
 */
#include "app/print/report_pdf.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <span>

#include "app/print/pdf_utils.h"
#include "platform/files.h"
#include "platform/mail.h"
#include "report/page_painter.h"

namespace velta::app {

QByteArray RenderReportPdf(const report::Archive& archive, bool lossless, const QString& title,
                           std::shared_ptr<const report::PagePictures> pictures) {
  if (archive.pages.empty()) throw PdfError("the report has no pages");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Velta"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) throw PdfError("the PDF cannot be started");
    painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
    report::PagePainter pages(archive, std::move(pictures));
    // The report measures 25400 units to the inch: at 300 dots per inch, a width of 210000 units
    // becomes about 2480 dots.
    const double scale = writer.resolution() / 25400.0;
    for (size_t i = 0; i < archive.pages.size(); ++i) {
      // The writer starts with its first page open, so a call for page 0 would leave a blank sheet
      // in front.
      if (i > 0) writer.newPage();
      pages.paint(painter, static_cast<int>(i), scale);
    }
    // Ending the painter completes the PDF; before that the bytes are not a whole document.
    painter.end();
  }
  return bytes;
}

void ExportReportPdf(const report::Archive& archive, bool merge, const std::vector<std::filesystem::path>& attachments,
                     const std::filesystem::path& target, const std::u16string& intermediate, const QString& title,
                     std::shared_ptr<const report::PagePictures> pictures) {
  // Merging without attachments still takes the longer way, with lossless pictures.
  const bool attach = merge || !attachments.empty();
  const QByteArray pdf = RenderReportPdf(archive, attach, title, std::move(pictures));
  // Only a view: pdf must outlive it.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.constData()),
                                       static_cast<size_t>(pdf.size()));
  TPDFUtils utils;
  if (!attach) {
    utils.LoadReport(bytes);
    utils.Save(target);
    return;
  }
  // A plain name keeps the file in the run's folder; joining an absolute path would replace the
  // folder.
  if (!platform::IsPlainFileName(intermediate)) throw PdfError("the intermediate file name is not a plain name");
  const std::filesystem::path temp = platform::RunPrivateFolder() / std::filesystem::path(intermediate);
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(p, ec);
    }
  } remove{temp};
  // Written after the guard exists, so the file is removed even if a later step throws.
  platform::WriteFileAtomic(temp, bytes);
  utils.SetFileName(temp);
  if (!utils.Loaded()) throw PdfError("the report " + temp.string() + " cannot be read");
  for (const auto& doc : attachments) utils.Add(doc);
  utils.Save(target);
}

}  // namespace velta::app
