// The report's content. Every section is one template of the module
// "Common"; a verification step is one group kept together on a page: its
// headings, the formula picture and one or two tables with one record each.
// Rich-text labels are written in a short notation: the base letters, "^"
// before a superscript run, "_" before a subscript run (a second "_" starts
// another subscript run) and the unit after a blank, e.g. "N^h_Rk,s [kN]".
#include "Ausdruckbibliothek/SharedUnits/report_content.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <system_error>
#include <vector>

#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"
#include "Ausdruckbibliothek/SharedUnits/rtf_helper.h"
#include "design/model/catalogue_loader.h"
#include "design/model/design_snapshot.h"
#include "design/model/display_texts.h"
#include "design/model/ergebnis.h"
#include "design/model/input_transfer.h"
#include "design/services/language_binding.h"
#include "design/services/shared_folders.h"
#include "language/text_ids.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace velta::print {

namespace {

using design::DesignSnapshot;
using design::TToStr;

constexpr char16_t kCommon[] = u"Common";
constexpr char16_t kMaster[] = u"Master";

std::u16string T(int32_t id) { return TToStr::Text(id); }

// Gives an index that InLanguage can use on a TText: without a language library, or with a number
// outside 0 to kSprachenAnzahl - 1, it falls back to 0.
int32_t CurrentLanguage() {
  const design::TSprachBibliothek* s = design::GetSprachBibliothek();
  const int32_t l = s ? s->GetSprache() : 0;
  return (l >= 0 && l < design::kSprachenAnzahl) ? l : 0;
}

std::u16string InLanguage(const design::TText& t) { return t[static_cast<size_t>(CurrentLanguage())]; }

// The rich-text label of the short notation described at the top.
std::u16string Label(std::u16string_view notation) {
  // "N^h_Rk,s [kN]" becomes the base N, the superscript h, the subscript Rk,s and the unit [kN].
  // The index i moves from one mark to the next, so every turn of the second loop starts on "^",
  // "_" or a blank.
  TRTFHelper r;
  r.Init();
  size_t i = 0;
  // Returns the index of the first stop character from `from` on, or the text's length where none
  // follows.
  auto run_end = [&](size_t from, std::u16string_view stops) {
    size_t e = from;
    while (e < notation.size() && stops.find(notation[e]) == std::u16string_view::npos) ++e;
    return e;
  };
  const size_t base_end = run_end(0, u"^_ ");
  for (; i < base_end; ++i) {
    const char16_t c = notation[i];
    // Greek letters of the base go through the helper's own calls; one inside a subscript, as in
    // "ψ_α,V", is handed to Sub as plain text.
    switch (c) {
      case u'α': r.Alpha(); break;
      case u'β': r.Beta(); break;
      case u'γ': r.Gamma(); break;
      case u'π': r.Pi(); break;
      case u'ψ': r.Psi(); break;
      case u'τ': r.Tau(); break;
      default: r.Add(std::u16string(1, c));
    }
  }
  while (i < notation.size()) {
    const char16_t mark = notation[i];
    if (mark == u'^') {
      // A "^" does not end a run, so a superscript has to stand before the subscripts.
      const size_t e = run_end(i + 1, u"_ ");
      r.Super(std::u16string(notation.substr(i + 1, e - i - 1)));
      i = e;
    } else if (mark == u'_') {
      const size_t e = run_end(i + 1, u"_ ");
      r.Sub(std::u16string(notation.substr(i + 1, e - i - 1)));
      i = e;
    } else {  // the unit
      r.AddSpace(std::u16string(notation.substr(i + 1)));
      break;
    }
  }
  return platform::Utf8ToUtf16(r.Text());
}

// A verification table column: its heading and its value.
struct Col {
  // A view, so the text behind it must last until Step has returned; the labels passed here are
  // literals.
  std::u16string_view label;
  std::u16string value;
};

// The size of a picture component of the template, in screen pixels; empty
// when the library does not know it.
QSize PictureBox(TPrintDLL& dll, const std::u16string& module, const std::u16string& component) {
  // The library fills the height before the width, while QSize takes the width first.
  int32_t h = 0, w = 0;
  if (dll.GetPictureDimensions(module, component, h, w) != 0) return {};
  return QSize(w, h);
}

// Writes one design into the print library, either the master texts (FillMaster) or the report's
// body (FillCommon). The section builders add a section and hand it back for Into; texts, fields
// and values set afterwards name no section, so a section has to be filled before the next one is
// added. The library, snapshot, renderer and context are held by reference and must outlive the
// object.
class ReportFiller {
 public:
  ReportFiller(TPrintDLL& dll, const DesignSnapshot& design, const DrawingRenderer& drawings, const ReportContext& ctx)
      : dll_(dll), b_(design), drawings_(drawings), ctx_(ctx), version_(ctx.version) {
    // Without a version from the caller it is read from the running program's own file, found
    // through Linux's /proc/self/exe. Where that link cannot be read the version stays empty; the
    // error code keeps read_symlink from throwing.
    if (version_.empty()) {
      std::error_code ec;
      const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
      if (!ec) version_ = design::GetFileVersionString(exe.u16string());
    }
  }

  void FillMaster();
  void FillCommon();

 private:
  // ---- numbers ----
  std::u16string F(double v, int decimals) const { return platform::FormatFixed(v, decimals, ctx_.format); }
  std::u16string F2(double v) const { return F(v, 2); }
  // An input value of the record as its input field shows it: the value the
  // parameter list carries (a length the list carries whole rounded as the
  // transfer rounds it, so 99.6 mm prints as the 100 mm designed), with the
  // field's `decimals`, trailing zeros dropped (12.5 as "12.5", 12 as "12").
  std::u16string Eingabe(int32_t id, double v, int decimals) const {
    const bool ganz = design::GanzzahligGetragen(id);
    // A value carried whole gets no decimals; the `true` drops trailing zeros, which Last keeps
    // with `false`.
    return platform::FormatShown(design::GetragenerWert(id, v), ganz ? 0 : decimals, true, ctx_.format);
  }
  // A load as the load fields show it: two decimals, a value that is not 0
  // never as "0.00" and a zero never as "-0.00".
  std::u16string Last(double v) const { return platform::FormatShown(v, 2, false, ctx_.format); }
  std::u16string Gmm(double v) const { return platform::FormatGeneral(v, ctx_.format) + u" mm"; }
  static std::u16string Dmm(int64_t v) { return platform::Utf8ToUtf16(std::to_string(v)) + u" mm"; }
  static std::u16string Dml(int64_t v) { return platform::Utf8ToUtf16(std::to_string(v)) + u" ml"; }

  void Log(const std::u16string& line) const {
    if (ctx_.log) ctx_.log(line);
  }
  // A catalogue picture, its gap logged; a refusal for its cost also told.
  QImage KatalogBild(const std::u16string& name, const char16_t* what) {
    const imaging::TDecodedPicture& bild = Bilder().Decode(design::KatalogBildDatei(name));
    // An empty name is no gap, since the part then names no picture: it passes without a log line.
    if (bild.Decoded() || name.empty()) return bild.image;
    if (bild.Refused()) {
      Log(std::u16string(what) + u" refused: " + name + u": " + platform::Utf8ToUtf16(imaging::PictureFaultText(bild)));
      if (ctx_.refusedPicture) ctx_.refusedPicture(name, bild);
    } else {
      Log(std::u16string(what) + u" missing or unreadable: " + name);
    }
    return {};
  }

  TPipeDataContainer& P() { return dll_.PipeData(); }
  // The report's catalogue pictures: the caller's, or this fill's own.
  ReportPictures& Bilder() {
    // The filler's own store is made on first use and then kept for the filler's life, so its
    // catalogue pictures share one store.
    if (ctx_.pictures) return *ctx_.pictures;
    if (!eigene_bilder_) eigene_bilder_ = std::make_unique<ReportPictures>();
    return *eigene_bilder_;
  }

  // ---- printed relations ----
  // The headings the next verification step stands under.
  void Headings(const std::u16string& h1, const std::u16string& h2) {
    // A new main heading ends the sub-heading under it; empty arguments leave the last ones
    // standing, so a step printed without headings is reported under those before it.
    if (!h1.empty()) {
      h1_ = h1;
      h2_.clear();
    }
    if (!h2.empty()) h2_ = h2;
  }
  std::u16string Heading() const { return h2_.empty() ? h1_ : h1_ + u" / " + h2_; }
  // Hands a printed relation to the context's sink.
  void Relation(const std::u16string& where, const std::u16string& formel, std::vector<PrintedValue> values) const {
    // Steps without a formula have nothing to check and are not handed on.
    if (ctx_.relations && !formel.empty()) ctx_.relations(PrintedRelation{where, formel, std::move(values)});
  }

  // ---- derived values ----
  std::u16string DuebelTitel() const;
  // Every load as the design takes it: over each combination it runs, so
  // that a moment that cancels in the first combination (γg·G + γq·Q) still
  // counts where another carries it.
  double GroessteLast(design::TLastKomponente k) const;
  double MaxZugkraft() const;
  double MaxMoment() const { return std::max(GroessteLast(design::lkMx), GroessteLast(design::lkMy)); }
  double MaxQuerkraft() const { return std::max(GroessteLast(design::lkVx), GroessteLast(design::lkVy)); }
  double Torsion() const { return GroessteLast(design::lkMz); }
  bool HatRandabstand() const { return b_.RandLinks() || b_.RandRechts() || b_.RandOben() || b_.RandUnten(); }
  // The fire resistance the design is made for, as the index of its
  // approval values (0 to 3 for 30, 60, 90 and 120 minutes); -1 without fire
  // (and always with TR 029, which has no fire design).
  int FeuerStufe() const {
    if (b_.Duebel().Bemessungsverfahren() == design::bvTR029) return -1;
    const double t = b_.FeuerDauer();
    // Exact comparison: a duration other than these four counts as no fire. The index is used as
    // an offset from the NRkc_fi30 identifier, so 90 minutes give index 2.
    return t == 30 ? 0 : t == 60 ? 1 : t == 90 ? 2 : t == 120 ? 3 : -1;
  }
  // The least M_Rk,s (N·m) steel failure with lever arm takes.
  static constexpr double kMinMRks = 0.1;

  // ---- pictures ----
  QSize Box(const std::u16string& module, const std::u16string& component);
  QImage ProduktBild(QSize box);
  // `master` sends the picture to the static data of the title page, otherwise to the section
  // being filled.
  void AddProduktBild(const std::u16string& module, const std::u16string& component, bool master);
  ReportDrawing Zeichnung(int modus, int ansicht, QSize box, const std::u16string& component);
  // The drawing as the component's fixed picture (kept in the context's
  // cache, or taken from it); whether a dimension in it is drawn not to
  // scale.
  bool SetZeichnung(int modus, int ansicht, const std::u16string& component);
  // A picture section; with a drawing that marks a dimension "*" it is kept
  // together with the note on "*" below it, so that the note stands on the
  // picture's page.
  void AddBild(int modus, int ansicht);
  void AddBilder(int modus_links, int modus_rechts, int ansicht_links, int ansicht_rechts);
  void MitMassstabHinweis(store::TUniversalObject* bild);

  // ---- section builders ----
  store::TUniversalObject* Section(const char16_t* name, std::initializer_list<const char16_t*> fields);
  store::TUniversalObject* AddH1(const std::u16string& text);
  store::TUniversalObject* AddH2(const std::u16string& text);
  store::TUniversalObject* AddFormel(const std::u16string& formel);
  store::TUniversalObject* AddNachweisTabelle(const std::vector<Col>& cols);
  store::TUniversalObject* AddRandTabelle();
  // Group and Close must pair up; the sections given to Into between them form one block, in the
  // order of the calls.
  void Group() { P().OpenContainer(kCommon); }
  void Into(store::TUniversalObject* s) { P().AddToContainer(s); }
  void Close() { P().CloseContainer(); }
  // One verification step: headings (empty: none), formula, tables.
  void Step(const std::u16string& h1, const std::u16string& h2, const std::u16string& formel,
            std::initializer_list<std::vector<Col>> tables);

