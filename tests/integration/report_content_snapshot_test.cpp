// The report of a small design snapshot filled by hand: no catalogue, no
// calculation library and no backend, only the report and the language
// library. Every number checked here is one the fixture put in.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Ausdruckbibliothek/SharedUnits/report_content.h"
#include "design/model/design_snapshot.h"
#include "design/model/display_texts.h"
#include "design/services/language_binding.h"
#include "design/services/tests/test_installation.h"
#include "language/text_ids.h"
#include "objectstore/universal_object.h"
#include "platform/text.h"
#include "report/format/archive.h"

namespace velta::print::snapshot_report {
namespace report_content_snapshot_test {

namespace fs = std::filesystem;
using design::DesignSnapshot;
using platform::Utf16ToUtf8;

struct GedruckterBericht {
  std::vector<std::u16string> texts;  // every text item, page by page
  std::u16string joined;
  std::vector<std::u16string> log;

  bool Has(const std::u16string& t) const { return joined.find(t) != std::u16string::npos; }
  // The values appear as text items in this order (others may lie between).
  ::testing::AssertionResult InOrder(const std::vector<std::u16string>& expected) const {
    size_t pos = 0;
    for (const auto& e : expected) {
      auto it = std::find(texts.begin() + static_cast<std::ptrdiff_t>(pos), texts.end(), e);
      if (it == texts.end()) {
        return ::testing::AssertionFailure() << "\"" << Utf16ToUtf8(e) << "\" not found after item " << pos;
      }
      pos = static_cast<size_t>(it - texts.begin()) + 1;
    }
    return ::testing::AssertionSuccess();
  }
};

class ReportOfASnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path sprache = inst_.path() / "Sprache.so";
    fs::copy_file(VELTA_SPRACHE_MODULE, sprache);
    fs::permissions(sprache, fs::perms(0755), fs::perm_options::replace);
    sprache_ = std::make_unique<design::TSprachBibliothek>(sprache);
    ASSERT_TRUE(sprache_->IsLoaded()) << sprache_->LoadError();
    sprache_->SetSprache(1);
    design::SetSprachBibliothek(sprache_.get());
    dll_ = std::make_unique<TPrintDLL>(VELTA_PRINT_MODULE);
    ASSERT_TRUE(dll_->IsReady());
  }
  void TearDown() override {
    dll_.reset();
    design::SetSprachBibliothek(nullptr);
  }

  store::TUniversalObject* Knoten() {
    knoten_.push_back(std::make_unique<store::TUniversalObject>());
    return knoten_.back().get();
  }

  // A plate of 200 x 200 x 15 mm with two anchors 100 mm apart on a member
  // 200 mm thick with its left edge 40 mm from the left anchor (the plate
  // reaches 10 mm beyond it); characteristic loads N_g = 10 kN, N_q = 4 kN,
  // gamma_g = 1.35, gamma_q = 1.5.
  design::DesignSnapshotBuilder KleinerEntwurf() {
    design::DesignSnapshotBuilder s;
    design::TEingabe e = s.SchreibeEingabe();
    e.SetProjektText(design::Projekt_Name, u"Hall 7");
    e.SetProjektText(design::Projekt_Nummer, u"P-0815");
    e.Seth(200);
    e.SetAnkerplattenBreite(200);
    e.SetAnkerplattenLaenge(200);
    e.SetAnkerplattenDicke(15);
    e.SetRandLinks(true);
    e.Setc_links(40);
    e.SetLastArt(design::laCharakteristisch);
    e.Setgamma_g(1.35);
    e.Setgamma_q(1.5);
    s.SetLast('g', design::lkN, 10000);
    s.SetLast('q', design::lkN, 4000);
    // 1.35·10 + 1.5·4 = 19.5 kN; 1.0·10 + 1.5·4 = 16 kN; 1.35·10 = 13.5 kN
    design::TLastKombinationen k{};
    k[design::lkN] = {19500, 16000, 13500};
    s.SetLastKombinationen(k);
    s.SetAnker({{{-50, 0}, 9750, 0, design::lr_Keine}, {{50, 0}, 4321, 1234, design::lr_Keine}});

    design::TDuebel d(Knoten());
    d.SetString(design::DuebelId::KurzBezeichnung, u"HAND M10");
    d.SetDouble(design::DuebelId::d, 10);
    d.SetBemessungsverfahren(design::bvETAG001CA);
    s.SetDuebel(d);

    design::TErgebnis r;
    auto& st = r.Zuglast.Stahlversagen;
    st.NRksh = 29.4;  // kN
    st.GammaMs = 1.5;
    st.NRdsh = 19.6;   // 29.4 / 1.5
    st.NSdh = 9.75;    // the larger anchor force
    st.BetaN = 49.74;  // 9.75 / 19.6 = 49.74 %
    s.SetErgebnis(r);
    return s;
  }

