/*
 * Holds formatted text as lines of runs, fills them from inline format codes and computes the box
 * the text takes up. TGLTextACTextParser splits the input at delimiters and gives each piece a
 * copy of the format state kept in TGLTextCurrentParseResult. A change travels upwards through
 * callbacks, from description to run to line to TGLTextLines, and an owner binds itself to each
 * child it takes in. To be drawn, a run must first get a shared font entry through Prepare, and it
 * gives that entry back in Release or on destruction. CalcACTextExtents needs no font manager: it
 * parses the text itself and asks a metrics source for each character.
 */
#include "cad/core/formatted_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "cad/core/cad_colors.h"
#include "cad/core/font_manager.h"

namespace velta::cad {

// --- line spacing and alignment --------------------------------------------------

void TGLTextLineSpace::SetSpaceValue(double v) {
  // Value and style are kept in step by writing both fields directly. Going through SetSpaceStyle
  // would notify a second time. The comparisons are exact, so 1.5 selects lssOneAndAHalf while
  // 1.4999 selects lssAsDefinied.
  if (v == FSpaceValue) return;
  FSpaceValue = v;
  if (v == 1.0) {
    FSpaceStyle = TGLTextLineSpaceStyle::lssOne;
  } else if (v == 1.5) {
    FSpaceStyle = TGLTextLineSpaceStyle::lssOneAndAHalf;
  } else if (v == 2.0) {
    FSpaceStyle = TGLTextLineSpaceStyle::lssTwo;
  } else {
    FSpaceStyle = TGLTextLineSpaceStyle::lssAsDefinied;
  }
  Changed();
}

void TGLTextLineSpace::SetSpaceStyle(TGLTextLineSpaceStyle s) {
  if (s == FSpaceStyle) return;
  FSpaceStyle = s;
  switch (s) {
    case TGLTextLineSpaceStyle::lssOne: FSpaceValue = 1.0; break;
    case TGLTextLineSpaceStyle::lssOneAndAHalf: FSpaceValue = 1.5; break;
    case TGLTextLineSpaceStyle::lssTwo: FSpaceValue = 2.0; break;
    case TGLTextLineSpaceStyle::lssAsDefinied: break;
  }
  Changed();
}

void TGLTextLineSpace::SetSpaceType(TGLTextLineSpaceType t) {
  if (t == FSpaceType) return;
  FSpaceType = t;
  Changed();
}

void TGLTextLineSpace::Assign(const TGLTextLineSpace& source) {
  FSpaceValue = source.FSpaceValue;
  FSpaceStyle = source.FSpaceStyle;
}

// Unlike Assign below, which notifies even when nothing differs, the two setters stay silent when
// the value is already set.
void TGLTextAdjust::SetHorz(TGLTextHorzAdjust v) {
  if (v == FHorz) return;
  FHorz = v;
  Changed();
}

void TGLTextAdjust::SetVert(TGLTextVertAdjust v) {
  if (v == FVert) return;
  FVert = v;
  Changed();
}

void TGLTextAdjust::Assign(const TGLTextAdjust& source) {
  FHorz = source.FHorz;
  FVert = source.FVert;
  Changed();
}

// --- description, runs, lines -------------------------------------------------------

void TGLTextDescription::SetFontname(const std::u16string& v) {
  // Each setter of the description returns early on an equal value, so listeners hear only of real
  // changes. In a run, OnChanged is wired to the run's own Changed.
  if (v == FFontname) return;
  FFontname = v;
  Changed();
}

void TGLTextDescription::SetTextStyle(TGLTextStyles v) {
  if (v == FTextStyle) return;
  FTextStyle = v;
  Changed();
}

void TGLTextDescription::SetTextHeight(double v) {
  if (v == FTextHeight) return;
  FTextHeight = v;
  Changed();
}

void TGLTextDescription::SetVertAdjust(TGLTextVertAdjust v) {
  if (v == FVertAdjust) return;
  FVertAdjust = v;
  Changed();
}

void TGLTextDescription::SetFontColor(gl::WinColor v) {
  if (v == FFontColor) return;
  FFontColor = v;
  Changed();
}

void TGLTextDescription::Assign(const TGLTextDescription& source) {
  FFontname = source.FFontname;
  FTextStyle = source.FTextStyle;
  FTextHeight = source.FTextHeight;
  FVertAdjust = source.FVertAdjust;
  Changed();
}

// Needs i < text.size() on entry. A surrogate without its partner is returned as it stands and
// moves i by one. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and moves i by
// two.
char32_t NextCodePoint(const std::u16string& text, size_t& i) {
  char32_t ch = text[i++];
  if (ch >= 0xD800 && ch < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000) {
    ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return ch;
}

TGLTextItem::TGLTextItem(TFontManager* font_manager)
    : FFontManager(font_manager), FTextDescription(std::make_unique<TGLTextDescription>()) {
  // The closure keeps the run's address, which is one reason why a run can't be copied and lives
  // behind a unique_ptr in its line.
  FTextDescription->OnChanged = [this](TGLTextDescription*) { Changed(); };
}

// The manager is held by plain pointer and is called here when an entry is still held, so it must
// outlive such runs.
TGLTextItem::~TGLTextItem() { Release(); }

// The field is cleared before the manager is called, so a FontManagerMessage arriving during that
// call finds nothing left to forget, and a second Release does nothing.
void TGLTextItem::Release() {
  TFontEntry* e = FTextFontEntry;
  FTextFontEntry = nullptr;
  if (e != nullptr && FFontManager != nullptr) FFontManager->Release(e, this);
}

// Only forgets the pointer. Calling Release here would give back a reference the manager has
// already taken. Messages about an entry the run doesn't hold are ignored.
void TGLTextItem::FontManagerMessage(TFontEntry* entry) {
  if (entry == FTextFontEntry) FTextFontEntry = nullptr;
}

double GlyphDeviationForScreen(double pixels_per_em) {
  constexpr double kFinest = 1.0 / 512, kCoarsest = 1.0 / 16, kPixels = 0.25;
  // The negated comparison also catches NaN, which would pass a plain "<= 0" test.
  if (!(pixels_per_em > 0) || !std::isfinite(pixels_per_em)) return kFinest;
  const double wanted = kPixels / pixels_per_em;
  if (wanted <= kFinest) return kFinest;
  if (wanted >= kCoarsest) return kCoarsest;
  // Rounds the exponent, not the value. For 20 pixels per em, 0.25 / 20 = 0.0125, whose log2 is
  // about -6.32, so the result is 2^-6 = 1/64. From 128 pixels up the result is 1/512, and down
  // from 4 pixels it is 1/16.
  return std::exp2(std::nearbyint(std::log2(wanted)));
}

void TGLTextItem::Prepare(gl::RenderApi& context, double pixels_per_unit) {
  if (FText.empty() || FFontManager == nullptr) return;
  // Pixels per unit times the text height gives the em size on screen: height 8 at 2.5 pixels per
  // unit is 20 pixels. A deviation of 0 stands for "no size given".
  const float deviation =
      pixels_per_unit > 0
          ? static_cast<float>(GlyphDeviationForScreen(pixels_per_unit * FTextDescription->TextHeight()))
          : 0.0f;
  // A held entry is kept only if it has a handle, belongs to this very context and fits the wanted
  // deviation. The exact float comparison works because the deviations are powers of two, which
  // the cast from double leaves unchanged.
  if (FTextFontEntry != nullptr && FTextFontEntry->Handle() != 0 &&
      FTextFontEntry->glyphMetricsDict.hContext() == &context &&
      (deviation == 0 || FTextFontEntry->allowedDeviation == deviation)) {
    return;
  }
  // The old reference has to go back before the pointer is overwritten, otherwise nobody could
  // release it any more.
  Release();
  FTextFontEntry = FFontManager->GetFontBase(context, FTextDescription->Fontname(), FText,
                                             FTextDescription->TextStyle(), 0, deviation, this);
}

void TGLTextItem::BuildList(gl::RenderApi& api) const {
  if (FText.empty() || FTextFontEntry == nullptr) return;
  // Drawing may throw, so the saved polygon state is restored on both paths. Without the catch, an
  // exception would leave the attribute stack one level too deep.
  api.PushAttrib(gl::kPolygonBit);
  try {
    DrawGlyphs(api, *FTextFontEntry, FText, "TGLTextItem.BuildList");
  } catch (...) {
    api.PopAttrib();
    throw;
  }
  api.PopAttrib();
}

void TGLTextItem::SetText(const std::u16string& v) {
  if (v == FText) return;
  FText = v;
  Changed();
}

void TGLTextItem::SetExtrusion(float v) {
  if (v == FExtrusion) return;
  FExtrusion = v;
  Changed();
}

// Compares UTF-16 units. With an empty text the loop doesn't run and the start values remain, so
// FirstChar > LastChar marks an empty range.
TGLTextCharRange TGLTextItem::CharRange() const {
  TGLTextCharRange r{INT32_MAX, -INT32_MAX};
  for (char16_t c : FText) {
    r.FirstChar = std::min<int32_t>(r.FirstChar, c);
    r.LastChar = std::max<int32_t>(r.LastChar, c);
  }
  return r;
}

void TGLTextItem::Assign(const TGLTextItem& source) {
  Release();
  // The callback is taken out while the description is copied, so the owner gets one notification,
  // after the text is in place too, and doesn't see a half-copied run.
  auto keep = std::move(FTextDescription->OnChanged);
  FTextDescription->Assign(*source.FTextDescription);
  FTextDescription->OnChanged = std::move(keep);
  FText = source.FText;
  Changed();
}

TGLTextItem* TGLTextItemList::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

void TGLTextItemList::Bind(TGLTextItem& item) {
  // The closure holds this list's address, so a list that has runs must stay at the same place in
  // memory. Any callback set on the run before is replaced.
  item.OnChange = [this](TGLTextItem*) { Changed(); };
}

int32_t TGLTextItemList::Add(std::unique_ptr<TGLTextItem> item) {
  if (!item) return -1;
  // A run enters the line without a font entry; PrepareAll fetches one later.
  item->Release();
  Bind(*item);
  FItems.push_back(std::move(item));
  Changed();
  return Count() - 1;
}

void TGLTextItemList::PrepareAll(gl::RenderApi& context, double pixels_per_unit) {
  for (auto& item : FItems) item->Prepare(context, pixels_per_unit);
}

void TGLTextItemList::ReleaseAll() {
  for (auto& item : FItems) item->Release();
}

TGLTextItem* TGLTextItemList::AddNew() {
  auto item = std::make_unique<TGLTextItem>(FFontManager);
  // The pointer is taken before the move, since the list owns the run afterwards. It stays valid
  // until the run is deleted or the list is cleared or reassigned.
  TGLTextItem* p = item.get();
  Add(std::move(item));
  return p;
}

void TGLTextItemList::Assign(const TGLTextItemList& source) {
  // Without this check, clearing the target would also destroy the source.
  if (&source == this) return;
  FItems.clear();
  for (const auto& s : source.FItems) {
    // The copies use this list's font manager, not the source's, and are bound only after they are
    // filled. Listeners therefore get a single notification at the end.
    auto item = std::make_unique<TGLTextItem>(FFontManager);
    item->Assign(*s);
    Bind(*item);
    FItems.push_back(std::move(item));
  }
  Changed();
}

// Destroys the runs from last to first, each giving its font entry back, and notifies once even if
// the line was already empty.
void TGLTextItemList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
  Changed();
}

void TGLTextItemList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  FItems.erase(FItems.begin() + index);
  Changed();
}