  // ---- master ----
  void FillTitle();
  void FillHeader();
  void FillFooter();
  void Text(const char16_t* component, const std::u16string& value) { dll_.StaticData().AddText(component, value); }

  // ---- common ----
  void FillProdukt();
  void FillZubehoer(const std::vector<design::TZubehoerteilLesen>& zubehoer);
  void FillEingabewerte();
  void FillLasten();
  void FillSchnittkraefte();
  void FillNachweise();
  void FillZugNachweise();
  void KegelSchritt(const std::u16string& h2, const design::TBetonausbruch& c, double acn, double acn0, double nrkcg);
  void VerbundSchritt(const design::THerausziehenUndBetonausbruch& p, double apn, double nrkpg);
  void FillQuerNachweise();
  void FillPryoutTr029();
  template <typename Pryout>
  void PryoutSchluss(const Pryout& p, double vsd, std::u16string_view vsd_label, const std::u16string& beta_formel);
  void FillInteraktion();
  void FillHinweise();

  TPrintDLL& dll_;
  const DesignSnapshot& b_;
  const DrawingRenderer& drawings_;
  const ReportContext& ctx_;
  std::u16string version_;
  // The headings last printed, which Headings sets and Heading joins as "h1 / h2" for the
  // relations.
  std::u16string h1_, h2_;
  std::unique_ptr<ReportPictures> eigene_bilder_;
};

// ---------------------------------------------------------------------------
// derived values

std::u16string ReportFiller::DuebelTitel() const {
  const design::TDuebelLesen d = b_.Duebel();
  // The name without class is used where it is set (not 0), else the material's ordinary text.
  const std::u16string material =
      d.MaterialOhneKlasse() != 0 ? TToStr::MaterialOhneKlasse(d.MaterialOhneKlasse()) : TToStr::Material(d.Material());
  return T(20000663) + u" " + d.KurzBezeichnung() + u", " + material + u", " + d.DuebelGroesse(ctx_.format);
}

double ReportFiller::MaxZugkraft() const {
  // Keeps the sign and starts from the first combination, unlike GroessteLast: -5, -3 and -8 kN
  // give -3, so pure compression does not count as tension in FillNachweise.
  double m = b_.LastKombination(design::lkN, 0);
  for (int i = 1; i < 3; ++i) m = std::max(m, b_.LastKombination(design::lkN, i));
  return m;
}

double ReportFiller::GroessteLast(design::TLastKomponente k) const {
  // Starting at 0 is enough because absolute values are compared: 2, -7 and 4 give 7.
  double m = 0;
  for (int i = 0; i < 3; ++i) m = std::max(m, std::fabs(b_.LastKombination(k, i)));
  return m;
}

// ---------------------------------------------------------------------------
// pictures

QSize ReportFiller::Box(const std::u16string& module, const std::u16string& component) {
  return PictureBox(dll_, module, component);
}

QImage ReportFiller::ProduktBild(QSize box) {
  const design::TProduktLesen produkt = b_.Produkt();
  // Without a chosen product there is no article, and without its picture the rod is not shown
  // alone either.
  if (!produkt) return {};
  const QImage artikel = KatalogBild(produkt.Bilddateiname(), u"Picture");
  if (artikel.isNull()) return {};
  std::u16string stange_name;
  // The rod picture is the chosen anchor rod's own, or a fixed one for reinforcing steel BSt 500
  // S. Otherwise the name stays empty, KatalogBild does not log it, and its result goes into
  // StackArticleAndRod as it is.
  if (const design::TZubehoerteilLesen stange = b_.Ankerstange()) {
    stange_name = stange.Bilddateiname();
  } else if (b_.Duebel().Material() == design::CommonTypes::mtBSt500S) {
    stange_name = u"Ankerstange_Bst500.jpg";
  }
  const QImage stange = KatalogBild(stange_name, u"Picture");
  return ScaleToBox(StackArticleAndRod(artikel, stange), box);
}

void ReportFiller::AddProduktBild(const std::u16string& module, const std::u16string& component, bool master) {
  // The hook runs before the picture is fetched, even where the picture then proves to be missing.
  if (ctx_.beforePicture) ctx_.beforePicture();
  const QImage bild = ProduktBild(Box(module, component));
  if (bild.isNull()) return;
  if (master) {
    dll_.StaticData().AddPicture(component, bild);
  } else {
    P().SetStaticPicture(component, bild);
  }
}

ReportDrawing ReportFiller::Zeichnung(int modus, int ansicht, QSize box, const std::u16string& component) {
  // An empty box means that the template does not know the component; it is skipped without a log
  // line, before the renderer is asked.
  if (box.isEmpty()) return {};
  ReportDrawing bild;
  // The renderer may be unset, which ends like a null image: logged and skipped. The drawing is
  // asked for at kDrawingOversampling times the box and brought to the box's size after cropping.
  if (drawings_) bild = drawings_(ansicht, modus, box * kDrawingOversampling);
  if (bild.image.isNull()) {
    Log(u"No drawing for " + component);
    return {};
  }
  // Cropping comes before scaling, so the white border takes up none of the box.
  return {ScaleToBox(CropWhiteBorder(bild.image), box), bild.notToScale};
}

bool ReportFiller::SetZeichnung(int modus, int ansicht, const std::u16string& component) {
  const QSize box = Box(kCommon, component);
  ReportDrawingCache* cache = ctx_.drawings;
  if (cache) {
    bool nicht_massstaeblich = false;
    // The cached picture was kept under the same design, separators, view, mode and box; `kept`
    // points into the cache and is used at once, before another Find or Keep.
    if (const store::TPicture* kept = cache->Find(b_, ctx_.format, ansicht, modus, box, &nicht_massstaeblich)) {
      P().SetStaticPicture(component, *kept);
      return nicht_massstaeblich;
    }
  }
  const ReportDrawing bild = Zeichnung(modus, ansicht, box, component);
  // A failed drawing is not kept, so the next fill tries it again.
  if (bild.image.isNull()) return false;
  store::TPicture picture = PictureFromImage(bild.image);
  P().SetStaticPicture(component, picture);
  // The picture is moved into the cache, so it has to be set in the section first.
  if (cache) cache->Keep(b_, ctx_.format, ansicht, modus, box, std::move(picture), bild.notToScale);
  return bild.notToScale;
}

void ReportFiller::AddBild(int modus, int ansicht) {
  // The section must exist before its picture is set. SetZeichnung tells whether the drawing needs
  // the note, and only then is a group opened around the section.
  store::TUniversalObject* s = P().AddSubReport(kCommon, u"SubReport_Bild");
  if (SetZeichnung(modus, ansicht, u"Bild_Bild")) MitMassstabHinweis(s);
}

void ReportFiller::AddBilder(int modus_links, int modus_rechts, int ansicht_links, int ansicht_rechts) {
  store::TUniversalObject* s = P().AddSubReport(kCommon, u"SubReport_Bilder");
  // Both pictures are set before the results are joined; calling them inside the || would leave
  // out the right one when the left returns true.
  const bool links = SetZeichnung(modus_links, ansicht_links, u"Bilder_BildLinks");
  const bool rechts = SetZeichnung(modus_rechts, ansicht_rechts, u"Bilder_BildRechts");
  if (links || rechts) MitMassstabHinweis(s);
}

// The picture section just made and the note "* Layout/drawing not to scale"
// (as the design view shows it) in one group.
void ReportFiller::MitMassstabHinweis(store::TUniversalObject* bild) {
  Group();
  // The section was added by the caller before this group was opened and is put in first, so the
  // note stands below the picture.
  Into(bild);
  Into(Section(u"SubReport_Fussnote", {u"Fussnote_Text"}));
  P().AddValues({u"* " + T(20000450)});
  Close();
}

// ---------------------------------------------------------------------------
// section builders

store::TUniversalObject* ReportFiller::Section(const char16_t* name, std::initializer_list<const char16_t*> fields) {
  store::TUniversalObject* s = P().AddSubReport(kCommon, name);
  // AddValues fills the fields in the order in which they are added here, so the field lists of
  // the callers and their rows must agree.
  for (const char16_t* f : fields) P().AddField(f, TFieldDataType::dtText);
  return s;
}

store::TUniversalObject* ReportFiller::AddH1(const std::u16string& text) {
  store::TUniversalObject* s = Section(u"SubReport_H1", {});
  P().SetStaticText(u"H1_Text", text);
  return s;
}

store::TUniversalObject* ReportFiller::AddH2(const std::u16string& text) {
  store::TUniversalObject* s = Section(u"SubReport_H2", {});
  P().SetStaticText(u"H2_Text", text);
  return s;
}

store::TUniversalObject* ReportFiller::AddFormel(const std::u16string& formel) {
  store::TUniversalObject* s = Section(u"SubReport_Formel", {});
  // Step gives the same markup string to the relation sink, so the typeset formula and the checked
  // one are one text.
  P().SetFormel(u"Formel_Bild", formel);
  return s;
}

// Four columns or fewer go into the narrow table, five into the wide one;
// neither has a label column, so the first value fills the first column.
store::TUniversalObject* ReportFiller::AddNachweisTabelle(const std::vector<Col>& cols) {
  const bool neu = cols.size() > 4;
  const std::u16string prefix = neu ? u"NachweisTabelleNeu" : u"NachweisTabelle";
  store::TUniversalObject* s = P().AddSubReport(kCommon, u"SubReport_" + prefix);
  const size_t n = neu ? 5 : 4;
  for (size_t i = 1; i <= n; ++i) {
    // All columns are declared even when fewer values follow; the ones left over get no value.
    P().AddField(prefix + u"_Wert" + platform::Utf8ToUtf16(std::to_string(i)), TFieldDataType::dtText);
  }
  std::vector<std::u16string> values;
  // A sixth column would not be printed, so callers spread longer lists over several tables.
  for (size_t i = 0; i < cols.size() && i < n; ++i) {
    P().SetStaticText(prefix + u"_HeadFormelbezeichnungRTF" + platform::Utf8ToUtf16(std::to_string(i + 1)),
                      Label(cols[i].label));
    values.push_back(cols[i].value);
  }
  P().AddValues(values);
  return s;
}

store::TUniversalObject* ReportFiller::AddRandTabelle() {
  store::TUniversalObject* s =
      Section(u"SubReport_NachweisTabelleNeu",
              {u"NachweisTabelleNeu_BezeichnungRTF", u"NachweisTabelleNeu_Einheit", u"NachweisTabelleNeu_Wert1",
               u"NachweisTabelleNeu_Wert2", u"NachweisTabelleNeu_Wert3", u"NachweisTabelleNeu_Wert4"});
  // The four heads give the order left, right, bottom, top, which must agree with `relevant`,
  // `raender` and `rand_texte` in FillQuerNachweise; text 20000711 stands before 20000710.
  P().SetStaticText(u"NachweisTabelleNeu_HeadFormelbezeichnungRTF1", T(20000708));
  P().SetStaticText(u"NachweisTabelleNeu_HeadFormelbezeichnungRTF2", T(20000709));
  P().SetStaticText(u"NachweisTabelleNeu_HeadFormelbezeichnungRTF3", T(20000711));
  P().SetStaticText(u"NachweisTabelleNeu_HeadFormelbezeichnungRTF4", T(20000710));
  return s;
}

void ReportFiller::Step(const std::u16string& h1, const std::u16string& h2, const std::u16string& formel,
                        std::initializer_list<std::vector<Col>> tables) {
  // Every part is optional: an empty heading, an empty formula or no table leaves out its section.
  Group();
  if (!h1.empty()) Into(AddH1(h1));
  if (!h2.empty()) Into(AddH2(h2));
  if (!formel.empty()) Into(AddFormel(formel));
  for (const auto& t : tables) Into(AddNachweisTabelle(t));
  Close();
  // Recorded before the relation is handed on, since it belongs under this step's own headings or,
  // where they are empty, under those of an earlier step.
  Headings(h1, h2);
  if (!ctx_.relations) return;
  // The values as the tables print them (a table prints four columns, or
  // five in its wide form).
  std::vector<PrintedValue> values;
  for (const auto& t : tables) {
    // The same limit as in AddNachweisTabelle; the two must change together, or the check would be
    // given values that are not on the page.
    const size_t n = t.size() > 4 ? 5 : 4;
    for (size_t i = 0; i < t.size() && i < n; ++i) values.push_back({std::u16string(t[i].label), t[i].value});
  }
  Relation(Heading(), formel, std::move(values));
}

// ---------------------------------------------------------------------------
// master

void ReportFiller::FillMaster() {
  // The module is named first; the texts and the picture that follow give just their component.
  dll_.StaticData().AddModule(kMaster);
  FillTitle();
  FillHeader();
  FillFooter();
}

void ReportFiller::FillTitle() {
  using design::TProjektText;
  AddProduktBild(kMaster, u"Title_DuebelBild", true);
  Text(u"Title_Ankerbemessung", T(20000611));
  Text(u"Title_Duebel", DuebelTitel());
  Text(u"Title_ApplicationInfo", T(20000336) + u" " + version_);
  Text(u"Title_ProjektNummerLabel", T(20000317));
  Text(u"Title_ProjektLabel", T(20000318));
  Text(u"Title_BauteilLabel", T(20000319));
  Text(u"Title_OrtLabel", T(20000320));
  Text(u"Title_TerminLabel", T(20000321));
  Text(u"Title_BemerkungenLabel", T(20000322));
  Text(u"Title_ProjektNummer", b_.ProjektText(design::Projekt_Nummer));
  Text(u"Title_Projekt", b_.ProjektText(design::Projekt_Name));
  Text(u"Title_Bauteil", b_.ProjektText(design::Projekt_Objekt));
  Text(u"Title_Ort", b_.ProjektText(design::Projekt_Ort));
  Text(u"Title_Termin", b_.ProjektText(design::Projekt_Termin));
  Text(u"Title_BemerkungenMemo", b_.ProjektText(design::Projekt_Bemerkungen));

  Text(u"Title_Projektdaten", T(20000316));
  Text(u"Title_Bauherr", T(20000323));
  Text(u"Title_Planer", T(20000330));
  Text(u"Title_Firma", T(20000331));
  // One line of a party's address block: the component suffixes of its label and of its value, the
  // label's text and where the value lies among the project texts.
  struct Zeile {
    const char16_t* label;
    const char16_t* value;
    int32_t text;
    int32_t offset;  // from the party's name text
  };
  static constexpr Zeile kZeilen[] = {{u"Firma", u"Firma", 20000324, 0},
                                      {u"Ansprechpartner", u"Ansprechpartner", 20000325, 1},
                                      {u"Adresse", u"AdressMemo", 20000326, 2},
                                      {u"Telefon", u"Telefon", 20000327, 3},
                                      {u"Fax", u"Fax", 20000328, 4},
                                      {u"Email", u"Email", 20000329, 5}};
  static constexpr std::pair<const char16_t*, design::TProjektText> kParteien[] = {
      {u"Bauherr", design::Bauherr_Name}, {u"Planer", design::Planer_Name}, {u"Firma", design::Firma_Name}};
  for (const auto& [partei, name] : kParteien) {
    for (const Zeile& z : kZeilen) {
      // Six lines for each of three parties: "Title_LabelBauherrFax" is the fax label of the first
      // one.
      dll_.StaticData().AddText(std::u16string(u"Title_Label") + partei + z.label, T(z.text));
    }
  }
  for (const auto& [partei, name] : kParteien) {
    for (const Zeile& z : kZeilen) {
      // The cast relies on the six texts of a party following its name in the enumeration in the
      // order of kZeilen: Planer_Name + 3 is the planner's telephone.
      dll_.StaticData().AddText(std::u16string(u"Title_") + partei + z.value,
                                b_.ProjektText(static_cast<TProjektText>(name + z.offset)));
    }
  }
}

void ReportFiller::FillHeader() {
  Text(u"Header_ProjektNummerLabel", T(20000317));
  Text(u"Header_ProjektNummer", b_.ProjektText(design::Projekt_Nummer));
  Text(u"Header_ProjektLabel", T(20000318));
  Text(u"Header_Projekt", b_.ProjektText(design::Projekt_Name));
  Text(u"Header_Seite", T(20000602));
  Text(u"Header_ApplicationInfoLabel", T(20000339));
  Text(u"Header_ApplicationInfo", version_);
  Text(u"Header_Beschreibung", T(20000611) + u" " + DuebelTitel());
}

void ReportFiller::FillFooter() {
  Text(u"Footer_Velta", T(20000663));
  Text(u"Footer_Velta2", T(20000664));
  Text(u"Footer_Adresse", T(20000665));
  Text(u"Footer_Adresse2", T(20000666));
  Text(u"Footer_PhoneLabel", T(20000671));
  Text(u"Footer_Phone", T(20000667));
  Text(u"Footer_FaxLabel", T(20000328));
  Text(u"Footer_Fax", T(20000668));
  Text(u"Footer_Email", T(20000669));
  Text(u"Footer_Website", T(20000670));
}

// ---------------------------------------------------------------------------
// anchor overview, input values, loads, internal forces, notes

void ReportFiller::FillProdukt() {
  const design::TDuebelLesen d = b_.Duebel();
  const design::TErgebnis& e = b_.Ergebnis();
  const std::u16string titel = DuebelTitel();

  // The group covers the anchor's overview, the article and the anchor rod; the accessories follow
  // outside it.
  Group();
  Into(AddH1(T(20000646)));
  store::TUniversalObject* duebel = Section(u"SubReport_Duebel", {});
  P().SetStaticText(u"Duebel_Titel", titel);
  P().SetStaticText(u"Duebel_TypLabel", T(20000520));
  P().SetStaticText(u"Duebel_VerfahrenLabel", T(20000364));
  P().SetStaticText(u"Duebel_ZulassungLabel", T(20000525));
  P().SetStaticText(u"Duebel_VerankerungstiefeLabel", T(20000454));
  P().SetStaticText(u"Duebel_BohrerdurchmesserLabel", T(20000521));
  Into(duebel);
  AddProduktBild(kCommon, u"Duebel_Bild", false);
  P().SetStaticText(u"Duebel_Typ", TToStr::DuebelTyp(d.Typ()));
  P().SetStaticText(u"Duebel_Verfahren", TToStr::Verfahren(d.Bemessungsverfahren()));
  P().SetStaticText(u"Duebel_Zulassung", d.Zulassung().empty() ? u"-" : d.Zulassung());
  // The depth is read from the result record, while the drill diameter below is read from the
  // anchor.
  P().SetStaticText(u"Duebel_Verankerungstiefe", Gmm(e.hef));
  P().SetStaticText(u"Duebel_Bohrerdurchmesser", Gmm(d.do_()));

  if (b_.HatDuebelProdukte()) {
    const design::TProduktLesen p = b_.Produkt();
    const std::u16string artikel_name = p.ItemName() + u" " + InLanguage(p.Bezeichnung());
    const double dnom = d.GetDouble(design::DuebelId::dnom);
    Into(Section(u"SubReport_Artikel", {u"Artikel_Bezeichnung", u"Artikel_Nummer", u"Artikel_Typ",
                                        u"Artikel_Durchmesser", u"Artikel_Laenge", u"Artikel_Tiefe"}));
    P().SetStaticText(u"Artikel_Header", T(20000522));
    // The heads differ by anchor type in the name, diameter, length and depth columns; the
    // diameter head comes as a string because "dnom" is no language text.
    auto heads = [&](int32_t bez, std::u16string durchmesser, int32_t laenge, int32_t tiefe) {
      P().SetStaticText(u"Artikel_BezeichnungHeader", T(bez));
      P().SetStaticText(u"Artikel_NummerHeader", T(20000650));
      P().SetStaticText(u"Artikel_TypHeader", T(20000520));
      P().SetStaticText(u"Artikel_DurchmesserHeader", durchmesser);
      P().SetStaticText(u"Artikel_LaengeHeader", T(laenge));
      P().SetStaticText(u"Artikel_TiefeHeader", T(tiefe));
    };
    const bool tr029 = d.Bemessungsverfahren() == design::bvTR029;
    switch (d.Typ()) {
      case design::dtSpreizKraft:
        heads(20000652, u"dnom", 20000719, 20000557);
        // The last column is p.tfix() here and p.h0() for the next type, each under a head of its
        // own.
        P().AddValues({artikel_name, p.Bestellnummer(), p.Info(), Gmm(dnom), Dmm(p.Laenge()), Dmm(p.tfix())});
        break;
      case design::dtSpreizWeg:
        heads(20000652, u"dnom", 20000719, 20000556);
        P().AddValues({artikel_name, p.Bestellnummer(), p.Info(), Gmm(dnom), Dmm(p.Laenge()), Dmm(p.h0())});
        break;
      case design::dtVerbund:
        if (tr029) {
          // With TR 029 the columns after the type hold millilitres: the cartridge's size, the
          // mortar for all holes and the mortar for one hole.
          heads(20000437, T(20000438), 20000732, 20000733);
          // Required = holes x per hole, as printed.
          const design::TMoertelAngabe ml = design::MoertelAngabe(e.Kartusche);
          P().AddValues({artikel_name, p.Bestellnummer(), p.Info(), Dml(p.KartuschenGroesse()), Dml(ml.AlleLoecher),
                         Dml(ml.ProLoch)});
        } else {
          heads(20000726, u"dnom", 20000719, 20000556);
          P().AddValues({artikel_name, p.Bestellnummer(), p.Info(), Gmm(d.d()), Dmm(p.Laenge()), Dmm(p.h0())});
        }
        break;
      default: break;
    }

    if (const design::TZubehoerteilLesen s = b_.Ankerstange()) {
      Into(Section(u"SubReport_ArtikelAnkerstange", {u"Ankerstange_Bezeichnung", u"Ankerstange_Nummer",
                                                     u"Ankerstange_Typ", u"Ankerstange_Laenge", u"Ankerstange_Tiefe"}));
      P().SetStaticText(u"Ankerstange_BezeichnungHeader", T(20000435));
      P().SetStaticText(u"Ankerstange_NummerHeader", T(20000650));
      P().SetStaticText(u"Ankerstange_TypHeader", T(20000520));
      P().SetStaticText(u"Ankerstange_LaengeHeader", T(20000719));
      P().SetStaticText(u"Ankerstange_TiefeHeader", T(20000557));
      std::u16string nutzbar;
      if (tr029) {
        double l = s.tfix();
        // A tfix below 1 counts as not given: the usable length is then the rod's length less
        // UeberstandsLaenge and h_ef, at least 0. 160 mm less 10 and 110 leaves 40 mm.
        if (s.tfix() < 1) l = std::max(0.0, s.Laenge() - s.UeberstandsLaenge() - e.hef);
        nutzbar = Gmm(l);
      } else {
        nutzbar = Dmm(s.tfix());
      }
      P().AddValues(
          {s.ItemName() + u" " + InLanguage(s.Bezeichnung()), s.Bestellnummer(), s.Info(), Dmm(s.Laenge()), nutzbar});
    }
  }
  Close();

  const std::vector<design::TZubehoerteilLesen>& zubehoer = b_.ProduktZubehoer();
  if (!zubehoer.empty()) {
    Section(u"SubReport_Zubehoer", {});
    P().SetStaticText(u"Zubehoer_Header", T(20000731));
    FillZubehoer(zubehoer);
  }
}

void ReportFiller::FillZubehoer(const std::vector<design::TZubehoerteilLesen>& zubehoer) {
  // The accessories' pictures within the report's total, as the others.
  ReportContext ctx = ctx_;
  // Points at the caller's store or this fill's own, so AddZubehoerNeu makes none itself; the
  // copied context is needed just for this call.
  ctx.pictures = &Bilder();
  AddZubehoerNeu(dll_, zubehoer, ctx);
}

void ReportFiller::FillEingabewerte() {
  Group();
  Into(AddH1(T(20000347)));
  Into(Section(u"SubReport_EingabewerteNeu",
               {u"EingabewerteNeu_Header", u"EingabewerteNeu_Label", u"EingabewerteNeu_Formelzeichen",
                u"EingabewerteNeu_Wert", u"EingabewerteNeu_Einheit"}));
  // The heading is given with every row; rows without a symbol pass an empty text so that the
  // later cells keep their columns.
  auto row = [&](const std::u16string& header, const std::u16string& label, std::u16string_view symbol,
                 const std::u16string& value, std::u16string unit) {
    const std::u16string sym = symbol.empty() ? std::u16string() : Label(symbol);
    if (unit.empty()) {
      P().AddValues({header, label, sym, value});
    } else {
      P().AddValues({header, label, sym, value, unit});
    }
  };
  const std::u16string mm = u"mm";
  // The decimals of the input fields that are not carried whole: the plate
  // thickness takes two, the profile's angle one.
  namespace I = design::EingabeId;
  const design::TEingabeLesen ein = b_.Eingabe();
  const std::u16string platte = T(20000278);
  row(platte, T(20000520), u"", TToStr::StahlMaterial(b_.StahlMaterial()), u"");
  row(platte, T(20000631), u"f_yk", Eingabe(I::StahlStreckgrenze, b_.StahlStreckgrenze(), 2), u"N/mm²");
  row(T(20000282), T(20000283), u"", design::GetBewehrungsAbstandText(b_.Dicht()), u"");
  row(T(20000282), T(20000284), u"", TToStr::Bewehrung(b_.Bewehrung()), u"");
  const std::u16string rand = T(20000303) + u" / " + T(20000304);
  const std::u16string randabstand = T(20000627) + u" ";
  // An edge distance is printed only for an edge that exists; a missing edge gets no row.
  if (b_.RandLinks()) row(rand, randabstand + T(20000509), u"c_xp", Eingabe(I::c_links, b_.RandAbstandLinks(), 2), mm);
  if (b_.RandRechts()) {
    row(rand, randabstand + T(20000510), u"c_xn", Eingabe(I::c_rechts, b_.RandAbstandRechts(), 2), mm);
  }
  if (b_.RandOben()) row(rand, randabstand + T(20000511), u"c_yp", Eingabe(I::c_oben, b_.RandAbstandOben(), 2), mm);
  if (b_.RandUnten()) {
    row(rand, randabstand + T(20000512), u"c_yn", Eingabe(I::c_unten, b_.RandAbstandUnten(), 2), mm);
  }
  row(rand, T(20000304), u"h", Eingabe(I::h, b_.Betondicke(), 2), mm);
  row(T(20000305), T(20000483), u"s_x", Eingabe(I::sx, b_.AchsAbstandX(), 2), mm);
  row(T(20000305), T(20000483), u"s_y", Eingabe(I::sy, b_.AchsAbstandY(), 2), mm);
  row(T(20000279), T(20000280), u"", TToStr::Festigkeitsklasse(b_.Festigkeitsklasse()), u"");
  row(T(20000279), T(20000281), u"", design::GetGerissenText(b_.Gerissen()), u"");
  row(T(20000302), T(20000624), u"", TToStr::DuebelGruppe(b_.DuebelGruppe()), u"");
  const std::u16string abm = T(20000306);
  row(abm, T(20000628), u"a", Eingabe(I::AnkerplattenBreite, b_.AnkerplattenBreite(), 2), mm);
  row(abm, T(20000630), u"b", Eingabe(I::AnkerplattenLaenge, b_.AnkerplattenLaenge(), 2), mm);
  // The text in brackets depends on whether the plate's thickness is calculated by the design or
  // not.
  row(abm, T(20000629) + u" (" + T(b_.BerechneAnkerplattenDicke() ? 20000716 : 20000715) + u")", u"t",
      Eingabe(I::AnkerplattenDicke, b_.AnkerplattenDicke(), 2), mm);
  row(T(20000307), T(20000639), u"x", Eingabe(I::GruppenPositionX, b_.GruppenPositionX(), 2), mm);
  row(T(20000307), T(20000639), u"y", Eingabe(I::GruppenPositionY, b_.GruppenPositionY(), 2), mm);
  // The last argument is the decimals for a value not carried whole: one for the profile, two for
  // the group's position.
  row(T(20000720), T(20000639), u"x", Eingabe(I::ProfilPositionX, b_.ProfilPositionX(), 1), mm);
  row(T(20000720), T(20000639), u"y", Eingabe(I::ProfilPositionY, b_.ProfilPositionY(), 1), mm);
  row(T(20000720), T(20000291), u"α", Eingabe(I::ProfilWinkel, b_.ProfilWinkel(), 1), u"°");
  const std::u16string montage = T(20000313);
  row(montage, T(20000632), u"m", Eingabe(I::e1, b_.MontageAbstand(), 2), mm);
  // Printed with one fixed decimal and no unit, so 2 shows as "2.0" where the separator is a
  // point.
  row(montage, T(20000643), u"αM", F(b_.Einspanngrad(), 1), u"");
  row(montage, T(20000315), u"", T(ein.Geklemmt() ? 20000426 : 20000427), u"");
  row(montage, T(20000314), u"", T(ein.Unterfuettert() ? 20000426 : 20000427), u"");
  Close();

  // The drawings follow the group as sections of their own.
  AddBild(0, 0);
  AddBilder(0, 0, 1, 2);
}

void ReportFiller::FillLasten() {
  Group();
  Into(AddH1(T(20000308)));
  struct Zeile {
    const char16_t* label;
    const char16_t* unit;
    // Takes the records' N and N·mm to the printed kN and kNm: 1e6 N·mm are 1 kNm.
    double teiler;
  };
  static constexpr Zeile kZeilen[] = {{u"N", u"[kN]", 1e3},    {u"V_x", u"[kN]", 1e3},  {u"V_y", u"[kN]", 1e3},
                                      {u"M_x", u"[kNm]", 1e6}, {u"M_y", u"[kNm]", 1e6}, {u"M_z", u"[kNm]", 1e6}};
  if (b_.LastArt() == design::laCharakteristisch) {
    const std::u16string lk = T(20000685), g = T(20000638), q = T(20000637);
    // The three load combinations as formulas, with the names in the current language. With G =
    // 10, Q = 5, γ_g = 1.35 and γ_q = 1.5 they give 21, 17.5 and 13.5.
    const std::u16string formeln[3] = {u"{" + lk + u" 1}={{{{γ}_{g}}.{" + g + u"}}+{{{γ}_{q}}.{" + q + u"}}}",
                                       u"{" + lk + u" 2}={{{1}.{" + g + u"}}+{{{γ}_{q}}.{" + q + u"}}}",
                                       u"{" + lk + u" 3}={{{γ}_{g}}.{" + g + u"}}"};
    for (const std::u16string& f : formeln) Into(AddFormel(f));
    Into(Section(u"SubReport_Zwischenwerte", {u"Zwischenwerte_LabelRTF", u"Zwischenwerte_Operator",
                                              u"Zwischenwerte_Value", u"Zwischenwerte_Einheit"}));
    P().AddValues({Label(u"γ_g"), u"=", Last(b_.gamma_g())});
    P().AddValues({Label(u"γ_q"), u"=", Last(b_.gamma_q())});
    Into(Section(u"SubReport_LastTabelle",
                 {u"LastTabelle_BezeichnungRTF", u"LastTabelle_Einheit", u"LastTabelle_Text1", u"LastTabelle_Text2",
                  u"LastTabelle_Text3", u"LastTabelle_Text4", u"LastTabelle_Text5"}));
    P().SetStaticText(u"LastTabelle_Head1", T(20000638));
    P().SetStaticText(u"LastTabelle_Head2", T(20000637));
    P().SetStaticText(u"LastTabelle_Head3", T(20000686));
    P().SetStaticText(u"LastTabelle_Head4", T(20000687));
    P().SetStaticText(u"LastTabelle_Head5", T(20000688));
    const double gs[] = {b_.LastN_g(), b_.LastVx_g(), b_.LastVy_g(), b_.LastMx_g(), b_.LastMy_g(), b_.LastMz_g()};
    const double qs[] = {b_.LastN_q(), b_.LastVx_q(), b_.LastVy_q(), b_.LastMx_q(), b_.LastMy_q(), b_.LastMz_q()};
    for (int z = 0; z < 6; ++z) {
      // The rows follow the components' order N, Vx, Vy, Mx, My, Mz.
      auto kombi = [&](int i) { return b_.LastKombination(static_cast<design::TLastKomponente>(z), i); };
      const double t = kZeilen[z].teiler;
      // The combinations are printed as the snapshot gives them, not summed up here, so the
      // relations below compare the two.
      const std::vector<std::u16string> zeile = {Label(kZeilen[z].label), kZeilen[z].unit,    Last(gs[z] / t),
                                                 Last(qs[z] / t),         Last(kombi(0) / t), Last(kombi(1) / t),
                                                 Last(kombi(2) / t)};
      P().AddValues(zeile);
      // Each combination's formula holds in each row: the formula's names
      // are those of the row's columns.
      const std::u16string einheit = std::u16string(u" ") + kZeilen[z].unit;
      // The names are built from the same strings as the formulas, since the check finds a symbol
      // by its exact spelling; the unit follows after a blank and is cut off there.
      std::vector<PrintedValue> werte = {{u"γ_g", Last(b_.gamma_g())},     {u"γ_q", Last(b_.gamma_q())},
                                         {g + einheit, zeile[2]},          {q + einheit, zeile[3]},
                                         {lk + u" 1" + einheit, zeile[4]}, {lk + u" 2" + einheit, zeile[5]},
                                         {lk + u" 3" + einheit, zeile[6]}};
      // Six rows times three formulas give 18 relations; a row's heading is the table's title and
      // the row's label.
      for (const std::u16string& f : formeln) Relation(T(20000308) + u" / " + kZeilen[z].label, f, werte);
    }
  } else {
    Into(Section(u"SubReport_LastTabelle",
                 {u"LastTabelle_BezeichnungRTF", u"LastTabelle_Einheit", u"LastTabelle_Text1", u"LastTabelle_Text2",
                  u"LastTabelle_Text3", u"LastTabelle_Text4", u"LastTabelle_Text5"}));
    P().SetStaticText(u"LastTabelle_Head1", T(20000636));
    // Design loads are given as such, so one column is filled and there is nothing to combine or
    // to check.
    const double ds[] = {b_.LastN_d(), b_.LastVx_d(), b_.LastVy_d(), b_.LastMx_d(), b_.LastMy_d(), b_.LastMz_d()};
    for (int z = 0; z < 6; ++z) {
      P().AddValues({Label(kZeilen[z].label), kZeilen[z].unit, Last(ds[z] / kZeilen[z].teiler)});
    }
  }
  Close();
  // The drawing with the loads follows the group as a section of its own.
  AddBild(1, 0);
}

// Each anchor's largest tension and shear of the load combinations; with
// characteristic loads each beside the combination it comes from ("LCC2"),
// since the two may come from different ones.
void ReportFiller::FillSchnittkraefte() {
  Group();
  Into(AddH1(T(20000640)));
  Into(Section(u"SubReport_Schnittkraefte",
               {u"Schnittkraefte_Anker", u"Schnittkraefte_Normalkraft", u"Schnittkraefte_Querkraft",
                u"Schnittkraefte_NormalkraftKombination", u"Schnittkraefte_QuerkraftKombination"}));
  P().SetStaticText(u"Schnittkraefte_AnkerHeader", T(20000652));
  P().SetStaticText(u"Schnittkraefte_NormalKraftHeader", T(20000653) + u" [kN]");
  P().SetStaticText(u"Schnittkraefte_QuerkraftHeader", T(20000641) + u" [kN]");
  const bool kombinationen = b_.LastArt() == design::laCharakteristisch;
  // The two columns for the combination get their heads only with characteristic loads; otherwise
  // their cells are empty too.
  if (kombinationen) {
    P().SetStaticText(u"Schnittkraefte_NormalkraftKombinationHeader", T(text::kKombination));
    P().SetStaticText(u"Schnittkraefte_QuerkraftKombinationHeader", T(text::kKombination));
  }
  // "LCC1" to "LCC3"; "-" for a force of 0, which no combination gives.
  auto kombination = [&](int32_t k) -> std::u16string {
    if (!kombinationen) return {};
    // The texts of the three combinations follow each other from 20000686 on; FillLasten heads its
    // columns with the same ones.
    return k >= 0 && k <= 2 ? T(20000686 + k) : u"-";
  };
  const std::vector<design::TAnkerWerte>& anker = b_.Anker();
  for (size_t i = 0; i < anker.size(); ++i) {
    const design::TAnkerWerte& a = anker[i];
    // Anchors are numbered from 1 in the order of the design's list; the forces are held in N and
    // printed in kN.
    P().AddValues({platform::Utf8ToUtf16(std::to_string(i + 1)), F2(a.MaxKraft / 1000), F2(a.MaxQuerKraft / 1000),
                   kombination(a.KraftKombination), kombination(a.QuerKraftKombination)});
  }
  Close();
}

void ReportFiller::FillHinweise() {
  Section(u"SubReport_Hinweise", {u"Hinweise_Aufzaehlungszeichen", u"Hinweise_Text"});
  P().SetStaticText(u"Hinweise_Header", T(20000654));
  // These four notes are printed for every design; the ones below depend on it.
  for (int32_t id : {20000658, 20000659, 20000660, 20000714}) P().AddValues({u"-", T(id)});
  const design::TDuebelLesen d = b_.Duebel();
  // The note is left out when the anchor's document of this kind cannot be found.
  if (!design::FindDocument(d.GetStringMultilang(design::DuebelId::Sicherheitsbestimmungen)).empty()) {
    P().AddValues({u"-", T(20000713)});
  }
  const double n = b_.LastN_d();
  // Compression under the plate can come from a negative normal force, a tension force with the
  // profile off the centre or a bending moment. It calls for the note when the plate stands off
  // without being underfilled.
  const bool druck = n < 0 || (n > 0 && (b_.ProfilPositionX() != 0 || b_.ProfilPositionY() != 0)) ||
                     b_.LastMx_d() != 0 || b_.LastMy_d() != 0;
  if (b_.Abstandsmontage() && !b_.Eingabe().Unterfuettert() && druck) P().AddValues({u"-", T(20000729)});
  if (b_.AnkerplattenUeberstand()) P().AddValues({u"-", T(20000737)});
}

// ---------------------------------------------------------------------------
// verifications

void ReportFiller::FillNachweise() {
  // A bending moment puts some anchors in tension even without a normal force, and torsion puts
  // them in shear, so both open their checks. Compression alone does not.
  const bool zug = MaxZugkraft() > 0 || MaxMoment() != 0;
  const bool quer = MaxQuerkraft() != 0 || Torsion() != 0;
  if (zug) FillZugNachweise();
  if (quer) FillQuerNachweise();
  if (zug && quer) FillInteraktion();

  // The verdict is taken from the result as a whole, not from the steps printed above.
  const bool ok = design::ErgebnisErfuellt(b_.Ergebnis());
  Section(u"SubReport_NachweisOk", {});
  if (ok) {
    P().SetStaticText(u"NachweisOK_Label", T(20000468) + u"!");
  } else {
    P().SetStaticText(u"NachweisNichtOK_Label", T(20000467) + u"!");
  }
}

// The cone's group resistance over the projected area `acn` (cm²): that of
// the tensioned anchors in the tension checks, of the anchors loaded in shear
// in the pry-out check.
void ReportFiller::KegelSchritt(const std::u16string& h2, const design::TBetonausbruch& c, double acn, double acn0,
                                double nrkcg) {
  auto f3 = [&](double v) { return F(v, 3); };
  // The factors ψ come from the record, while the areas and the result are parameters because the
  // pry-out check has its own. With N^0_Rk,c = 50, areas of 1350 and 900 and all factors 1 the
  // step gives 75.
  Step(u"", h2,
       u"{{{N}^{g}}_{Rk,c}}={{{{N}^{0}}_{Rk,c}}.{{{{A}_{c,N}}over{{{A}^{0}}_{c,N}}}.{{{ψ}_{s,N}}.{{{ψ}_{re,N}}."
       u"{{ψ}_{ec,N}}}}}}",
       {{{u"N^0_Rk,c [kN]", F2(c.NRkc0)},
         {u"A_c,N [cm²]", F2(acn)},
         {u"A^0_c,N [cm²]", F2(acn0)},
         {u"ψ_s,N", f3(c.PsisN)},
         {u"ψ_re,N", f3(c.PsireN)}},
        {{u"ψ_ec,N", f3(c.PsiecN)}, {u"N^g_Rk,c [kN]", F2(nrkcg)}}});
}

// The bond's group resistance (TR 029) over the projected area `apn` (cm²),
// likewise.
void ReportFiller::VerbundSchritt(const design::THerausziehenUndBetonausbruch& p, double apn, double nrkpg) {
  auto f3 = [&](double v) { return F(v, 3); };
  // Eight values, so five go into the wide table and three into a narrow one. A^0_p,N and the
  // factors are the tension check's in both uses.
  Step(u"", u"",
       u"{{{N}^{g}}_{Rk,p}}={{{{N}^{0}}_{Rk,p}}.{{{{A}_{p,N}}over{{{A}^{0}}_{p,N}}}.{{{ψ}_{s,Np}}.{{{ψ}_{g,Np}}."
       u"{{{ψ}_{ec,Np}}.{{ψ}_{re,Np}}}}}}}",
       {{{u"N^0_Rk,p [kN]", F2(p.NRkp0)},
         {u"A_p,N [cm²]", F2(apn)},
         {u"A^0_p,N [cm²]", F2(p.ApN0)},
         {u"ψ_s,Np", f3(p.PsiNp)},
         {u"ψ_g,Np", f3(p.PsigNp)}},
        {{u"ψ_ec,Np", f3(p.PsiecNp)}, {u"ψ_re,Np", f3(p.PsireNp)}, {u"N^g_Rk,p [kN]", F2(nrkpg)}}});
}

void ReportFiller::FillZugNachweise() {
  // Steel, pull-out, concrete cone and splitting in turn, each leading from the characteristic
  // resistance over its design value to the utilisation. A heading is given at the first step of a
  // check and stays in force for those that follow.
  const design::TZuglast& z = b_.Ergebnis().Zuglast;
  const design::TDuebelLesen d = b_.Duebel();
  const bool tr029 = d.Bemessungsverfahren() == design::bvTR029;
  auto f3 = [&](double v) { return F(v, 3); };

  // steel
  const auto& s = z.Stahlversagen;
  Step(T(20000443), T(20000377), u"{{{N}^{h}}_{Rd,s}}={{{{N}^{h}}_{Rk,s}}over{{γ}_{M,s}}}",
       {{{u"N^h_Rk,s [kN]", F2(s.NRksh)}, {u"γ_M,s", F2(s.GammaMs)}, {u"N^h_Rd,s [kN]", F2(s.NRdsh)}}});
  // BetaN is held in percent: 30 kN over 60 kN prints as 50.00, which the relation check reads as
  // 0.5.
  Step(u"", u"", u"{{β}_{N}}={{{{N}^{h}}_{Sd}}over{{{N}^{h}}_{Rd,s}}}",
       {{{u"N^h_Sd [kN]", F2(s.NSdh)}, {u"N^h_Rd,s [kN]", F2(s.NRdsh)}, {u"β_N [%]", F2(s.BetaN)}}});

  if (tr029) {
    // With d = 12, h_ef = 100, τ_Rk = 10 and ψ_c = 1 the first step gives π · 12 · 100 · 10 =
    // 37,699 N, printed as 37.70 kN; areas, factors and γ_M,p follow in the next steps.
    const auto& p = z.HerausziehenUndBetonausbruch;
    // The bond strength as the concrete class raises it (ψ_c).
    Step(u"", T(20000657), u"{{{N}^{0}}_{Rk,p}}={{π}.{{d}.{{{h}_{ef}}.{{{τ}_{Rk}}.{{ψ}_{c}}}}}}",
         {{{u"π", f3(std::numbers::pi)},
           {u"d [mm]", F(p.d, 0)},
           {u"h_ef [mm]", F(p.hef, 0)},
           {u"τ_Rk [N/mm²]", F2(p.TauRk)},
           {u"ψ_c", F2(b_.psi_c())}},
          {{u"N^0_Rk,p [kN]", F2(p.NRkp0)}}});
    VerbundSchritt(p, p.ApN, p.NRkp);
    Step(u"", u"", u"{{{N}^{g}}_{Rd,p}}={{{{N}^{g}}_{Rk,p}}over{{γ}_{M,p}}}",
         {{{u"N^g_Rk,p [kN]", F2(p.NRkp)}, {u"γ_M,p", F2(p.GammaMp)}, {u"N^g_Rd,p [kN]", F2(p.NRdp)}}});
    // NSd is held in N in this record and divided here, while its resistances are already in kN.
    Step(u"", u"", u"{{β}_{N}}={{{{N}^{g}}_{Sd}}over{{{N}^{g}}_{Rd,p}}}",
         {{{u"N^g_Sd [kN]", F2(p.NSd / 1000)}, {u"N^g_Rd,p [kN]", F2(p.NRdp)}, {u"β_N [%]", F2(p.BetaN)}}});
  } else if (z.Herausziehen.IsRelevant) {
    const auto& p = z.Herausziehen;
    // Pull-out for the other methods; the step is left out when the check did not apply. ψ_c
    // enters with the design value here: 30 · 1.1 / 1.5 = 22.
    Step(u"", T(20000380), u"{{{N}^{h}}_{Rd,p}}={{{{{N}^{h}}_{Rk,p}}.{{ψ}_{c}}}over{{γ}_{M,p}}}",
         {{{u"N^h_Rk,p [kN]", F2(p.NRkph)},
           {u"ψ_c", F2(p.Psic)},
           {u"γ_M,p", F2(p.GammaMp)},
           {u"N^h_Rd,p [kN]", F2(p.NRdph)}}});
    Step(u"", u"", u"{{β}_{N}}={{{{N}^{h}}_{Sd}}over{{{N}^{h}}_{Rd,p}}}",
         {{{u"N^h_Sd [kN]", F2(p.NSdh)}, {u"N^h_Rd,p [kN]", F2(p.NRdph)}, {u"β_N [%]", F2(p.BetaN)}}});
  }

  // concrete cone
  const auto& c = z.Betonausbruch;
  const bool ohne_n0 = d.Typ() == design::dtVerbund && d.Bemessungsverfahren() == design::bvETAG001CA;
  // The index selects among the consecutive identifiers from NRkc_fi30 on; the test for >= 0 below
  // comes first because -1 would address the one before.
  const int feuer = FeuerStufe();
  if (ohne_n0) {
    // Prints the heading alone, without a formula for N^0_Rk,c; it still becomes the heading of
    // the steps that follow.
    Step(u"", T(20000393), u"", {});
  } else if (feuer >= 0 && d.GetDouble(design::DuebelId::NRkc_fi30 + feuer) != 0) {
    // With fire the approval's value, where it gives one.
    Step(u"", T(20000393), u"", {{{u"N^0_Rk,c [kN]", F2(c.NRkc0)}}});
  } else {
    // With fire the cold value times h_ef / 200 (at most 1), and 0.8 after
    // 120 minutes.
    const std::u16string kalt = feuer == 3 ? u"{{k}_{1}}.{{{{h}_{ef}}^{1,5}}.{{sqrt{{f}_{ck,cube}}}.{0,8}}}"
                                           : u"{{k}_{1}}.{{{{h}_{ef}}^{1,5}}.{sqrt{{f}_{ck,cube}}}}";
    // Cold, with k_1 = 7.2, h_ef = 100 and f_ck,cube = 25: 7.2 · 1000 · 5 = 36,000 N, printed as
    // 36.00 kN. With fire the same depth brings the factor min(1, 100 / 200) = 0.5.
    Step(u"", T(20000393),
         feuer < 0 ? u"{{{N}^{0}}_{Rk,c}}={" + kalt + u"}"
                   : u"{{{N}^{0}}_{Rk,c}}={{Min({{1};{{{h}_{ef}}over{200}}}}.{" + kalt + u"}}",
         {{{u"k_1", F(c.k1, 1)},
           {u"h_ef [mm]", F2(c.hef)},
           {u"f_ck,cube [N/mm²]", F2(c.fckcube)},
           {u"N^0_Rk,c [kN]", F2(c.NRkc0)}}});
  }
  // The heading is empty because each branch above has printed it.
  KegelSchritt(u"", c, c.AcN, c.AcN0, c.NRkcg);
  Step(u"", u"", u"{{{N}^{g}}_{Rd,c}}={{{{N}^{g}}_{Rk,c}}over{{γ}_{M,c}}}",
       {{{u"N^g_Rk,c [kN]", F2(c.NRkcg)}, {u"γ_M,c", F2(c.GammaMc)}, {u"N^g_Rd,c [kN]", F2(c.NRdcg)}}});
  Step(u"", u"", u"{{β}_{N}}={{{{N}^{g}}_{Sd}}over{{{N}^{g}}_{Rd,c}}}",
       {{{u"N^g_Sd [kN]", F2(c.NSdg)}, {u"N^g_Rd,c [kN]", F2(c.NRdcg)}, {u"β_N [%]", F2(c.BetaN)}}});

  // splitting
  const auto& sp = z.Spalten;
  if (sp.IsRelevant) {
    // The start value is named N^0_Rk,c as for the cone, but is printed from the splitting
    // record's own k_1, h_ef and strength.
    Step(u"", T(20000396), u"{{{N}^{0}}_{Rk,c}}={{{k}_{1}}.{{{{h}_{ef}}^{1,5}}.{sqrt{{f}_{ck,cube}}}}}",
         {{{u"k_1", F(sp.k1, 1)},
           {u"h_ef [mm]", F2(sp.hef)},
           {u"f_ck,cube [N/mm²]", F2(sp.fckcube)},
           {u"N^0_Rk,c [kN]", F2(sp.NRksp0)}}});
    Step(u"", u"",
         u"{{{N}^{g}}_{Rk,sp}}={{{{N}^{0}}_{Rk,c}}.{{{{A}_{c,sp}}over{{{A}^{0}}_{c,sp}}}.{{{ψ}_{s,sp}}.{{{ψ}_{ec,sp}}."
         u"{{{ψ}_{re,sp}}.{{ψ}_{h,sp}}}}}}}",
         {{{u"N^0_Rk,c [kN]", F2(sp.NRksp0)},
           {u"A_c,sp [cm²]", F2(sp.Acsp)},
           {u"A^0_c,sp [cm²]", F2(sp.Acsp0)},
           {u"ψ_s,sp", f3(sp.Psissp)},
           {u"ψ_ec,sp", f3(sp.Psiecsp)}},
          {{u"ψ_re,sp", f3(sp.Psiresp)}, {u"ψ_h,sp", f3(sp.Psihsp)}, {u"N^g_Rk,sp [kN]", F2(sp.NRkspg)}}});
    Step(u"", u"", u"{{{N}^{g}}_{Rd,sp}}={{{{N}^{g}}_{Rk,sp}}over{{γ}_{M,sp}}}",
         {{{u"N^g_Rk,sp [kN]", F2(sp.NRkspg)}, {u"γ_M,sp", F2(sp.GammaMsp)}, {u"N^g_Rd,sp [kN]", F2(sp.NRdspg)}}});
    Step(u"", u"", u"{{β}_{N}}={{{{N}^{g}}_{Sd}}over{{{N}^{g}}_{Rd,sp}}}",
         {{{u"N^g_Sd [kN]", F2(sp.NSdg)}, {u"N^g_Rd,sp [kN]", F2(sp.NRdspg)}, {u"β_N [%]", F2(sp.BetaN)}}});
  } else {
    // The language text stands in the place of the formula: it is printed by AddFormel and also
    // reaches the relation sink, where a text without "=" counts as a note.
    Step(u"", T(20000396), T(20000721), {});
  }
}

void ReportFiller::FillQuerNachweise() {
  // Steel without lever arm, steel with it, concrete edge and pry-out follow in this order. The
  // main heading is given once, with the first step, and stays for the rest.
  const design::TQuerlast& q = b_.Ergebnis().Querlast;

  const auto& o = q.StahlversagenOhneHebelarm;
  Step(T(20000444), T(20000401), u"{{V}_{Rd,s}}={{{V}_{Rk,s}}over{{γ}_{M,s}}}",
       {{{u"V_Rk,s [kN]", F2(o.VRks)}, {u"γ_M,s", F2(o.GammaMs)}, {u"V_Rd,s [kN]", F2(o.VRds)}}});
  Step(u"", u"", u"{{β}_{V}}={{{{V}^{h}}_{Sd}}over{{V}_{Rd,s}}}",
       {{{u"V^h_Sd [kN]", F2(o.VSdh)}, {u"V_Rd,s [kN]", F2(o.VRds)}, {u"β_V [%]", F2(o.BetaV)}}});

  const auto& m = q.StahlversagenMitHebelarm;
  if (m.IsRelevant) {
    // M0_Rk,s as the design took it (with fire the approval's fire value);
    // the check never lets M_Rk,s fall below 0.1 N·m, which it then prints.
    if (m.MRks == kMinMRks) {
      // At the floor the plain product no longer gives the printed value, so the formula is shown
      // with Max: 50 · (1 - 59.9 / 60) = 0.083 N·m is raised to 0.10.
      Step(u"", T(20000404),
           u"{{M}_{Rk,s}}={Max({{{{{M}^{0}}_{Rk,s}}.{({{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}}}};{{M}_{Rk,s,min}}}}",
           {{{u"M^0_Rk,s [Nm]", F2(m.MRks0Bemessung)},
             {u"N_Sd [kN]", F2(m.NSd)},
             {u"N_Rd,s [kN]", F2(m.NRds)},
             {u"M_Rk,s,min [Nm]", F2(kMinMRks)},
             {u"M_Rk,s [Nm]", F2(m.MRks)}}});
    } else {
      // Tension in the anchor uses up part of its bending resistance: 50 · (1 - 15 / 60) = 37.5
      // N·m. With α_M = 2 and a lever arm of 25 mm the next step gives 2 · 37,500 / 25 = 3,000 N.
      Step(u"", T(20000404), u"{{M}_{Rk,s}}={{{{M}^{0}}_{Rk,s}}.{({{1}-{{{N}_{Sd}}over{{N}_{Rd,s}}}}}}",
           {{{u"M^0_Rk,s [Nm]", F2(m.MRks0Bemessung)},
             {u"N_Sd [kN]", F2(m.NSd)},
             {u"N_Rd,s [kN]", F2(m.NRds)},
             {u"M_Rk,s [Nm]", F2(m.MRks)}}});
    }
    // l is the lever arm the check took: the stand-off plus half the anchor's
    // diameter where the anchor is not clamped.
    Step(u"", u"", u"{{V}_{Rk,s}}={{{α}_{M}}.{{{M}_{Rk,s}}over{l}}}",
         {{{u"α_M", F(m.alphaM, 1)},
           {u"M_Rk,s [Nm]", F2(m.MRks)},
           {u"l [mm]", platform::FormatShown(m.Hebelarm, 1, true, ctx_.format)},
           {u"V_Rk,s [kN]", F2(m.VRks)}}});
    Step(u"", u"", u"{{V}_{Rd,s}}={{{V}_{Rk,s}}over{{γ}_{M,s}}}",
         {{{u"V_Rk,s [kN]", F2(m.VRks)}, {u"γ_M,s", F2(m.GammaMs)}, {u"V_Rd,s [kN]", F2(m.VRds)}}});
    Step(u"", u"", u"{{β}_{V}}={{{{V}^{h}}_{Sd}}over{{V}_{Rd,s}}}",
         {{{u"V^h_Sd [kN]", F2(m.VSd)}, {u"V_Rd,s [kN]", F2(m.VRds)}, {u"β_V [%]", F2(m.BetaV)}}});
  }

  if (HatRandabstand()) {
    const auto& k = q.Betonkantenbruch;
    using Rand = design::TBetonkantenbruchRand;
    // Index 0 to 3 is left, right, bottom, top in this array, in `raender`, in `rand_texte` and in
    // the heads set by AddRandTabelle; changing one order means changing all four.
    const bool relevant[] = {k.IsRelevant_links, k.IsRelevant_rechts, k.IsRelevant_unten, k.IsRelevant_oben};
    const Rand* raender[] = {&k.links, &k.rechts, &k.unten, &k.oben};
    // The columns' edges, as the table heads name them.
    const int32_t rand_texte[] = {20000708, 20000709, 20000711, 20000710};
    // What each edge's column prints in the step being made: one relation
    // per relevant edge.
    std::vector<PrintedValue> spalten[4];
    // One row: the value of every relevant edge, the fallback elsewhere.
    auto row = [&](std::u16string_view label, const char16_t* unit, auto value, const std::u16string& fallback) {
      // Prints the row and keeps, for each relevant edge, the very text just printed, so the check
      // later sees the rounded value and not the one in the record.
      std::vector<std::u16string> r = {Label(label), unit};
      for (int i = 0; i < 4; ++i) {
        r.push_back(relevant[i] ? F2(value(*raender[i])) : fallback);
        if (relevant[i]) {
          // The blank lets the check part the unit from the symbol. A row without a unit keeps the
          // bare label.
          const std::u16string einheit = *unit ? std::u16string(u" ") + unit : std::u16string();
          spalten[i].push_back({std::u16string(label) + einheit, r.back()});
        }
      }
      P().AddValues(r);
    };
    // An edge that is not relevant shows this text in the first row of the first table and dashes
    // in the rows after it.
    const std::u16string nr = T(20000722), dash = u"-";
    // `rows` is a callback because its rows have to be added after the table exists and before the
    // group is closed.
    auto steps = [&](const std::u16string& h2, const std::u16string& formel, auto rows) {
      // Starts the columns anew, or the relations of this step would also carry the values of the
      // one before.
      for (auto& spalte : spalten) spalte.clear();
      Group();
      if (!h2.empty()) Into(AddH2(h2));
      Into(AddFormel(formel));
      Into(AddRandTabelle());
      rows();
      Close();
      // The empty main heading keeps the one given with the first shear step. With an empty h2
      // too, a step stays under the heading of the first edge step.
      Headings(u"", h2);
      for (int i = 0; i < 4; ++i) {
        // One table gives up to four relations, one for each relevant edge with the edge's name in
        // brackets behind the heading.
        if (relevant[i]) Relation(Heading() + u" (" + T(rand_texte[i]) + u")", formel, spalten[i]);
      }
    };
    // With fire the cold value times 0.25, or 0.2 after 120 minutes.
    const int feuer = FeuerStufe();
    const std::u16string c1 = feuer < 0   ? u"{{{c}_{1}}^{1,5}}"
                              : feuer < 3 ? u"{{{{c}_{1}}^{1,5}}.{0,25}}"
                                          : u"{{{{c}_{1}}^{1,5}}.{0,2}}";
    steps(T(20000410),
          u"{{{V}^{0}}_{Rk,c}}={{{k}_{1}}.{{{d}^{α}}.{{{{h}_{ef}}^{β}}.{{sqrt{{f}_{ck,cube}}}." + c1 + u"}}}}", [&] {
            // Values that are the same for all edges are repeated in each column, since an edge's
            // relation is checked with the values of its column alone.
            row(
                u"k_1", u"", [&](const Rand&) { return k.k1; }, nr);
            row(
                u"d", u"[mm]", [&](const Rand&) { return k.dnom; }, dash);
            row(
                u"α", u"", [](const Rand& r) { return r.Alpha; }, dash);
            row(
                u"h_ef", u"[mm]", [&](const Rand&) { return k.hef; }, dash);
            row(
                u"β", u"", [](const Rand& r) { return r.Beta; }, dash);
            row(
                u"f_ck,cube", u"[N/mm²]", [&](const Rand&) { return k.fckcube; }, dash);
            row(
                u"c_1", u"[mm]", [](const Rand& r) { return r.c1; }, dash);
            row(
                u"V^0_Rk,c", u"[kN]", [](const Rand& r) { return r.VRkc0; }, dash);
          });
    // Takes V^0_Rk,c up again from the table above, because a relation is checked with its own
    // step's values. Of the factors, ψ_re,V alone is shared by the edges.
    steps(u"",
          u"{{V}_{Rk,c}}={{{{V}^{0}}_{Rk,c}}.{{({{{A}_{c,V}}over{{{A}^{0}}_{c,V}}}}.{{{ψ}_{s,V}}.{{{ψ}_{h,V}}."
          u"{{{ψ}_{α,V}}.{{{ψ}_{ec,V}}.{{ψ}_{re,V}}}}}}}}",
          [&] {
            row(
                u"V^0_Rk,c", u"[kN]", [](const Rand& r) { return r.VRkc0; }, dash);
            row(
                u"A_c,V", u"[cm²]", [](const Rand& r) { return r.AcV; }, dash);
            row(
                u"A^0_c,V", u"[cm²]", [](const Rand& r) { return r.AcV0; }, dash);
            row(
                u"ψ_s,V", u"", [](const Rand& r) { return r.PsisV; }, dash);
            row(
                u"ψ_h,V", u"", [](const Rand& r) { return r.PsihV; }, dash);
            row(
                u"ψ_α,V", u"", [](const Rand& r) { return r.PsiaV; }, dash);
            row(
                u"ψ_ec,V", u"", [](const Rand& r) { return r.PsiecV; }, dash);
            row(
                u"ψ_re,V", u"", [&](const Rand&) { return k.PsireV; }, dash);
            row(
                u"V_Rk,c", u"[kN]", [](const Rand& r) { return r.VRkc; }, dash);
          });
    steps(u"", u"{{V}_{Rd,c}}={{{V}_{Rk,c}}over{{γ}_{M,c}}}", [&] {
      row(
          u"V_Rk,c", u"[kN]", [](const Rand& r) { return r.VRkc; }, dash);
      row(
          u"γ_M,c", u"", [&](const Rand&) { return k.GammaMc; }, dash);
      row(
          u"V_Rd,c", u"[kN]", [](const Rand& r) { return r.VRdc; }, dash);
    });
    // The shear is read from each edge's own record, so V^g_Sd and β_V can differ from column to
    // column.
    steps(u"", u"{{β}_{V}}={{{{V}^{g}}_{Sd}}over{{V}_{Rd,c}}}", [&] {
      row(
          u"V^g_Sd", u"[kN]", [](const Rand& r) { return r.VSd; }, dash);
      row(
          u"V_Rd,c", u"[kN]", [](const Rand& r) { return r.VRdc; }, dash);
      row(
          u"β_V", u"[%]", [](const Rand& r) { return r.BetaV; }, dash);
    });
  }

  // TR 029 also weighs the bond in pry-out and has its own steps, so the lambda below is for the
  // other methods.
  if (b_.Duebel().Bemessungsverfahren() == design::bvTR029) {
    FillPryoutTr029();
    return;
  }
  // ETAG 001 Annex C: the cone's N0_Rk,c over the area of the single anchor
  // or of the anchors loaded in shear.
  auto f3 = [&](double v) { return F(v, 3); };
  // Generic over two records: PryoutD for the single anchor and PryoutG for the group share the
  // field names used here. The load is passed in because its field is named differently in each
  // (VSdh, VSdg).
  auto pryout = [&](const auto& p, const std::u16string& h2, double vsd, std::u16string_view vsd_label,
                    const std::u16string& beta_formel) {
    Step(u"", h2,
         u"{{N}_{Rk,c}}={{{{N}^{0}}_{Rk,c}}.{{{{A}_{c,N}}over{{{A}^{0}}_{c,N}}}.{{{ψ}_{s,N}}.{{{ψ}_{re,N}}."
         u"{{ψ}_{ec,N}}}}}}",
         {{{u"N^0_Rk,c [kN]", F2(p.NRkc0)},
           {u"A_c,N [cm²]", F2(p.AcN)},
           {u"A^0_c,N [cm²]", F2(p.AcN0)},
           {u"ψ_s,N", f3(p.PsisN)}},
          {{u"ψ_re,N", f3(p.PsireN)}, {u"ψ_ec,N", f3(p.PsiecN)}, {u"N_Rk,c [kN]", F2(p.NRkc)}}});
    PryoutSchluss(p, vsd, vsd_label, beta_formel);
  };
  // The single anchor's check is printed when it applied; the group's is printed in either case.
  if (q.PryoutD.IsRelevant) {
    pryout(q.PryoutD, T(20000406) + u" (" + T(20000293) + u")", q.PryoutD.VSdh, u"V^h_Sd [kN]",
           u"{{β}_{V}}={{{{V}^{h}}_{Sd}}over{{V}_{Rd,cp}}}");
  }
  pryout(q.PryoutG, T(20000406) + u" (" + T(20000624) + u")", q.PryoutG.VSdg, u"V^g_Sd [kN]",
         u"{{β}_{V}}={{{{V}^{g}}_{Sd}}over{{V}_{Rd,cp}}}");
}

// From N_Rk,c on, both methods alike: V_Rk,cp = k N_Rk,c, its design value
// and the utilisation of the shear that was checked.
template <typename Pryout>
void ReportFiller::PryoutSchluss(const Pryout& p, double vsd, std::u16string_view vsd_label,
                                 const std::u16string& beta_formel) {
  // With k = 2 and N_Rk,c = 40 kN this gives 80 kN, and γ_M,cp = 1.5 makes it 53.33 kN.
  Step(u"", u"", u"{{V}_{Rk,cp}}={{k}.{{N}_{Rk,c}}}",
       {{{u"k", F(p.k, 1)}, {u"N_Rk,c [kN]", F2(p.NRkc)}, {u"V_Rk,cp [kN]", F2(p.VRkcp)}}});
  Step(u"", u"", u"{{V}_{Rd,cp}}={{{V}_{Rk,cp}}over{{γ}_{M,cp}}}",
       {{{u"V_Rk,cp [kN]", F2(p.VRkcp)}, {u"γ_M,cp", F2(p.GammaMcp)}, {u"V_Rd,cp [kN]", F2(p.VRdcp)}}});
  // The label and the numerator of beta_formel must name the same symbol, V^h_Sd or V^g_Sd, or the
  // check would not find the load.
  Step(u"", u"", beta_formel, {{{vsd_label, F2(vsd)}, {u"V_Rd,cp [kN]", F2(p.VRdcp)}, {u"β_V [%]", F2(p.BetaV)}}});
}

// TR 029: the resistance the check started from, the smaller of the cone's
// and the bond's over the area of the anchors loaded in shear; with a
// torsion share that resistance scaled to the most loaded anchor by the
// areas of the one taken; then the tension's eccentricity factor of the cone
// taken out and the shear's put in. The heading and V_Sd name the check: the
// group's shear V^g_Sd, or the most loaded anchor's V^h_Sd.
void ReportFiller::FillPryoutTr029() {
  const design::TErgebnis& e = b_.Ergebnis();
  const design::TPryoutG& g = e.Querlast.PryoutG;
  const design::TPryoutAusgang& a = e.Querlast.PryoutAusgang;
  const design::TBetonausbruch& c = e.Zuglast.Betonausbruch;
  const design::THerausziehenUndBetonausbruch& p = e.Zuglast.HerausziehenUndBetonausbruch;
  auto f3 = [&](double v) { return F(v, 3); };
  // Decides the heading, the formula for N_Rk,c and the symbol of the shear; g.VSdg holds the
  // checked shear in both cases.
  const bool einzel = a.Einzelduebel;
  // The check took the cone's value when it is the smaller or both are equal.
  const bool kegel = g.NRkc0 == a.NRkcg;
  // The factors are those of the tension check's cone, the areas and the result those of the
  // pry-out check.
  KegelSchritt(T(20000406) + u" (" + T(einzel ? text::kHoechstbelasteterDuebel : 20000624) + u")", c, g.AcN, g.AcN0,
               a.NRkcg);
  VerbundSchritt(p, a.ApN, a.NRkpg);
  Step(u"", u"", u"{{{N}^{g}}_{Rk}}={Min({{{{N}^{g}}_{Rk,c}};{{{N}^{g}}_{Rk,p}}}}",
       {{{u"N^g_Rk,c [kN]", F2(a.NRkcg)}, {u"N^g_Rk,p [kN]", F2(a.NRkpg)}, {u"N^g_Rk [kN]", F2(g.NRkc0)}}});
  if (einzel) {
    // The areas must be those of the resistance that was taken, so `kegel` picks the formula and
    // the two columns together. 60 · (400 / 800) · (0.9 / 1) = 27. The pry-out record's PsiecN is
    // the shear's factor and is printed as ψ_ec,V.
    Step(u"", u"",
         kegel ? u"{{N}_{Rk,c}}={{{{N}^{g}}_{Rk}}.{{{{{A}^{0}}_{c,N}}over{{A}_{c,N}}}.{{{ψ}_{ec,V}}over{{ψ}_{ec,N}}}}}"
               : u"{{N}_{Rk,c}}={{{{N}^{g}}_{Rk}}.{{{{{A}^{0}}_{p,N}}over{{A}_{p,N}}}.{{{ψ}_{ec,V}}over{{ψ}_{ec,N}}}}}",
         {{{u"N^g_Rk [kN]", F2(g.NRkc0)},
           kegel ? Col{u"A^0_c,N [cm²]", F2(g.AcN0)} : Col{u"A^0_p,N [cm²]", F2(p.ApN0)},
           kegel ? Col{u"A_c,N [cm²]", F2(g.AcN)} : Col{u"A_p,N [cm²]", F2(a.ApN)},
           {u"ψ_ec,V", f3(g.PsiecN)},
           {u"ψ_ec,N", f3(c.PsiecN)}},
          {{u"N_Rk,c [kN]", F2(g.NRkc)}}});
    PryoutSchluss(g, g.VSdg, u"V^h_Sd [kN]", u"{{β}_{V}}={{{{V}^{h}}_{Sd}}over{{V}_{Rd,cp}}}");
  } else {
    // For the group the area ratio is left out: 60 · 0.9 / 1 = 54.
    Step(u"", u"", u"{{N}_{Rk,c}}={{{{N}^{g}}_{Rk}}.{{{ψ}_{ec,V}}over{{ψ}_{ec,N}}}}",
         {{{u"N^g_Rk [kN]", F2(g.NRkc0)},
           {u"ψ_ec,V", f3(g.PsiecN)},
           {u"ψ_ec,N", f3(c.PsiecN)},
           {u"N_Rk,c [kN]", F2(g.NRkc)}}});
    PryoutSchluss(g, g.VSdg, u"V^g_Sd [kN]", u"{{β}_{V}}={{{{V}^{g}}_{Sd}}over{{V}_{Rd,cp}}}");
  }
}

// The utilisations the interaction takes are those of the checks this design
// made: a check that was not relevant counts 0, whatever its record still
// holds from an earlier design (the result item's values, which the
// libraries set on every run; percent as the records hold them).
void ReportFiller::FillInteraktion() {
  const design::TErgebnis& e = b_.Ergebnis();
  const design::TInteraktion& i = e.Interaktion_;
  const bool tr029 = b_.Duebel().Bemessungsverfahren() == design::bvTR029;
  // The TR 029 record holds percent and is used as it is; the other result item holds a fraction,
  // so 0.45 becomes 45.
  const double beta_p = tr029 ? e.Zuglast.HerausziehenUndBetonausbruch.BetaN : 100 * e.betaN_Herausziehen;
  // The largest value is printed from the result and not formed here; the relation check compares
  // it with the four.
  Step(T(20000642), u"", u"{{β}_{N,max}}={Max({{{β}_{N,s}};{{{β}_{N,p}};{{{β}_{N,c}};{{β}_{N,sp}}}}}}",
       {{{u"β_N,s [%]", F2(e.Zuglast.Stahlversagen.BetaN)},
         {u"β_N,p [%]", F2(beta_p)},
         {u"β_N,c [%]", F2(e.Zuglast.Betonausbruch.BetaN)},
         {u"β_N,sp [%]", F2(100 * e.betaN_Spalten)}},
        {{u"β_N,max [%]", F2(i.MaxBetaN)}}});
  Step(u"", u"", u"{{β}_{V,max}}={Max({{{β}_{V,s1}};{{{β}_{V,s2}};{{{β}_{V,c}};{{β}_{V,pr}}}}}}",
       {{{u"β_V,s1 [%]", F2(e.Querlast.StahlversagenOhneHebelarm.BetaV)},
         {u"β_V,s2 [%]", F2(100 * e.betaV_Stahlversagen_Hebelarm)},
         {u"β_V,c [%]", F2(100 * e.betaV_Betonkantenbruch)},
         {u"β_V,pr [%]", F2(e.Querlast.PryoutG.BetaV)}},
        {{u"β_V,max [%]", F2(i.MaxBetaV)}}});
  if (!(i.MaxBetaN > 0 && i.MaxBetaV > 0)) {
    // Only one kind of load is carried: no interaction, the larger counts.
    Step(u"", u"", u"{{β}_{N,V}}={Max({{{β}_{N,max}};{{β}_{V,max}}}}",
         {{{u"β_N,max [%]", F2(i.MaxBetaN)}, {u"β_V,max [%]", F2(i.MaxBetaV)}, {u"β_N,V [%]", F2(i.Beta)}}});
  } else if (i.StahlversagenMassgebend) {
    // The powers apply to fractions, not to percent: with α = 2, 50 % and 60 % give 0.25 + 0.36 =
    // 0.61, printed as 61.00.
    Step(u"", u"", u"{{β}_{N,V}}={{{{β}_{N,max}}^{α}}+{{{β}_{V,max}}^{α}}}",
         {{{u"β_N,max [%]", F2(i.MaxBetaN)},
           {u"β_V,max [%]", F2(i.MaxBetaV)},
           {u"α", F(i.Alpha, 1)},
           {u"β_N,V [%]", F2(i.Beta)}}});
  } else {
    // Where steel does not govern, two formulas are printed and the smaller value counts. With α =
    // 1.5, 50 % and 60 % give 81.8 % here and (50 + 60) / 1.2 = 91.7 % below, so 81.8 % is taken.
    // The nested braces make the symbol read "β_N,V_1", as the label does.
    Step(u"", u"", u"{{β}_{{N},{{V}_{1}}}}={{{{β}_{N,max}}^{α}}+{{{β}_{V,max}}^{α}}}",
         {{{u"β_N,max [%]", F2(i.MaxBetaN)},
           {u"β_V,max [%]", F2(i.MaxBetaV)},
           {u"α", F(i.Alpha, 1)},
           {u"β_N,V_1 [%]", F2(i.Beta)}}});
    // The linear formula never gives less than either utilisation alone.
    Step(u"", u"",
         u"{{β}_{{N},{{V}_{2}}}}={Max({{{({{{β}_{N,max}}+{{β}_{V,max}}}}over{1,2}};{{{β}_{N,max}};{{β}_{V,max}}}}}",
         {{{u"β_N,max [%]", F2(i.MaxBetaN)}, {u"β_V,max [%]", F2(i.MaxBetaV)}, {u"β_N,V_2 [%]", F2(i.Beta2)}}});
    // The smaller value is formed here for printing; the result record keeps both.
    Step(
        u"", u"", u"{{β}_{N,V}}={Min({{{β}_{{N},{{V}_{1}}}};{{β}_{{N},{{V}_{2}}}}}}",
        {{{u"β_N,V_1 [%]", F2(i.Beta)}, {u"β_N,V_2 [%]", F2(i.Beta2)}, {u"β_N,V [%]", F2(std::min(i.Beta, i.Beta2))}}});
  }
}

void ReportFiller::FillCommon() {
  // The order of these calls is the order of the sections in the report. Each call closes the
  // groups it opens.
  FillProdukt();
  FillEingabewerte();
  FillLasten();
  FillSchnittkraefte();
  FillNachweise();
  FillHinweise();
}

}  // namespace

