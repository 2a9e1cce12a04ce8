// The client of the report library: loading, the containers and their lists.
#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QPainter>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Ausdruckbibliothek/SharedUnits/formel_render.h"
#include "objectstore/kinds.h"
#include "objectstore/structured.h"

namespace velta::print {
namespace print_dll_controller_test {
namespace {

// The result of the read is dropped, so this helper cannot tell an absent property from an empty
// one; the tests check absence with FindShortProp instead.
std::u16string Text(const store::TUniversalObject* o, int32_t id) {
  std::u16string v;
  store::GetShortProp_Text(o, id, v);
  return v;
}

TEST(PrintDLL, MissingLibraryIsFileNotFound) {
  TPrintDLL dll("/nonexistent/Bibliotheken/Veltaprint.so");
  EXPECT_FALSE(dll.IsReady());
  EXPECT_EQ(dll.ErrorCode(), TErrorCode::ecFileNotFound);
  EXPECT_EQ(dll.LoadFailureText(), u"PrintDLL konnte nicht geladen werden! (/nonexistent/Bibliotheken/Veltaprint.so)");
  // Nothing is called while not ready.
  std::vector<uint8_t> archive;
  // Without a library each call below answers kPrintDllNotReady, so the zeros in h and w serve
  // only as arguments and are not checked.
  EXPECT_EQ(dll.GetReport(archive), kPrintDllNotReady);
  int32_t h = 0, w = 0;
  EXPECT_EQ(dll.GetPictureDimensions(u"Common", u"Bild_Bild", h, w), kPrintDllNotReady);
  // Containers can be filled without a library. This gives CreatePipelines something to free,
  // which the last check relies on.
  dll.PipeData().AddSubReport(u"Common", u"SubReport_H1");
  EXPECT_EQ(dll.CreatePipelines(), kPrintDllNotReady);
  EXPECT_FALSE(dll.HasPipeData());  // freed anyway
}

// A library that opens but lacks one entry point is refused as a whole, with ecBadDLL rather than
// the ecFileNotFound of a missing path.
TEST(PrintDLL, LibraryLackingAnExportIsBad) {
  TPrintDLL dll(VELTA_INCOMPLETE_PRINT_MODULE);
  EXPECT_FALSE(dll.IsReady());
  EXPECT_EQ(dll.ErrorCode(), TErrorCode::ecBadDLL);
  std::vector<std::u16string> names;
  // GetModuleList is the very export this library lacks, so the call has to end in the client with
  // a code.
  EXPECT_EQ(dll.GetModuleList(&names), kPrintDllNotReady);
}

TEST(PrintDLL, FileThatIsNoLibraryIsBad) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velta_print_bad_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // This replaces the whole mode, so the directory is open to its owner alone whatever the umask;
  // the file below gets its mode the same way.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  const std::filesystem::path file = dir / "Veltaprint.so";
  // The unnamed stream is closed at the end of the statement, so the text is in the file before
  // the client tries to load it.
  std::ofstream(file) << "not a library";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  {
    // The inner scope destroys the client before the directory is removed.
    TPrintDLL dll(file);
    EXPECT_FALSE(dll.IsReady());
    EXPECT_EQ(dll.ErrorCode(), TErrorCode::ecBadDLL);
  }
  std::filesystem::remove_all(dir);
}

// The accessors PipeData(), StaticData() and Options() create their container on use, so none may
// be called here before the sends: each send has to find nothing and answer with its own negative
// code.
TEST(PrintDLL, SendsWithoutContainerDoNotCallTheLibrary) {
  TPrintDLL dll(VELTA_PRINT_MODULE);
  ASSERT_TRUE(dll.IsReady());
  EXPECT_EQ(dll.ErrorCode(), TErrorCode::ecNone);
  EXPECT_EQ(dll.CreatePipelines(), -6);
  EXPECT_EQ(dll.AssignStaticValues(), -5);
  EXPECT_EQ(dll.SetOptions(), -6);
}

// Each round goes the same way: an accessor makes the container, the send consumes it, and the Has
// method reports it gone, whether the send returned 0 or an error.
TEST(PrintDLL, ContainersAreFreedByEverySendAlsoOnFailure) {
  TPrintDLL dll(VELTA_PRINT_MODULE);
  ASSERT_TRUE(dll.IsReady());
  dll.Options().SetAddZertifikat(true);
  EXPECT_EQ(dll.SetOptions(), 0);
  EXPECT_FALSE(dll.HasOptions());
  // A module object without children fails in the library (-1).
  dll.StaticData().UniList().NewItem(-1, 0, 0, u"Master");
  EXPECT_EQ(dll.AssignStaticValues(), -1);
  EXPECT_FALSE(dll.HasStaticData());
  dll.PipeData().UniList().NewItem(-1, 0, 0, u"Common");
  // The -2 is the answer to a module without children; with no container at all the same call
  // gives -6.
  EXPECT_EQ(dll.CreatePipelines(), -2);
  EXPECT_FALSE(dll.HasPipeData());
  // The next report starts from empty containers.
  EXPECT_EQ(dll.PipeData().UniList().Count(), 0);
}

// The tree read back here has modules at the top, sections below them and one object for each
// field below a section. A field's ID is its column, its property -1 carries the field's kind, and
// its properties from 0 up are the rows. No library is needed, as nothing is sent.
TEST(PipeDataContainer, ListLayoutOfASection) {
  TPrintDLL dll("/nonexistent.so");
  TPipeDataContainer& p = dll.PipeData();
  // The form without a module name uses the current module. The count of 1 further down also shows
  // that this failed call left nothing in the list.
  EXPECT_EQ(p.AddSubReport(u"SubReport_H1"), nullptr);  // no module yet
  store::TUniversalObject* section = p.AddSubReport(u"Common", u"SubReport_Zwischenwerte");
  ASSERT_TRUE(section);
  p.AddField(u"Zwischenwerte_LabelRTF", TFieldDataType::dtText);
  p.AddField(u"Zwischenwerte_Bild", TFieldDataType::dtPicture);
  p.AddField(u"Zwischenwerte_Value", TFieldDataType::dtText);
  // Values go to fields by position: a0 to column 0, "skipped" to the picture in column 1, c0 to
  // column 2. The last two have no column.
  p.AddValues({u"a0", u"skipped", u"c0", u"surplus", u"more"});  // surplus values ignored
  p.AddValues({u"a1"});                                          // fewer: the rest stays absent
  p.SetStaticText(u"Zwischenwerte_Header", u"first");
  p.SetStaticText(u"Zwischenwerte_Header", u"second");  // two pairs, applied in order

  store::TUniversalList& list = p.UniList();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0)->Name(), u"Common");
  ASSERT_EQ(list.At(0)->ChildList()->Count(), 1);
  // The pointer returned by AddSubReport is the object in the list itself, not a copy.
  EXPECT_EQ(list.At(0)->ChildList()->At(0), section);
  const store::TUniversalList& kids = *section->ChildList();
  // Three fields and the two static objects, which come after the fields.
  ASSERT_EQ(kids.Count(), 5);
  const store::TUniversalObject* label = kids.At(0);
  const store::TUniversalObject* picture = kids.At(1);
  const store::TUniversalObject* value = kids.At(2);
  EXPECT_EQ(label->ID(), 0);
  EXPECT_EQ(picture->ID(), 1);
  EXPECT_EQ(value->ID(), 2);
  EXPECT_EQ(store::FindShortProp(label, -1)->PropertyKind(), store::pkText);
  EXPECT_EQ(store::FindShortProp(picture, -1)->PropertyKind(), store::pkImage);
  EXPECT_EQ(Text(label, 0), u"a0");
  EXPECT_EQ(Text(label, 1), u"a1");
  // The one property is the kind at -1; the text "skipped" left no row 0.
  EXPECT_EQ(picture->ShortProps()->Count(), 1);  // a picture field skips text values
  EXPECT_EQ(Text(value, 0), u"c0");
  EXPECT_EQ(store::FindShortProp(value, 1), nullptr);
  // The kind at -1 and row 0; the second AddValues call gave one value only, so column 2 has no
  // row 1.
  EXPECT_EQ(value->ShortProps()->Count(), 2);
  const store::TUniversalObject* keys = kids.At(3);
  const store::TUniversalObject* values = kids.At(4);
  EXPECT_EQ(keys->Name(), u"StaticKeys");
  // The negative IDs -1 and -2 keep the two static objects apart from the columns, which count
  // from 0. A key and its value belong together by having the same property number in both.
  EXPECT_EQ(keys->ID(), -1);
  EXPECT_EQ(values->Name(), u"StaticValues");
  EXPECT_EQ(values->ID(), -2);
  EXPECT_EQ(Text(keys, 0), u"Zwischenwerte_Header");
  EXPECT_EQ(Text(keys, 1), u"Zwischenwerte_Header");
  EXPECT_EQ(Text(values, 0), u"first");
  EXPECT_EQ(Text(values, 1), u"second");