  GedruckterBericht Drucke(const DesignSnapshot& s, const DrawingRenderer& drawings = {},
                           ReportDrawingCache* cache = nullptr, report::Archive* archive_out = nullptr,
                           char16_t separator = u'.') {
    GedruckterBericht r;
    ReportContext ctx;
    ctx.format.DecimalSeparator = separator;
    ctx.version = u"1.2.3.4";
    ctx.log = [&r](const std::u16string& line) { r.log.push_back(line); };
    ctx.drawings = cache;
    dll_->Options();
    FillMaster(*dll_, s, drawings, ctx);
    FillCommon(*dll_, s, drawings, ctx);
    EXPECT_EQ(dll_->SetOptions(), 0);
    if (dll_->HasStaticData()) {
      EXPECT_EQ(dll_->AssignStaticValues(), 0);
    }
    EXPECT_EQ(dll_->CreatePipelines(), 0);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(dll_->GetReport(bytes), 0);
    const report::Archive archive = report::ReadArchive(bytes);
    for (const auto& p : archive.pages) {
      for (const auto& t : report::PageTexts(p)) {
        r.texts.push_back(t);
        r.joined += t + u" ";
      }
    }
    if (archive_out) *archive_out = archive;
    return r;
  }

  static std::u16string Text(int32_t id) { return design::TToStr::Text(id); }

  design::testing::TestInstallation inst_;
  std::unique_ptr<design::TSprachBibliothek> sprache_;
  std::unique_ptr<TPrintDLL> dll_;
  std::vector<std::unique_ptr<store::TUniversalObject>> knoten_;
};

TEST_F(ReportOfASnapshot, TitleAndHeaderShowTheProjectTexts) {
  const GedruckterBericht r = Drucke(KleinerEntwurf().Snapshot());
  EXPECT_TRUE(r.Has(u"Hall 7"));
  EXPECT_TRUE(r.Has(u"P-0815"));
  EXPECT_TRUE(r.Has(u"HAND M10"));
}

TEST_F(ReportOfASnapshot, LoadTableShowsTheCharacteristicLoadsAndTheirCombinations) {
  const GedruckterBericht r = Drucke(KleinerEntwurf().Snapshot());
  // N: G, Q, then the three combinations, in kN with two decimals.
  EXPECT_TRUE(r.InOrder({u"10.00", u"4.00", u"19.50", u"16.00", u"13.50"}));
  EXPECT_TRUE(r.InOrder({u"1.35", u"1.50"}));
}

TEST_F(ReportOfASnapshot, AnchorForcesAreTheSnapshotsAnchorsInKilonewtons) {
  const GedruckterBericht r = Drucke(KleinerEntwurf().Snapshot());
  // force, shear, number per anchor: 9750 N = 9.75 kN; 4321 N = 4.32 kN, 1234 N = 1.23 kN
  EXPECT_TRUE(r.InOrder({u"9.75", u"0.00", u"1", u"4.32", u"1.23", u"2"}));
}

TEST_F(ReportOfASnapshot, SteelStepShowsTheResultRecord) {
  const GedruckterBericht r = Drucke(KleinerEntwurf().Snapshot());
  EXPECT_TRUE(r.InOrder({u"29.40", u"1.50", u"19.60", u"9.75", u"19.60", u"49.74"}));
}

