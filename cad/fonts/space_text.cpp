/*
 * Stores the settings of a 3D text and turns them into drawn glyphs in a later step. Setters only
 * store values and report a structure change; those that go through FontChange also raise
 * FFontChanged. DoRender replaces the font entry when that flag, a missing handle or another
 * context calls for it, and only then lets the base class draw. BuildList measures each line with
 * the entry's glyph metrics and places it. The object holds a pointer to an entry of the shared
 * font manager and gives it back through ReleaseEntry.
 */
#include "cad/fonts/space_text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "cad/fonts/glyph_outlines.h"
#include "geometry/utilities.h"

namespace velta::cad {

namespace {

std::string Utf8(const std::u16string& s) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    // NextCodePoint moves i past the character it reads, so the loop has no step of its own.
    const char32_t c = NextCodePoint(s, i);
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
}

std::u16string Joined(const std::vector<std::u16string>& lines, const std::u16string& separator) {
  std::u16string r;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) r += separator;
    r += lines[i];
  }
  return r;
}

}  // namespace

TFontManager& TGLSpaceText::SharedFontManager() {
  // Asking for the glyph cache here completes its construction before the manager's, so at program
  // exit the manager is destroyed first and its cache pointer stays valid until then.
  static TFontManager manager(&SharedGlyphCache());
  return manager;
}

TGLSpaceText::TGLSpaceText() {
  FAdjust.SetVert(TGLTextVertAdjust::vaBaseLine);
  // Hooked up after the default alignment is set, so construction itself does not trigger
  // FontChange.
  FAdjust.OnChange = [this](TGLTextAdjust*) { FontChange(); };
}

TGLSpaceText::~TGLSpaceText() {
  // Unhooked first, so a late change of FAdjust cannot call into an object that is being
  // destroyed.
  FAdjust.OnChange = nullptr;
  ReleaseEntry();
}

void TGLSpaceText::FontChange() {
  FFontChanged = true;
  StructureChanged();
}

void TGLSpaceText::ReleaseEntry() {
  TFontEntry* e = FEntry;
  // Cleared before the release: if the manager answers with FontManagerMessage, the entry no
  // longer matches and the message is ignored.
  FEntry = nullptr;
  if (e != nullptr) SharedFontManager().Release(e, this);
}

void TGLSpaceText::SetFont(const TSpaceTextFont& v) {
  FFont = v;
  FontChange();
}

void TGLSpaceText::SetExtrusion(float v) {
  // The negated comparison rejects NaN as well as negative values.
  if (!(v >= 0)) throw std::invalid_argument("Extrusion must be >=0");
  if (v == FExtrusion) return;
  FExtrusion = v;
  FontChange();
}

void TGLSpaceText::SetAllowedDeviation(float v) {
  FAllowedDeviation = v > 0 ? v : 0;
  FontChange();
}

void TGLSpaceText::SetCharacterRange(TSpaceTextCharRange v) {
  FCharacterRange = v;
  FontChange();
}

void TGLSpaceText::SetAdjust(const TGLTextAdjust& v) { FAdjust.Assign(v); }

void TGLSpaceText::SetAspectRatio(float v) {
  if (v == FAspectRatio) return;
  FAspectRatio = v;
  StructureChanged();
}

void TGLSpaceText::SetOblique(float v) {
  if (v == FOblique) return;
  FOblique = v;
  StructureChanged();
}

void TGLSpaceText::SetTextHeight(float v) {
  if (v == FTextHeight) return;
  FTextHeight = v;
  StructureChanged();
}

void TGLSpaceText::SetLines(const std::vector<std::u16string>& v) {
  FLines = v;
  StructureChanged();
}

std::u16string TGLSpaceText::Text() const {
  if (FLines.size() == 1) return FLines[0];
  std::u16string r;
  // Every line gets a break, the last one too: lines "a" and "b" give "a\r\nb\r\n". SetText
  // accepts this form and splits it into the same two lines.
  for (const std::u16string& l : FLines) r += l + u"\r\n";
  return r;
}

void TGLSpaceText::SetText(const std::u16string& v) {
  if (v == Text()) return;
  std::vector<std::u16string> lines;
  std::u16string cur;
  for (size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(cur);
      cur.clear();
      // CR LF counts as one break; a lone CR or LF also ends a line.
      if (c == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n') ++i;
    } else {
      cur += c;
    }
  }
  // A break at the very end adds no empty line, while a text without any characters still gives
  // one empty line.
  if (!cur.empty() || lines.empty()) lines.push_back(cur);
  SetLines(lines);
}

