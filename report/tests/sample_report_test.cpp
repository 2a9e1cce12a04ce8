// The sample report lays out into a multi-page archive that reads back and
// renders into a PDF of as many pages.
#include "report/tools/sample_report.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "report/pdf_export.h"

namespace velta::report {
namespace sample_report_test {

TEST(SampleReport, RendersToAPdfOfManyPages) {
  sample::SampleSize size;
  size.tables = 3;
  size.rowsPerTable = 20;
  size.formulas = 9;
  const ReportTemplate report = sample::BuildSampleReport(VELTA_REPORT_SAMPLE_DIR, size);
  const Archive a = LayoutReport(report, sample::SampleLayoutOptions());
  ASSERT_GE(a.pages.size(), 4u);
  EXPECT_EQ(ReadArchive(WriteArchive(a)), a);
  const auto cover = PageTexts(a.pages[0]);
  EXPECT_NE(std::find(cover.begin(), cover.end(), u"Anchor design"), cover.end());
  EXPECT_EQ(std::find(cover.begin(), cover.end(), u"Page"), cover.end());  // no header on the cover
  const auto second = PageTexts(a.pages[1]);
  EXPECT_NE(std::find(second.begin(), second.end(), u"Verification 1: loads and resistances"), second.end());
  EXPECT_EQ(a.pictures.size(), 2u + 9u + 1u);  // logo, anchor, formulas, the kept-together formula
  const QByteArray pdf = ArchiveToPdf(a);
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), static_cast<qsizetype>(a.pages.size()));
}

}  // namespace sample_report_test
}  // namespace velta::report