  // Pictures of a picture field; none for a text field.
  const QImage img(2, 2, QImage::Format_RGB32);
  const store::TPicture pic = PictureFromImage(img);
  // The field is found although the name is written in small letters, so names match without
  // regard to case. The null entry stands for a row without a picture.
  p.AddPictures(u"zwischenwerte_bild", {&pic, nullptr});
  p.AddPictures(u"Zwischenwerte_Value", {&pic});
  const store::TPicture* got = nullptr;
  ASSERT_TRUE(store::GetShortProp_Image(picture, 0, got));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->format, 1);
  EXPECT_EQ(got->data, pic.data);
  // The null picture still made a property of the image kind, so row 1 keeps its place.
  EXPECT_EQ(store::FindShortProp(picture, 1)->PropertyKind(), store::pkImage);
  EXPECT_EQ(store::FindShortProp(value, 0)->PropertyKind(), store::pkText);
}

// AddToContainer(nullptr) acts on the section added last. It returns 0 when the section was moved
// into the open group, -1 when it is already there and -2 when no group is open.
TEST(PipeDataContainer, GroupsHoldTheSectionsMovedIntoThem) {
  TPrintDLL dll("/nonexistent.so");
  TPipeDataContainer& p = dll.PipeData();
  p.AddSubReport(u"Common", u"SubReport_H1");
  EXPECT_EQ(p.AddToContainer(nullptr), -2);  // no group open: stays at the top level
  p.OpenContainer(u"Common");
  p.AddSubReport(u"Common", u"SubReport_H2");
  EXPECT_EQ(p.AddToContainer(nullptr), 0);
  p.AddSubReport(u"Common", u"SubReport_Formel");
  EXPECT_EQ(p.AddToContainer(nullptr), 0);
  EXPECT_EQ(p.AddToContainer(nullptr), -1);  // already inside
  p.CloseContainer();
  p.AddSubReport(u"Common", u"SubReport_Hinweise");
  EXPECT_EQ(p.AddToContainer(nullptr), -2);

  const store::TUniversalList& list = p.UniList();
  // H1, the group and Hinweise: the entries of H2 and Formel left the top level when they were
  // moved.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(0)->ChildList()->At(0)->Name(), u"SubReport_H1");
  // A group is itself a section under its own module entry, and the moved sections keep their
  // module entry inside it. The path to H2 is therefore Common, SubReport_Container, Common,
  // SubReport_H2.
  const store::TUniversalObject* group = list.At(1)->ChildList()->At(0);
  EXPECT_EQ(list.At(1)->Name(), u"Common");
  EXPECT_EQ(group->Name(), u"SubReport_Container");
  ASSERT_EQ(group->ChildList()->Count(), 2);
  EXPECT_EQ(group->ChildList()->At(0)->Name(), u"Common");
  EXPECT_EQ(group->ChildList()->At(0)->ChildList()->At(0)->Name(), u"SubReport_H2");
  EXPECT_EQ(group->ChildList()->At(1)->ChildList()->At(0)->Name(), u"SubReport_Formel");
  EXPECT_EQ(list.At(2)->ChildList()->At(0)->Name(), u"SubReport_Hinweise");
}

