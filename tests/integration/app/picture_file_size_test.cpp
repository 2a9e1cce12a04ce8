// A catalogue picture whose file is larger than its readers read (64 MB of
// 2^20 bytes) is left out where it would be shown: the anchor list's picture
// box and the product choice say in its place which picture is not shown,
// its file's size and the limit, and the printout names it once the report
// is built. In German and English, the numbers in the user's regional
// format. The files are sparse: their bytes past a small picture's are a
// hole, so a test of 77.7 MB costs no disk.
#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/main/anchor_list_panel.h"
#include "app/main/product_choice.h"
#include "app/main/sortable_list.h"
#include "app/print/form_ausdruck.h"
#include "app/widgets/ui_texts.h"
#include "app_fixture.h"
#include "design/services/language_binding.h"
#include "imaging/picture_decoder.h"
#include "imaging/testing/progressive_jpeg.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace picture_file_size_test {
namespace {

namespace fs = std::filesystem;

// 77,700,000 bytes: 74.1 MB of 2^20 bytes.
constexpr uint64_t kLargeFile = 77'700'000;
// One byte over the readers' 64 MB: it reads 64.1, never 64.
constexpr uint64_t kJustOver = (uint64_t{64} << 20) + 1;

// A progressive photograph's first bytes, the rest of `size` a hole.
void WriteSparsePicture(const fs::path& file, uint64_t size) {
  const QByteArray head = imaging::testing::ProgressiveGreyJpeg(64, 64);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(head.constData(), head.size());
  }
  fs::resize_file(file, size);
}

// The regional format of a German or a British user.
void SetRegion(int language) {
  platform::UniFormat().DecimalSeparator = language == 0 ? u',' : u'.';
  platform::UniFormat().ThousandSeparator = language == 0 ? u'.' : u',';
}

// The texts as the user reads them, the name and numbers put in by hand.
QString Expected(int language, const QString& name, const char* size) {
  return language == 0 ? QStringLiteral(
                             "Das Bild „%1“ wird nicht angezeigt: seine Datei ist mit %2 MB größer als die "
                             "64 MB, die gelesen werden.")
                             .arg(name, QString::fromUtf8(size))
                       : QStringLiteral(
                             "The picture \"%1\" is not shown: its file of %2 MB is larger than the 64 MB "
                             "that are read.")
                             .arg(name, QString::fromUtf8(size));
}

class PictureFileSize : public testing::MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    // The other tests of the program read in English, as a British user.
    SetRegion(1);
    platform::WriteLanguage(1);
    if (design::TSprachBibliothek* binding = design::GetSprachBibliothek()) binding->SetSprache(1);
  }
  // Chooses the listed anchor of that short name.
  void ChooseAnchor(std::u16string_view name) {
    for (auto* row : W().DuebelAuswahl()->vstDuebelListe->VisibleItems()) {
      W().DuebelAuswahl()->vstDuebelListe->SelectRow(row);
      if (W().Backend().Duebel().KurzBezeichnung() == name) return;
    }
    ADD_FAILURE() << "no anchor of that name";
  }
  fs::path Pictures() const { return inst_.Shared(platform::SharedFolder::Bilder); }
  // The catalogue's pictures are read beside the window.
  void PicturesRead() {
    EXPECT_TRUE(testing::WaitWhileWorking([&] { return W().KatalogBilder().Ruhig(); }));
  }
};