// Pages of up to four accessories. A picture that cannot be loaded leaves its
// slot empty (and is logged); the report goes on.
void AddZubehoerNeu(TPrintDLL& dll, const std::vector<design::TZubehoerteilLesen>& zubehoer,
                    const ReportContext& context) {
  TPipeDataContainer& p = dll.PipeData();
  // A file shown by many accessories is decoded and scaled once.
  std::unique_ptr<ReportPictures> eigene;
  if (!context.pictures) eigene = std::make_unique<ReportPictures>();
  ReportPictures& bilder = context.pictures ? *context.pictures : *eigene;
  // Holds pointers into `zubehoer`, which must not change during the call.
  std::vector<const design::TZubehoerteilLesen*> seite;
  for (size_t i = 0; i < zubehoer.size(); ++i) {
    seite.push_back(&zubehoer[i]);
    // Goes on collecting until four are together or the list ends: six accessories make pages of
    // four and two, an empty list makes none.
    if (seite.size() < 4 && i + 1 < zubehoer.size()) continue;
    p.AddSubReport(kCommon, u"SubReport_ZubehoerNeu");
    for (size_t n = 0; n < seite.size(); ++n) {
      const std::u16string slot = platform::Utf8ToUtf16(std::to_string(n + 1));
      const design::TZubehoerteilLesen& z = *seite[n];
      const std::u16string bild_key = u"ZubehoerNeu_Bild" + slot;
      if (context.beforePicture) context.beforePicture();
      const std::filesystem::path datei = design::KatalogBildDatei(z.Bilddateiname());
      const imaging::TDecodedPicture& decoded = bilder.Decode(datei);
      // A refused picture is logged with its reason and also told to refusedPicture; a missing one
      // is just logged. Title and text are set either way.
      if (decoded.image.isNull()) {
        const bool refused = decoded.Refused();
        if (context.log) {
          context.log(refused ? u"Accessory picture refused: " + z.Bilddateiname() + u": " +
                                    platform::Utf8ToUtf16(imaging::PictureFaultText(decoded))
                              : u"Accessory picture missing or unreadable: " + z.Bilddateiname());
        }
        if (refused && context.refusedPicture) context.refusedPicture(z.Bilddateiname(), decoded);
      } else {
        // The box is looked up per slot, as the template may size the four slots differently.
        const QImage scaled = bilder.Scaled(datei, PictureBox(dll, kCommon, bild_key));
        if (!scaled.isNull()) p.SetStaticPicture(bild_key, scaled);
      }
      p.SetStaticText(u"ZubehoerNeu_Titel" + slot, z.ItemName());
      p.SetStaticText(u"ZubehoerNeu_Memo" + slot, InLanguage(z.Bezeichnung()));
    }
    seite.clear();
  }
}