TEST(StaticDataContainer, ValuesOfTheCurrentModule) {
  TPrintDLL dll("/nonexistent.so");
  TStaticDataContainer& s = dll.StaticData();
  s.AddText(u"Title_Duebel", u"lost");  // no module yet
  EXPECT_EQ(s.UniList().Count(), 0);
  s.AddModule(u"Master");
  s.AddText(u"Title_Duebel", u"M12");
  s.AddPicture(u"Title_DuebelBild", QImage(3, 2, QImage::Format_RGB32));
  ASSERT_EQ(s.UniList().Count(), 1);
  const store::TUniversalList& values = *s.UniList().At(0)->ChildList();
  ASSERT_EQ(values.Count(), 2);
  // A static value sits in property 1, unlike the rows of a field, which start at 0.
  EXPECT_EQ(Text(values.At(0), 1), u"M12");
  EXPECT_EQ(store::FindShortProp(values.At(1), 1)->PropertyKind(), store::pkImage);
  // Only the difference of the IDs and the sign of the second are held fixed, not their exact
  // numbers.
  EXPECT_NE(values.At(0)->ID(), values.At(1)->ID());
  EXPECT_LT(values.At(1)->ID(), 0);
}

TEST(OptionList, OneObjectWithTheSwitches) {
  TOptionList o;
  o.SetAddUnternehmensprofil(true);
  o.SetAddSicherheitsdaten(false);
  o.SetStartPageNumber(4);
  // All three setters write into one shared object, each under its own property number.
  ASSERT_EQ(o.UniList().Count(), 1);
  const store::TUniversalObject* obj = o.UniList().At(0);
  EXPECT_EQ(obj->Name(), u"OptionsData");
  EXPECT_EQ(obj->ID(), 1);
  bool b = false;
  ASSERT_TRUE(store::GetShortProp_Boolean(obj, 10, b));
  EXPECT_TRUE(b);
  // A switch set to false is stored as false, which differs from one never set, such as 11 below.
  ASSERT_TRUE(store::GetShortProp_Boolean(obj, 14, b));
  EXPECT_FALSE(b);
  EXPECT_EQ(store::FindShortProp(obj, 11), nullptr);  // never set: absent
  int32_t n = 0;
  ASSERT_TRUE(store::GetShortProp_LongInt(obj, 20, n));
  EXPECT_EQ(n, 4);
}