// A run that isn't in the list yields index -1, which the other Delete ignores.
void TGLTextItemList::Delete(TGLTextItem* item) { Delete(IndexOf(item)); }

int32_t TGLTextItemList::IndexOf(const TGLTextItem* item) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == item) return static_cast<int32_t>(i);
  }
  return -1;
}

TGLTextItemList* TGLTextLines::GetLine(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

void TGLTextLines::Bind(TGLTextItemList& line) {
  line.OnChange = [this](TGLTextItemList*) { Changed(); };
}

// Takes the line over with its runs as they are; unlike adding a run, this doesn't release font
// entries.
int32_t TGLTextLines::Add(std::unique_ptr<TGLTextItemList> line) {
  if (!line) return -1;
  Bind(*line);
  FItems.push_back(std::move(line));
  Changed();
  return Count() - 1;
}

void TGLTextLines::PrepareAll(gl::RenderApi& context, double pixels_per_unit) {
  for (auto& line : FItems) line->PrepareAll(context, pixels_per_unit);
}

void TGLTextLines::ReleaseAll() {
  for (auto& line : FItems) line->ReleaseAll();
}

TGLTextItemList* TGLTextLines::AddNew() {
  auto line = std::make_unique<TGLTextItemList>(FFontManager);
  TGLTextItemList* p = line.get();
  Add(std::move(line));
  return p;
}

// A deep copy built like that of a line: new lines with this object's font manager, filled first,
// bound afterwards, with one notification at the end.
void TGLTextLines::Assign(const TGLTextLines& source) {
  if (&source == this) return;
  FItems.clear();
  for (const auto& s : source.FItems) {
    auto line = std::make_unique<TGLTextItemList>(FFontManager);
    line->Assign(*s);
    Bind(*line);
    FItems.push_back(std::move(line));
  }
  Changed();
}

void TGLTextLines::Clear() {
  while (!FItems.empty()) FItems.pop_back();
  Changed();
}

void TGLTextLines::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TGLTextLines::Delete(TGLTextItemList* line) { Delete(IndexOf(line)); }

int32_t TGLTextLines::IndexOf(const TGLTextItemList* line) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == line) return static_cast<int32_t>(i);
  }
  return -1;
}

