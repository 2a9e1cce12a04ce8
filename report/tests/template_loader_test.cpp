#include "report/template_loader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/picture_work.h"
#include "imaging/testing/progressive_jpeg.h"
#include "platform/testing/temp_dir.h"
#include "report/page_pictures.h"
#include "report/report_layout.h"
#include "tests/integration/app/event_gaps.h"
#include "tests/integration/app/slow_pictures.h"

namespace velta::report {
namespace template_loader_test {
namespace {

const char* kTemplate = R"({
  "format": "velta-report-template", "version": 1, "name": "Master",
  "paper": {"width": 210, "height": 297},
  "margins": {"top": 10, "bottom": 10, "left": 15, "right": 15},
  "passes": 2, "columnWidth": 168,
  "bands": [
    {"kind": "title", "height": 50, "newPage": true, "components": [
      {"kind": "label", "name": "Title_Ankerbemessung", "left": 15, "top": 32.808, "width": 106.627, "height": 8.255,
       "font": {"name": "Arial", "size": 20, "bold": true}, "text": "Anchor design"},
      {"kind": "image", "name": "Title_Logo", "left": 0, "top": 0, "width": 209.974, "height": 25.403,
       "stretch": true, "picture": "logo.png"},
      {"kind": "systemVariable", "name": "Title_Datum", "left": 15, "top": 46, "width": 25, "height": 3.175,
       "variable": "date"}
    ]},
    {"kind": "pageHeader", "height": 41.275, "spaceBelow": 2, "growsWithContent": true,
     "printOnFirstPage": false, "beforePrint": "Master_HeaderBandBeforePrint", "components": [
      {"kind": "shape", "left": 0, "top": 0, "width": 210, "height": 9.569, "brush": {"colour": "#3C5A78"}},
      {"kind": "systemVariable", "name": "Header_PageNumber", "left": 187.196, "top": 17.5, "width": 3,
       "height": 3.5, "alignment": "right", "variable": "pageNumber"}
    ]},
    {"kind": "detail", "height": 0, "growsWithContent": true, "components": [
      {"kind": "memo", "name": "Memo", "userName": "Memo", "left": 15, "top": 0, "width": 100, "height": 16,
       "stretch": true, "lines": ["one", "two"]},
      {"kind": "line", "left": 15, "top": 20, "width": 180, "height": 1.058, "shiftRelativeTo": "Memo"},
      {"kind": "region", "name": "Region", "left": 15, "top": 30, "width": 100, "height": 20, "components": [
        {"kind": "dataText", "name": "Field", "left": 15, "top": 30, "width": 50, "height": 4, "dataField": "F"}
      ]},
      {"kind": "subreport", "name": "Sub", "left": 0, "top": 0, "width": 168, "height": 5, "keepTogether": true,
       "report": {"bands": [{"kind": "title", "height": 8, "tag": 31338,
         "components": [{"kind": "richText", "name": "R", "left": 15, "top": 0, "width": 30, "height": 4}]}],
         "groups": [{"breakField": "Heading", "keepTogether": true, "header": {"height": 5}}]}}
    ]},
    {"kind": "pageFooter", "height": 18, "components": [
      {"kind": "label", "name": "Footer_Velta", "left": 15, "top": 2, "width": 39.952, "height": 3.175,
       "font": {"size": 7}, "text": "Velta"}
    ]}
  ]
})";

class TemplateLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage logo(40, 5, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QString::fromStdString((dir_ / "logo.png").string())));
  }
  ReportTemplate Load(const std::string& json) { return LoadTemplate(json, dir_.path()); }
  // The message of the refusal of the template with `from` replaced by `to`.
  std::string Refusal(const std::string& from, const std::string& to) {
    std::string json = kTemplate;
    const size_t at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    json.replace(at, from.size(), to);
    try {
      Load(json);
    } catch (const TemplateError& e) {
      return e.what();
    }
    return "accepted";
  }
  velta::testing::TempDir dir_;
};

