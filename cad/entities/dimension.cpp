/*
 * Represents a dimension as a block of ordinary entities and forwards drawing, picking and extents
 * to that block. DoRender has the block rebuilt when the dimension is marked dirty, then draws it
 * under the dimension's own matrix; the hit tests pass the same matrix on through a changed
 * context. The block pointer is a cache that can be null and is found again by handle. The
 * remaining methods choose the style, turn a measured value into its text and estimate the size of
 * that text.
 */
#include "cad/entities/dimension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cad/core/document_base.h"
#include "cad/entities/block_list.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"

namespace velta::cad {

namespace {

// Shared by every dimension in the process; a change affects texts formatted afterwards, not those
// already made.
char16_t g_decimal_separator = u'.';

// Widens byte by byte, which is correct only for plain ASCII such as the number strings made
// below.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Changes only a to z; other characters stay as they are.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// Replaces the first "<>" of pattern by value; false without one.
bool ReplacePlaceholder(const std::u16string& pattern, const std::u16string& value, const std::u16string& blank,
                        std::u16string& out) {
  // The blank goes on both sides of the value: "<> mm" with 12.5 gives "12.5 mm" for an empty
  // blank and " 12.5  mm" for a space. Without a placeholder, out is left untouched.
  const size_t at = pattern.find(u"<>");
  if (at == std::u16string::npos) return false;
  out = pattern.substr(0, at) + blank + value + blank + pattern.substr(at + 2);
  return true;
}

}  // namespace

void SetMeasurementDecimalSeparator(char16_t separator) { g_decimal_separator = separator; }
char16_t MeasurementDecimalSeparator() { return g_decimal_separator; }

// Gives the shortest form within 15 significant digits: fixed notation for magnitudes from 1e-5 up
// to 1e15, an exponent outside that. Negative zero also comes out as "0".
std::u16string FormatGeneral(double value, char16_t separator) {
  if (!std::isfinite(value)) return value != value ? u"NAN" : (value > 0 ? u"INF" : u"-INF");
  if (value == 0) return u"0";
  char buf[64];
  const double mag = std::fabs(value);
  std::string s;
  if (mag >= 1e-5 && mag < 1e15) {
    // Fixed notation with 15 significant digits, trailing zeros dropped.
    const int int_digits = static_cast<int>(std::floor(std::log10(mag))) + 1;
    // Leading digits use up part of the 15: 1234.5 has 4 before the point and gets 11 decimals,
    // while 0.001 counts as -2 and gets 17.
    const int decimals = std::clamp(15 - int_digits, 0, 20);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    s = buf;
    // Zeros may be cut only behind a decimal point. 1e14 is printed with no decimals, and trimming
    // it would leave just "1".
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
  } else {
    // One digit plus 14 decimals is again 15 significant digits. The mantissa and exponent are
    // then trimmed apart: 2.5e20 becomes "2.5E20" and 1.5e-7 becomes "1.5E-7".
    std::snprintf(buf, sizeof buf, "%.14E", value);
    s = buf;
    const size_t e = s.find('E');
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    const bool neg = exp[0] == '-';
    exp = exp.substr(1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  std::u16string r = Ascii(s);
  // Done last, because the trimming above looks for a point.
  for (char16_t& c : r) {
    if (c == u'.') c = separator;
  }
  return r;
}

// --- TDimension_ ------------------------------------------------------------

TDimension_::TDimension_(const TEntityArgs& a)
    : TCAD_Entity([&] {
        // The base class gets a copy with the thickness cleared, so a dimension starts flat
        // whatever the caller passed.
        TEntityArgs b = a;
        b.Thickness = 0;
        return b;
      }()) {
  // Without a document or block list no block is made here, so the other methods must cope with a
  // null block pointer.
  TCAD_DocumentBase* doc = Document();
  TCAD_BlockList* blocks = doc ? doc->Blockliste() : nullptr;
  if (blocks != nullptr) {
    const std::u16string name = blocks->GetUniqueName();
    FBlockPtr = blocks->NewItem();
    FBlockPtr->SetBlockName(name);
    FBlockPtr->SetHandle(FBlockHandle);
    FBlockHandle = FBlockPtr->BlockName();
  }
}

TDimension_::~TDimension_() = default;

// Finds the block by handle when the pointer is not set. Extents and matrix are marked for
// recalculation because the extents come from the block's contents.
TCAD_Block* TDimension_::Block() {
  if (FBlockPtr == nullptr) {
    TCAD_DocumentBase* doc = Document();
    TCAD_BlockList* blocks = doc ? doc->Blockliste() : nullptr;
    if (blocks != nullptr) FBlockPtr = blocks->GetBlockByHandle(FBlockHandle);
    SetOption(eoExtentsDirty, true);
    SetOption(eoOCSWCSDirty, true);
  }
  return FBlockPtr;
}

// Common end of the setters. The first call also reaches the entities inside the block through the
// override below.
void TDimension_::Changed() {
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

// A move within the tolerance is dropped entirely, so neither the stored point changes nor a
// notification goes out.
void TDimension_::SetLineDefPoint(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, Flinedefpt, 1e-10)) return;
  Flinedefpt = v;
  Changed();
}

void TDimension_::SetTextMidPoint(const geo::TPoint3D& v) {
  if (geo::PointsEqual(v, Ftextmidpt, 1e-10)) return;
  Ftextmidpt = v;
  Changed();
}

void TDimension_::SetTextAngle(double v) {
  if (v == FTextAngle) return;
  FTextAngle = v;
  Changed();
}

// An empty text shows the measured value, a text with "<>" wraps it, and other text replaces it;
// see FormatMeasurement.
void TDimension_::SetText(const std::u16string& v) {
  if (v == FText) return;
  FText = v;
  Changed();
}

void TDimension_::SetDimensionType(int16_t v) {
  if (v == FDimensionType) return;
  FDimensionType = v;
  Changed();
}

// Builds the text in a fixed order: rounded value, DIMPOST, alternate value, then the user's text.
// Each step works on the result so far.
void TDimension_::FormatMeasurement(const TCAD_DimStyle& style, std::u16string& result, double value) const {
  const char16_t sep = MeasurementDecimalSeparator();
  // Half away from zero at DIMDEC decimals.
  const double step = std::pow(10.0, -static_cast<double>(style.DIMDEC()));
  // Stays unrounded if the scaling overflows.
  double v = value;
  // With 2 decimals, 3.14159 scales to 314.159, becomes 314 after adding 0.5 and truncating, and
  // returns as 3.14. Negative values subtract 0.5, so -2.5 at 0 decimals gives -3.
  const double scaled = value / step;
  if (std::isfinite(scaled) && std::isfinite(step) && step > 0)
    v = std::trunc(scaled + (value < 0 ? -0.5 : 0.5)) * step;
  // Decimals are not padded: 2.5 at 2 decimals stays "2.5".
  result = FormatGeneral(v, sep);
  // With a placeholder the value gets a space on each side; without one DIMPOST is a plain suffix,
  // so "mm" gives "3.14mm".
  if (!style.DIMPOST().empty()) {
    std::u16string r;
    if (ReplacePlaceholder(style.DIMPOST(), result, u" ", r)) {
      result = r;
    } else {
      result += style.DIMPOST();
    }
  }
  // The alternate value is computed from the unrounded measurement and appended. For 10 with
  // factor 0.5, a DIMAPOST of " [<>]" adds " [5]". An empty DIMAPOST suppresses it.
  if (style.DIMALT() != 0 && !style.DIMAPOST().empty()) {
    const std::u16string alt = FormatGeneral(value * style.DIMALTF(), sep);
    std::u16string r;
    if (ReplacePlaceholder(style.DIMAPOST(), alt, u"", r)) {
      result += r;
    } else {
      result += alt + style.DIMAPOST();
    }
  }
  // Applied last, so the placeholder stands for the complete text including suffix and alternate
  // value.
  if (!FText.empty()) {
    std::u16string r;
    result = ReplacePlaceholder(FText, result, u"", r) ? r : FText;
  }
}

// Falls back to the document's global style when the handle finds none, so the result is null only
// without a document.
TCAD_DimStyle* TDimension_::GetDimStyle() const {
  TCAD_DocumentBase* doc = Document();
  if (doc == nullptr) return nullptr;
  if (TCAD_DimStyle* s = doc->DimStyles().GetDimStyle_ByHandle(FStyleHandle)) return s;
  return &doc->Globals().Dimstyle();
}

// Height of the tallest glyph on the first line; further lines do not count. An origin of 35 gives
// 0.7, which at text height 2.5 makes 1.75.
double TDimension_::TextAscent(const TMText_& text) const {
  const TGLTextItemList* line = text.DecodedText().GetLine(0);
  TCAD_DocumentBase* doc = Document();
  if (line == nullptr || doc == nullptr) return 0;
  double best = 0;
  for (int32_t r = 0; r < line->Count(); ++r) {
    const TGLTextItem& run = *line->GetItem(r);
    const TGLTextDescription& d = run.TextDescription();
    double a = 0;
    // There is no increment here because NextCodePoint advances i, also for a glyph that has no
    // metrics and is skipped.
    for (size_t i = 0; i < run.Text().size();) {
      TGlyphMetrics m;
      if (doc->FontManager().GlyphMetrics(d.Fontname(), d.TextStyle(), NextCodePoint(run.Text(), i), m)) {
        a = std::max(a, m.OriginY / 50.0);
      }
    }
    best = std::max(best, a * d.TextHeight());
  }
  return best;
}

// Adds the advances of the first line, each run scaled by its own height. Two glyphs of 30 at
// height 2.5 give 1.2 * 2.5 = 3, and the final factor makes it 3.75.
double TDimension_::TextWidth(const TMText_& text) const {
  const TGLTextItemList* line = text.DecodedText().GetLine(0);
  TCAD_DocumentBase* doc = Document();
  if (line == nullptr || doc == nullptr) return 0;
  double sum = 0;
  for (int32_t r = 0; r < line->Count(); ++r) {
    const TGLTextItem& run = *line->GetItem(r);
    const TGLTextDescription& d = run.TextDescription();
    double w = 0;
    for (size_t i = 0; i < run.Text().size();) {
      TGlyphMetrics m;
      if (doc->FontManager().GlyphMetrics(d.Fontname(), d.TextStyle(), NextCodePoint(run.Text(), i), m)) {
        w += m.CellIncX / 50.0;
      }
    }
    sum += w * d.TextHeight();
  }
  return sum * 1.25;
}

// Looks for names that count as having no arrow head. Handle "00" or an unknown block leaves the
// name empty, which matches none of them and so returns true.
bool TDimension_::HasArrowHead(const std::u16string& block_handle) const {
  std::u16string name;
  if (block_handle != u"00") {
    TCAD_DocumentBase* doc = Document();
    TCAD_BlockList* blocks = doc ? doc->Blockliste() : nullptr;
    if (const TCAD_Block* b = blocks ? blocks->GetBlockByHandle(block_handle) : nullptr) name = Upper(b->BlockName());
  }
  for (const char16_t* tick : {u"_NONE", u"_ARCHTICK", u"_OBLIQUE", u"_INTEGRAL", u"_DOTSMALL", u"_SMALL"}) {
    if (name == tick) return false;
  }
  return true;
}

void TDimension_::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren,
                           const TParentDrawStates& pds) {
  // The block must be rebuilt before anything below draws it. The flag is cleared afterwards, so a
  // mark set during the build is dropped as well.
  if ((DimOptions & doDimensionDirty) != 0) {
    BuildDimension();
    DimOptions &= static_cast<TDimensionOptions>(~doDimensionDirty);
  }
  TCAD_Entity::DoRender(rci, renderSelf, renderChildren, pds);
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  TCAD_DocumentBase* doc = Document();
  if (FBlockPtr == nullptr && doc != nullptr && doc->Blockliste() != nullptr) {
    FBlockPtr = doc->Blockliste()->GetBlockByHandle(FBlockHandle);
  }
  // This stores the new index in the entity, so the change outlasts the drawing.
  if (FColIndex == 0) SetColIndex(7);
  if (FBlockPtr != nullptr) {
    TCAD_EntityList& l = FBlockPtr->EntityList();
    l.BeginWrite();
    // Index 256 takes the colour of the layer, or 7 if the layer is not found. The list receives
    // the resolved colour for the entities in the block.
    if (FColIndex == 256) {
      const TCAD_Layer* layer = doc ? doc->Layers().GetLayer_ByID(FLayerID) : nullptr;
      l.SetBlockColInx(layer ? layer->ColIndex : 7);
    } else {
      l.SetBlockColInx(FColIndex);
    }
    l.SetDrawStyle(FParentEntityList ? FParentEntityList->DrawStyle() : TSelectDrawStyle::sdNone);
    l.EndWrite();
    // The contents are drawn as selected if either the parent or the dimension itself is selected.
    FBlockPtr->Render(rci, TParentDrawStates{pds.ParentChoosed ? true : Choosed()});
  }
  api.PopMatrix();
}

// The block's entities are told too, since they are what is actually drawn. A block not yet found
// is left alone.
void TDimension_::NotifyChange(CadObject* sender) {
  TCAD_Entity::NotifyChange(sender);
  if (FBlockPtr == nullptr) return;
  TCAD_EntityList& l = FBlockPtr->EntityList();
  for (int32_t i = 0; i < l.Count(); ++i) l.GetEntity(i)->StructureChanged();
}

void TDimension_::EnableLightning(bool value) {
  TCAD_Entity::EnableLightning(value);
  if (FBlockPtr == nullptr) return;
  TCAD_EntityList& l = FBlockPtr->EntityList();
  for (int32_t i = 0; i < l.Count(); ++i) l.GetEntity(i)->EnableLightning(value);
}

// The dimension's matrix is applied first and the outer one second; with row vectors that is the
// left to right order of the product.
geo::Matrix TDimension_::BlockMatrix(const TFangContextInfo& fci) {
  const geo::Matrix own = GetOCS_WCS();
  return fci.OCS ? geo::MatrixMultiply(own, *fci.OCS) : own;
}

bool TDimension_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  TCAD_Block* b = Block();
  if (b == nullptr || b->EntityList().Count() == 0) return false;
  geo::Matrix m = BlockMatrix(fci);
  // The copy leaves the caller's context unchanged. It points to the local matrix, so it must not
  // be kept beyond this call.
  TFangContextInfo ctx = fci;
  ctx.OCS = &m;
  TCAD_EntityList& l = b->EntityList();
  for (int32_t i = 0; i < l.Count(); ++i) {
    if (l.GetEntity(i)->IsTouchRect3D(ctx, r1, r2)) return true;
  }
  return false;
}