// A picture sent to the library comes back from its bytes with the same
// pixels, format and resolution as through Qt's own PNG writer: colour and
// grey rows that rise and fall (the row filter's differences wrap around),
// one pixel wide or high, with and without a resolution, and kinds the quick
// writer leaves to Qt's (alpha, a colour space).
TEST(PictureFromImage, PngKeepsThePixelsAndResolutionOfEveryKind) {
  struct Case {
    QSize size;
    QImage::Format format;
    int dots_per_metre;  // 0: as the picture comes
    bool colour_space;
  };
  const Case cases[] = {
      {{37, 23}, QImage::Format_RGB888, 0, false},         {{1, 9}, QImage::Format_RGB888, 0, false},
      {{9, 1}, QImage::Format_RGB888, 11811, false},       {{640, 300}, QImage::Format_RGB888, 3780, false},
      {{31, 17}, QImage::Format_Grayscale8, 23622, false}, {{1, 1}, QImage::Format_Grayscale8, 0, false},
      {{20, 10}, QImage::Format_ARGB32, 0, false},         {{20, 10}, QImage::Format_RGB888, 0, true},
  };
  // The fixed start value makes the pixels the same in every run; it is not reset between the
  // cases, so their contents differ.
  uint32_t r = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height() << " format " << c.format);
    // The pixels are set in a format with alpha and converted afterwards, so one loop serves every
    // format of the table.
    QImage img(c.size, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        // The unsigned product wraps by definition. The upper bits are used below because the low
        // bits of such a generator repeat after short periods.
        r = r * 1664525u + 1013904223u;
        // Steps up and down and flat runs, as a drawing has.
        const int v = (x / 3) % 2 ? 255 - (x * 37 + y * 11) % 256 : static_cast<int>(r >> 24);
        img.setPixel(x, y, qRgba(v, (v * 7 + y) % 256, 255 - v, static_cast<int>(r >> 16) % 256));
      }
    img = img.convertToFormat(c.format);
    if (c.dots_per_metre) {
      img.setDotsPerMeterX(c.dots_per_metre);
      // One more than in x, so that swapped axes or one value used for both would show.
      img.setDotsPerMeterY(c.dots_per_metre + 1);
    }
    // This only tags the picture with the colour space; the pixel values stay as they are.
    if (c.colour_space) img.setColorSpace(QColorSpace::SRgb);
    const store::TPicture p = PictureFromImage(img);
    EXPECT_EQ(p.format, 1);
    QImage back;
    ASSERT_TRUE(back.loadFromData(p.data.data(), static_cast<int>(p.data.size()), "PNG"));
    QByteArray qt_bytes;
    QBuffer buffer(&qt_bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "PNG", 80));
    QImage through_qt;
    ASSERT_TRUE(through_qt.loadFromData(qt_bytes, "PNG"));
    // Qt's reader chooses the format from the file, so the yardstick is the picture that went
    // through Qt's writer, not img itself.
    EXPECT_EQ(back.format(), through_qt.format());
    EXPECT_EQ(back.dotsPerMeterX(), through_qt.dotsPerMeterX());
    EXPECT_EQ(back.dotsPerMeterY(), through_qt.dotsPerMeterY());
    // Comparing two QImages leaves out their resolution, which is why the dots per metre are
    // checked separately above.
    EXPECT_TRUE(back == through_qt) << "the pixels differ from those through Qt's writer";
    EXPECT_TRUE(back.convertToFormat(img.format()) == img) << "the pixels differ from the picture's";
  }
  EXPECT_TRUE(PictureFromImage(QImage()).data.empty());
}

