// The report of designed sample projects, end to end without drawing pages:
// backend -> filled containers -> report library -> archive, then read back.
// Every printed number is compared with the backend's own values.
#include "Ausdruckbibliothek/SharedUnits/report_content.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/model/backend.h"
#include "design/model/display_texts.h"
#include "design/model/load_axes.h"
#include "design/services/language_binding.h"
#include "imaging/testing/progressive_jpeg.h"
#include "language/text_ids.h"
#include "platform/text.h"
#include "report/format/archive.h"
#include "tests/integration/sample_installation.h"

namespace velta::print {
namespace {

namespace fs = std::filesystem;
using namespace design;
using platform::Utf16ToUtf8;

platform::UniFormatSettings Sep(char16_t c) {
  platform::UniFormatSettings s;
  s.DecimalSeparator = c;
  return s;
}

// A drawing as the design view would render it: a dark frame on white.
QImage FakeDrawing(int, int, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter(&img).fillRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2, QColor(20, 20, 20));
  return img;
}

struct Report {
  report::Archive archive;
  std::vector<std::u16string> texts;  // every text item, page by page
  std::u16string joined;              // the same, joined by blanks (wrapped lines meet again)
  std::vector<std::u16string> log;

  bool Has(const std::u16string& t) const { return joined.find(t) != std::u16string::npos; }
  size_t Count(const std::u16string& t) const { return static_cast<size_t>(std::count(texts.begin(), texts.end(), t)); }
  int PageOf(const std::u16string& t) const {
    for (size_t n = 0; n < archive.pages.size(); ++n)
      for (const auto& i : archive.pages[n].items)
        if (const auto* x = std::get_if<report::TextItem>(&i); x && x->text == t) return static_cast<int>(n);
    return -1;
  }
  // The rows of the load table under the heading `kopf` (its first value
  // column's heading, "LCC1" or "Total load"): each row's label ("N", "Vx",
  // ... "Mz", its letters and subscript joined) with the values right of
  // its unit, left to right. A row's items stand on one line (a subscript
  // a little lower); the rows are a line apart.
  std::map<std::u16string, std::vector<std::u16string>> LastTabelle(const std::u16string& kopf) const {
    std::map<std::u16string, std::vector<std::u16string>> zeilen;
    for (const auto& page : archive.pages) {
      std::vector<const report::TextItem*> items;
      for (const auto& i : page.items)
        if (const auto* t = std::get_if<report::TextItem>(&i)) items.push_back(t);
      const auto k = std::find_if(items.begin(), items.end(), [&](const auto* t) { return t->text == kopf; });
      if (k == items.end()) continue;
      std::vector<const report::TextItem*> einheiten;
      for (const auto* t : items)
        if (t->baseline > (*k)->baseline && (t->text == u"[kN]" || t->text == u"[kNm]")) einheiten.push_back(t);
      std::sort(einheiten.begin(), einheiten.end(), [](auto* a, auto* b) { return a->baseline < b->baseline; });
      if (einheiten.size() > 6) einheiten.resize(6);
      for (const auto* e : einheiten) {
        std::vector<const report::TextItem*> zeile;
        for (const auto* t : items)
          if (t != e && std::abs(t->baseline - e->baseline) < 1500) zeile.push_back(t);
        std::sort(zeile.begin(), zeile.end(), [](auto* a, auto* b) { return a->x < b->x; });
        std::u16string label;
        std::vector<std::u16string> werte;
        for (const auto* t : zeile) {
          if (t->x < e->x) {
            label += t->text;
          } else {
            werte.push_back(t->text);
          }
        }
        zeilen[label] = werte;
      }
      break;
    }
    return zeilen;
  }
  // The values appear as text items in this order (others may lie between).
  ::testing::AssertionResult InOrder(const std::vector<std::u16string>& expected, size_t* from = nullptr) const {
    size_t pos = from ? *from : 0;
    for (const auto& e : expected) {
      auto it = std::find(texts.begin() + static_cast<std::ptrdiff_t>(pos), texts.end(), e);
      if (it == texts.end()) {
        return ::testing::AssertionFailure() << "\"" << Utf16ToUtf8(e) << "\" not found after item " << pos;
      }
      pos = static_cast<size_t>(it - texts.begin()) + 1;
    }
    if (from) *from = pos;
    return ::testing::AssertionSuccess();
  }
};

class ReportContent : public ::testing::Test {
 public:
  void SetUp() override {
    design::testing::KopiereBeispielkatalog(inst_, VELTA_SAMPLE_DATEN_DIR);
    for (const auto& e : fs::directory_iterator(VELTA_SAMPLE_BILDER_DIR)) {
      fs::copy_file(e.path(), inst_.Shared(platform::SharedFolder::Bilder) / e.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
    design::testing::InstalliereRechenbibliotheken(inst_);
    const fs::path sprache = inst_.path() / "Sprache.so";
    fs::copy_file(VELTA_SPRACHE_MODULE, sprache);
    fs::permissions(sprache, fs::perms(0755), fs::perm_options::replace);
    sprache_ = std::make_unique<TSprachBibliothek>(sprache);
    ASSERT_TRUE(sprache_->IsLoaded()) << sprache_->LoadError();
    sprache_->SetSprache(1);
    SetSprachBibliothek(sprache_.get());
    dll_ = std::make_unique<TPrintDLL>(VELTA_PRINT_MODULE);
    ASSERT_TRUE(dll_->IsReady());
    b_ = std::make_unique<TFormBackendMain>();
  }
  void TearDown() override {
    b_.reset();
    dll_.reset();
    SetSprachBibliothek(nullptr);
  }

  TDuebel Anker(const std::u16string& name) {
    for (int32_t i = 0; i < b_->DuebelListe().Anzahl(); ++i) {
      TDuebel d = b_->DuebelListe().Record(i);
      if (d.KurzBezeichnung() == name) return d;
    }
    ADD_FAILURE() << "no anchor " << Utf16ToUtf8(name);
    return {};
  }

  Report Build(char16_t separator = u'.') { return Build(Sep(separator)); }
  // The report in that number format; the relations it prints into
  // `relations` when given.
  Report Build(const platform::UniFormatSettings& format, std::vector<PrintedRelation>* relations = nullptr) {
    Report r;
    ReportContext ctx;
    ctx.format = format;
    ctx.version = u"1.2.3.4";
    ctx.log = [&r](const std::u16string& line) { r.log.push_back(line); };
    if (relations) ctx.relations = [relations](const PrintedRelation& p) { relations->push_back(p); };
    dll_->Options();
    FillMaster(*dll_, *b_, FakeDrawing, ctx);
    FillCommon(*dll_, *b_, FakeDrawing, ctx);
    return Run(std::move(r));
  }

  Report Run(Report r) {
    EXPECT_EQ(dll_->SetOptions(), 0);
    if (dll_->HasStaticData()) {
      EXPECT_EQ(dll_->AssignStaticValues(), 0);
    }
    EXPECT_EQ(dll_->CreatePipelines(), 0);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(dll_->GetReport(bytes), 0);
    r.archive = report::ReadArchive(bytes);
    for (const auto& p : r.archive.pages) {
      for (const auto& t : report::PageTexts(p)) {
        r.texts.push_back(t);
        r.joined += t + u" ";
      }
    }
    return r;
  }

  static std::u16string F(double v, int decimals = 2, char16_t sep = u'.') {
    return platform::FormatFixed(v, decimals, Sep(sep));
  }
  static std::u16string T(int32_t id) { return TToStr::Text(id); }

  // The designs of the sample projects.
  void PureTension() {
    b_->SetLastN_d(10000);
    b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  }
  void TensionShearLeftEdge() {
    b_->SetDuebelGruppe(dg_4);
    b_->SetRandAbstandLinks(150);
    b_->SetRandLinks(true);
    b_->SetLastN_d(12000);
    b_->SetLastVx_d(6000);
    b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  }
  void MomentAndShear() {
    b_->SetDuebelGruppe(dg_4);
    b_->SetLastMx_d(3e6);
    b_->SetLastVy_d(5000);
    b_->SetLastMz_d(5e5);
    b_->SetDuebel(Anker(u"SAMPLE EA M16"));
  }
  void BondedTr029() {
    b_->SetDuebelGruppe(dg_4);
    b_->SetLastN_d(15000);
    b_->SetLastVy_d(4000);
    b_->SetDuebel(Anker(u"SAMPLE BA M12"));
  }
  // The same group 60 mm off the plate's centre: the shear, which acts at
  // the plate's centre, twists the group.
  void BondedTr029OffCentre() {
    b_->SetDuebelGruppe(dg_4);
    b_->SetGruppenPositionX(60);
    b_->SetLastN_d(15000);
    b_->SetLastVy_d(4000);
    b_->SetDuebel(Anker(u"SAMPLE BA M12"));
  }
  // Characteristic loads on a bonded group near two edges with a torsion
  // moment.
  void BondedTr029CharacteristicNearEdges() {
    b_->SetDuebelGruppe(dg_6h);
    b_->SetRandLinks(true);
    b_->SetRandAbstandLinks(120);
    b_->SetRandUnten(true);
    b_->SetRandAbstandUnten(150);
    b_->SetLastArt(laCharakteristisch);
    b_->Setgamma_g(1.35);
    b_->Setgamma_q(1.5);
    b_->SetLastN_g(8000);
    b_->SetLastN_q(5000);
    b_->SetLastVx_g(3000);
    b_->SetLastMz_q(1e6);
    b_->SetDuebel(Anker(u"SAMPLE BA M16"));
  }

  design::testing::TestInstallation inst_;
  std::unique_ptr<TSprachBibliothek> sprache_;
  std::unique_ptr<TPrintDLL> dll_;
  std::unique_ptr<TFormBackendMain> b_;
};

// Which verification sections a design prints follows its loads.
TEST_F(ReportContent, SectionsFollowTheLoads) {
  struct Case {
    const char* name;
    double n, vx, mx;
    bool tension, shear;
  };
  const Case cases[] = {
      {"pure tension", 10000, 0, 0, true, false},
      {"moment only", 0, 0, 2e6, true, false},
      {"compression only", -10000, 0, 0, false, false},
      {"tension and shear", 10000, 5000, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_ = std::make_unique<TFormBackendMain>();
    b_->SetDuebelGruppe(dg_4);
    b_->SetLastN_d(c.n);
    b_->SetLastVx_d(c.vx);
    b_->SetLastMx_d(c.mx);
    b_->SetDuebel(Anker(u"SAMPLE EA M12"));
    const Report r = Build();
    EXPECT_EQ(r.Count(T(20000443)), c.tension ? 1u : 0u);  // "Tensile force"
    EXPECT_EQ(r.Count(T(20000393)), c.tension ? 1u : 0u);  // "Concrete cone failure"
    EXPECT_EQ(r.Count(T(20000444)), c.shear ? 1u : 0u);    // "Shear force"
    EXPECT_EQ(r.Count(T(20000642)), c.tension && c.shear ? 1u : 0u);
    // The verdict closes every report, the notes follow it.
    const std::u16string verdict = T(ErgebnisErfuellt(b_->Ergebnis()) ? 20000468 : 20000467) + u"!";
    EXPECT_EQ(r.Count(verdict), 1u);
    EXPECT_GT(r.PageOf(T(20000654)), -1);
    EXPECT_TRUE(r.InOrder({verdict, T(20000654)}));
  }
  // With characteristic loads every combination the design runs counts: a
  // moment that cancels in the first, 1.35 · (-2) + 1.5 · 1.8 = 0 kNm
  // exactly, is carried by the second (0.70 kNm) and the third (-2.70 kNm).
  const struct {
    const char* name;
    int komponente;
    bool tension, shear;
  } aufgehoben[] = {{"bending moment M_y", lkMy, true, false}, {"torsion M_z", lkMz, false, true}};
  for (const auto& c : aufgehoben) {
    SCOPED_TRACE(c.name);
    b_ = std::make_unique<TFormBackendMain>();
    b_->SetDuebelGruppe(dg_4);
    b_->SetLastArt(laCharakteristisch);
    b_->Setgamma_g(1.35);
    b_->Setgamma_q(1.5);
    if (c.komponente == lkMy) {
      b_->SetLastMy_g(-2e6);
      b_->SetLastMy_q(1.8e6);
    } else {
      b_->SetLastMz_g(-2e6);
      b_->SetLastMz_q(1.8e6);
    }
    b_->SetDuebel(Anker(u"SAMPLE EA M12"));
    ASSERT_EQ(b_->FehlerListe().Count(), 0);
    ASSERT_EQ(b_->Snapshot().LastKombination(static_cast<TLastKomponente>(c.komponente), 0), 0.0);
    const Report r = Build();
    EXPECT_EQ(r.Count(T(20000443)), c.tension ? 1u : 0u);
    EXPECT_EQ(r.Count(T(20000444)), c.shear ? 1u : 0u);
  }
}

// TR 029: pi printed with three decimals in the user's separator, the last
// step's force (held in N) divided by 1000, the method's own sections.
TEST_F(ReportContent, Tr029PullOutStep) {
  struct Case {
    int32_t sprache;
    char16_t sep;
    const char16_t* pi;
  };
  for (const Case& c : {Case{1, u'.', u"3.142"}, Case{0, u',', u"3,142"}}) {
    b_ = std::make_unique<TFormBackendMain>();
    sprache_->SetSprache(c.sprache);
    BondedTr029();
    const auto& p = b_->Ergebnis().Zuglast.HerausziehenUndBetonausbruch;
    ASSERT_GT(p.NSd, 1000);  // held in N
    const Report r = Build(c.sep);
    EXPECT_EQ(r.Count(T(20000657)), 1u);
    EXPECT_EQ(r.Count(T(20000380)), 0u);  // no ETAG pull-out section
    EXPECT_TRUE(r.InOrder({c.pi, F(p.d, 0, c.sep), F(p.hef, 0, c.sep), F(p.TauRk, 2, c.sep), F(p.NRkp0, 2, c.sep)}));
    EXPECT_TRUE(r.InOrder({F(p.NSd / 1000, 2, c.sep), F(p.NRdp, 2, c.sep), F(p.BetaN, 2, c.sep)}));
    EXPECT_EQ(r.Count(c.sep == u'.' ? u"3,142" : u"3.142"), 0u);
  }
}

// A bonded anchor designed by ETAG 001 Annex C has the cone heading without
// the N0 step; other anchor kinds show it. (f_ck,cube is only in that step
// and in the splitting step here: no edge table without shear.)
TEST_F(ReportContent, BondedEtagAnchorHasNoConeBaseStep) {
  for (TDuebelTyp typ : {dtSpreizKraft, dtVerbund}) {
    SCOPED_TRACE(static_cast<int>(typ));
    b_ = std::make_unique<TFormBackendMain>();
    TDuebel d = Anker(u"SAMPLE EA M10");
    d.SetTyp(typ);
    b_->SetLastN_d(8000);
    b_->SetDuebel(d);
    ASSERT_EQ(b_->Duebel().Bemessungsverfahren(), bvETAG001CA);
    const Report r = Build();
    const auto& z = b_->Ergebnis().Zuglast;
    EXPECT_EQ(r.Count(T(20000393)), 1u);
    const size_t spalten = z.Spalten.IsRelevant ? 1 : 0;
    EXPECT_EQ(r.Count(u"ck,cube"), (typ == dtVerbund ? 0u : 1u) + spalten);
    // The heading is followed directly by the N^g_Rk,c step.
    size_t pos = 0;
    EXPECT_TRUE(r.InOrder({T(20000393)}, &pos));
    if (typ == dtVerbund) {
      EXPECT_EQ(r.texts[pos], u"N");
    }
  }
}

// Splitting that needs no verification prints its heading and the note as a
// formula picture, not as text.
TEST_F(ReportContent, SplittingNotRelevantShowsTheNoteAsPicture) {
  PureTension();
  TErgebnis e = b_->Ergebnis();
  for (bool relevant : {true, false}) {
    SCOPED_TRACE(relevant);
    e.Zuglast.Spalten.IsRelevant = relevant;
    b_->SetErgebnis(e);
    const Report r = Build();
    const int page = r.PageOf(T(20000396));
    ASSERT_GE(page, 0);
    EXPECT_FALSE(r.Has(T(20000721)));
    EXPECT_EQ(r.Count(u"c,sp"), relevant ? 2u : 0u);  // A_c,sp and A^0_c,sp of the splitting table
    if (!relevant) {
      // A picture right under the heading.
      int32_t heading_y = 0;
      for (const auto& i : r.archive.pages[page].items)
        if (const auto* t = std::get_if<report::TextItem>(&i); t && t->text == T(20000396)) heading_y = t->baseline;
      bool picture_below = false;
      for (const auto& i : r.archive.pages[page].items)
        if (const auto* p = std::get_if<report::PictureItem>(&i); p && p->y > heading_y && p->y < heading_y + 20000)
          picture_below = true;
      EXPECT_TRUE(picture_below);
    }
  }
}

// Only the left edge set: the input table lists that edge alone; the edge
// table holds values in the left column and the fallback elsewhere ("not
// relevant" in the k1 row, "-" in every other).
TEST_F(ReportContent, OnlyTheLeftEdge) {
  b_->SetRandLinks(true);
  b_->SetRandRechts(false);
  b_->SetRandOben(false);
  b_->SetRandUnten(false);
  b_->SetRandAbstandLinks(150);
  b_->SetLastN_d(10000);
  b_->SetLastVx_d(-6000);
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  const auto& k = b_->Ergebnis().Querlast.Betonkantenbruch;
  ASSERT_TRUE(k.IsRelevant_links);
  ASSERT_FALSE(k.IsRelevant_rechts || k.IsRelevant_unten || k.IsRelevant_oben);
  const Report r = Build();

  const std::u16string rand = T(20000627) + u" ";
  EXPECT_EQ(r.Count(rand + T(20000509)), 1u);
  for (int32_t other : {20000510, 20000511, 20000512}) EXPECT_EQ(r.Count(rand + T(other)), 0u);
  EXPECT_EQ(r.Count(T(20000304)), 1u);  // member thickness always

  const auto& l = k.links;
  const std::u16string nr = T(20000722), x = u"-";
  size_t pos = 0;
  for (const auto& row : std::vector<std::vector<std::u16string>>{
           {F(k.k1), nr, nr, nr}, {F(k.dnom), x, x, x},    {F(l.Alpha), x, x, x},   {F(k.hef), x, x, x},
           {F(l.Beta), x, x, x},  {F(k.fckcube), x, x, x}, {F(l.c1), x, x, x},      {F(l.VRkc0), x, x, x},
           {F(l.VRkc0), x, x, x}, {F(l.AcV), x, x, x},     {F(l.AcV0), x, x, x},    {F(l.PsisV), x, x, x},
           {F(l.PsihV), x, x, x}, {F(l.PsiaV), x, x, x},   {F(l.PsiecV), x, x, x},  {F(k.PsireV), x, x, x},
           {F(l.VRkc), x, x, x},  {F(l.VRkc), x, x, x},    {F(k.GammaMc), x, x, x}, {F(l.VRdc), x, x, x},
           {F(l.VSd), x, x, x},   {F(l.VRdc), x, x, x},    {F(l.BetaV), x, x, x}}) {
    ASSERT_TRUE(r.InOrder(row, &pos)) << Utf16ToUtf8(row[0]);
  }
  EXPECT_EQ(r.Count(nr), 3u);
}

// Characteristic loads: three combination formulas, the partial factors and
// five value columns; design loads: one column "Total load".
TEST_F(ReportContent, LoadTableByLoadKind) {
  b_->Setgamma_g(1.35);
  b_->Setgamma_q(1.5);
  b_->SetLastArt(laCharakteristisch);
  b_->SetLastN_g(5000);
  b_->SetLastN_q(3000);
  b_->SetLastVx_g(1000);
  b_->SetLastMx_q(400000);
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  {
    const Report r = Build();
    // The headings of the load table (the anchor table after it names
    // combinations too).
    const auto schnittkraefte = std::find(r.texts.begin(), r.texts.end(), T(20000640));
    for (int32_t id : {20000638, 20000637, 20000686, 20000687, 20000688}) {
      EXPECT_EQ(std::count(r.texts.begin(), schnittkraefte, T(id)), 1) << id;
    }
    EXPECT_EQ(r.Count(T(20000636)), 0u);
    EXPECT_TRUE(r.InOrder({u"1.35", u"1.50"}));
    // N: G 5.00, Q 3.00; LCC1 = 1.35*5 + 1.5*3 = 11.25; LCC2 = 5 + 4.5 = 9.50; LCC3 = 1.35*5 = 6.75
    // Vx: G 1.00, Q 0; 1.35, 1.00, 1.35.  Mx (kNm): G 0, Q 0.4; 0.60, 0.60, 0.00
    EXPECT_TRUE(r.InOrder({u"5.00", u"3.00", u"11.25", u"9.50", u"6.75", u"[kN]", u"N"}));
    EXPECT_TRUE(r.InOrder({u"1.00", u"0.00", u"1.35", u"1.00", u"1.35", u"[kN]", u"V"}));
    EXPECT_TRUE(r.InOrder({u"0.00", u"0.40", u"0.60", u"0.60", u"0.00", u"[kNm]", u"M"}));
  }
  b_->SetLastArt(laBemessung);
  b_->SetLastN_d(10000);
  b_->SetLastMy_d(-2500000);
  {
    const Report r = Build();
    EXPECT_EQ(r.Count(T(20000636)), 1u);
    for (int32_t id : {20000686, 20000687, 20000688}) EXPECT_EQ(r.Count(T(id)), 0u) << id;
    EXPECT_TRUE(r.InOrder({T(20000636), u"10.00", u"[kN]", u"N"}));
    EXPECT_TRUE(r.InOrder({u"-2.50", u"[kNm]", u"M", u"y"}));
  }
}

// The note on compressive forces with a stand-off installation: only when
// the plate is not relined.
TEST_F(ReportContent, CompressionNoteOnlyWhenNotRelined) {
  for (bool relined : {false, true}) {
    SCOPED_TRACE(relined);
    b_ = std::make_unique<TFormBackendMain>();
    b_->SetAbstandsmontage(true);
    b_->SetMontageAbstand(20);
    b_->SetUnterfuettert(relined);
    b_->SetLastN_d(-5000);
    b_->SetLastVx_d(2000);
    b_->SetDuebel(Anker(u"SAMPLE EA M12"));
    ASSERT_EQ(b_->Eingabe().Unterfuettert(), relined);
    const Report r = Build();
    EXPECT_EQ(r.Has(T(20000729)), !relined);
    EXPECT_TRUE(r.Has(T(20000658)));
  }
}

// Five accessories: two pages, slots 1 to 4 and then slot 1. A picture that
// cannot be loaded (missing, or a name that is not a plain file name even
// though the file it points to exists) leaves its slot empty and is logged;
// the report goes on.
TEST_F(ReportContent, AccessoryPagesAndAMissingPicture) {
  std::vector<TZubehoerteil> zubehoer;
  for (int i = 0; i < 5; ++i) zubehoer.push_back(b_->ZubehoerListe().Record(i));
  const std::u16string good = zubehoer[0].Bilddateiname();
  ASSERT_TRUE(fs::exists(inst_.Shared(platform::SharedFolder::Bilder) / fs::path(good)));
  for (const std::u16string& bad : {std::u16string(u"SAMPLE_missing.jpg"), u"../Bilder/" + good}) {
    SCOPED_TRACE(Utf16ToUtf8(bad));
    zubehoer[2].SetString(ZubehoerId::Bilddateiname, bad);
    Report r;
    ReportContext ctx;
    ctx.log = [&r](const std::u16string& line) { r.log.push_back(line); };
    dll_->Options();
    AddZubehoerNeu(*dll_, std::vector<TZubehoerteilLesen>(zubehoer.begin(), zubehoer.end()), ctx);
    r = Run(std::move(r));
    // Titles by slot: 1 to 4 side by side in one row, the fifth in slot 1 of a second row.
    const report::TextItem* titel[5] = {};
    int page = -1;
    for (size_t n = 0; n < r.archive.pages.size(); ++n) {
      for (const auto& i : r.archive.pages[n].items) {
        const auto* t = std::get_if<report::TextItem>(&i);
        for (int z = 0; t && z < 5; ++z) {
          if (t->text == zubehoer[z].ItemName()) {
            titel[z] = t;
            page = static_cast<int>(n);
          }
        }
      }
    }
    for (int z = 0; z < 5; ++z) ASSERT_NE(titel[z], nullptr) << z;
    for (int z = 1; z < 4; ++z) {
      EXPECT_EQ(titel[z]->baseline, titel[0]->baseline) << z;
      EXPECT_GT(titel[z]->x, titel[z - 1]->x) << z;
    }
    EXPECT_GT(titel[4]->baseline, titel[0]->baseline);
    EXPECT_EQ(titel[4]->x, titel[0]->x);
    // Pictures stand above their titles: three in the first row (slot 3 has
    // none), one in the second.
    int row1 = 0, row2 = 0;
    for (const auto& i : r.archive.pages[static_cast<size_t>(page)].items) {
      if (const auto* p = std::get_if<report::PictureItem>(&i)) {
        if (p->y < titel[0]->baseline && p->y > titel[0]->baseline - 30000) ++row1;
        if (p->y > titel[0]->baseline && p->y < titel[4]->baseline) ++row2;
      }
    }
    EXPECT_EQ(row1, 3);
    EXPECT_EQ(row2, 1);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_NE(r.log[0].find(bad), std::u16string::npos);
  }
}

// A catalogue picture of too many scans (an honest progressive picture of
// 4096 x 4096 pixels with its last scan repeated 1,000, 3,000 or 60,000
// times): the article picture of the title page and the anchor section and
// an accessory's picture are refused at their 33rd scan and left out alone,
// each named to the caller with the reason and logged; the report goes on
// with the others. The honest picture is printed.
TEST_F(ReportContent, ACataloguePictureOfTooManyScansIsLeftOutAndNamed) {
  BondedTr029();
  const TProduktLesen p = b_->Produkt();
  ASSERT_TRUE(p);
  const std::u16string article = p.Bilddateiname();
  std::vector<TZubehoerteil> zubehoer;
  for (int i = 0; i < 4; ++i) zubehoer.push_back(b_->ZubehoerListe().Record(i));
  const std::u16string accessory = zubehoer[2].Bilddateiname();
  ASSERT_NE(article, accessory);
  const fs::path bilder = inst_.Shared(platform::SharedFolder::Bilder);
  const QByteArray honest = imaging::testing::ProgressiveGreyJpeg(4096, 4096);
  const auto write = [&](const std::u16string& name, const QByteArray& bytes) {
    std::ofstream(bilder / fs::path(name), std::ios::binary).write(bytes.constData(), bytes.size());
  };
  // The pictures of a report by how many there are, and who was told what.
  struct Told {
    std::vector<std::u16string> names;
    std::vector<imaging::TDecodedPicture> pictures;
  };
  const auto build = [&](Told& told) {
    Report r;
    ReportContext ctx;
    ctx.log = [&r](const std::u16string& line) { r.log.push_back(line); };
    ctx.refusedPicture = [&told](const std::u16string& name, const imaging::TDecodedPicture& picture) {
      told.names.push_back(name);
      told.pictures.push_back(picture);
    };
    dll_->Options();
    FillMaster(*dll_, *b_, FakeDrawing, ctx);
    FillCommon(*dll_, *b_, FakeDrawing, ctx);
    AddZubehoerNeu(*dll_, std::vector<TZubehoerteilLesen>(zubehoer.begin(), zubehoer.end()), ctx);
    r = Run(std::move(r));
    size_t pictures = 0;
    for (const auto& page : r.archive.pages) {
      for (const auto& i : page.items) pictures += std::holds_alternative<report::PictureItem>(i) ? 1 : 0;
    }
    return std::pair{r, pictures};
  };
  write(article, honest);
  write(accessory, honest);
  Told none;
  const auto [shown, all] = build(none);
  EXPECT_TRUE(none.names.empty());
  EXPECT_TRUE(shown.log.empty()) << Utf16ToUtf8(shown.log.front());
  for (const int repeats : {1000, 3000, 60000}) {
    SCOPED_TRACE(repeats);
    const QByteArray bytes = imaging::testing::WithLastScanRepeated(honest, repeats);
    write(article, bytes);
    write(accessory, bytes);
    Told told;
    const auto [r, pictures] = build(told);
    // The title page's and the anchor section's article picture, and each
    // accessory of that picture: their places left empty, each named.
    std::vector<std::u16string> named = {article, article};
    for (const TZubehoerteil& z : zubehoer) {
      if (z.Bilddateiname() == accessory) named.push_back(accessory);
    }
    EXPECT_EQ(pictures, all - named.size());
    EXPECT_EQ(told.names, named);
    for (const imaging::TDecodedPicture& d : told.pictures) {
      EXPECT_EQ(d.fault, imaging::TPictureFault::TooManyScans);
      EXPECT_EQ(d.scans, 6 + repeats);
      EXPECT_EQ(d.scansDecoded, 0);
      EXPECT_TRUE(d.image.isNull());
    }
    ASSERT_EQ(r.log.size(), named.size());
    const std::u16string why = platform::Utf8ToUtf16(std::to_string(6 + repeats)) + u" scans, more than 32";
    EXPECT_EQ(r.log[0], u"Picture refused: " + article + u": " + why);
    EXPECT_EQ(r.log.back(), u"Accessory picture refused: " + accessory + u": " + why);
  }
}

bool IsDecimal(const std::u16string& t) {
  int seps = 0;
  for (char16_t c : t) {
    if (c == u'.' || c == u',') {
      ++seps;
    } else if ((c < u'0' || c > u'9') && c != u'-') {
      return false;
    }
  }
  return seps == 1 && t.size() > 2;
}

// Another language changes the captions and not one number.
TEST_F(ReportContent, LanguageChangesCaptionsNotNumbers) {
  TensionShearLeftEdge();
  const Report en = Build();
  std::vector<std::u16string> en_captions;
  const int32_t ids[] = {20000646, 20000347, 20000308, 20000640, 20000443, 20000377, 20000393,
                         20000654, 20000611, 20000318, 20000708, 20000444, 20000410, 20000642};
  for (int32_t id : ids) en_captions.push_back(T(id));
  sprache_->SetSprache(0);
  const Report de = Build();
  for (size_t i = 0; i < std::size(ids); ++i) {
    const std::u16string de_caption = T(ids[i]);
    ASSERT_NE(de_caption, en_captions[i]) << ids[i];
    EXPECT_GE(en.Count(en_captions[i]), 1u) << ids[i];
    EXPECT_EQ(de.Count(en_captions[i]), 0u) << ids[i];
    EXPECT_GE(de.Count(de_caption), 1u) << ids[i];
  }
  std::vector<std::u16string> en_numbers, de_numbers;
  for (const auto& t : en.texts)
    if (IsDecimal(t)) en_numbers.push_back(t);
  for (const auto& t : de.texts)
    if (IsDecimal(t)) de_numbers.push_back(t);
  EXPECT_GT(en_numbers.size(), 100u);
  EXPECT_EQ(en_numbers, de_numbers);
}

// Every printed resistance, utilisation and anchor force is the backend's
// value, in report order, for three sample designs.
// The cartridge row of a bonded anchor prints the mortar that its design needs,
// also when nothing asked the backend for the quantity before the report (a
// recalculation clears it).
TEST_F(ReportContent, TheCartridgeRowCarriesTheMortarOfTheDesign) {
  BondedTr029();
  ASSERT_EQ(b_->FehlerListe().Count(), 0);
  const TDuebelLesen d = b_->Duebel();
  const TProduktLesen p = b_->Produkt();
  ASSERT_TRUE(d && p);
  // By hand: four holes of a threaded rod M12 (effective diameter 10.863 mm
  // from the thread table), drill hole d0 = 14 mm, drill hole depth and
  // embedded length both hef = 70 mm, cartridge 280 ml:
  //   per hole  (14^2 - 10.863^2) * 70 * pi / 4 / 1000
  //           = (196 - 118.004769) * 70 * 0.785398 / 1000 = 4.288 ml -> 5 ml
  //   all holes 4 * 4.288 = 17.152 ml; one cartridge.
  // Printed, the required mortar is the four holes times the printed 5 ml per
  // hole, 20 ml, so that a reader can check it (each rounded on its own it
  // read 18 ml against 4 x 5 ml).
  ASSERT_EQ(d.d(), 12.0);
  ASSERT_EQ(d.do_(), 14.0);
  ASSERT_EQ(b_->Ergebnis().hef, 70.0);
  ASSERT_EQ(b_->DuebelList().Count(), 4);
  ASSERT_EQ(p.KartuschenGroesse(), 280);
  EXPECT_EQ(b_->Ergebnis().Kartusche.MoertelAlleLoecher, 0.0);  // nothing asked for it yet
  const TErgebnisKartusche k = b_->Fuellmenge();
  EXPECT_NEAR(k.MoertelProLoch, 4.288, 0.001);
  EXPECT_NEAR(k.MoertelAlleLoecher, 17.152, 0.001);
  EXPECT_EQ(k.AnzahlKartuschen, 1);

  const Report r = Build();
  EXPECT_TRUE(r.InOrder({p.Bestellnummer(), u"280 ml", u"20 ml", u"5 ml"}));
  EXPECT_EQ(r.Count(u"18 ml"), 0u);
  EXPECT_EQ(r.Count(u"0 ml"), 0u);
}

TEST_F(ReportContent, PrintedValuesAreTheBackendResults) {
  struct Case {
    const char* name;
    void (ReportContent::*design)();
  };
  const Case cases[] = {{"expansion, tension and shear, left edge", &ReportContent::TensionShearLeftEdge},
                        {"bonded TR 029, tension and shear", &ReportContent::BondedTr029},
                        {"expansion, moment and shear", &ReportContent::MomentAndShear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_ = std::make_unique<TFormBackendMain>();
    (this->*c.design)();
    const TErgebnis& e = b_->Ergebnis();
    const bool tr029 = b_->Duebel().Bemessungsverfahren() == bvTR029;
    ASSERT_EQ(b_->FehlerListe().Count(), 0);
    const Report r = Build();

    std::vector<std::vector<std::u16string>> tables;
    // anchor forces: force, shear, number
    for (int32_t i = 0; i < b_->DuebelList().Count(); ++i) {
      const auto& a = b_->DuebelList().GetItem(i);
      tables.push_back(
          {F(a.MaxKraft() / 1000), F(a.MaxQuerKraft() / 1000), platform::Utf8ToUtf16(std::to_string(i + 1))});
    }
    const auto& s = e.Zuglast.Stahlversagen;
    tables.push_back({F(s.NRksh), F(s.GammaMs), F(s.NRdsh)});
    tables.push_back({F(s.NSdh), F(s.NRdsh), F(s.BetaN)});
    if (tr029) {
      const auto& p = e.Zuglast.HerausziehenUndBetonausbruch;
      tables.push_back({u"3.142", F(p.d, 0), F(p.hef, 0), F(p.TauRk), F(p.NRkp0)});
      tables.push_back({F(p.NRkp0), F(p.ApN), F(p.ApN0), F(p.PsiNp, 3), F(p.PsigNp, 3)});
      tables.push_back({F(p.PsiecNp, 3), F(p.PsireNp, 3), F(p.NRkp)});
      tables.push_back({F(p.NRkp), F(p.GammaMp), F(p.NRdp)});
      tables.push_back({F(p.NSd / 1000), F(p.NRdp), F(p.BetaN)});
    } else {
      const auto& p = e.Zuglast.Herausziehen;
      EXPECT_TRUE(p.IsRelevant);
      tables.push_back({F(p.NRkph), F(p.Psic), F(p.GammaMp), F(p.NRdph)});
      tables.push_back({F(p.NSdh), F(p.NRdph), F(p.BetaN)});
    }
    const auto& k = e.Zuglast.Betonausbruch;
    tables.push_back({F(k.k1, 1), F(k.hef), F(k.fckcube), F(k.NRkc0)});
    tables.push_back({F(k.NRkc0), F(k.AcN), F(k.AcN0), F(k.PsisN, 3), F(k.PsireN, 3)});
    tables.push_back({F(k.PsiecN, 3), F(k.NRkcg)});
    tables.push_back({F(k.NRkcg), F(k.GammaMc), F(k.NRdcg)});
    tables.push_back({F(k.NSdg), F(k.NRdcg), F(k.BetaN)});
    const auto& sp = e.Zuglast.Spalten;
    if (sp.IsRelevant) {
      tables.push_back({F(sp.k1, 1), F(sp.hef), F(sp.fckcube), F(sp.NRksp0)});
      tables.push_back({F(sp.NRksp0), F(sp.Acsp), F(sp.Acsp0), F(sp.Psissp, 3), F(sp.Psiecsp, 3)});
      tables.push_back({F(sp.Psiresp, 3), F(sp.Psihsp, 3), F(sp.NRkspg)});
      tables.push_back({F(sp.NRkspg), F(sp.GammaMsp), F(sp.NRdspg)});
      tables.push_back({F(sp.NSdg), F(sp.NRdspg), F(sp.BetaN)});
    }
    const auto& o = e.Querlast.StahlversagenOhneHebelarm;
    tables.push_back({F(o.VRks), F(o.GammaMs), F(o.VRds)});
    tables.push_back({F(o.VSdh), F(o.VRds), F(o.BetaV)});
    const auto& m = e.Querlast.StahlversagenMitHebelarm;
    if (m.IsRelevant) {
      tables.push_back({F(m.MRks0), F(m.NSd), F(m.NRds), F(m.MRks)});
      tables.push_back({F(m.alphaM, 1), F(m.MRks), F(m.l, 0), F(m.VRks)});
      tables.push_back({F(m.VRks), F(m.GammaMs), F(m.VRds)});
      tables.push_back({F(m.VSd), F(m.VRds), F(m.BetaV)});
    }
    const auto& g = e.Querlast.PryoutG;
    if (e.Querlast.PryoutD.IsRelevant) {
      const auto& d = e.Querlast.PryoutD;
      tables.push_back({F(d.NRkc0), F(d.AcN), F(d.AcN0), F(d.PsisN, 3), F(d.PsireN, 3), F(d.PsiecN, 3), F(d.NRkc)});
      tables.push_back({F(d.k, 1), F(d.NRkc), F(d.VRkcp), F(d.VRkcp), F(d.GammaMcp), F(d.VRdcp)});
      tables.push_back({F(d.VSdh), F(d.VRdcp), F(d.BetaV)});
    }
    if (tr029) {
      // From the cone's and the bond's resistances over the anchors loaded
      // in shear to the one the check took (this design has no torsion).
      const auto& a = e.Querlast.PryoutAusgang;
      const auto& p = e.Zuglast.HerausziehenUndBetonausbruch;
      EXPECT_FALSE(a.Einzelduebel);
      tables.push_back({F(k.NRkc0), F(g.AcN), F(g.AcN0), F(k.PsisN, 3), F(k.PsireN, 3), F(k.PsiecN, 3), F(a.NRkcg)});
      tables.push_back({F(p.NRkp0), F(a.ApN), F(p.ApN0), F(p.PsiNp, 3), F(p.PsigNp, 3), F(p.PsiecNp, 3),
                        F(p.PsireNp, 3), F(a.NRkpg)});
      tables.push_back({F(a.NRkcg), F(a.NRkpg), F(g.NRkc0), F(g.NRkc0), F(g.PsiecN, 3), F(k.PsiecN, 3), F(g.NRkc)});
    } else {
      tables.push_back({F(g.NRkc0), F(g.AcN), F(g.AcN0), F(g.PsisN, 3), F(g.PsireN, 3), F(g.PsiecN, 3), F(g.NRkc)});
    }
    tables.push_back({F(g.k, 1), F(g.NRkc), F(g.VRkcp), F(g.VRkcp), F(g.GammaMcp), F(g.VRdcp)});
    tables.push_back({F(g.VSdg), F(g.VRdcp), F(g.BetaV)});
    const auto& i = e.Interaktion_;
    const auto& kb = e.Querlast.Betonkantenbruch;
    tables.push_back({F(s.BetaN),
                      F(tr029 ? e.Zuglast.HerausziehenUndBetonausbruch.BetaN : e.Zuglast.Herausziehen.BetaN),
                      F(k.BetaN), F(sp.BetaN), F(i.MaxBetaN)});
    tables.push_back({F(o.BetaV), F(m.BetaV),
                      F(std::max({kb.links.BetaV, kb.rechts.BetaV, kb.unten.BetaV, kb.oben.BetaV})), F(g.BetaV),
                      F(i.MaxBetaV)});
    if (i.StahlversagenMassgebend) {
      tables.push_back({F(i.MaxBetaN), F(i.MaxBetaV), F(i.Alpha, 1), F(i.Beta)});
    } else {
      tables.push_back({F(i.MaxBetaN), F(i.MaxBetaV), F(i.Alpha, 1), F(i.Beta)});
      tables.push_back({F(i.MaxBetaN), F(i.MaxBetaV), F(i.Beta2)});
      tables.push_back({F(i.Beta), F(i.Beta2), F(std::min(i.Beta, i.Beta2))});
    }
    size_t pos = 0;
    for (const auto& t : tables) ASSERT_TRUE(r.InOrder(t, &pos)) << "table starting " << Utf16ToUtf8(t[0]);
  }
}

// Typed lengths the parameter list carries in whole millimetres print as the
// design took them: c_x,n = 99.6 mm, s_x = 150.4 mm and h = 250.5 mm are
// designed (and printed) as 100, 150 and 250 mm, in every separator.
TEST_F(ReportContent, TypedLengthsPrintAsTheLibrariesDesignedThem) {
  b_->SetDuebelGruppe(dg_4);
  b_->SetRandRechts(true);
  b_->SetRandAbstandRechts(99.6);
  b_->SetAchsAbstandX(150.4);
  b_->SetBetondicke(250.5);
  b_->SetLastN_d(10000);
  b_->SetLastVx_d(3000);
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  ASSERT_EQ(b_->FehlerListe().Count(), 0);
  // What the libraries were given.
  ASSERT_EQ(b_->Geometrie().c2(), 100);
  ASSERT_EQ(b_->Geometrie().b1(), 150);
  ASSERT_EQ(b_->Geometrie().Dicke(), 250);
  for (char16_t sep : {u'.', u','}) {
    const Report r = Build(sep);
    const std::u16string mm = u"mm";
    EXPECT_TRUE(r.InOrder({T(20000627) + u" " + T(20000510), u"100", mm, T(20000304), u"250", mm, u"150", mm}));
    for (const std::u16string& t : {std::u16string(u"99") + sep + u"6", u"150" + std::u16string(1, sep) + u"4",
                                    u"250" + std::u16string(1, sep) + u"5"}) {
      EXPECT_EQ(r.Count(t), 0u) << Utf16ToUtf8(t) << " printed as typed";
    }
  }
}

// No negative zero and no residue in the report: a small negative load and
// the combinations made of it print as the zero of their two decimals
// ("0.00", never "-0.00" or "-0.002"), and so does the first combination of
// M_x = 1.35 · 3 + 1.5 · (-2.7) kNm, which floating point leaves at 4.66e-10
// Nmm (not "4.6566128730...E-16"); no number of the report has an exponent.
TEST_F(ReportContent, TheLoadTableHasNoNegativeZeroAndNoResidue) {
  b_->Setgamma_g(1.35);
  b_->Setgamma_q(1.5);
  b_->SetLastArt(laCharakteristisch);
  b_->SetLastN_g(5000);
  b_->SetLastVx_g(-2);  // -0.002 kN; combinations -0.0027, -0.002, -0.0027 kN
  b_->SetLastMx_g(3e6);
  b_->SetLastMx_q(-2.7e6);  // 4.05 - 4.05, 3 - 4.05 = -1.05, 4.05 kNm
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  ASSERT_NE(b_->Snapshot().LastKombination(lkMx, 0), 0.0);
  ASSERT_LT(std::abs(b_->Snapshot().LastKombination(lkMx, 0)), 1e-6);
  for (char16_t sep : {u'.', u','}) {
    SCOPED_TRACE(static_cast<char>(sep));
    const Report r = Build(sep);
    for (const auto& t : r.texts) {
      EXPECT_NE(t, sep == u'.' ? u"-0.00" : u"-0,00");
      EXPECT_NE(t, u"-0");
      const bool zahl = !t.empty() && (t[0] == u'-' || (t[0] >= u'0' && t[0] <= u'9'));
      EXPECT_FALSE(zahl && t.find_first_of(u"eE") != std::u16string::npos) << Utf16ToUtf8(t);
    }
    const auto zeilen = r.LastTabelle(T(20000686));
    const std::u16string z = F(0, 2, sep);
    EXPECT_EQ(zeilen.at(u"Vx"), (std::vector<std::u16string>{z, z, z, z, z}));
    EXPECT_EQ(zeilen.at(u"Mx"),
              (std::vector<std::u16string>{F(3, 2, sep), F(-2.7, 2, sep), z, F(-1.05, 2, sep), F(4.05, 2, sep)}));
  }
}

// Each load alone, as a design, permanent or variable value (2 kN or 2 kNm
// with γg 1.35 and γq 1.5), stands in its own row of the report's load table
// and of the design's combinations, and every other row holds 0:
//   design value:    2.00
//   permanent value: G 2.00, Q 0.00, LCC1 1.35 · 2 = 2.70, LCC2 2.00, LCC3 2.70
//   variable value:  G 0.00, Q 2.00, LCC1 1.5 · 2 = 3.00, LCC2 3.00, LCC3 0.00
TEST_F(ReportContent, EachLoadAloneStandsInItsOwnRow) {
  const std::u16string labels[6] = {u"N", u"Vx", u"Vy", u"Mx", u"My", u"Mz"};
  struct Art {
    char art;
    std::vector<std::u16string> zeile;  // the row of the load
    double kombination[3];              // its combinations, N or Nmm per 1 of the value
  };
  const Art arten[] = {{'d', {u"2.00"}, {1, 0, 0}},
                       {'g', {u"2.00", u"0.00", u"2.70", u"2.00", u"2.70"}, {1.35, 1.0, 1.35}},
                       {'q', {u"0.00", u"2.00", u"3.00", u"3.00", u"0.00"}, {1.5, 1.5, 0}}};
  using Setze = void (TFormBackendMain::*)(double);
  using B = TFormBackendMain;
  const Setze setze[3][6] = {
      {&B::SetLastN_d, &B::SetLastVx_d, &B::SetLastVy_d, &B::SetLastMx_d, &B::SetLastMy_d, &B::SetLastMz_d},
      {&B::SetLastN_g, &B::SetLastVx_g, &B::SetLastVy_g, &B::SetLastMx_g, &B::SetLastMy_g, &B::SetLastMz_g},
      {&B::SetLastN_q, &B::SetLastVx_q, &B::SetLastVy_q, &B::SetLastMx_q, &B::SetLastMy_q, &B::SetLastMz_q}};
  for (int a = 0; a < 3; ++a) {
    const Art& art = arten[a];
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(std::string(1, art.art) + " " + Utf16ToUtf8(labels[k]));
      b_ = std::make_unique<TFormBackendMain>();
      b_->SetDuebelGruppe(dg_4);
      b_->SetLastArt(art.art == 'd' ? laBemessung : laCharakteristisch);
      b_->Setgamma_g(1.35);
      b_->Setgamma_q(1.5);
      const double v = k < 3 ? 2000 : 2e6;
      ((*b_).*setze[a][k])(v);
      b_->SetDuebel(Anker(u"SAMPLE EA M12"));
      EXPECT_EQ(b_->FehlerListe().Count(), 0);
      const DesignSnapshot s = b_->Snapshot();
      for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 3; ++i) {
          EXPECT_DOUBLE_EQ(s.LastKombination(static_cast<TLastKomponente>(j), i), j == k ? art.kombination[i] * v : 0)
              << Utf16ToUtf8(labels[j]) << " " << i;
        }
      }
      const Report r = Build();
      const auto zeilen = r.LastTabelle(T(art.art == 'd' ? 20000636 : 20000686));
      ASSERT_EQ(zeilen.size(), 6u);
      for (int j = 0; j < 6; ++j) {
        const std::vector<std::u16string> null(art.zeile.size(), u"0.00");
        EXPECT_EQ(zeilen.at(labels[j]), j == k ? art.zeile : null) << Utf16ToUtf8(labels[j]);
      }
    }
  }
}

// The project of six anchors on a 400 × 300 plate with characteristic
// loads, printed in English and in German: its combinations of the moments,
// by hand with γg 1.35 and γq 1.5 (kNm):
//   M_x: G 3.00, Q -2.70; LCC1 4.05 - 4.05 = 0, LCC2 3 - 4.05 = -1.05, LCC3 4.05
//   M_y: G -2.00, Q 1.80; LCC1 -2.70 + 2.70 = 0, LCC2 -2 + 2.70 = 0.70, LCC3 -2.70
//   M_z: none
//   N (kN): G -20, Q -5; LCC1 -27 - 7.5 = -34.50, LCC2 -27.50, LCC3 -27.00
TEST_F(ReportContent, ACharacteristicDesignPrintsEachMomentInItsRowInEnglishAndGerman) {
  b_->SetDuebelGruppe(dg_6h);
  b_->SetAnkerplattenBreite(400);
  b_->SetAnkerplattenLaenge(300);
  b_->SetLastArt(laCharakteristisch);
  b_->Setgamma_g(1.35);
  b_->Setgamma_q(1.5);
  b_->SetLastN_g(-20000);
  b_->SetLastN_q(-5000);
  b_->SetLastMx_g(3e6);
  b_->SetLastMx_q(-2.7e6);
  b_->SetLastMy_g(-2e6);
  b_->SetLastMy_q(1.8e6);
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  ASSERT_EQ(b_->FehlerListe().Count(), 0);
  for (const auto& [sprache, sep] : {std::pair{1, u'.'}, std::pair{0, u','}}) {
    SCOPED_TRACE(sprache);
    sprache_->SetSprache(sprache);
    const Report r = Build(sep);
    const auto zeilen = r.LastTabelle(T(20000686));
    auto f = [sep](std::initializer_list<double> werte) {
      std::vector<std::u16string> t;
      for (double w : werte) t.push_back(F(w, 2, sep));
      return t;
    };
    EXPECT_EQ(zeilen.at(u"N"), f({-20, -5, -34.5, -27.5, -27}));
    EXPECT_EQ(zeilen.at(u"Vx"), f({0, 0, 0, 0, 0}));
    EXPECT_EQ(zeilen.at(u"Vy"), f({0, 0, 0, 0, 0}));
    EXPECT_EQ(zeilen.at(u"Mx"), f({3, -2.7, 0, -1.05, 4.05}));
    EXPECT_EQ(zeilen.at(u"My"), f({-2, 1.8, 0, 0.7, -2.7}));
    EXPECT_EQ(zeilen.at(u"Mz"), f({0, 0, 0, 0, 0}));
  }
}

// With characteristic loads each printed anchor force names the combination
// it comes from: here the tension is largest in combination 1 (1.35 G) and
// the shear in combination 2 (1.0 G + 1.5 Q with a permanent shear against
// the variable one).
TEST_F(ReportContent, AnchorForcesNameTheCombinationTheyComeFrom) {
  b_->SetDuebelGruppe(dg_4);
  b_->Setgamma_g(1.35);
  b_->Setgamma_q(1.5);
  b_->SetLastArt(laCharakteristisch);
  b_->SetLastN_g(10000);   // N: 13.5, 10, 13.5 kN
  b_->SetLastVx_g(-2000);  // V: -2.7 + 9 = 6.3, -2 + 9 = 7, -2.7 kN
  b_->SetLastVx_q(6000);
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  ASSERT_EQ(b_->FehlerListe().Count(), 0);
  const Report r = Build();
  size_t pos = 0;
  ASSERT_TRUE(r.InOrder({T(20000640)}, &pos));
  for (int32_t i = 0; i < b_->DuebelList().Count(); ++i) {
    const auto& a = b_->DuebelList().GetItem(i);
    ASSERT_GT(a.MaxKraft(), 0);
    ASSERT_EQ(a.MaxKraft(), a.GetKraft(0));
    ASSERT_GT(a.MaxQuerKraft(), a.GetQuerKraft(0));
    ASSERT_EQ(a.MaxQuerKraft(), a.GetQuerKraft(1));
    EXPECT_TRUE(r.InOrder({F(a.MaxKraft() / 1000), F(a.MaxQuerKraft() / 1000),
                           platform::Utf8ToUtf16(std::to_string(i + 1)), T(20000686), T(20000687)},
                          &pos));
  }
}

// The input errors name their real reason: a fire resistance with an anchor
// designed to TR 029 (the method has no fire design, whatever the product's
// fire values), and characteristic loads whose design loads a partial factor
// of 0 takes away; each in every language, and never the old text. A γg of 0
// takes nothing away where only permanent loads are given: the combination
// 1.0 G + γq Q still carries them, so no error names γg.
TEST_F(ReportContent, InputErrorsNameTheirRealReason) {
  struct Fall {
    const char* name;
    std::function<void(TFormBackendMain&)> setze;
    int32_t alter_text;
    std::u16string_view enthaelt;
    bool genannt = true;
  };
  const Fall faelle[] = {
      {"fire with TR 029",
       [this](TFormBackendMain& b) {
         b.SetLastN_d(10000);
         b.SetDuebel(Anker(u"SAMPLE BA M12"));
         b.SetFeuerDauer(30);
       },
       20000465, u"TR 029"},
      {"gamma_g 0 with only N_g",
       [](TFormBackendMain& b) {
         b.SetLastArt(laCharakteristisch);
         b.SetLastN_g(10000);
         b.Setgamma_g(0);
       },
       20000703, u"γg", false},
      {"gamma_q 0 with only V_x,q",
       [](TFormBackendMain& b) {
         b.SetLastArt(laCharakteristisch);
         b.SetLastVx_q(4000);
         b.Setgamma_q(0);
       },
       20000703, u"γq"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    b_ = std::make_unique<TFormBackendMain>();
    f.setze(*b_);
    ASSERT_GE(b_->FehlerListe().Count(), 1);
    for (int32_t sprache = 0; sprache < 4; ++sprache) {
      sprache_->SetSprache(sprache);
      std::u16string alle;
      for (const auto& e : b_->FehlerListe().Items()) alle += TToStr::FehlerItem(e) + u"|";
      EXPECT_EQ(alle.find(T(f.alter_text)), std::u16string::npos) << sprache << ": " << Utf16ToUtf8(alle);
      EXPECT_EQ(alle.find(f.enthaelt) != std::u16string::npos, f.genannt) << sprache << ": " << Utf16ToUtf8(alle);
    }
    sprache_->SetSprache(1);
  }
}

// A snapshot taken from a designed sample project prints the same report as
// the backend it was taken from, also after that backend is gone.
TEST_F(ReportContent, TheSnapshotOfADesignPrintsTheBackendsReport) {
  struct Case {
    const char* name;
    void (ReportContent::*design)();
  };
  const Case cases[] = {{"expansion, pure tension", &ReportContent::PureTension},
                        {"expansion, tension and shear, left edge", &ReportContent::TensionShearLeftEdge},
                        {"bonded TR 029, tension and shear", &ReportContent::BondedTr029},
                        {"expansion, moment and shear", &ReportContent::MomentAndShear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_ = std::make_unique<TFormBackendMain>();
    (this->*c.design)();
    b_->SetProjektText(Projekt_Name, u"Hall 7");
    const Report vom_backend = Build();
    const DesignSnapshot snapshot = b_->Snapshot();
    b_.reset();

    Report r;
    ReportContext ctx;
    ctx.format = Sep(u'.');
    ctx.version = u"1.2.3.4";
    ctx.log = [&r](const std::u16string& line) { r.log.push_back(line); };
    dll_->Options();
    FillMaster(*dll_, snapshot, FakeDrawing, ctx);
    FillCommon(*dll_, snapshot, FakeDrawing, ctx);
    const Report vom_snapshot = Run(std::move(r));

    EXPECT_TRUE(vom_backend.Has(u"Hall 7"));
    EXPECT_EQ(vom_snapshot.archive.pages.size(), vom_backend.archive.pages.size());
    EXPECT_EQ(vom_snapshot.texts, vom_backend.texts);
    EXPECT_EQ(vom_snapshot.log, vom_backend.log);
  }
}

// ---------------------------------------------------------------------------
// The relations the report prints: every formula holds with the values
// printed beside it (report_check.h), in English and in German.

// The number formats of the two regions: decimal point and thousands comma,
// decimal comma and thousands point.
platform::UniFormatSettings Region(char16_t decimal) {
  platform::UniFormatSettings s;
  s.DecimalSeparator = decimal;
  s.ThousandSeparator = decimal == u',' ? u'.' : u',';
  return s;
}

std::string Faults(const ReportCheck& c) {
  std::string all;
  for (const auto& f : c.faults) all += Utf16ToUtf8(f) + "\n";
  return all;
}

// The sample designs of both methods, with and without a torsion share, with
// design and characteristic loads: every relation holds, and every value the
// check read stands in the printed report.
TEST_F(ReportContent, EveryPrintedRelationHoldsInTheSampleDesigns) {
  struct Case {
    const char* name;
    void (ReportContent::*design)();
    bool tr029, torsion;
  };
  const Case cases[] = {
      {"expansion, pure tension", &ReportContent::PureTension, false, false},
      {"expansion, tension and shear, left edge", &ReportContent::TensionShearLeftEdge, false, false},
      {"expansion, moment, shear and torsion", &ReportContent::MomentAndShear, false, true},
      {"bonded, at the plate's centre", &ReportContent::BondedTr029, true, false},
      {"bonded, off the plate's centre", &ReportContent::BondedTr029OffCentre, true, true},
      {"bonded, characteristic loads near two edges", &ReportContent::BondedTr029CharacteristicNearEdges, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b_ = std::make_unique<TFormBackendMain>();
    (this->*c.design)();
    ASSERT_EQ(b_->FehlerListe().Count(), 0);
    ASSERT_EQ(b_->Duebel().Bemessungsverfahren() == bvTR029, c.tr029);
    const auto& q = b_->Ergebnis().Querlast;
    EXPECT_EQ(c.tr029 ? q.PryoutAusgang.Einzelduebel : q.PryoutD.IsRelevant, c.torsion);
    for (const auto& [sprache, decimal] : {std::pair{1, u'.'}, std::pair{0, u','}}) {
      SCOPED_TRACE(sprache);
      sprache_->SetSprache(sprache);
      std::vector<PrintedRelation> relations;
      const Report r = Build(Region(decimal), &relations);
      const ReportCheck check = CheckReport(relations, Region(decimal));
      EXPECT_TRUE(check.Holds()) << Faults(check);
      EXPECT_GE(check.relations, 8);
      for (const auto& rel : relations) {
        for (const auto& v : rel.values) {
          EXPECT_GE(r.Count(v.text), 1u) << Utf16ToUtf8(v.text) << " of " << Utf16ToUtf8(rel.formula);
        }
      }
    }
    sprache_->SetSprache(1);
  }
}

// The relations a step prints are the ones the report shows, and a report
// whose printed value is changed no longer holds: the check reads what the
// report prints, not what the library holds.
TEST_F(ReportContent, AChangedPrintedValueFailsTheCheck) {
  BondedTr029OffCentre();
  std::vector<PrintedRelation> relations;
  Build(Region(u'.'), &relations);
  ASSERT_TRUE(CheckReport(relations, Region(u'.')).Holds());
  int changed = 0;
  for (auto& rel : relations) {
    if (rel.formula != u"{{V}_{Rk,cp}}={{k}.{{N}_{Rk,c}}}") continue;
    for (auto& v : rel.values) {
      if (v.label == u"V_Rk,cp [kN]") {
        v.text += u"1";  // one more decimal: a tenth of a unit off at most
        ++changed;
      }
    }
    rel.values.back().text = F(2 * b_->Ergebnis().Querlast.PryoutG.VRkcp);
  }
  ASSERT_EQ(changed, 1);
  EXPECT_EQ(CheckReport(relations, Region(u'.')).faults.size(), 1u);
}

// The bonded anchors' pry-out block prints the chain the library computed:
// the cone's and the bond's resistance over the anchors loaded in shear,
// the smaller taken, scaled to the most loaded anchor by the areas of the
// one taken where a torsion share makes it that anchor's check, and the
// cone's ψec,N taken out (ψec,V put in). Its heading and its V_Sd name the
// check, in every language.
//
// By hand for the group of four at 100 mm (a new project's spacing) with
// h_ef = 70 mm, far from every edge: s_cr,N = 3 · 70 = 210 mm,
//   A0_c,N = 210² = 44100 mm² = 441 cm²,
//   A_c,N  = (210 + 100)² = 96100 mm² = 961 cm² (the four anchors carry shear),
// so the most loaded anchor's share of the cone's resistance is 441 / 961
// = 0.45890; with the shear at the centre of the group no torsion acts and
// the group's shear is V^g_Sd = 4.00 kN.
TEST_F(ReportContent, TheBondedPryOutBlockPrintsTheChainItComputed) {
  struct Case {
    const char* name;
    void (ReportContent::*design)();
    bool einzel;
  };
  for (const Case& c : {Case{"at the plate's centre", &ReportContent::BondedTr029, false},
                        Case{"off the plate's centre", &ReportContent::BondedTr029OffCentre, true}}) {
    SCOPED_TRACE(c.name);
    b_ = std::make_unique<TFormBackendMain>();
    (this->*c.design)();
    ASSERT_EQ(b_->FehlerListe().Count(), 0);
    const TErgebnis& e = b_->Ergebnis();
    const auto& g = e.Querlast.PryoutG;
    const auto& a = e.Querlast.PryoutAusgang;
    ASSERT_EQ(e.hef, 70.0);
    ASSERT_EQ(b_->AchsAbstandX(), 100.0);
    ASSERT_EQ(b_->AchsAbstandY(), 100.0);
    EXPECT_EQ(a.Einzelduebel, c.einzel);
    EXPECT_EQ(F(g.AcN0), u"441.00");
    EXPECT_EQ(F(g.AcN), u"961.00");
    // The smaller of the two resistances is the one the check started from.
    EXPECT_EQ(g.NRkc0, std::min(a.NRkcg, a.NRkpg));
    const bool kegel = a.NRkcg <= a.NRkpg;
    // The anchors' largest shear and the group's applied shear.
    double vsdh = 0;
    for (int32_t i = 0; i < b_->DuebelList().Count(); ++i)
      vsdh = std::max(vsdh, b_->DuebelList().GetItem(i).MaxQuerKraft());
    const std::u16string vsd = c.einzel ? F(vsdh / 1000) : u"4.00";
    EXPECT_EQ(F(g.VSdg), vsd);
    const double anteil = !c.einzel ? 1.0 : kegel ? 441.0 / 961.0 : g.AcN0 / g.AcN;
    if (kegel) {
      EXPECT_NEAR(g.NRkc, g.NRkc0 * anteil / e.Zuglast.Betonausbruch.PsiecN, 1e-9 * g.NRkc);
    }
    for (int32_t sprache = 0; sprache < 4; ++sprache) {
      SCOPED_TRACE(sprache);
      sprache_->SetSprache(sprache);
      const std::u16string heading =
          T(20000406) + u" (" + T(c.einzel ? text::kHoechstbelasteterDuebel : 20000624) + u")";
      std::vector<PrintedRelation> relations;
      const Report r = Build(Region(sprache == 0 ? u',' : u'.'), &relations);
      EXPECT_EQ(r.Count(heading), 1u);
      EXPECT_EQ(r.Count(T(20000406)), 0u);  // never without saying which check
      // The block's relations in order, each with the values the library used.
      std::vector<const PrintedRelation*> block;
      for (const auto& rel : relations)
        if (rel.heading.find(heading) != std::u16string::npos) block.push_back(&rel);
      ASSERT_EQ(block.size(), 7u);
      auto werte = [](const PrintedRelation& rel) {
        std::vector<std::u16string> v;
        for (const auto& p : rel.values) v.push_back(p.label + u"=" + p.text);
        return v;
      };
      const platform::UniFormatSettings f = Region(sprache == 0 ? u',' : u'.');
      auto x = [&f](double v, int decimals = 2) { return platform::FormatFixed(v, decimals, f); };
      EXPECT_EQ(werte(*block[2]),
                (std::vector<std::u16string>{u"N^g_Rk,c [kN]=" + x(a.NRkcg), u"N^g_Rk,p [kN]=" + x(a.NRkpg),
                                             u"N^g_Rk [kN]=" + x(g.NRkc0)}));
      if (c.einzel) {
        EXPECT_EQ(werte(*block[3])[1], kegel ? u"A^0_c,N [cm²]=" + x(441) : u"A^0_p,N [cm²]=" + x(g.AcN0));
      } else {
        EXPECT_EQ(block[3]->values.size(), 4u);  // no scaling
      }
      EXPECT_EQ(block[3]->values.back().text, x(g.NRkc));
      EXPECT_EQ(block[6]->values.front().label, c.einzel ? u"V^h_Sd [kN]" : u"V^g_Sd [kN]");
      EXPECT_EQ(block[6]->values.front().text, x(g.VSdg));
      EXPECT_EQ(block[6]->values.back().text, x(g.BetaV));
      const ReportCheck check = CheckReport(relations, f);
      EXPECT_TRUE(check.Holds()) << Faults(check);
    }
    sprache_->SetSprache(1);
  }
}

// The relation of one printed step, found by a piece of its formula.
const PrintedRelation* Beziehung(const std::vector<PrintedRelation>& relations, std::u16string_view formel) {
  for (const auto& r : relations)
    if (r.formula.find(formel) != std::u16string::npos) return &r;
  return nullptr;
}
std::u16string Wert(const PrintedRelation& r, std::u16string_view label) {
  for (const auto& v : r.values)
    if (v.label == label) return v.text;
  return u"(not printed)";
}

// The blocks besides pry-out whose printed relation did not hold with the
// values beside it, each in a design that shows it, by hand:
// - steel failure with lever arm, stand-off e1 = 20 mm, SAMPLE EA M12
//   (d = 12 mm), 10 kN on four anchors, α_M = 1: not clamped the lever arm
//   is l = e1 + d/2 = 26 mm (it printed the stand-off, 20 mm), clamped
//   l = e1 = 20 mm; M_Rk,s = 105 · (1 - 2.5 / (67.4 / 1.5)) = 105 · 0.94436
//   = 99.16 N·m, V_Rk,s = 99.16 / 26 = 3.81 kN (clamped 99.16 / 20 = 4.96 kN);
// - the same with 200 kN of tension: N_Sd = 50 kN > N_Rd,s = 44.93 kN, so
//   M_Rk,s stops at its least value, 0.10 N·m;
// - fire of 90 minutes (R90), SAMPLE EA M12 in cracked C20/25, left edge at
//   150 mm: the cone's N0_Rk,c = min(1, 70/200) · 7.2 · 70^1.5 · √25
//   = 0.35 · 21083.8 N = 7.38 kN and the edge's V0_Rk,c = 0.25 · 23911.7 N
//   = 5.98 kN (V0 cold worked in report_check_test.cpp); after 120 minutes
//   0.8 · 7.38 = 5.90 kN and 0.2 · 23911.7 N = 4.78 kN;
// - TR 029 in C30/37: N0_Rk,p = π · d · h_ef · τ_Rk · ψ_c, with the
//   concrete's ψ_c of the bond strength;
// - 60 kN of compression with a moment of 0.5 kNm and 5 kN of shear: no
//   anchor is pulled (β_N,max = 0), so there is no interaction and the larger
//   utilisation counts alone.
TEST_F(ReportContent, EachMendedBlockPrintsTheRelationItsLibraryComputed) {
  struct Fall {
    const char* name;
    std::function<void(TFormBackendMain&)> entwurf;
    std::u16string_view formel;                                    // a piece of the step's formula
    std::vector<std::pair<std::u16string, std::u16string>> werte;  // label, printed value by hand
  };
  const auto abstand = [this](bool geklemmt, double n) {
    return [this, geklemmt, n](TFormBackendMain& b) {
      b.SetDuebelGruppe(dg_4);
      b.SetAbstandsmontage(true);
      b.SetMontageAbstand(20);
      b.SetGeklemmt(geklemmt);
      b.SetLastN_d(n);
      b.SetLastVx_d(5000);
      b.SetDuebel(Anker(u"SAMPLE EA M12"));
    };
  };
  const auto feuer = [this](double minuten) {
    return [this, minuten](TFormBackendMain& b) {
      b.SetDuebelGruppe(dg_1);
      b.SetGerissen(true);
      b.SetRandLinks(true);
      b.SetRandAbstandLinks(150);
      b.SetBetondicke(400);
      b.SetLastN_d(1000);
      b.SetLastVx_d(-1000);
      b.SetDuebel(Anker(u"SAMPLE EA M12"));
      b.SetFeuerDauer(minuten);
    };
  };
  const Fall faelle[] = {
      {"lever arm, not clamped",
       abstand(false, 10000),
       u"{{V}_{Rk,s}}=",
       {{u"l [mm]", u"26"}, {u"M_Rk,s [Nm]", u"99.16"}, {u"V_Rk,s [kN]", u"3.81"}}},
      {"lever arm, clamped",
       abstand(true, 10000),
       u"{{V}_{Rk,s}}=",
       {{u"l [mm]", u"20"}, {u"M_Rk,s [Nm]", u"99.16"}, {u"V_Rk,s [kN]", u"4.96"}}},
      {"least bending resistance",
       abstand(false, 200000),
       u"{M}_{Rk,s,min}",
       {{u"M_Rk,s,min [Nm]", u"0.10"}, {u"M_Rk,s [Nm]", u"0.10"}, {u"N_Sd [kN]", u"50.00"}}},
      {"cone after 90 minutes of fire",
       feuer(90),
       u"{{{N}^{0}}_{Rk,c}}={{Min(",
       {{u"h_ef [mm]", u"70.00"}, {u"N^0_Rk,c [kN]", u"7.38"}}},
      {"edge after 90 minutes of fire", feuer(90), u"{0,25}", {{u"c_1 [mm]", u"150.00"}, {u"V^0_Rk,c [kN]", u"5.98"}}},
      {"cone after 120 minutes of fire", feuer(120), u"{0,8}", {{u"N^0_Rk,c [kN]", u"5.90"}}},
      {"edge after 120 minutes of fire", feuer(120), u"{0,2}", {{u"V^0_Rk,c [kN]", u"4.78"}}},
      {"bond strength with the concrete's ψ_c",
       [this](TFormBackendMain& b) {
         b.SetFestigkeitsklasse(fkC30_37);
         BondedTr029();
       },
       u"{{ψ}_{c}}",
       {}},
      {"no interaction without tension",
       [this](TFormBackendMain& b) {
         b.SetDuebelGruppe(dg_4);
         b.SetLastN_d(-60000);
         b.SetLastMx_d(5e5);
         b.SetLastVx_d(5000);
         b.SetDuebel(Anker(u"SAMPLE EA M12"));
       },
       u"{{β}_{N,V}}={Max(",
       {{u"β_N,max [%]", u"0.00"}}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    b_ = std::make_unique<TFormBackendMain>();
    f.entwurf(*b_);
    ASSERT_EQ(b_->FehlerListe().Count(), 0);
    std::vector<PrintedRelation> relations;
    Build(Region(u'.'), &relations);
    const PrintedRelation* r = Beziehung(relations, f.formel);
    ASSERT_NE(r, nullptr);
    for (const auto& [label, wert] : f.werte) EXPECT_EQ(Wert(*r, label), wert) << Utf16ToUtf8(label);
    EXPECT_EQ(CheckRelation(*r, Region(u'.')).kind, RelationVerdict::Kind::Holds) << Utf16ToUtf8(r->formula);
    const ReportCheck check = CheckReport(relations, Region(u'.'));
    EXPECT_TRUE(check.Holds()) << Faults(check);
  }
}

// The interaction takes the utilisations of the checks this design made: a
// check the design before needed (steel failure with lever arm of a
// stand-off, splitting near an edge) and this one does not counts 0, not
// what its record still holds.
TEST_F(ReportContent, TheInteractionCountsOnlyTheChecksOfThisDesign) {
  b_->SetDuebelGruppe(dg_4);
  b_->SetAbstandsmontage(true);
  b_->SetMontageAbstand(40);
  b_->SetRandLinks(true);
  b_->SetRandAbstandLinks(80);
  b_->SetLastN_d(20000);
  b_->SetLastVx_d(8000);
  b_->SetDuebel(Anker(u"SAMPLE EA M12"));
  const auto& e = b_->Ergebnis();
  ASSERT_TRUE(e.Querlast.StahlversagenMitHebelarm.IsRelevant);
  ASSERT_TRUE(e.Zuglast.Spalten.IsRelevant);
  ASSERT_GT(e.Querlast.StahlversagenMitHebelarm.BetaV, 0);
  ASSERT_GT(e.Zuglast.Spalten.BetaN, 0);
  b_->SetAbstandsmontage(false);
  b_->SetRandLinks(false);
  ASSERT_FALSE(e.Querlast.StahlversagenMitHebelarm.IsRelevant);
  ASSERT_FALSE(e.Zuglast.Spalten.IsRelevant);
  std::vector<PrintedRelation> relations;
  Build(Region(u'.'), &relations);
  const PrintedRelation* n = Beziehung(relations, u"{{β}_{N,max}}=");
  const PrintedRelation* v = Beziehung(relations, u"{{β}_{V,max}}=");
  ASSERT_TRUE(n && v);
  EXPECT_EQ(Wert(*n, u"β_N,sp [%]"), u"0.00");
  EXPECT_EQ(Wert(*v, u"β_V,s2 [%]"), u"0.00");
  EXPECT_EQ(Wert(*n, u"β_N,max [%]"), F(e.Interaktion_.MaxBetaN));
  const ReportCheck check = CheckReport(relations, Region(u'.'));
  EXPECT_TRUE(check.Holds()) << Faults(check);
}

// Random designs of both methods over the inputs' valid ranges, each printed
// in English or German: every relation of every report holds. The figures
// (designs, relations, notes, designs refused by the input check or a
// library) go to the test's output.
struct Zufall {
  uint64_t state;
  double Uniform() {  // 0 .. 1
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
  }
  int Below(int n) { return std::min(n - 1, static_cast<int>(Uniform() * n)); }
  bool Chance(double p) { return Uniform() < p; }
  // A whole number of `step` from lo to hi.
  double Steps(double lo, double hi, double step) { return lo + step * Below(static_cast<int>((hi - lo) / step) + 1); }
  // A load of either sign up to `size`, or none.
  double Load(double size, double p) { return Chance(p) ? std::nearbyint((2 * Uniform() - 1) * size) : 0.0; }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr int kZufallsEntwuerfe = 25;
#else
constexpr int kZufallsEntwuerfe = 200;
#endif

void ZufallsEntwurf(Zufall& z, TFormBackendMain& b, const TDuebelLesen& duebel) {
  TEingabe e = b.Eingabe();
  e.SetDuebelGUID(duebel.GUID());
  e.SetProduktGUID(Guid{});
  e.SetAnkerstangeGUID(Guid{});
  e.SetFestigkeitsklasse(static_cast<TFestigkeitsklasse>(z.Below(fkC50_60 + 1)));
  e.SetGerissen(z.Chance(0.5));
  e.SetBewehrung(static_cast<TBewehrung>(z.Below(3)));
  e.SetDicht(z.Chance(0.3));
  e.SetBewehrungVorhanden(z.Chance(0.3));
  const bool tr029 = duebel.Bemessungsverfahren() == bvTR029;
  e.SetWassergefuellt(tr029 && z.Chance(0.2));
  e.SetTemperaturBereich(tr029 ? static_cast<TTemperaturBereich>(1 + z.Below(5)) : tbKein);
  const double feuer[] = {30, 60, 90, 120};
  e.SetFeuerDauer(!tr029 && duebel.FuerFeuer() && z.Chance(0.3) ? feuer[z.Below(4)] : 0);
  const auto gruppe = static_cast<TDuebelGruppe>(z.Below(dg_12 + 1));
  e.SetDuebelGruppenTyp(gruppe);
  const double smin = duebel.GetDouble(DuebelId::smin);
  const double sx = z.Steps(std::max(60.0, smin), 400, 10), sy = z.Steps(std::max(60.0, smin), 400, 10);
  e.Setsx(sx);
  e.Setsy(sy);
  const double h = z.Steps(std::max(100.0, duebel.GetDouble(DuebelId::hmin)), 500, 10);
  e.Seth(h);
  const auto rand = [&](void (TEingabe::*an)(bool), void (TEingabe::*abstand)(double)) {
    const bool da = z.Chance(0.35);
    (e.*an)(da);
    (e.*abstand)(z.Steps(std::max(40.0, duebel.GetDouble(DuebelId::cmin)), 500, 10));
  };
  rand(&TEingabe::SetRandLinks, &TEingabe::Setc_links);
  rand(&TEingabe::SetRandRechts, &TEingabe::Setc_rechts);
  rand(&TEingabe::SetRandOben, &TEingabe::Setc_oben);
  rand(&TEingabe::SetRandUnten, &TEingabe::Setc_unten);
  e.SetAnkerplattenForm(afRechteck);
  e.SetAnkerplattenBreite(2 * sx + z.Steps(60, 300, 10));
  e.SetAnkerplattenLaenge(2 * sy + z.Steps(60, 300, 10));
  e.SetAnkerplattenDicke(z.Steps(10, 40, 5));
  e.SetBerechneAnkerplattenDicke(false);
  const bool versetzt = z.Chance(0.4);
  e.SetGruppenPositionX(versetzt ? z.Steps(-60, 60, 10) : 0);
  e.SetGruppenPositionY(versetzt ? z.Steps(-60, 60, 10) : 0);
  const bool abstand = z.Chance(0.2);
  e.SetAbstandsmontage(abstand);
  e.Sete1(abstand ? z.Steps(5, 50, 5) : 0);
  e.SetGeklemmt(z.Chance(0.5));
  e.SetUnterfuettert(z.Chance(0.3));
  e.SetalphaM(1 + 0.1 * z.Below(10));
  e.SetFestes_hef(false);
  if (tr029 && z.Chance(0.3)) {
    e.SetFestes_hef(true);
    e.Sethef(z.Steps(duebel.hef(), std::max(duebel.hef(), duebel.hef_max()), 5));
  }
  const bool charakteristisch = z.Chance(0.4);
  e.SetLastArt(charakteristisch ? laCharakteristisch : laBemessung);
  if (charakteristisch) {
    e.Setgamma_g(1.35);
    e.Setgamma_q(1.5);
    for (const char art : {'g', 'q'}) {
      e.SetLast(art, lkN, z.Load(30000, 0.7));
      e.SetLast(art, lkVx, z.Load(15000, 0.5));
      e.SetLast(art, lkVy, z.Load(15000, 0.5));
      e.SetLast(art, lkMx, z.Load(3e6, 0.3));
      e.SetLast(art, lkMy, z.Load(3e6, 0.3));
      e.SetLast(art, lkMz, z.Load(2e6, 0.3));
    }
  } else {
    e.SetN_d(z.Load(60000, 0.8));
    e.SetVx_d(z.Load(30000, 0.6));
    e.SetVy_d(z.Load(30000, 0.6));
    e.SetMx_d(z.Load(5e6, 0.3));
    e.SetMy_d(z.Load(5e6, 0.3));
    e.SetMz_d(z.Load(3e6, 0.3));
  }
  b.EingabeNachDLL();
}

TEST_F(ReportContent, RandomDesignsOfBothMethodsPrintRelationsThatHold) {
  for (const TVerfahren verfahren : {bvETAG001CA, bvTR029}) {
    const char* name = verfahren == bvTR029 ? "TR 029" : "ETAG 001 Annex C";
    SCOPED_TRACE(name);
    std::vector<TDuebelLesen> anker;
    for (int32_t i = 0; i < b_->DuebelListe().Anzahl(); ++i) {
      TDuebel d = b_->DuebelListe().Record(i);
      if (d.Bemessungsverfahren() == verfahren) anker.emplace_back(d);
    }
    ASSERT_FALSE(anker.empty());
    Zufall z{verfahren == bvTR029 ? 29u : 1u};
    int entworfen = 0, eingabefehler = 0, rechenfehler = 0, beziehungen = 0, hinweise = 0, torsion = 0;
    // Per formula that failed: how often, and its first fault.
    std::map<std::u16string, std::pair<int, std::string>> fehler;
    while (entworfen < kZufallsEntwuerfe) {
      const TDuebelLesen& d = anker[static_cast<size_t>(z.Below(static_cast<int>(anker.size())))];
      try {
        ZufallsEntwurf(z, *b_, d);
      } catch (const std::exception&) {
        ++rechenfehler;  // a library refused the design: nothing to print
        continue;
      }
      if (b_->FehlerListe().Count() > 0) {
        ++eingabefehler;
        continue;
      }
      ++entworfen;
      const auto& q = b_->Ergebnis().Querlast;
      if (verfahren == bvTR029 ? q.PryoutAusgang.Einzelduebel : q.PryoutD.IsRelevant) ++torsion;
      const bool deutsch = entworfen % 2 == 0;
      sprache_->SetSprache(deutsch ? 0 : 1);
      std::vector<PrintedRelation> relations;
      Build(Region(deutsch ? u',' : u'.'), &relations);
      const ReportCheck check = CheckReport(relations, Region(deutsch ? u',' : u'.'));
      beziehungen += check.relations;
      hinweise += check.notes;
      for (const auto& f : check.faults) {
        // The formula stands between the heading and the message.
        const size_t a = f.find(u": "), e = f.find(u": ", a + 2);
        auto& [anzahl, erster] = fehler[f.substr(a + 2, e - a - 2)];
        if (anzahl++ == 0) erster = "design " + std::to_string(entworfen) + ": " + Utf16ToUtf8(f);
      }
    }
    sprache_->SetSprache(1);
    std::string alle;
    for (const auto& [formel, f] : fehler) alle += std::to_string(f.first) + " times, first " + f.second + "\n";
    EXPECT_TRUE(fehler.empty()) << alle;
    std::printf(
        "%s: %d designs (%d with torsion), %d relations held, %d notes; %d refused by the input check, %d by "
        "a library\n",
        name, entworfen, torsion, beziehungen, hinweise, eingabefehler, rechenfehler);
    RecordProperty(verfahren == bvTR029 ? "tr029_relations" : "etag_relations", beziehungen);
    EXPECT_GE(torsion, kZufallsEntwuerfe / 10);
  }
}

}  // namespace
}  // namespace velta::print
