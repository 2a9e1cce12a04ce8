/*
 * Turns the raw node values of the catalogue into typed values, texts and formula results, and
 * creates, copies and finds records by GUID. Splitting and joining of multilingual text are
 * inverse steps over one separator. Formula properties go as text through GetFormelWert to the
 * parser, with the anchor's own hef as variable. The const and the writable lookups run through
 * the same templates, where GuidId picks the property id from the view's type, so both find the
 * same records. Apart from the lists, the compiled separator pattern is the only state kept
 * between calls.
 */
#include "design/model/catalogue.h"

// Must stand before pcre2.h, which maps names such as pcre2_compile to the 16-bit functions by
// this width; the casts from char16_t text rely on it.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "objectstore/parser.h"
#include "platform/number_text.h"

namespace velta::design {

// ---- multilingual text ----------------------------------------------------------------------

namespace {

// The separator "|ö|" as an escaped pattern, compiled once.
class TrennerMuster {
 public:
  TrennerMuster() {
    // Must match kTextTrenner, which JoinMultilang writes. The bars are escaped because a bare bar
    // means alternation: the empty alternatives would match without consuming anything, and the
    // loop in Split would never advance.
    static const char16_t kPattern[] = u"\\|ö\\|";
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Compiled for plain 16-bit code units (not UTF mode): the separator is
    // three single units, and a stored text that is not valid UTF-16 (a lone
    // surrogate from a damaged file) is matched safely as it stands.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (code_ == nullptr) throw std::logic_error("the text separator pattern does not compile");
  }
  ~TrennerMuster() { pcre2_code_free(code_); }
  TrennerMuster(const TrennerMuster&) = delete;
  TrennerMuster& operator=(const TrennerMuster&) = delete;
  const pcre2_code* Code() const { return code_; }