TEST(FormulaPicture, GreyPngOnWhiteWithItsPhysicalSizeMadeOncePerFormulaAndFont) {
  const store::TPicture p = FormulaPicture(u"{N}_{Rk,c}", std::nullopt);
  ASSERT_FALSE(p.data.empty());
  EXPECT_EQ(p.format, 1);
  QImage img;
  ASSERT_TRUE(img.loadFromData(p.data.data(), static_cast<int>(p.data.size()), "PNG"));
  // 600 / 0.0254 = 23622.05 dots per metre, stored as a whole number.
  EXPECT_EQ(img.dotsPerMeterX(), 23622);  // 600 dpi
  // 8-bit grey, dark glyphs on white paper, as the page shows it.
  EXPECT_EQ(img.format(), QImage::Format_Grayscale8);
  EXPECT_FALSE(img.hasAlphaChannel());
  EXPECT_EQ(qGray(img.pixel(0, 0)), 255);
  int darkest = 255;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
  // Without a dark pixel an all-white picture would pass the checks so far.
  EXPECT_LT(darkest, 40);
  // The same picture as the formula's own rendering over white.
  FormelOptions o;
  o.font = QFont(QStringLiteral("Arial"));
  o.font.setPointSize(10);
  QImage drawn = RenderFormel(u"{N}_{Rk,c}", o).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(drawn.size(), img.size());
  QImage white(drawn.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  // The unnamed painter ends with the statement, so the drawing is complete before the pixels of
  // white are read.
  QPainter(&white).drawImage(0, 0, drawn);
  // (Qt's first rendering of a glyph may shade its edges a little otherwise
  // than the later ones.)
  int worst = 0;
  double total = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int d = std::abs(qGray(white.pixel(x, y)) - qGray(img.pixel(x, y)));
      worst = std::max(worst, d);
      total += d;
    }
  // The two limits work together: the first catches a single pixel far off, the second many small
  // differences. For 10000 pixels the sum has to stay below 5000.
  EXPECT_LE(worst, 16);
  EXPECT_LT(total / (img.width() * img.height()), 0.5);
  // Asked again, the kept picture: byte for byte; another font, another one.
  EXPECT_EQ(FormulaPicture(u"{N}_{Rk,c}", std::nullopt).data, p.data);
  // The formula stays the same and only the font changes, so a picture kept by formula alone would
  // be found here and fail the check.
  QFont big(QStringLiteral("Liberation Serif"));
  EXPECT_NE(FormulaPicture(u"{N}_{Rk,c}", big).data, p.data);
}

}  // namespace
}  // namespace print_dll_controller_test
}  // namespace velta::print