// ---------------------------------------------------------------------------
// kept drawings

QSize LargestDrawingSize(TPrintDLL& dll) {
  // Stays an empty size when the library knows none of the three components.
  QSize largest;
  for (const char16_t* component : {u"Bild_Bild", u"Bilder_BildLinks", u"Bilder_BildRechts"}) {
    const QSize box = PictureBox(dll, kCommon, component);
    // Width and height grow separately, so 400 x 300 and 300 x 500 give 400 x 500. The factor is
    // the one Zeichnung applies before it calls the renderer.
    if (!box.isEmpty()) largest = largest.expandedTo(box * kDrawingOversampling);
  }
  return largest;
}

bool ReportDrawingCache::Same(const design::DesignSnapshot& design, const platform::UniFormatSettings& format) {
  // The cache serves one design with one set of separators at a time. On a mismatch all entries
  // are dropped, so a plain lookup with another design empties it too.
  if (design_ && separators_ == Separators(format) && *design_ == design) return true;
  design_.reset();
  entries_.clear();
  return false;
}

const store::TPicture* ReportDrawingCache::Find(const design::DesignSnapshot& design,
                                                const platform::UniFormatSettings& format, int ansicht, int modus,
                                                QSize box, bool* notToScale) {
  if (!Same(design, format)) return nullptr;
  for (const Entry& e : entries_) {
    if (e.ansicht == ansicht && e.modus == modus && e.box == box) {
      if (notToScale) *notToScale = e.notToScale;
      // The pointer leads into the cache and must be used before another Find or Keep, which may
      // drop or move the entries.
      return &e.picture;
    }
  }
  return nullptr;
}