 private:
  pcre2_code* code_ = nullptr;
};

const TrennerMuster& Muster() {
  // Compiled on first use; if the constructor throws, the next call tries again.
  static const TrennerMuster muster;
  return muster;
}

// Every piece of the text between the separators, in order.
std::vector<std::u16string_view> Split(std::u16string_view text) {
  // The pieces are views into the caller's text and must not outlive it.
  std::vector<std::u16string_view> pieces;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(Muster().Code(), nullptr);
  if (md == nullptr) throw std::bad_alloc();
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  PCRE2_SIZE start = 0;
  for (;;) {
    const int rc = pcre2_match(Muster().Code(), subject, text.size(), start, 0, md, nullptr);
    // No match and a matching error both end the search; what remains becomes the last piece.
    if (rc < 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    // The offsets count from the start of the whole text, not from `start`. For "a|ö|b" the match
    // is 1 to 4: the piece is "a", the search resumes at 4 and "b" is left for the end.
    pieces.push_back(text.substr(start, ov[0] - start));
    start = ov[1];
  }
  pcre2_match_data_free(md);
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

TText SplitMultilang(std::u16string_view stored) {
  TText t;
  if (stored.empty()) return t;
  const auto pieces = Split(stored);
  for (size_t i = 0; i < pieces.size() && i < t.size(); ++i) t[i] = std::u16string(pieces[i]);
  return t;
}

std::u16string JoinMultilang(const TText& text) {
  std::u16string s = text[0];
  // Empty parts keep their separators, so each part returns to its own position: "a", "", "c", ""
  // becomes "a|ö||ö|c|ö|". A part must not contain the separator itself, or the later parts shift
  // when split.
  for (size_t i = 1; i < text.size(); ++i) {
    s += kTextTrenner;
    s += text[i];
  }
  return s;
}

// ---- numbers ----

std::u16string AllgemeineZahl(double v, char16_t dezimaltrenner) {
  std::u16string s;
  // With a comma as separator, 12.5 becomes "12,5".
  for (char c : platform::FormatGeneralNumber(v)) s += c == '.' ? dezimaltrenner : char16_t(c);
  return s;
}

// ---- formulas -------------------------------------------------------------------------------

double GetFormelWert(std::u16string_view formel, std::span<const std::u16string> namen, std::span<const double> werte) {
  store::TMathParser parser;
  parser.SetParseString(formel);
  // Surplus names or values without a partner are ignored. The variables have to be known before
  // Parse runs.
  for (size_t i = 0; i < namen.size() && i < werte.size(); ++i) {
    parser.AddVariable(store::FormulaUpperCase(namen[i]), 3, werte[i]);
  }
  parser.Parse();
  return static_cast<double>(parser.ParseValue());
}

// ---- anchor type ----------------------------------------------------------------------------

TMaterial TDuebelLesen::Material() const { return GetEnum<TMaterial>(DuebelId::Material, CommonTypes::mtBSt500S); }
TVerfahren TDuebelLesen::Bemessungsverfahren() const {
  // This type has no "none" value, so an anchor without a stored method reads as bvETAG001CA.
  return GetEnum<TVerfahren>(DuebelId::Bemessungsverfahren, bvTR029);
}
TDuebelTyp TDuebelLesen::Typ() const { return GetEnum<TDuebelTyp>(DuebelId::Typ, dtHinterschnitt); }
TMaterialOhneKlasse TDuebelLesen::MaterialOhneKlasse() const {
  return GetEnum<TMaterialOhneKlasse>(DuebelId::MaterialOhneKlasse, mokHCR);
}

std::u16string TDuebelLesen::DuebelGroesse(const platform::UniFormatSettings& fs) const {
  // The type is tested before the material, so an undercut anchor of mtBSt500S still shows both
  // diameters. With d 12 and do_ 18 the results are "Ø12/18", "Ø12" or "M12".
  if (Typ() == dtHinterschnitt) {
    return u"Ø" + AllgemeineZahl(d(), fs.DecimalSeparator) + u"/" + AllgemeineZahl(do_(), fs.DecimalSeparator);
  }
  if (Material() == CommonTypes::mtBSt500S) return u"Ø" + AllgemeineZahl(d(), fs.DecimalSeparator);
  return u"M" + AllgemeineZahl(d(), fs.DecimalSeparator);
}

double TDuebelLesen::scrN() const {
  // HEF is the only name given a value. The formula is read and parsed on every call, so a changed
  // hef takes effect at once.
  const std::u16string name[] = {u"HEF"};
  const double wert[] = {hef()};
  return GetFormelWert(GetString(DuebelId::scrN_Formel), name, wert);
}

double TDuebelLesen::ccrN() const {
  const std::u16string name[] = {u"HEF"};
  const double wert[] = {hef()};
  return GetFormelWert(GetString(DuebelId::ccrN_Formel), name, wert);
}

double TDuebelLesen::Get_gammaMp(bool wassergefuellt) const {
  // There is no fallback to GammaMp: a missing water value reads as 0.
  if (wassergefuellt && Bemessungsverfahren() == bvTR029) return GetDouble(DuebelId::GammaMp_Wasser);
  return GetDouble(DuebelId::GammaMp);
}

// ---- items ----------------------------------------------------------------------------------

void SetzeItemName(store::TUniversalObject* node, const std::u16string& v) {
  // An unbound view passes a null node; nothing is stored then.
  if (node == nullptr) return;
  store::SetShortProp_Text(node, v, DBItemId::ItemName);
  node->SetName(v);
}

TProduktGruppe TDBItemLesen::ProduktGruppe() const {
  return GetEnum<TProduktGruppe>(DBItemId::ProduktGruppe, pgBohrer_Trennscheibe_Bit);
}

TMaterial TZubehoerteilLesen::Material() const {
  return GetEnum<TMaterial>(ZubehoerId::Material, CommonTypes::mtBSt500S);
}

// ---- lists ----------------------------------------------------------------------------------

namespace {
// Only the pointer's static type counts, never its value. Articles and accessories both convert to
// TDBItemLesen and share id 1001, while anchors use 0.
int32_t GuidId(const TDuebelLesen*) { return DuebelId::GUID; }
int32_t GuidId(const TDBItemLesen*) { return DBItemId::GUID; }
}  // namespace

template <typename R>
R TKatalogListe<R>::AddRecord() {
  R r(NewItem(this, 0, u""));
  r.SetGuid(GuidId(&r), design::NewGuid());
  return r;
}

template <typename R>
R TKatalogListe<R>::CopyRecord(const Leser& record) {
  // An unbound source adds nothing to the list and gives an unbound view.
  if (!record) return R();
  int32_t id = 0;
  uint8_t id2 = 0;
  FindNextFreeID(id, id2);
  store::TUniversalObject* o = CopyItem(record.UniObject(), true, false, 0);
  o->SetID(id);
  o->SetID2(id2);
  R r(o);
  // The copied properties include the source's GUID. Left in place, two records would share it and
  // a lookup would return only the first.
  r.SetGuid(GuidId(&r), design::NewGuid());
  return r;
}

namespace {
// The first record with that GUID, seen through V (a reader for a const
// list). The all-zero GUID names nothing (a record without a readable GUID
// reads as that GUID and is never found).
template <typename V, typename List>
V RecordWithGuid(List& list, const Guid& g) {
  if (g.IsNull()) return V();
  for (int32_t i = 0; i < list.Count(); ++i) {
    V r(list.At(i));
    if (r.GetGuid(GuidId(&r)) == g) return r;
  }
  return V();
}

template <typename V, typename List>
std::vector<V> RecordsWithGuids(List& list, std::span<const Guid> guids) {
  std::vector<V> result;
  // For a few GUIDs, scanning the list for each one saves building an index. Both branches must
  // answer alike: results in the order asked, a GUID asked twice answered twice, unknown and
  // all-zero ones skipped.
  if (guids.size() <= 8) {
    for (const Guid& g : guids) {
      if (V r = RecordWithGuid<V>(list, g)) result.push_back(std::move(r));
    }
    return result;
  }
  // Many GUIDs: the records are indexed once (the first of a GUID counts),
  // so that the answer takes time linear in the list and the GUIDs.
  std::unordered_map<Guid, int32_t, GuidHash> index;
  index.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    V r(list.At(i));
    const Guid g = r.GetGuid(GuidId(&r));
    // try_emplace keeps an existing entry, so the first record of a GUID wins, as in the scan.
    if (!g.IsNull()) index.try_emplace(g, i);
  }
  for (const Guid& g : guids) {
    const auto it = index.find(g);
    if (it != index.end()) result.push_back(V(list.At(it->second)));
  }
  return result;
}
}  // namespace

template <typename R>
typename TKatalogListe<R>::Leser TKatalogListe<R>::GetByGUID(const Guid& g) const {
  return RecordWithGuid<Leser>(*this, g);
}
template <typename R>
R TKatalogListe<R>::GetByGUID(const Guid& g) {
  return RecordWithGuid<R>(*this, g);
}

template <typename R>
std::vector<typename TKatalogListe<R>::Leser> TKatalogListe<R>::GetByGUIDs(std::span<const Guid> guids) const {
  return RecordsWithGuids<Leser>(*this, guids);
}
template <typename R>
std::vector<R> TKatalogListe<R>::GetByGUIDs(std::span<const Guid> guids) {
  return RecordsWithGuids<R>(*this, guids);
}

// The member templates are defined only in this file, and the header declares these instantiations
// extern. A further record type needs a line in both places and a GuidId overload that accepts it.
template class TKatalogListe<TDuebel>;
template class TKatalogListe<TProdukt>;
template class TKatalogListe<TZubehoerteil>;

}  // namespace velta::design