TEST_F(TemplateLoader, LoadsBandsAndComponents) {
  const ReportTemplate t = Load(kTemplate);
  EXPECT_EQ(t.name, u"Master");
  EXPECT_EQ(t.passes, 2);
  EXPECT_EQ(t.marginLeft, 15000);
  EXPECT_EQ(t.columnWidth, 168000);
  ASSERT_TRUE(t.title && t.pageHeader && t.detail && t.pageFooter);
  EXPECT_FALSE(t.summary);
  EXPECT_TRUE(t.title->newPage);
  EXPECT_EQ(t.pageHeader->height, 41275);
  EXPECT_FALSE(t.pageHeader->printOnFirstPage);
  EXPECT_EQ(t.pageHeader->beforePrint, u"Master_HeaderBandBeforePrint");

  const Component& label = t.title->components[0];
  EXPECT_EQ(label.kind, ComponentKind::Label);
  EXPECT_EQ(label.rect.top, 32808);
  EXPECT_EQ(label.font.size, 2000);
  EXPECT_TRUE(label.font.bold);
  EXPECT_EQ(label.text, u"Anchor design");
  const Component& logo = t.title->components[1];
  ASSERT_TRUE(logo.picture);
  EXPECT_EQ(logo.picture->width, 10582);  // 40 px at 3780 dots per metre
  EXPECT_EQ(t.title->components[2].variable, SystemVariableKind::Date);
  EXPECT_EQ(t.pageHeader->components[0].brush.colour, 0xFF3C5A78u);
  EXPECT_TRUE(t.pageHeader->components[0].brush.visible);
  EXPECT_EQ(t.pageHeader->components[1].alignment, Alignment::Right);

  const auto& detail = t.detail->components;
  EXPECT_EQ(detail[0].text, u"one\ntwo");
  EXPECT_TRUE(detail[0].stretch);
  EXPECT_EQ(detail[1].linePosition, LinePosition::Top);
  EXPECT_EQ(detail[1].shiftRelativeTo, u"Memo");
  ASSERT_EQ(detail[2].children.size(), 1u);
  EXPECT_EQ(detail[2].children[0].dataField, u"F");
  ASSERT_TRUE(detail[3].report);
  EXPECT_TRUE(detail[3].keepTogether);
  EXPECT_EQ(detail[3].report->title->tag, 31338);
  ASSERT_EQ(detail[3].report->groups.size(), 1u);
  EXPECT_TRUE(detail[3].report->groups[0].keepTogether);
  EXPECT_EQ(detail[3].report->groups[0].header.height, 5000);
  EXPECT_FALSE(detail[3].report->groups[0].footer.visible);
}