void ReportDrawingCache::Keep(const design::DesignSnapshot& design, const platform::UniFormatSettings& format,
                              int ansicht, int modus, QSize box, store::TPicture picture, bool notToScale) {
  if (!Same(design, format)) {
    // Same has just emptied the cache, so the new design and separators are taken over as the key
    // before the first entry is added.
    design_ = design;
    separators_ = Separators(format);
  }
  // A drawing with the same view, mode and box is replaced, so a key occurs once.
  for (Entry& e : entries_) {
    if (e.ansicht == ansicht && e.modus == modus && e.box == box) {
      e.picture = std::move(picture);
      e.notToScale = notToScale;
      return;
    }
  }
  entries_.push_back({ansicht, modus, box, std::move(picture), notToScale});
}

void FillMaster(TPrintDLL& dll, const design::DesignSnapshot& design, const DrawingRenderer& drawings,
                const ReportContext& context) {
  // The library prints the date and reads back the load tables' numbers in
  // the same format as the numbers written here.
  dll.Options().SetFormat(context.format);
  // The filler is a temporary; the headings and the picture store it owns end with this call.
  // Decoded pictures are shared between FillMaster and FillCommon only through the context's
  // store.
  ReportFiller(dll, design, drawings, context).FillMaster();
}

void FillCommon(TPrintDLL& dll, const design::DesignSnapshot& design, const DrawingRenderer& drawings,
                const ReportContext& context) {
  // The library's format option is set in FillMaster and not here.
  ReportFiller(dll, design, drawings, context).FillCommon();
}

void FillMaster(TPrintDLL& dll, const design::DesignSnapshotSource& source, const DrawingRenderer& drawings,
                const ReportContext& context) {
  // A snapshot returned by value lives until the call has ended, so the filler's reference to it
  // stays valid.
  FillMaster(dll, source.Snapshot(), drawings, context);
}

void FillCommon(TPrintDLL& dll, const design::DesignSnapshotSource& source, const DrawingRenderer& drawings,
                const ReportContext& context) {
  // Asks the source for a snapshot again; to have both parts from one snapshot, take it once and
  // use the overloads above.
  FillCommon(dll, source.Snapshot(), drawings, context);
}

}  // namespace velta::print