// --- parser -------------------------------------------------------------------------

TGLTextCurrentParseResult::TGLTextCurrentParseResult() : FCurrent(std::make_unique<TGLTextDescription>()) {}

void TGLTextCurrentParseResult::BeginAbschnitt() {
  auto copy = std::make_unique<TGLTextDescription>();
  copy->Assign(*FCurrent);
  // Assign leaves the colour out, so it is copied separately; otherwise an opening brace would
  // reset it to 0.
  copy->SetFontColor(FCurrent->FontColor());
  FStack.push_back(std::move(FCurrent));
  FCurrent = std::move(copy);
}

void TGLTextCurrentParseResult::EndAbschnitt() {
  if (FStack.empty()) return;
  FCurrent = std::move(FStack.back());
  FStack.pop_back();
}

void TGLTextCurrentParseResult::SetTextAttribsRelativ(TGLTextStyle s, bool include) {
  // Sets or clears one bit and keeps the others: style 5 (bold and underline) without underline is
  // 5 & ~4 = 1.
  const TGLTextStyles v = include ? (FCurrent->TextStyle() | s) : (FCurrent->TextStyle() & ~s);
  FCurrent->SetTextStyle(static_cast<TGLTextStyles>(v));
}

bool ReadFormatNumber(const std::u16string& value, double& number) {
  if (value.find(u'-') != std::u16string::npos) return false;
  std::string s;
  const bool has_sep = value.find(u'.') != std::u16string::npos;
  for (char16_t c : value) {
    if (c >= u'0' && c <= u'9') {
      s += static_cast<char>(c);
    } else if (c == u'.' || !has_sep) {
      // Without a point in the value, any unit that isn't a digit becomes one: "2,5" turns into
      // "2.5". With a point present, a comma is refused, so "1,2.5" is unreadable.
      s += '.';
    } else {
      return false;
    }
  }
  // The number argument is written only on success, so callers choose their own fallback after
  // false.
  if (std::count(s.begin(), s.end(), '.') > 1) return false;
  if (s.find_first_of("0123456789") == std::string::npos) return false;
  number = std::strtod(s.c_str(), nullptr);
  return true;
}

