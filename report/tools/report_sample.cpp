// Renders the sample report to a PDF and, optionally, a picture of the
// preview widget showing its second page:
//   velta_report_sample <sample folder> <out.pdf> [preview.png]
#include <QApplication>
#include <QImage>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "report/pdf_export.h"
#include "report/preview/report_preview.h"
#include "report/report_layout.h"
#include "report/tools/sample_report.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <sample folder> <out.pdf> [preview.png]\n", argv[0]);
    return 2;
  }
  try {
    using namespace velta::report;
    const ReportTemplate report = sample::BuildSampleReport(argv[1]);
    // The pictures the layout decoded, drawn by the PDF and the preview
    // without decoding them again.
    std::vector<std::shared_ptr<const QImage>> decoded;
    auto archive = std::make_shared<Archive>(LayoutReport(report, sample::SampleLayoutOptions(), &decoded));
    auto pictures = std::make_shared<const PagePictures>(*archive, decoded);
    WriteArchivePdf(*archive, argv[2], u"Sample report", pictures);
    std::printf("%zu pages written to %s\n", archive->pages.size(), argv[2]);
    if (argc > 3) {
      ReportPreview preview;
      preview.resize(700, 900);
      preview.setArchive(archive, pictures);
      preview.goToPage(2);
      preview.show();
      if (!preview.grab().save(QString::fromLocal8Bit(argv[3]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
