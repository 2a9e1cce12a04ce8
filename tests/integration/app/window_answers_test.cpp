// The main window answers while it reads large pictures from outside: a
// thread beside it posts it events all along (event_gaps.h), and the window's
// thread never goes more than half a second of its processor time without
// handling them, while
// - the anchor list and the product choice read a catalogue picture of a
//   30 MB or 60 MB GIF of long LZW strings past its frame's end, or of a
//   61 MB arithmetic-coded JPEG of 4,500 x 4,500 pixels (shown, or refused
//   with the bound that decided, in the picture's box);
// - the print page builds the report of a mortar article whose 19
//   accessories share one progressive JPEG of 21 MB (the report holds all 19
//   pictures).
// The pictures are made at test time; the catalogue of the 19 accessories is
// generated from the sample catalogue's sources by the sample data tool.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/main/anchor_list_panel.h"
#include "app/main/catalogue_pictures.h"
#include "app/main/product_choice.h"
#include "app/print/form_ausdruck.h"
#include "app/widgets/ui_texts.h"
#include "app_fixture.h"
#include "imaging/testing/progressive_jpeg.h"
#include "platform/testing/child_process.h"
#include "report/format/archive.h"
#include "report/page_pictures.h"
#include "tests/integration/app/event_gaps.h"
#include "tests/integration/app/slow_pictures.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace window_answers_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The most processor time the window's thread may work without answering.
constexpr std::chrono::milliseconds kLongestStretch{500};

double Ms(std::chrono::nanoseconds t) { return std::chrono::duration<double, std::milli>(t).count(); }

void Write(const fs::path& file, const QByteArray& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.constData(), bytes.size());
}

class WindowAnswers : public testing::MainWindowTest {
 protected:
  fs::path Bilder() const { return inst_.Shared(platform::SharedFolder::Bilder); }
  // Chooses the listed anchor of that short name.
  void Choose(const QString& name) {
    for (QTreeWidgetItem* item : W().DuebelAuswahl()->vstDuebelListe->VisibleItems()) {
      if (item->text(0) == name) {
        W().DuebelAuswahl()->vstDuebelListe->SelectRow(item);
        return;
      }
    }
    ADD_FAILURE() << "no anchor " << name.toStdString();
  }
};

// What a picture's box says once its picture is read: "shown" or the
// refusal in its place.
struct Answer {
  bool shown = false;
  QString text;
};

// The large pictures, each a case of its own.
struct LargePicture {
  const char* name;
  QByteArray (*make)();
};
const LargePicture kLargePictures[] = {
    {"Gif30MB", [] { return testing::SlowGif(2000, 2000, qsizetype{30} << 20); }},
    {"Gif60MB", [] { return testing::SlowGif(2000, 2000, qsizetype{60} << 20); }},
    {"ArithmeticJpeg61MB", [] { return testing::ArithmeticJpeg(4500, 4500); }},
};

void PrintTo(const LargePicture& p, std::ostream* os) { *os << p.name; }

class CataloguePicture : public WindowAnswers, public ::testing::WithParamInterface<LargePicture> {};

