#include "report/page_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "report/pdf_export.h"
#include "report/report_layout.h"
#include "report/tests/report_builders.h"
#include "report/text_metrics.h"

namespace velta::report {
namespace {

using namespace velta::report::test;

struct Word {
  double x_min, y_min, x_max, y_max;  // points
  std::string text;
};

std::vector<Word> PdfWords(const std::filesystem::path& pdf) {
  const std::string out = (pdf.parent_path() / "words.html").string();
  const velta::testing::ChildEnd end = velta::testing::RunChild({VELTA_PDFTOTEXT, "-bbox", pdf.string(), out});
  EXPECT_TRUE(end.ExitedWith(0)) << end;
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string html = ss.str();
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return words;
}

// Ink of a 96-dpi image in a window: the leftmost dark column and the lowest
// dark row, in millimetres.
std::pair<double, double> InkLeftBottom(const QImage& image, double x0, double y0, double x1, double y1) {
  const double px = 96 / 25.4;
  int left = INT32_MAX, bottom = -1;
  for (int y = static_cast<int>(y0 * px); y < static_cast<int>(y1 * px); ++y)
    for (int x = static_cast<int>(x0 * px); x < std::min(image.width(), static_cast<int>(x1 * px)); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        bottom = std::max(bottom, y);
      }
  // Pixel centres: the ink's edge lies half a pixel further out.
  return {left / px, (bottom + 1) / px};
}

TEST(PagePainter, ImageAndPdfPutTheSameLinesAtTheSamePlaces) {
  ReportTemplate t = A4();
  std::vector<Component> labels;
  const char16_t* texts[] = {u"HEIGHT", u"EXTENT", u"LIMIT"};
  const double lefts[] = {20, 85.3, 150.7};
  for (int i = 0; i < 3; ++i) {
    Component c = Label(texts[i], lefts[i], 20 + 37.1 * i, texts[i]);
    c.font.size = 1200 + 200 * i;
    labels.push_back(c);
  }
  t.detail = MakeBand(BandKind::Detail, 120, labels);
  const Archive a = LayoutReport(t);
  ASSERT_EQ(a.pages.size(), 1u);

  QImage image(794, 1123, QImage::Format_RGB32);  // A4 at 96 dpi
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    PagePainter(a).paint(p, 0, PagePainter::DeviceScale(image));
  }
  velta::testing::TempDir dir;
  WriteArchivePdf(a, dir / "page.pdf");
  const auto words = PdfWords(dir / "page.pdf");
  ASSERT_EQ(words.size(), 3u);

  TextMetrics m;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TextItem& item = std::get<TextItem>(a.pages[0].items[i]);
    const double x = item.x / 1000.0, baseline = item.baseline / 1000.0;
    // PDF: the word box starts at the pen position; its bottom is the baseline
    // plus the font's descent.
    const Word& w = words[i];
    EXPECT_EQ(w.text, std::string(item.text.begin(), item.text.end()));
    const double descent = m.metrics(FontKey{a.fonts[item.font], item.size, item.style}).descent / 1000.0;
    const double pdf_x = w.x_min * 25.4 / 72, pdf_baseline = w.y_max * 25.4 / 72 - descent;
    // Image: capitals start at the pen position (plus a small side bearing)
    // and stand on the baseline.
    const auto [ink_x, ink_bottom] = InkLeftBottom(image, x - 3, baseline - 10, x + 60, baseline + 0.9);
    EXPECT_NEAR(pdf_x, x, 0.5);
    EXPECT_NEAR(pdf_baseline, baseline, 0.5);
    EXPECT_NEAR(ink_x, pdf_x, 0.5);
    EXPECT_NEAR(ink_bottom, pdf_baseline, 0.5);
  }
}

}  // namespace
}  // namespace velta::report