// The input values print what was designed: a value the parameter list
// carries in whole units (every length but the plate's thickness, and the
// yield strength) as the transfer rounds it, a half to the even number; the
// plate's thickness and the profile's angle with the decimals of their
// fields (trailing zeros dropped); the degree of restraint steps by 0.1.
TEST_F(ReportOfASnapshot, InputValuesPrintTheDesignedValue) {
  design::DesignSnapshotBuilder b = KleinerEntwurf();
  design::TEingabe e = b.SchreibeEingabe();
  e.SetDuebelGruppenTyp(design::dg_4);
  e.SetStahlStreckgrenze(235.5);
  e.Setc_links(40.25);
  e.Seth(200.5);
  e.Setsx(100.75);
  e.Setsy(80.5);
  e.SetAnkerplattenBreite(210.5);
  e.SetAnkerplattenLaenge(190.25);
  e.SetAnkerplattenDicke(12.5);
  e.SetGruppenPositionX(3.25);
  e.SetGruppenPositionY(-4.5);
  e.SetProfilPositionX(7.5);
  e.SetProfilPositionY(-2.5);
  e.SetProfilWinkel(22.5);
  e.SetAbstandsmontage(true);
  e.Sete1(25.75);
  e.SetalphaM(0.5);
  const GedruckterBericht r = Drucke(b.Snapshot());
  // 235.5 -> 236, 40.25 -> 40, 200.5 -> 200, 100.75 -> 101, 80.5 -> 80,
  // 210.5 -> 210, 190.25 -> 190, 3.25 -> 3, -4.5 -> -4, 7.5 -> 8, -2.5 -> -2,
  // 25.75 -> 26; the plate of 12.5 and the angle of 22.5 stay.
  EXPECT_TRUE(r.InOrder({u"236", u"N/mm²", u"40",  u"mm", u"200",  u"mm", u"101", u"mm", u"80", u"mm",
                         u"210", u"mm",    u"190", u"mm", u"12.5", u"mm", u"3",   u"mm", u"-4", u"mm",
                         u"8",   u"mm",    u"-2",  u"mm", u"22.5", u"°",  u"26",  u"mm", u"0.5"}));
  for (const char16_t* getippt :
       {u"235.5", u"40.25", u"200.5", u"100.75", u"80.5", u"210.5", u"190.25", u"3.25", u"-4.5", u"7.5", u"25.75"}) {
    EXPECT_FALSE(r.Has(getippt)) << Utf16ToUtf8(getippt) << " printed as typed";
  }
  EXPECT_FALSE(r.Has(u"12 mm")) << "the plate of 12.5 mm printed rounded";
}

TEST_F(ReportOfASnapshot, WholeInputValuesPrintWithoutDecimals) {
  design::DesignSnapshotBuilder b = KleinerEntwurf();
  design::TEingabe e = b.SchreibeEingabe();
  e.SetStahlStreckgrenze(235);
  e.Sete1(0);
  e.SetGruppenPositionX(-0.0);
  const GedruckterBericht r = Drucke(b.Snapshot());
  // f_yk, c_xp, h, then a, b, t and the group's x (not "-0")
  EXPECT_TRUE(r.InOrder({u"235", u"N/mm²", u"40", u"mm", u"200", u"mm"}));
  EXPECT_TRUE(r.InOrder({u"200", u"mm", u"200", u"mm", u"15", u"mm", Text(20000639), u"x", u"0", u"mm"}));
  EXPECT_EQ(std::count(r.texts.begin(), r.texts.end(), u"-0"), 0);
  EXPECT_FALSE(r.Has(u"15.00"));
}