// The anchor list's picture box and the product choice, on an anchor whose
// picture (which its articles share) is the large picture: the box holds
// the placeholder at once and the window answers all along; the picture is
// then shown, or refused with the text that names its bound (the same in
// both places: the file is decoded once).
TEST_P(CataloguePicture, WhileItIsRead) {
  const LargePicture& c = GetParam();
  const QByteArray bytes = c.make();
  Open();
  TKatalogBilder& reader = W().KatalogBilder();
  // Another anchor of the family first, while its picture is missing.
  Choose(QStringLiteral("SAMPLE EA M8"));
  ASSERT_TRUE(W().Backend().Duebel());
  const std::u16string name = W().Backend().Duebel().Bilddateiname();
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  Write(Bilder() / fs::path(name), bytes);
  std::map<std::u16string, TKatalogBildPtr> read;
  QObject::connect(&reader, &TKatalogBilder::Gelesen, &W(),
                   [&](const std::u16string& n, const TKatalogBildPtr& bild) { read[n] = bild; });
  const int decoded = reader.Dekodiert();

  testing::EventGaps gaps;
  Choose(QStringLiteral("SAMPLE EA M12"));
  ASSERT_EQ(W().Backend().Duebel().Bilddateiname(), name);
  EXPECT_EQ(W().DuebelAuswahl()->imgDuebel->text(), BildPlatzhalter());
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  // The product choice shows the article's picture: the same file.
  ASSERT_TRUE(W().Backend().Produkt());
  ASSERT_EQ(W().Backend().Produkt().Bilddateiname(), name);
  W().ProduktAuswahl()->Aktualisieren();
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reader.Ruhig(); }));
  gaps.Stop();

  ASSERT_TRUE(read.count(name));
  const TKatalogBildDaten& bild = *read[name];
  Answer list, choice;
  list.shown = !W().DuebelAuswahl()->imgDuebel->pixmap().isNull();
  list.text = W().DuebelAuswahl()->imgDuebel->text();
  choice.shown = !W().ProduktAuswahl()->imgProdukt1->pixmap().isNull();
  choice.text = W().ProduktAuswahl()->imgProdukt1->text();
  if (bild.decoded.Decoded()) {
    EXPECT_TRUE(list.shown);
    EXPECT_TRUE(choice.shown);
  } else {
    ASSERT_TRUE(bild.decoded.Refused()) << imaging::PictureFaultText(bild.decoded);
    const QString why = PictureRefusal(Q(name), bild.decoded);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(list.text, why);
    EXPECT_EQ(choice.text, why);
  }
  EXPECT_EQ(reader.Dekodiert(), decoded + 1) << "the file was decoded more than once";
  std::printf("%s: %s; %d events handled, longest stretch %.0f ms of processor time (%.0f ms wall)\n", c.name,
              bild.decoded.Decoded() ? "shown" : imaging::PictureFaultText(bild.decoded).c_str(), gaps.Handled(),
              Ms(gaps.LongestCpu()), Ms(gaps.LongestWall()));
  EXPECT_GT(gaps.Handled(), 0);
  EXPECT_LT(gaps.LongestCpu(), kLongestStretch);
}
INSTANTIATE_TEST_SUITE_P(Large, CataloguePicture, ::testing::ValuesIn(kLargePictures),
                         [](const ::testing::TestParamInfo<LargePicture>& p) { return std::string(p.param.name); });

// A catalogue whose mortar article (SAMPLE BM 300) links 19 accessories,
// all with one picture file, generated from the sample catalogue's sources.
class NineteenAccessories : public WindowAnswers {
 protected:
  void SetUp() override {
    WindowAnswers::SetUp();
    inst_.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
    std::ifstream in(fs::path(VELTA_SAMPLE_SOURCES_DIR) / "anchors.json");
    nlohmann::json sources = nlohmann::json::parse(in);
    nlohmann::json& accessories = sources.at("accessories");
    const nlohmann::json brush = accessories.at(0);
    accessories = nlohmann::json::array();
    nlohmann::json keys = nlohmann::json::array();
    for (int k = 1; k <= 19; ++k) {
      nlohmann::json a = brush;
      const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
      a["key"] = "ACC-" + n;
      a["ItemName"] = "SAMPLE ACC " + n;
      a["Bestellnummer"] = "S-ACC-" + n;
      a["Bilddateiname"] = kPicture;
      accessories.push_back(a);
      keys.push_back(a["key"]);
    }
    sources["article_accessories"] = {{"BM-300", keys}};
    const fs::path source = Temp("anchors.json");
    std::ofstream(source) << sources.dump(1);
    const velta::testing::ChildEnd end = velta::testing::RunChild(
        {VELTA_GENERATE_SAMPLE_DATA, source.string(), (fs::path(VELTA_SAMPLE_SOURCES_DIR) / "profiles.json").string(),
         inst_.Shared(platform::SharedFolder::Daten).string(), Bilder().string()});
    ASSERT_EQ(end.ExitCode(), 0) << end.Describe();
  }
  static constexpr const char* kPicture = "SAMPLE_Zubehoer.jpg";
};