// The anchor's and the article's pictures over the limit (the sample's
// anchor and article may share one): each box stays without a picture and
// says why in its place.
TEST_F(PictureFileSize, TheAnchorListAndTheProductChoiceNameAPictureFileOverTheLimit) {
  Open();
  ChooseAnchor(u"SAMPLE EA M12");
  ASSERT_TRUE(W().Backend().Duebel());
  ASSERT_TRUE(W().Backend().Produkt());
  const std::u16string anchor = W().Backend().Duebel().Bilddateiname();
  const std::u16string article = W().Backend().Produkt().Bilddateiname();
  ASSERT_FALSE(anchor.empty());
  ASSERT_FALSE(article.empty());
  design::TSprachBibliothek* binding = design::GetSprachBibliothek();
  ASSERT_NE(binding, nullptr);
  TFormDuebelAuswahl& list = *W().DuebelAuswahl();
  TFormProduktAuswahl& choice = *W().ProduktAuswahl();
  struct Case {
    uint64_t size;
    int language;
    const char* shown;  // the size as the user reads it
  };
  for (const Case& c : {Case{kLargeFile, 0, "74,1"}, Case{kLargeFile, 1, "74.1"}, Case{kJustOver, 0, "64,1"},
                        Case{kJustOver, 1, "64.1"}}) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, language " + std::to_string(c.language));
    WriteSparsePicture(Pictures() / anchor, c.size);
    WriteSparsePicture(Pictures() / article, c.size);
    SetRegion(c.language);
    binding->SetSprache(c.language);
    list.LadeDuebelBild(anchor);
    PicturesRead();
    EXPECT_TRUE(list.imgDuebel->pixmap().isNull());
    EXPECT_EQ(list.imgDuebel->text(), Expected(c.language, QString::fromStdU16String(anchor), c.shown));
    choice.Aktualisieren();
    PicturesRead();
    EXPECT_TRUE(choice.imgProdukt1->pixmap().isNull());
    EXPECT_EQ(choice.imgProdukt1->text(), Expected(c.language, QString::fromStdU16String(article), c.shown));
  }
  // Within the limit again: shown, and nothing said.
  const QByteArray honest = imaging::testing::ProgressiveGreyJpeg(64, 64);
  std::ofstream(Pictures() / anchor, std::ios::binary | std::ios::trunc).write(honest.constData(), honest.size());
  list.LadeDuebelBild(anchor);
  PicturesRead();
  EXPECT_FALSE(list.imgDuebel->pixmap().isNull());
  EXPECT_TRUE(list.imgDuebel->text().isEmpty());
}

// The article's picture over the limit is left out of the design's report
// alone: the report is built, and the printout names the picture with its
// size and the limit, once.
TEST_F(PictureFileSize, TheReportNamesAnArticlePictureFileOverTheLimit) {
  inst_.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
  for (const int language : {0, 1}) {
    SCOPED_TRACE(language);
    SetRegion(language);
    platform::WriteLanguage(language);
    Open();
    ChooseAnchor(u"SAMPLE BA M12");
    ASSERT_TRUE(W().Backend().Produkt());
    const std::u16string article = W().Backend().Produkt().Bilddateiname();
    ASSERT_FALSE(article.empty());
    WriteSparsePicture(Pictures() / article, kLargeFile);
    messages_ = {};
    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    ASSERT_TRUE(W().Ausdruck()->HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(messages_.notices.size(), 1);
    EXPECT_EQ(messages_.notices[0],
              Expected(language, QString::fromStdU16String(article), language == 0 ? "74,1" : "74.1"));
    W().SelectTab(pgBelastungen);
    window_.reset();
  }
}

// Megabytes of 2^20 bytes to a tenth in the user's format, the whole ones
// grouped; a size past a bound at least a tenth above it.
TEST_F(PictureFileSize, MegabytesReadInTheRegionsFormat) {
  struct Case {
    uint64_t bytes, past;
    const char* german;
    const char* english;
  };
  const Case cases[] = {
      {uint64_t{64} << 20, 0, "64", "64"},
      {kLargeFile, 0, "74,1", "74.1"},                  // 74.101
      {kJustOver, 0, "64", "64"},                       // 64.000001, no bound
      {kJustOver, uint64_t{64} << 20, "64,1", "64.1"},  // past it
      {uint64_t{1} << 19, 0, "0,5", "0.5"},             // 0.5
      {(uint64_t{1} << 20) * 1024 + (uint64_t{1} << 19), 0, "1.024,5", "1,024.5"},
      {uint64_t{1} << 18, 0, "0,2", "0.2"},  // 0.25: half to even
      {uint64_t{3} << 18, 0, "0,8", "0.8"},  // 0.75: half to even
  };
  for (const Case& c : cases) {
    SetRegion(0);
    EXPECT_EQ(FormatMegabytes(c.bytes, c.past), QString::fromUtf8(c.german)) << c.bytes;
    SetRegion(1);
    EXPECT_EQ(FormatMegabytes(c.bytes, c.past), QString::fromUtf8(c.english)) << c.bytes;
  }
}

}  // namespace
}  // namespace picture_file_size_test
}  // namespace velta::app