TGLTextACTextParser::TGLTextACTextParser(TFontManager* font_manager) : FTextLines(font_manager) {
  // There is a current line from the start, so text before any paragraph code has a place to go.
  FTextItemList = FTextLines.AddNew();
}

// Uses the format state, which exists only while Parse runs. The run gets its own copy of the
// description, so later codes don't alter earlier runs.
void TGLTextACTextParser::AddRun(const std::u16string& text) {
  TGLTextItem* item = FTextItemList->AddNew();
  item->SetText(text);
  item->SetTextDescription(FCurrentRes->TextDescription());
}

// Consumes the closing semicolon without returning it. If there is none, the rest of the text is
// taken as the value.
std::u16string TGLTextACTextParser::ReadValue() {
  std::u16string v;
  while (!AtEnd()) {
    const char16_t c = FText[FPos++];
    if (c == u';') break;
    v += c;
  }
  return v;
}

// Expects FPos on the code letter after a backslash, or on the second percent sign of a "%%" code.
// For "%%d", Parse has consumed the first sign, c is the second and d is the letter.
void TGLTextACTextParser::FormatCode() {
  if (AtEnd()) return;
  const char16_t c = FText[FPos++];
  TGLTextCurrentParseResult& res = *FCurrentRes;
  switch (c) {
    case u'%': {
      if (AtEnd()) return;
      const char16_t d = FText[FPos++];
      const TGLTextStyles st = res.TextDescription().TextStyle();
      switch (d) {
        case u'%': AddRun(u"%"); break;
        case u'c': AddRun(u"\u00D8"); break;
        case u'd': AddRun(u"\u00B0"); break;
        case u'p': AddRun(u"\u00B1"); break;
        // The percent codes for strike-out and underline toggle the flag, whereas the backslash
        // codes further down switch it on or off by letter case.
        case u'o': res.SetTextAttribsRelativ(tsStrikeOut, (st & tsStrikeOut) == 0); break;
        case u'u': res.SetTextAttribsRelativ(tsUnderline, (st & tsUnderline) == 0); break;
        default: break;
      }
      break;
    }
    case u'C': {
      const std::u16string v = ReadValue();
      int32_t index = 255;
      // The digit and length checks keep std::stoi from throwing. "1" gives index 1, "300" is
      // capped to 255, and an empty or non-numeric value also gives 255, so the table index stays
      // within 0 to 255.
      if (!v.empty() && std::all_of(v.begin(), v.end(), [](char16_t u) { return u >= u'0' && u <= u'9'; })) {
        index = v.size() > 3 ? 256 : std::stoi(std::string(v.begin(), v.end()));
      }
      index = std::min(index, 255);
      res.TextDescription().SetFontColor(ACADColorTable()[static_cast<size_t>(index)]);
      break;
    }
    case u'F':
    case u'f': {
      const std::u16string v = ReadValue();
      const size_t bar = v.find(u'|');
      // For "Arial|b1|i0" the name is "Arial", then "b1" sets bold and "i0" clears italic. Parts
      // starting with another letter are skipped. Without a bar the whole value is the name, and
      // an empty name keeps the current font.
      const std::u16string name = v.substr(0, bar);
      if (!name.empty()) res.TextDescription().SetFontname(name);
      size_t pos = bar;
      while (pos != std::u16string::npos) {
        const size_t next = v.find(u'|', pos + 1);
        const std::u16string part =
            v.substr(pos + 1, next == std::u16string::npos ? std::u16string::npos : next - pos - 1);
        if (!part.empty() && (part[0] == u'b' || part[0] == u'i')) {
          const bool on = part.size() > 1 && part[1] == u'1';
          res.SetTextAttribsRelativ(part[0] == u'b' ? tsBold : tsItalic, on);
        }
        pos = next;
      }
      break;
    }
    case u'H': {
      const std::u16string v = ReadValue();
      double number = 0;
      // A trailing "x" makes the value a factor on the current height: "2x" turns 8 into 16, while
      // "3" sets 3. An unreadable factor counts as 1 and leaves the height alone; an unreadable
      // absolute height becomes 8.
      if (!v.empty() && v.back() == u'x') {
        if (!ReadFormatNumber(v.substr(0, v.size() - 1), number)) number = 1;
        res.SetTextHeightRelativEx(number);
      } else {
        if (!ReadFormatNumber(v, number)) number = 8;
        res.SetTextHeightAbsolute(number);
      }
      break;
    }
    case u'L': res.SetTextAttribsRelativ(tsUnderline, true); break;
    case u'l': res.SetTextAttribsRelativ(tsUnderline, false); break;
    case u'O': res.SetTextAttribsRelativ(tsStrikeOut, true); break;
    case u'o': res.SetTextAttribsRelativ(tsStrikeOut, false); break;
    case u'P': FTextItemList = FTextLines.AddNew(); break;
    case u'~': AddRun(u" "); break;
    case u'T':
    case u'W': break;
    default: ReadValue(); break;  // "A" and unknown codes: the value is skipped
  }
}