TEST_F(TemplateLoader, RefusesWithAMessageNamingTheFault) {
  const struct {
    std::string from, to, message;
  } cases[] = {
      {R"("kind": "memo")", R"("kind": "note")", R"(bands[2].components[0] "Memo": unknown component kind "note")"},
      {R"("left": 15, "top": 32.808,)", R"("left": 15,)",
       R"(bands[0].components[0] "Title_Ankerbemessung": missing field "top")"},
      {R"("variable": "date")", R"("text": "x")", R"("Title_Datum": missing field "variable")"},
      {R"({"kind": "pageFooter", "height": 18,)", R"({"kind": "pageFooter",)", R"(bands[3]: missing field "height")"},
      {R"("kind": "pageFooter")", R"("kind": "footer")", R"(bands[3]: unknown band kind "footer")"},
      {R"("stretch": true, "lines")", R"("strech": true, "lines")", R"(unknown field "strech")"},
      {R"("picture": "logo.png")", R"("picture": "../logo.png")", "is not a plain file name"},
      {R"("picture": "logo.png")", R"("picture": "missing.png")", R"(picture "missing.png")"},
      {R"("shiftRelativeTo": "Memo")", R"("shiftRelativeTo": "Nothing")", R"(which is not in the same band)"},
      {R"("size": 20)", R"("size": "big")", R"("size" is not a number)"},
      {R"("width": 210, "height": 297})", R"("width": 210, "height": -1})", R"(paper: "height" is out of range)"},
      {R"("colour": "#3C5A78")", R"("colour": "blue")", R"(is not a colour)"},
      {R"("version": 1)", R"("version": 2)", R"("version" is not 1)"},
      {R"("breakField": "Heading",)", "", R"(needs exactly one of "breakField" and "breakComponent")"},
      {R"("kind": "subreport", "name": "Sub", "left": 0, "top": 0, "width": 168, "height": 5, "keepTogether": true,
       "report": {)",
       R"("kind": "subreport", "name": "Sub", "left": 0, "top": 0, "width": 168, "height": 5, "keepTogether": true,
       "child": {)",
       R"("Sub": missing field "report")"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(Refusal(c.from, c.to).find(c.message), std::string::npos)
        << c.to << "\n  gave: " << Refusal(c.from, c.to);
  }
  EXPECT_THROW(Load("{ not json"), TemplateError);
  EXPECT_THROW(Load("[]"), TemplateError);
}

// A picture is read in the template's folder without following a link out
// of it: a link through ".." or with an absolute target is refused with a
// message naming the picture; a link to a picture of the folder is followed.
TEST_F(TemplateLoader, APictureLinkOutOfTheFolderIsRefused) {
  const velta::testing::TempDir outside;
  QImage red(8, 5, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString((outside / "out.png").string())));
  std::filesystem::create_symlink(std::filesystem::relative(outside / "out.png", dir_.path()), dir_ / "up.png");
  std::filesystem::create_symlink(outside / "out.png", dir_ / "abs.png");
  std::filesystem::create_symlink("logo.png", dir_ / "alias.png");
  for (const char* link : {"up.png", "abs.png"}) {
    EXPECT_NE(Refusal(R"("picture": "logo.png")", std::string(R"("picture": ")") + link + '"')
                  .find(std::string("picture \"") + link + "\": "),
              std::string::npos)
        << link;
  }
  std::string json = kTemplate;
  json.replace(json.find(R"("picture": "logo.png")"), 21, R"("picture": "alias.png")");
  const ReportTemplate t = Load(json);
  ASSERT_TRUE(t.title->components[1].picture);
  EXPECT_EQ(t.title->components[1].picture->width, 10582);  // the folder's logo, 40 px
}

// A template whose title shows the pictures of the files named, one after
// the other.
std::string WithPictures(const std::vector<std::string>& files) {
  std::string components;
  for (size_t k = 0; k < files.size(); ++k) {
    if (k) components += ",";
    components += R"({"kind": "image", "left": 0, "top": )" + std::to_string(k * 10) +
                  R"(, "width": 10, "height": 10, "stretch": true, "picture": ")" + files[k] + R"("})";
  }
  return R"({"format": "velta-report-template", "version": 1, "paper": {"width": 210, "height": 297},
             "bands": [{"kind": "title", "height": 250, "components": [)" +
         components + "]}]}";
}

// The pictures of a template share one total of work and decoded size, what
// one picture may take: a template naming 20 copies of a JPEG of 32 scans
// (each a pass of the decoder over the whole picture) is refused at the
// first copy past the total, counted before it is decoded, with a message
// naming it and the total; the same file named 20 times is read and decoded
// once and shown 20 times.
TEST_F(TemplateLoader, ATemplatesPicturesShareOneTotal) {
  const QByteArray scans =
      imaging::testing::WithLastScanRepeated(imaging::testing::ProgressiveGreyJpeg(3072, 3072), 26);
  ASSERT_EQ(imaging::testing::JpegScans(scans), 32);
  const uint64_t each = imaging::CountPictureWork(scans).work;
  const uint64_t fit = kTemplatePictureWork / each;
  ASSERT_GE(fit, 1u);
  ASSERT_LT(fit, 20u);
  std::vector<std::string> copies, same;
  for (int k = 0; k < 20; ++k) {
    copies.push_back("copy" + std::to_string(k) + ".jpg");
    same.push_back("copy0.jpg");
    std::ofstream(dir_ / copies.back(), std::ios::binary).write(scans.constData(), scans.size());
  }
  try {
    Load(WithPictures(copies));
    ADD_FAILURE() << "accepted";
  } catch (const TemplateError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("picture \"copy" + std::to_string(fit) + ".jpg\": picture refused: decoding it would take " +
                        std::to_string((each + 999'999) / 1'000'000) + " million units of work, more than the " +
                        std::to_string((kTemplatePictureWork - fit * each) / 1'000'000) +
                        " million left of the 2500 million that the pictures may take together"),
              std::string::npos)
        << what;
  }
  const ReportTemplate t = Load(WithPictures(same));
  ASSERT_EQ(t.title->components.size(), 20u);
  EXPECT_EQ(t.title->components[0].picture, t.title->components[19].picture);
}

// A template of 100 image components naming one GIF of 20 kB that keeps
// Qt's reader busy for a quarter of a second: by its name, by a second hard
// link and by 98 links of the folder to it, some of them named twice. Were
// each name decoded, the template would take half a minute (and pass the
// total its pictures may take together); the file is decoded once, every
// component shows that one picture, and loading the template between the
// events of the thread keeps it from answering them for less than half a
// second of its processor time.
TEST_F(TemplateLoader, AHundredComponentsNamingOneFileDecodeItOnce) {
  const QByteArray gif = app::testing::SlowGif(2000, 2000, 20'000);
  ASSERT_LT(gif.size(), 21'000);
  std::ofstream(dir_ / "slow.gif", std::ios::binary).write(gif.constData(), gif.size());
  std::filesystem::create_hard_link(dir_ / "slow.gif", dir_ / "hard.gif");
  std::vector<std::string> names{"slow.gif", "hard.gif"};
  for (int k = 0; names.size() < 100; ++k) {
    const std::string link = "link" + std::to_string(k) + ".gif";
    std::filesystem::create_symlink(k % 2 ? "slow.gif" : "hard.gif", dir_ / link);
    names.push_back(link);
    if (k % 10 == 0) names.push_back(link);
  }
  ASSERT_EQ(names.size(), 100u);
  std::optional<ReportTemplate> t;
  app::testing::EventGaps gaps;
  QTimer::singleShot(0, [&] { t = Load(WithPictures(names)); });
  while (!t) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  gaps.Stop();
  ASSERT_EQ(t->title->components.size(), 100u);
  const PicturePtr& first = t->title->components[0].picture;
  ASSERT_TRUE(first && first->image);
  EXPECT_EQ(first->image->size(), QSize(2000, 2000));
  for (const Component& c : t->title->components) EXPECT_EQ(c.picture, first);
  std::printf("100 components of one GIF: longest stretch %.0f ms of processor time (%.0f ms wall)\n",
              std::chrono::duration<double, std::milli>(gaps.LongestCpu()).count(),
              std::chrono::duration<double, std::milli>(gaps.LongestWall()).count());
  EXPECT_LT(gaps.LongestCpu(), std::chrono::milliseconds(500));
}

// A template's picture is decoded once, when the template is read: the
// template keeps it decoded, the layout hands it to the pages' painters,
// which spend no work on it; without it they decode the archive's pictures
// themselves, within the total of the pages' pictures.
TEST_F(TemplateLoader, ATemplatesPictureIsNotDecodedAgainForItsPages) {
  const ReportTemplate t = Load(kTemplate);
  const PicturePtr& logo = t.title->components[1].picture;
  ASSERT_TRUE(logo && logo->image);
  EXPECT_EQ(logo->image->size(), QSize(40, 5));
  std::vector<std::shared_ptr<const QImage>> decoded;
  const Archive archive = LayoutReport(t, {}, &decoded);
  ASSERT_EQ(archive.pictures.size(), 1u);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0], logo->image);
  const PagePictures kept(archive, decoded);
  EXPECT_EQ(kept.workSpent(), 0u);
  EXPECT_EQ(kept.image(0).size(), QSize(40, 5));
  const PagePictures again(archive);
  EXPECT_EQ(again.workSpent(),
            imaging::CountPictureWork(QByteArray(reinterpret_cast<const char*>(archive.pictures[0].data.data()),
                                                 static_cast<qsizetype>(archive.pictures[0].data.size())))
                .work);
  EXPECT_TRUE(again.refused().empty());
  // Past the pages' total: left out and listed.
  const PagePictures tight(archive, {}, kPagePicturesBytes, 10);
  EXPECT_TRUE(tight.image(0).isNull());
  ASSERT_EQ(tight.refused().size(), 1u);
  EXPECT_TRUE(tight.refused()[0].forTotal);
  EXPECT_EQ(tight.refused()[0].picture.fault, imaging::TPictureFault::TooMuchWork);
}

// A template whose detail band holds `levels` component lists one inside the
// other: subreports and regions taking turns.
std::string Nested(int levels) {
  std::string head = R"({"format": "velta-report-template", "version": 1, "paper": {"width": 210, "height": 297},
                       "bands": [{"kind": "detail", "height": 5, "components": [)";
  std::string open, tail;
  for (int level = 2; level <= levels; ++level) {
    if (level % 2 == 0) {
      open += R"({"kind": "subreport", "left": 0, "top": 0, "width": 10, "height": 5,
                  "report": {"bands": [{"kind": "detail", "height": 5, "components": [)";
    } else {
      open += R"({"kind": "region", "left": 0, "top": 0, "width": 10, "height": 5, "components": [)";
    }
  }
  // Closed innermost first.
  for (int level = levels; level >= 2; --level) tail += level % 2 == 0 ? "]}]}}" : "]}";
  return head + open + tail + "]}]}";
}

TEST_F(TemplateLoader, NestingIsBoundedEvenForHostileTemplates) {
  // Up to the bound the template loads, with every level in place.
  const ReportTemplate t = Load(Nested(kMaxTemplateDepth));
  int depth = 1;
  const std::vector<Component>* list = &t.detail->components;
  while (!list->empty()) {
    const Component& c = list->front();
    if (c.kind == ComponentKind::Region) {
      list = &c.children;
    } else {
      ASSERT_TRUE(c.report && c.report->detail);
      list = &c.report->detail->components;
    }
    ++depth;
  }
  EXPECT_EQ(depth, kMaxTemplateDepth);
  // One level more is refused with its reason; so is a template nested a
  // hundred thousand levels deep, which used to exhaust the stack.
  for (int levels : {kMaxTemplateDepth + 1, 100000}) {
    try {
      Load(Nested(levels));
      ADD_FAILURE() << levels << " levels were accepted";
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find("nested deeper than 32 levels"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace template_loader_test
}  // namespace velta::report