void TGLSpaceText::TextMetrics(const std::u16string& str, double& width, double& max_height, double& max_under) const {
  width = max_height = max_under = 0;
  if (FEntry == nullptr) return;
  const std::u16string text = str.empty() ? Joined(FLines, u"") : str;
  for (size_t i = 0; i < text.size();) {
    const TGlyphData* g = FEntry->Glyph(NextCodePoint(text, i));
    // Characters the entry has no glyph for add nothing to the width or the heights.
    if (g == nullptr) continue;
    const TGlyphMetricsFloat& m = g->GlyphMetricsFloat;
    width += m.gmfCellIncX;
    max_height = std::max<double>(max_height, m.gmfptGlyphOriginY);
    // The bottom is the glyph's top less its box height: 0.5 - 0.7 = -0.2. Starting from 0, the
    // result never rises above the baseline.
    max_under = std::min<double>(max_under, static_cast<double>(m.gmfptGlyphOriginY) - m.gmfBlackBoxY);
  }
}

double TGLSpaceText::TextWidth(const std::u16string& str) const {
  double w, h, u;
  TextMetrics(str, w, h, u);
  return w;
}

double TGLSpaceText::TextMaxHeight(const std::u16string& str) const {
  double w, h, u;
  TextMetrics(str, w, h, u);
  return h;
}

double TGLSpaceText::TextMaxUnder(const std::u16string& str) const {
  double w, h, u;
  TextMetrics(str, w, h, u);
  return u;
}

void TGLSpaceText::CheckText() {
  if (FEntry == nullptr) return;
  for (const std::u16string& l : FLines) SharedFontManager().UpdateText(*FEntry, l);
}

geo::TPoint3D TGLSpaceText::BarycenterAbsolutePosition() const {
  double w, h, u;
  TextMetrics(u"", w, h, u);
  double x = 0, y = 0;
  switch (FAdjust.Horz()) {
    case TGLTextHorzAdjust::haLeft: x = w / 2; break;
    case TGLTextHorzAdjust::haCenter: x = 0; break;
    case TGLTextHorzAdjust::haRight: x = -w / 2; break;
    default: throw std::logic_error("Error: Unknown type!");
  }
  switch (FAdjust.Vert()) {
    case TGLTextVertAdjust::vaTop: y = -(std::fabs(u) / 2 + h / 2); break;
    case TGLTextVertAdjust::vaCenter: y = 0; break;
    case TGLTextVertAdjust::vaBottom: y = std::fabs(u) / 2 + h / 2; break;
    // With top 0.7 and bottom -0.2 this gives -(0.1 - 0.35) = 0.25, the middle between the two.
    // The other cases follow from the shifts BuildList applies.
    case TGLTextVertAdjust::vaBaseLine: y = -(std::fabs(u) / 2 - h / 2); break;
  }
  // The extrusion is taken to run from z = 0 towards -Z, so the centre lies half of it below the
  // text plane.
  return geo::TransformPoint({x, y, -FExtrusion / 2.0}, AbsoluteMatrix);
}

geo::TPoint3D TGLSpaceText::AxisAlignedDimensionsUnscaled() const {
  double w, h, u;
  TextMetrics(u"", w, h, u);
  // Text height 1.4 over a glyph height of 0.7 gives a factor of 2 for width and height; the depth
  // is not scaled. Without a text height or any glyph height the factor is 1.
  const double s = FTextHeight != 0 && h != 0 ? FTextHeight / h : 1;
  return {w / 2 * s, s * (std::fabs(u) + h) / 2, FExtrusion / 2.0};
}

void TGLSpaceText::Assign(const TGLKRMSceneObject& source) {
  TGLKRMSceneObject::Assign(source);
  if (const auto* s = dynamic_cast<const TGLSpaceText*>(&source)) {
    FAdjust.Assign(s->FAdjust);
    FFont = s->FFont;
    FAllowedDeviation = s->FAllowedDeviation;
    FAspectRatio = s->FAspectRatio;
    FCharacterRange = s->FCharacterRange;
    FExtrusion = s->FExtrusion;
    FOblique = s->FOblique;
    FLines = s->FLines;
    FTextHeight = s->FTextHeight;
    // The entry pointer is not copied, because the manager hands entries out per client. The flag
    // makes the next DoRender fetch one for this object.
    FFontChanged = true;
  }
  StructureChanged();
}