// The note on the plate reaching beyond an edge follows the anchors and the
// edge of the snapshot.
TEST_F(ReportOfASnapshot, PlateOverhangNoteFollowsTheEdge) {
  design::DesignSnapshotBuilder b = KleinerEntwurf();
  const DesignSnapshot& s = b.Snapshot();
  ASSERT_TRUE(s.AnkerplattenUeberstand());
  EXPECT_TRUE(Drucke(s).Has(Text(20000737)));
  b.SchreibeEingabe().Setc_links(60);
  ASSERT_FALSE(s.AnkerplattenUeberstand());
  EXPECT_FALSE(Drucke(s).Has(Text(20000737)));
}

// Without a drawing renderer every drawing slot stays empty and is logged;
// the report goes on.
TEST_F(ReportOfASnapshot, MissingDrawingsAreLoggedAndLeaveTheSlotsEmpty) {
  const GedruckterBericht r = Drucke(KleinerEntwurf().Snapshot());
  ASSERT_FALSE(r.log.empty());
  for (const auto& l : r.log) EXPECT_EQ(Utf16ToUtf8(l).rfind("No drawing for ", 0), 0u) << Utf16ToUtf8(l);
}

// The drawings kept between reports: the next report of the same design (a
// copy of the snapshot) takes them from the cache, sends the same pictures
// and draws nothing; a changed value of the design draws them all again and
// the report shows the new ones. A drawing that could not be made is not
// kept.
TEST_F(ReportOfASnapshot, KeptDrawingsServeOnlyTheSameDesign) {
  int calls = 0;
  // Each drawing a new grey, so that a kept picture and a new one differ.
  const DrawingRenderer renderer = [&calls](int, int, QSize size) {
    ++calls;
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    for (int y = size.height() / 4; y < size.height() * 3 / 4; ++y) {
      for (int x = size.width() / 4; x < size.width() * 3 / 4; ++x) img.setPixel(x, y, qRgb(calls, 2 * calls, 0));
    }
    return img;
  };
  ReportDrawingCache cache;
  const DesignSnapshot entwurf = KleinerEntwurf().Build();
  report::Archive erster, zweiter, dritter;
  const GedruckterBericht r1 = Drucke(entwurf, renderer, &cache, &erster);
  const int gezeichnet = calls;
  ASSERT_GT(gezeichnet, 0);
  EXPECT_TRUE(r1.log.empty());
  EXPECT_EQ(cache.Count(), static_cast<size_t>(gezeichnet));

  const GedruckterBericht r2 = Drucke(DesignSnapshot(entwurf), renderer, &cache, &zweiter);
  EXPECT_EQ(calls, gezeichnet);
  EXPECT_TRUE(erster.pictures == zweiter.pictures);
  EXPECT_EQ(r1.texts, r2.texts);

  design::DesignSnapshotBuilder b = KleinerEntwurf();
  b.SetLast('g', design::lkN, 11000);
  const DesignSnapshot geaendert = std::move(b).Build();
  const GedruckterBericht r3 = Drucke(geaendert, renderer, &cache, &dritter);
  EXPECT_EQ(calls, 2 * gezeichnet);
  EXPECT_FALSE(erster.pictures == dritter.pictures);
  EXPECT_TRUE(r3.Has(u"11.00"));

  // The same design in a format with a decimal comma: the drawings' numbers
  // change with it, so they are drawn again.
  report::Archive vierter;
  const GedruckterBericht r4 = Drucke(geaendert, renderer, &cache, &vierter, u',');
  EXPECT_EQ(calls, 3 * gezeichnet);
  EXPECT_FALSE(dritter.pictures == vierter.pictures);
  EXPECT_TRUE(r4.Has(u"11,00"));

  // Without pictures nothing is kept, and every report tries again.
  ReportDrawingCache leer;
  const int vorher = calls;
  const DrawingRenderer keiner = [&calls](int, int, QSize) {
    ++calls;
    return QImage();
  };
  Drucke(entwurf, keiner, &leer);
  const int versucht = calls - vorher;
  EXPECT_GT(versucht, 0);
  EXPECT_EQ(leer.Count(), 0u);
  Drucke(entwurf, keiner, &leer);
  EXPECT_EQ(calls - vorher, 2 * versucht);
}