// The report of the mortar article with its 19 accessories sharing a
// progressive JPEG of 21 MB (7,000 x 5,000 pixels, a second or more to
// decode): built beside the window, which answers all along; the report
// holds the picture in each of the 19 places.
TEST_F(NineteenAccessories, WhileTheReportIsBuilt) {
  const QByteArray photo = imaging::testing::ColourPhotoJpeg(7000, 5000, true, 95);
  ASSERT_GT(photo.size(), 19 << 20);
  Write(Bilder() / kPicture, photo);
  Open();
  Choose(QStringLiteral("SAMPLE BA M12"));
  ASSERT_TRUE(W().Backend().Produkt());
  ASSERT_EQ(W().Backend().Produkt().ItemName(), u"SAMPLE BM 300");
  ASSERT_EQ(W().Backend().ProduktZubehoer().size(), 19u);
  W().SetAusdruckVisible(true);

  testing::EventGaps gaps;
  W().SelectTab(pgAusdruck);
  gaps.Stop();

  TFormAusdruck& page = *W().Ausdruck();
  ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(messages_.notices.isEmpty()) << messages_.notices.join(QLatin1Char('\n')).toStdString();
  // The accessories' picture, one picture of the archive, in 19 places.
  const report::Archive& archive = *page.Archive();
  std::map<uint32_t, int> places;
  for (const auto& p : archive.pages) {
    for (const auto& item : p.items) {
      if (const auto* picture = std::get_if<report::PictureItem>(&item)) ++places[picture->picture];
    }
  }
  int nineteen = 0;
  for (const auto& [index, count] : places) {
    if (count == 19) ++nineteen;
  }
  EXPECT_EQ(nineteen, 1) << "no picture placed 19 times";
  const std::vector<std::u16string> texts = [&] {
    std::vector<std::u16string> out;
    for (const auto& p : archive.pages) {
      for (auto& t : report::PageTexts(p)) out.push_back(std::move(t));
    }
    return out;
  }();
  for (int k = 1; k <= 19; ++k) {
    const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"SAMPLE ACC " + QString::fromStdString(n).toStdU16String()),
              texts.end())
        << n;
  }
  // The exported report's pages as pictures, made in the test's own folder
  // (runs side by side never share a file) and copied to the test output.
  const fs::path made = Temp("pages");
  fs::create_directories(made);
  const fs::path pdf = made / "nineteen-accessories.pdf";
  page.ExportPDF(pdf);
  const velta::testing::ChildEnd pages = velta::testing::RunChild(
      {"pdftoppm", "-r", "50", "-png", pdf.string(), (made / "nineteen-accessories").string()});
  EXPECT_EQ(pages.ExitCode(), 0) << pages.Describe();
  const fs::path out = fs::path(VELTA_TEST_OUTPUT_DIR);
  std::error_code ec;
  fs::create_directories(out, ec);
  for (const auto& e : fs::directory_iterator(made, ec)) {
    fs::copy_file(e.path(), out / e.path().filename(), fs::copy_options::overwrite_existing, ec);
  }
  std::printf("19 accessories: %d events handled, longest stretch %.0f ms of processor time (%.0f ms wall)\n",
              gaps.Handled(), Ms(gaps.LongestCpu()), Ms(gaps.LongestWall()));
  EXPECT_GT(gaps.Handled(), 0);
  EXPECT_LT(gaps.LongestCpu(), kLongestStretch);
}

}  // namespace
}  // namespace window_answers_test
}  // namespace velta::app
