// A report of a designed sample project, built from the containers the main
// program fills, comes back from the loaded library as an archive that the
// preview shows.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "Ausdruckbibliothek/SharedUnits/tools/sample_report_data.h"
#include "Ausdruckbibliothek/library/tests/report_fixture.h"
#include "report/preview/report_preview.h"

namespace velta::print {
namespace preview_test {

TEST(VeltaprintPreview, SampleProjectReportIsShown) {
  auto dll = testing::LoadLibrary();
  sample::FillSampleReport(*dll, 12);
  std::vector<uint8_t> bytes;
  auto archive = std::make_shared<const report::Archive>(testing::RunReport(*dll, &bytes));
  EXPECT_GE(archive->pages.size(), 3u);
  EXPECT_EQ(testing::PageOf(*archive, u"Anchor design"), 0);
  EXPECT_EQ(testing::FindTexts(*archive, u"Verification fulfilled").size(), 1u);
  // Every page after the cover has the page header with "Page n / count".
  EXPECT_EQ(testing::FindTexts(*archive, u"Page").size(), archive->pages.size() - 1);

  report::ReportPreview preview;
  preview.resize(600, 800);
  preview.setArchive(archive);
  EXPECT_EQ(preview.pageCount(), static_cast<int>(archive->pages.size()));
  preview.goToPage(2);
  const QImage page = preview.pageImage(2);
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  for (int y = 0; y < page.height(); y += 2)
    for (int x = 0; x < page.width(); x += 2)
      if (qGray(page.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 50);  // text was drawn
}

}  // namespace preview_test
}  // namespace velta::print