void TGLTextACTextParser::Parse(const std::u16string& text, double start_height, TGLTextLines* lines) {
  FText = text;
  FPos = 0;
  FCurrentRes = std::make_unique<TGLTextCurrentParseResult>();
  FTextItemList->Clear();
  if (start_height != 0) FCurrentRes->SetTextHeightAbsolute(start_height);
  std::u16string buf;
  // Each pass collects plain text up to one delimiter and then acts on it. A space ends a piece
  // but stays with it, so "a b" becomes the runs "a " and "b".
  while (!AtEnd()) {
    buf.clear();
    char16_t delim = 0;
    while (!AtEnd()) {
      const char16_t c = FText[FPos++];
      if (c == u'{' || c == u'}' || c == u'\\' || c == u'%' || c == u' ') {
        delim = c;
        break;
      }
      buf += c;
    }
    bool code = false;
    switch (delim) {
      case u'\\':
        if (!AtEnd()) {
          const char16_t n = FText[FPos];
          // An escaped backslash or brace is plain text. For anything else FPos stays on the code
          // letter for FormatCode.
          if (n == u'\\' || n == u'{' || n == u'}') {
            buf += n;
            ++FPos;
          } else {
            code = true;
          }
        }
        break;
      case u'%':
        // Only a doubled percent sign starts a code; a single one, as in "50%", is kept as text.
        if (!AtEnd() && FText[FPos] == u'%') {
          code = true;
        } else {
          buf += u'%';
        }
        break;
      case u' ': buf += u' '; break;
      case u'{': FCurrentRes->BeginAbschnitt(); break;
      default: break;
    }
    // The order matters: the collected text must become a run before a closing brace or a code
    // changes the format. In "{\H2x;A}B" with height 8, A is stored with 16, then the brace
    // restores 8 for B. An opening brace may come earlier because it only duplicates the current
    // format.
    if (!buf.empty()) AddRun(buf);
    if (delim == u'}') FCurrentRes->EndAbschnitt();
    if (code) FormatCode();
  }
  FCurrentRes.reset();
  if (lines != nullptr) lines->Assign(FTextLines);
}