void TGLSpaceText::NotifyChange(CadObject* sender) { TGLKRMSceneObject::NotifyChange(sender); }

void TGLSpaceText::FontManagerMessage(TFontEntry* entry) {
  // Messages about other entries are ignored. For its own entry the object just forgets the
  // pointer, without a Release, and fetches a new one at the next DoRender.
  if (entry != FEntry) return;
  FEntry = nullptr;
  FFontChanged = true;
}

void TGLSpaceText::DestroyHandle() {
  // Without the flag the next DoRender could go on using the entry fetched before the handle was
  // destroyed.
  FFontChanged = true;
  TGLKRMSceneObject::DestroyHandle();
}

void TGLSpaceText::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren,
                            const TParentDrawStates& pds) {
  const std::u16string all = Joined(FLines, u"");
  // An empty text fetches no entry, and BuildList returns at once for it.
  if (!all.empty() &&
      (FFontChanged || FEntry == nullptr || FEntry->Handle() == 0 || FEntry->glyphMetricsDict.hContext() != rci.gl)) {
    // This also clears FEntry, so if GetFontBase throws, no released pointer is left behind, and
    // the flag, still unchanged, leads to another try.
    ReleaseEntry();
    FEntry =
        SharedFontManager().GetFontBase(*rci.gl, FFont.Name, all, FFont.Styles, FExtrusion, FAllowedDeviation, this);
    FFontChanged = false;
  }
  TGLKRMSceneObject::DoRender(rci, renderSelf, renderChildren, pds);
}

void TGLSpaceText::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  if (FEntry == nullptr || Joined(FLines, u"").empty()) return;
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  // 0 stands for "not set" here; scaling by it would flatten the text to nothing.
  if (FAspectRatio != 0) api.Scale(FAspectRatio, 1, 1);
  if (FOblique != 0) api.Rotate(FOblique, 0, 0, 1);
  // The glyphs are drawn from their outlines: the character range does not
  // change what is drawn.
  api.PushAttrib(gl::kPolygonBit);
  try {
    // Each line is checked for missing glyphs before its own matrix is pushed, so that error
    // leaves only the outer matrix and attributes to restore.
    for (size_t i = 0; i < FLines.size(); ++i) {
      const std::u16string& line = FLines[i];
      for (size_t k = 0; k < line.size();) {
        const size_t at = k;
        const TGlyphData* g = FEntry->Glyph(NextCodePoint(line, k));
        if (g == nullptr) {
          throw std::logic_error("Displaylist for \"" + Utf8(line.substr(at, k - at)) + "\" in \"" + Utf8(line) +
                                 "\" not found (TGLSpaceText.BuildList)");
        }
      }
      api.PushMatrix();
      double w, h, u;
      TextMetrics(line, w, h, u);
      if (FAdjust.Horz() != TGLTextHorzAdjust::haLeft || FAdjust.Vert() != TGLTextVertAdjust::vaBaseLine ||
          FTextHeight != 0) {
        // A line without glyph height (only blanks) keeps its size.
        if (FTextHeight != 0 && h != 0) api.Scale(FTextHeight / h, FTextHeight / h, 1);
        // The shifts come after the scale in the matrix product, so they are in em units: a
        // centred line of width 3 moves by -1.5 whatever the text height.
        if (FAdjust.Horz() == TGLTextHorzAdjust::haCenter) api.Translate(-w / 2, 0, 0);
        if (FAdjust.Horz() == TGLTextHorzAdjust::haRight) api.Translate(-w, 0, 0);
        // With h = 0.7 and u = -0.2 the line moves by -0.7 for top, -0.25 for centre and 0.2 for
        // bottom, which brings the top, middle or underside to y = 0.
        switch (FAdjust.Vert()) {
          case TGLTextVertAdjust::vaTop: api.Translate(0, -h, 0); break;
          case TGLTextVertAdjust::vaCenter: api.Translate(0, std::fabs(u) / 2 - h / 2, 0); break;
          case TGLTextVertAdjust::vaBottom: api.Translate(0, std::fabs(u), 0); break;
          default: break;
        }
      }
      api.Translate(0, -static_cast<double>(i) * (h + FAspectRatio), 0);
      DrawGlyphs(api, *FEntry, line, "TGLSpaceText.BuildList");
      api.PopMatrix();
    }
  } catch (...) {
    api.PopAttrib();
    api.PopMatrix();
    throw;
  }
  api.PopAttrib();
  api.PopMatrix();
}

}  // namespace velta::cad