// A hit needs a point inside one of the entities, so the empty space between the lines of the
// dimension does not count.
bool TDimension_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (FBlockPtr == nullptr) return false;
  geo::Matrix m = BlockMatrix(fci);
  TFangContextInfo ctx = fci;
  ctx.OCS = &m;
  TCAD_EntityList& l = FBlockPtr->EntityList();
  for (int32_t i = 0; i < l.Count(); ++i) {
    if (l.GetEntity(i)->Is_Point_Inside_Object3D(p, ctx)) return true;
  }
  return false;
}

void TDimension_::CalcExtents() {
  TCAD_Block* b = Block();
  // With nothing to measure the flag stays set, so the extents are tried again once the block has
  // contents.
  if (b == nullptr || b->EntityList().Count() == 0) {
    SetOption(eoExtentsDirty, true);
    return;
  }
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  if (!b->EntityList().max_min_extents(emax, emin)) {
    SetOption(eoExtentsDirty, true);
    return;
  }
  // The box is measured in block coordinates and its corners are then transformed, so the result
  // can be larger than the drawing: a 10 by 2 box turned by 45 degrees becomes about 8.49 in both
  // directions.
  geo::TPointList corners;
  geo::TransformedCubeCornerPoints(emin, emax, GetOCS_WCS(), corners);
  for (const geo::TPoint3D& c : corners) {
    geo::MaxPoint3D(FMaxExtent, c);
    geo::MinPoint3D(FMinExtent, c);
  }
  SetOption(eoExtentsDirty, false);
}

}  // namespace velta::cad