// --- measurement ------------------------------------------------------------------

void CalcACTextExtents(geo::TPoint3D& max, geo::TPoint3D& min, const TGLTextAdjust* adjust,
                       TGlyphMetricsSource& metrics, const std::u16string& text, double, TGLTextLineSpaceType,
                       TGLTextLineSpaceStyle, double x_scale, double rotation, double start_height) {
  if (adjust == nullptr) return;
  TGLTextACTextParser parser;
  parser.Parse(text, start_height, nullptr);
  const TGLTextLines& lines = parser.TextLines();
  double w = 0, first_ascent = 0, last_descent = 0;
  for (int32_t l = 0; l < lines.Count(); ++l) {
    const TGLTextItemList& line = *lines.GetLine(l);
    double line_width = 0, ascent = 0, descent = 0;
    for (int32_t r = 0; r < line.Count(); ++r) {
      const TGLTextItem& run = *line.GetItem(r);
      const TGLTextDescription& d = run.TextDescription();
      // A run of height 0 takes no room and would otherwise divide by zero.
      if (d.TextHeight() == 0) continue;
      // Metrics are given for em height 50, so dividing by k scales them to the run. At height 8,
      // k is 6.25 and an advance of 25 becomes 4.
      const double k = 50.0 / d.TextHeight();
      for (char16_t ch : run.Text()) {
        TGlyphMetrics m;
        if (!metrics.GlyphMetrics(d.Fontname(), d.TextStyle(), ch, m)) continue;
        line_width += m.CellIncX / k;
        ascent = std::max(ascent, m.OriginY / k);
        // The bottom of the black box relative to the baseline, negative below it: top 30 and
        // height 40 give -10, or -1.6 at height 8. Starting from 0, the descent can't become
        // positive.
        descent = std::min(descent, (m.OriginY - m.BlackBoxY) / k);
      }
    }
    w = std::max(w, line_width);
    if (l == 0) first_ascent = ascent;
    if (l == lines.Count() - 1) last_descent = descent;
  }
  // With two lines, a first ascent of 6 and a last descent of -1.6, h is 6 + 10 + 1.6 = 17.6.
  const double h = first_ascent + (lines.Count() - 1) * first_ascent * 5.0 / 3.0 - last_descent;
  // The unshifted box has its lower left corner at the origin. vaTop moves its top edge to y = 0;
  // the remaining vertical and horizontal modes without a branch here leave it unshifted.
  double dx = 0, dy = 0;
  if (adjust->Vert() == TGLTextVertAdjust::vaCenter) dy = -h / 2;
  if (adjust->Vert() == TGLTextVertAdjust::vaTop) dy = -h;
  if (adjust->Horz() == TGLTextHorzAdjust::haRight) dx = -w;
  if (adjust->Horz() == TGLTextHorzAdjust::haCenter) dx = -w / 2;
  const double c = std::cos(rotation), s = std::sin(rotation);
  // All four corners are needed because after a turn any of them can be the extreme one. The x
  // scale is applied before the rotation, so it stretches along the text direction. An empty text
  // still widens the box by the origin.
  for (const geo::TPoint3D& corner : {geo::TPoint3D{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}}) {
    const double x = (corner.x + dx) * x_scale, y = corner.y + dy;
    const double px = x * c - y * s, py = x * s + y * c;
    // Both sides are rounded to float before comparing, so the stored bounds hold single-precision
    // values. The caller must pass in initialised bounds.
    max.x = std::max<double>(static_cast<float>(max.x), static_cast<float>(px));
    max.y = std::max<double>(static_cast<float>(max.y), static_cast<float>(py));
    max.z = std::max<double>(static_cast<float>(max.z), 0.0f);
    min.x = std::min<double>(static_cast<float>(min.x), static_cast<float>(px));
    min.y = std::min<double>(static_cast<float>(min.y), static_cast<float>(py));
    min.z = std::min<double>(static_cast<float>(min.z), 0.0f);
  }
}

}  // namespace velta::cad