// A drawing that marks a dimension "*" (drawn not to scale) is followed by
// the note on "*" on its own page; one note per such picture section, none
// for drawings to scale. A kept drawing keeps its mark.
TEST_F(ReportOfASnapshot, ADrawingNotToScaleCarriesTheNoteOnItsPage) {
  const std::u16string note = u"* " + Text(20000450);
  // The perspective (view 0) marks its member thickness; the plan (view 1)
  // and the front view (view 2) are drawn to scale unless told.
  const auto renderer = [](bool vorn) {
    return DrawingRenderer([vorn](int ansicht, int modus, QSize size) {
      QImage img(size, QImage::Format_RGB32);
      img.fill(qRgb(255, 255, 255));
      img.setPixel(size.width() / 2, size.height() / 2, qRgb(20, 20, 20));
      return ReportDrawing(img, modus == 0 && (ansicht == 0 || (vorn && ansicht == 2)));
    });
  };
  struct Fall {
    const char* name;
    DrawingRenderer zeichnungen;
    size_t hinweise;
  };
  const DrawingRenderer massstaeblich = [](int, int, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(20, 20, 20));
    return img;
  };
  const Fall faelle[] = {{"to scale", massstaeblich, 0},
                         {"the perspective not to scale", renderer(false), 1},
                         {"the perspective and the front view not to scale", renderer(true), 2}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ReportDrawingCache cache;
    for (int bericht = 0; bericht < 2; ++bericht) {  // drawn, then kept
      report::Archive a;
      Drucke(KleinerEntwurf().Snapshot(), f.zeichnungen, &cache, &a);
      size_t hinweise = 0;
      for (const auto& page : a.pages) {
        for (const auto& i : page.items) {
          const auto* t = std::get_if<report::TextItem>(&i);
          if (!t || t->text != note) continue;
          ++hinweise;
          // A picture of the drawing ends above the note on the same page.
          bool darueber = false;
          for (const auto& j : page.items)
            if (const auto* p = std::get_if<report::PictureItem>(&j); p && p->y + p->height <= t->baseline)
              darueber = true;
          EXPECT_TRUE(darueber);
        }
      }
      EXPECT_EQ(hinweise, f.hinweise) << "report " << bericht;
    }
  }
}

// With characteristic loads each anchor force is printed beside the load
// case combination it comes from, which may differ for tension and shear; a
// force of 0 comes from none. Design loads have one combination: nothing is
// named.
TEST_F(ReportOfASnapshot, AnchorForcesNameTheirCombination) {
  design::DesignSnapshotBuilder b = KleinerEntwurf();
  design::TAnkerWerte erster{{-50, 0}, 9750, 0, design::lr_Keine};
  erster.KraftKombination = 0;
  design::TAnkerWerte zweiter{{50, 0}, 4321, 1234, design::lr_Keine};
  zweiter.KraftKombination = 2;
  zweiter.QuerKraftKombination = 1;
  b.SetAnker({erster, zweiter});
  const GedruckterBericht r = Drucke(b.Snapshot());
  // force, shear, number, then the combinations of force and shear
  EXPECT_TRUE(r.InOrder({Text(20000640), u"9.75", u"0.00", u"1", Text(20000686), u"-", u"4.32", u"1.23", u"2",
                         Text(20000688), Text(20000687)}));
  EXPECT_TRUE(r.Has(Text(text::kKombination)));

  b.SchreibeEingabe().SetLastArt(design::laBemessung);
  const GedruckterBericht d = Drucke(b.Snapshot());
  EXPECT_TRUE(d.InOrder({Text(20000640), u"9.75", u"0.00", u"1", u"4.32", u"1.23", u"2"}));
  EXPECT_FALSE(d.Has(Text(text::kKombination)));
  for (int32_t id : {20000686, 20000687, 20000688}) EXPECT_FALSE(d.Has(Text(id))) << id;
}

}  // namespace report_content_snapshot_test
}  // namespace velta::print::snapshot_report
