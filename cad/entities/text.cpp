/*
 * Turns strings into glyph geometry from shared font entries, and measures, aligns, picks and
 * moves the result. The setters store a value and notify when it differs; the font and the display
 * list catch up at the next frame. For single-line text, DoRender must take the font entry before
 * BuildList runs, because measuring and drawing both read that entry. Multi-line text keeps a
 * parsed copy of its string as lines of runs, which every change notice rebuilds from the string.
 * Its DoRender prepares those runs and measures the block first, and BuildList then places the
 * lines from these measures. Picking uses corner points, held in local or world coordinates
 * depending on the entity kind.
 */
#include "cad/entities/text.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/gl_convert.h"
#include "geometry/utilities.h"

namespace velta::cad {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// Values above 5 would be no member of the enumeration, so they fall back to left alignment.
TGLTextHorzAdjust HorzOf(uint8_t v) { return v <= 5 ? static_cast<TGLTextHorzAdjust>(v) : TGLTextHorzAdjust::haLeft; }

// Unlike the horizontal codes these don't match the enumeration by cast; 0 and unknown values mean
// the baseline.
TGLTextVertAdjust VertOf(uint8_t v) {
  switch (v) {
    case 1: return TGLTextVertAdjust::vaBottom;
    case 2: return TGLTextVertAdjust::vaCenter;
    case 3: return TGLTextVertAdjust::vaTop;
    default: return TGLTextVertAdjust::vaBaseLine;
  }
}

// Face names compare without case, as the font manager compares them.
bool SameFaceName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded. Letters outside ASCII must match exactly, so "É" and "é" count as
    // different names.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Lifts integer screen points to z = 0, the form PointInPolygon takes.
geo::TPointList ScreenPolygon(const std::vector<geo::ScreenPoint>& pts) {
  geo::TPointList out;
  for (const auto& s : pts) out.push_back({static_cast<double>(s.X), static_cast<double>(s.Y), 0});
  return out;
}

}  // namespace

// --- TText_ ---------------------------------------------------------------------

TText_::TText_(const TEntityArgs& a, double angle, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
               const std::u16string& text, const std::u16string& style_name, double text_height, double x_scale,
               double oblique_angle, uint8_t flag71, uint8_t hor_align, uint8_t flag73)
    : TPoint_(a, angle, p1),
      FTextStr(text),
      FTextStyleName(style_name),
      FAlign_pt(geo::VectorLength(align_pt) <= 1e-10 ? p1 : align_pt),
      FTextHeight(text_height),
      FXScale(x_scale),
      FObliqueAngle(oblique_angle),
      FFlag71(flag71),
      FHor_Align(hor_align),
      FFlag73(flag73) {
  // A text is drawn from its own display list: its glyphs go to the
  // driver once, not every frame.
  FObjectStyle = static_cast<uint8_t>(FObjectStyle & ~osDirectDraw);
}

// The font entry was taken in this object's name, so it goes back before the object disappears.
TText_::~TText_() {
  FExtentPoints.clear();
  ReleaseFont();
}

void TText_::SetTextStr(const std::u16string& v) {
  if (v == FTextStr) return;
  FTextStr = v;
  NotifyChange(this);
}

void TText_::SetTextStyleName(const std::u16string& v) {
  if (v == FTextStyleName) return;
  FTextStyleName = v;
  NotifyChange(this);
}

void TText_::SetAlign_pt(const geo::TPoint3D& v) {
  // Differences within 1e-10 are dropped here, whereas the numeric setters compare exactly.
  if (geo::PointsEqual(v, FAlign_pt, 1e-10)) return;
  FAlign_pt = v;
  NotifyChange(this);
}

void TText_::SetTextHeight(double v) {
  if (v == FTextHeight) return;
  FTextHeight = v;
  NotifyChange(this);
}

void TText_::SetXScale(double v) {
  if (v == FXScale) return;
  FXScale = v;
  NotifyChange(this);
}

void TText_::SetObliqueAngle(double v) {
  if (v == FObliqueAngle) return;
  FObliqueAngle = v;
  NotifyChange(this);
}

void TText_::SetFlag71(uint8_t v) {
  if (v == FFlag71) return;
  FFlag71 = v;
  NotifyChange(this);
}

void TText_::SetHor_Align(uint8_t v) {
  if (v == FHor_Align) return;
  FHor_Align = v;
  NotifyChange(this);
}

void TText_::SetFlag73(uint8_t v) {
  if (v == FFlag73) return;
  FFlag73 = v;
  NotifyChange(this);
}

// A change of the font takes a new entry at the next frame (AcquireFont
// compares the held entry with these).
void TText_::SetFontName(const std::u16string& v) {
  if (v == FFontName) return;
  FFontName = v;
  NotifyChange(this);
}

void TText_::SetFontStyles(TGLTextStyles v) {
  if (v == FFontStyles) return;
  FFontStyles = v;
  NotifyChange(this);
}

void TText_::SetTextExtrusion(double v) {
  if (v == FTextExtrusion) return;
  FTextExtrusion = v;
  NotifyChange(this);
}

// Null while the text belongs to no document; callers must cope with that.
TFontManager* TText_::FontManagerOf() const {
  TCAD_DocumentBase* doc = Document();
  return doc != nullptr ? &doc->FontManager() : nullptr;
}

// Gives the entry back to the manager that issued it, which may differ from the current document's
// manager after the text has changed documents. Both members are cleared before Release, so a
// message arriving during that call no longer matches a held entry.
void TText_::ReleaseFont() {
  TFontEntry* e = FTextFontEntry;
  TFontManager* fm = FFontEntryManager;
  FTextFontEntry = nullptr;
  FFontEntryManager = nullptr;
  if (e != nullptr && fm != nullptr) fm->Release(e, this);
}

// The entry is forgotten without a Release call, and a message about an entry that is not held
// changes nothing.
void TText_::FontManagerMessage(TFontEntry* entry) {
  if (entry == FTextFontEntry) {
    FTextFontEntry = nullptr;
    FFontEntryManager = nullptr;
  }
}

// Makes FTextFontEntry fit the current text, font settings and render context. An empty string or
// another entity kind returns at once and leaves a held entry as it is.
void TText_::AcquireFont(gl::RenderApi& context) {
  const uint8_t k = FEntityKind;
  if (FTextStr.empty() || !(k == ekText || k == ekAttrib || k == ekAttdef || k == ekMText)) return;
  TFontManager* fm = FontManagerOf();
  // The held entry is kept only if its handle is live, it comes from the same manager and context,
  // and name, styles and extrusion all agree. Extrusion is compared as float because it was
  // requested as float: a double 0.1 never equals its float form, so without the cast the entry
  // would be replaced at every call.
  if (FTextFontEntry != nullptr && FTextFontEntry->Handle() != 0 && FFontEntryManager == fm &&
      FTextFontEntry->glyphMetricsDict.hContext() == &context && SameFaceName(FTextFontEntry->Name, FFontName) &&
      FTextFontEntry->Styles == FFontStyles && FTextFontEntry->Extrusion == static_cast<float>(FTextExtrusion)) {
    // The text may have changed since the entry was taken: it gets the
    // glyphs it lacks.
    fm->UpdateText(*FTextFontEntry, FTextStr);
    return;
  }
  // The old entry goes back before the manager check, so a text that has lost its document doesn't
  // hold on to a font.
  ReleaseFont();
  if (fm == nullptr) return;  // no document: nothing to draw with
  FTextFontEntry =
      fm->GetFontBase(context, FFontName, FTextStr, FFontStyles, static_cast<float>(FTextExtrusion), 0, this);
  FFontEntryManager = fm;
}

// The entry has to exist before the base class draws, since BuildList emits nothing without one.
void TText_::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) {
  AcquireFont(*rci.gl);
  TCAD_Entity::DoRender(rci, renderSelf, renderChildren, pds);
}

void TText_::DestroyHandle() {
  ReleaseFont();
  TPoint_::DestroyHandle();
}

// Results are in the font's own units, before any text height is applied. Height is the highest
// glyph top above the baseline. Descent is the lowest glyph bottom and is zero or negative: a top
// at 0.5 with a box 0.7 high gives -0.2. Without an entry all three stay 0.
void TText_::MeasureText(const std::u16string& text, double& width, double& height, double& descent) const {
  width = height = descent = 0;
  if (FTextFontEntry == nullptr) return;
  // NextCodePoint advances i itself, so the loop has no step of its own.
  for (size_t i = 0; i < text.size();) {
    const TGlyphData* g = FTextFontEntry->Glyph(NextCodePoint(text, i));
    // A character the entry has no glyph for adds neither width nor height.
    if (g == nullptr) continue;
    const TGlyphMetricsFloat& m = g->GlyphMetricsFloat;
    width += m.gmfCellIncX;
    height = std::max<double>(height, m.gmfptGlyphOriginY);
    descent = std::min<double>(descent, m.gmfptGlyphOriginY - m.gmfBlackBoxY);
  }
}

// Matrix calls apply to the glyphs in reverse order: the alignment shift comes first, then the
// scale to text height, then the rotation and the outer transforms.
void TText_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  if (FTextFontEntry == nullptr) return;
  gl::RenderApi& api = *rci.gl;
  api.PushMatrix();
  api.MultMatrix(GetOCS_WCS());
  const TGLTextHorzAdjust horz = HorzOf(FHor_Align);
  const TGLTextVertAdjust vert = VertOf(FFlag73);
  if (!FTextStr.empty()) {
    api.PushMatrix();
    // A factor of 0 would flatten the text to nothing, so it is taken as no scaling.
    if (FXScale != 0) api.Scale(FXScale, 1, 1);
    if (FAngle != 0) api.Rotate(FAngle, 0, 0, 1);
    if (horz != TGLTextHorzAdjust::haLeft || vert != TGLTextVertAdjust::vaBaseLine || FTextHeight != 0) {
      double w = 0, h = 0, d = 0;
      MeasureText(FTextStr, w, h, d);
      // The font's measured height is stretched to the wanted one: height 2.5 over a measured 0.5
      // gives a factor of 5. A text of blanks can measure 0, which would divide by zero, so it
      // stays unscaled.
      if (FTextHeight != 0 && h != 0) {
        const double s = FTextHeight / h;
        api.Scale(s, s, 1);
      }
      // The shifts are in font units because the scale above applies to them too. A centred text 3
      // wide moves by -1.5, which becomes 7.5 drawing units at a factor of 5.
      double dx = 0, dy = 0;
      if (horz == TGLTextHorzAdjust::haCenter) dx = -w / 2;
      if (horz == TGLTextHorzAdjust::haRight) dx = -w;
      if (vert == TGLTextVertAdjust::vaTop) dy = -h;
      // The middle lies between the top h and the bottom d, with d at or below 0. For h = 0.7 and
      // d = -0.2 it is at 0.25, and the shift is 0.1 - 0.35 = -0.25.
      if (vert == TGLTextVertAdjust::vaCenter) dy = std::fabs(d) / 2 - h / 2;
      if (vert == TGLTextVertAdjust::vaBottom) dy = std::fabs(d);
      if (dx != 0 || dy != 0) api.Translate(dx, dy, 0);
    }
    api.PushAttrib(gl::kPolygonBit);
    try {
      DrawGlyphs(api, *FTextFontEntry, FTextStr, "TText_.BuildList");
    } catch (...) {
      // Undoes the one attribute push and both matrix pushes before passing the exception on;
      // otherwise whatever is drawn next would inherit this text's state.
      api.PopAttrib();
      api.PopMatrix();
      api.PopMatrix();
      throw;
    }
    api.PopAttrib();
    api.PopMatrix();
  }
  api.PopMatrix();
}

void TText_::CalcExtents() { TPoint_::CalcExtents(); }

// Text fields are taken over only from a source that is itself a text; any other entity gives just
// what the base class copies. Going through the setters means only values that differ raise a
// change notice.
void TText_::AssignEntity(const TCAD_Entity& source) {
  TPoint_::AssignEntity(source);
  if (const auto* t = dynamic_cast<const TText_*>(&source)) {
    SetTextHeight(t->FTextHeight);
    SetTextStr(t->FTextStr);
    SetTextStyleName(t->FTextStyleName);
    SetAlign_pt(t->FAlign_pt);
    SetHor_Align(t->FHor_Align);
    SetFlag71(t->FFlag71);
    SetFlag73(t->FFlag73);
    SetXScale(t->FXScale);
    SetObliqueAngle(t->FObliqueAngle);
  }
}

// Chooses the matrix that fits the corner points. For ekText they are local and need the full pick
// matrix. For the other kinds they are already world points, so only the context's matrix applies,
// and applying the entity's own as well would place them twice.
geo::Matrix TText_::BoxMatrix(const TFangContextInfo& fci) {
  if (FEntityKind == ekText) return PickMatrix(fci);
  return fci.OCS ? *fci.OCS : geo::UnitMatrix;
}

// Keeps the order of FExtentPoints, which IsTouchRect3D relies on to pair neighbouring corners.
std::vector<geo::ScreenPoint> TText_::ProjectCorners(const TFangContextInfo& fci) {
  geo::Matrix m = BoxMatrix(fci);
  std::vector<geo::ScreenPoint> out;
  for (const geo::TPoint3D& p : FExtentPoints) out.push_back(fci.map_fn(p, &m));
  return out;
}

bool TText_::Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) {
  if (FExtentPoints.empty() || !fci.map_fn) return false;
  return geo::PointInPolygon({static_cast<double>(p.X), static_cast<double>(p.Y), 0},
                             ScreenPolygon(ProjectCorners(fci)));
}

// Tests the four edges of the projected box, joining neighbouring corners. Fewer than four corners
// can't form the box and count as no touch.
bool TText_::IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (FExtentPoints.size() < 4 || !fci.map_fn) return false;
  const std::vector<geo::ScreenPoint> c = ProjectCorners(fci);
  return geo::LineIntersectsRect(c[3], c[2], r1, r2) || geo::LineIntersectsRect(c[2], c[1], r1, r2) ||
         geo::LineIntersectsRect(c[1], c[0], r1, r2) || geo::LineIntersectsRect(c[0], c[3], r1, r2);
}

// Every corner of the extents box must project strictly inside the rectangle; a corner on its
// border fails the test. The rectangle's own corners may come in any order.
bool TText_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint lo, hi;
  geo::NormalizeScreenRect(r1, r2, lo, hi);
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  if (!max_min_extents(emax, emin)) return false;
  geo::Matrix m = fci.OCS ? *fci.OCS : geo::UnitMatrix;  // the extents are world points
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i select max or min for x, y and z, so 0 to 7 visits each corner once:
    // i = 5 takes max x, min y, max z.
    const geo::TPoint3D c{(i & 1) ? emax.x : emin.x, (i & 2) ? emax.y : emin.y, (i & 4) ? emax.z : emin.z};
    const geo::ScreenPoint s = fci.map_fn(c, &m);
    if (!(lo.X < s.X && s.X < hi.X && lo.Y < s.Y && s.Y < hi.Y)) return false;
  }
  return true;
}

// Looks for the text within a square of half-width w around the cursor. The text enters EList as
// soon as the box is touched, even when insertion snapping is off; only the snap points depend on
// that mode.
void TText_::ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) {
  const int w = fci.Fangrectwidth / 2;
  if (!IsTouchRect3D(fci, {p.X + w, p.Y - w}, {p.X - w, p.Y + w})) return;
  result.EList.push_back(this);
  if (!SnapModeOn(osInsertion)) return;
  geo::Matrix screen = PickMatrix(fci);
  const geo::Matrix world = WorldMatrix();
  // P1 is the object origin; the alignment point lies relative to it.
  for (const geo::TPoint3D& local : {geo::Origin3D, geo::VectorSubtract(FAlign_pt, Fp1)}) {
    // The same local point goes through two matrices: the screen position decides how near it is,
    // the world position is what the snap reports.
    if (Check_closest_vertex(fci.map_fn(local, &screen), p, result, osInsertion, geo::TransformPoint(local, world))) {
      result.Entity = this;
    }
  }
}

// Both points move by the same vector, so the alignment point keeps its offset from P1, which
// ClosestVertex uses.
void TText_::Move_(const geo::TPoint3D& d) {
  SetP1(geo::VectorAdd(Fp1, d));
  SetAlign_pt(geo::VectorAdd(FAlign_pt, d));
  NotifyChange(this);
}

// --- TMText_ --------------------------------------------------------------------

TMText_::TMText_(const TEntityArgs& a, double angle, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
                 const std::u16string& text, const std::u16string& style_name, double text_height, double x_scale,
                 double flag42, double flag43, double flag44, double oblique_angle, uint8_t flag71, uint8_t hor_align,
                 uint8_t flag73)
    : TText_(a, angle, p1, align_pt, text, style_name, text_height, x_scale, oblique_angle, flag71, hor_align, flag73),
      Fflag_42(flag42),
      Fflag_43(flag43),
      Fflag_44(flag44) {
  FDecodedText = std::make_unique<TGLTextLines>(FontManagerOf());
  FDecodedText->OnChange = [this](TGLTextLines*) { TextLinesChanged(); };
  // Here FAlign_pt is a direction for the text and not a position. The base constructor sets it
  // equal to P1 when the given vector has no length, and in that case the angle passed in stays.
  if (!geo::PointsEqual(FAlign_pt, Fp1, 1e-10)) FAngle = geo::VectorAngleXY({FAlign_pt.x, FAlign_pt.y, 0});
  // The base constructor has already stored the text. Without clearing it, SetTextStr would find
  // no difference and return before the string is parsed into lines.
  FTextStr.clear();
  FOptions |= mtoTextAttribsDirty;
  SetTextStr(text);
}

TMText_::~TMText_() {
  // The runs give their entries back before the text's own.
  if (FDecodedText) FDecodedText->OnChange = nullptr;
  // OnChange is cleared beforehand, so discarding the runs can't call back into a text that is
  // being destroyed.
  FDecodedText.reset();
}

// Marks the measures as stale, so the next DoRender prepares the runs and measures the block
// again.
void TMText_::TextLinesChanged() {
  FOptions |= mtoTextAttribsDirty;
  NotifyEntityDataChange(this);
}

void TMText_::SetTextStr(const std::u16string& v) {
  if (v == FTextStr) return;
  FTextStr = v;
  NotifyChange(this);
  NotifyEntityDataChange(this);
}

void TMText_::Setflag_42(double v) {
  if (v == Fflag_42) return;
  Fflag_42 = v;
  Notify();
}

void TMText_::Setflag_43(double v) {
  if (v == Fflag_43) return;
  Fflag_43 = v;
  Notify();
}

// This value is the line spacing. ApplyLineSpace copies it into FLineSpace before each use, so
// nothing has to be updated here.
void TMText_::Setflag_44(double v) {
  if (v == Fflag_44) return;
  Fflag_44 = v;
  Notify();
}

// Any change, even a move, parses the string again and replaces all lines, so edits made directly
// to the runs don't outlive the next notice. The text height goes into the parser, which is why a
// new height needs a new parse as well.
void TMText_::NotifyChange(CadObject* sender) {
  TText_::NotifyChange(sender);
  if (FDecodedText) {
    TFontManager* fm = FontManagerOf();
    if (FDecodedText->Fontmanager() != fm) {
      // Bound to the manager of the document the text now belongs to.
      FDecodedText->OnChange = nullptr;
      // The replacement must come before the parse below, so that the new runs are filled in the
      // container tied to the right manager.
      FDecodedText = std::make_unique<TGLTextLines>(fm);
      FDecodedText->OnChange = [this](TGLTextLines*) { TextLinesChanged(); };
    }
    FDecodedText->Clear();
    TGLTextACTextParser parser(fm);
    parser.Parse(FTextStr, FTextHeight, FDecodedText.get());
  }
  FOptions |= mtoTextAttribsDirty;
}

// Codes 1 to 9 form a grid read row by row from the top left: 8 gives row 7 / 3 = 2 and column 7 %
// 3 = 1, bottom centre. Other codes mean left, with top for the extents and baseline for drawing.
// BuildList shifts neither top nor baseline, so both draw alike.
TGLTextAdjust TMText_::Alignment(bool for_extents) const {
  TGLTextAdjust adj;
  adj.SetHorz(TGLTextHorzAdjust::haLeft);
  adj.SetVert(for_extents ? TGLTextVertAdjust::vaTop : TGLTextVertAdjust::vaBaseLine);
  if (FFlag71 >= 1 && FFlag71 <= 9) {
    const int row = (FFlag71 - 1) / 3, col = (FFlag71 - 1) % 3;
    adj.SetVert(row == 0   ? TGLTextVertAdjust::vaTop
                : row == 1 ? TGLTextVertAdjust::vaCenter
                           : TGLTextVertAdjust::vaBottom);
    adj.SetHorz(col == 0   ? TGLTextHorzAdjust::haLeft
                : col == 1 ? TGLTextHorzAdjust::haCenter
                           : TGLTextHorzAdjust::haRight);
  }
  return adj;
}

// Values of FFlag73 other than 1 and 2 leave the spacing type as it was.
void TMText_::ApplyLineSpace() {
  FLineSpace.SetSpaceStyle(TGLTextLineSpaceStyle::lssAsDefinied);
  if (FFlag73 == 1) FLineSpace.SetSpaceType(TGLTextLineSpaceType::lstMinimum);
  if (FFlag73 == 2) FLineSpace.SetSpaceType(TGLTextLineSpaceType::lstExact);
  FLineSpace.SetSpaceValue(Fflag_44);
}

// Sums the glyph advances of each run times that run's own height, since runs in one line can
// differ in size: advances of 3 at height 2 and 1 at height 4 make 10. Runs without a font entry
// count as no width, just as BuildList skips them.
double TMText_::LineAdvance(gl::RenderApi& context, const TGLTextItemList& line) {
  double sum = 0;
  for (int32_t r = 0; r < line.Count(); ++r) {
    TGLTextItem& run = *line.GetItem(r);
    run.Prepare(context);
    if (run.TextFontEntry() == nullptr) continue;
    double w = 0;
    for (size_t i = 0; i < run.Text().size();) {
      if (const TGlyphData* g = run.TextFontEntry()->Glyph(NextCodePoint(run.Text(), i))) {
        w += g->GlyphMetricsFloat.gmfCellIncX;
      }
    }
    sum += w * run.TextDescription().TextHeight();
  }
  return sum;
}

// The tallest glyph top in drawing units. Each run is scaled by its own height before comparing,
// so a large run with low glyphs may lose to a smaller one with tall glyphs.
double TMText_::LineAscent(gl::RenderApi& context, const TGLTextItemList& line) {
  double best = 0;
  for (int32_t r = 0; r < line.Count(); ++r) {
    TGLTextItem& run = *line.GetItem(r);
    run.Prepare(context);
    if (run.TextFontEntry() == nullptr) continue;
    double a = 0;
    for (size_t i = 0; i < run.Text().size();) {
      if (const TGlyphData* g = run.TextFontEntry()->Glyph(NextCodePoint(run.Text(), i))) {
        a = std::max<double>(a, g->GlyphMetricsFloat.gmfptGlyphOriginY);
      }
    }
    best = std::max(best, a * run.TextDescription().TextHeight());
  }
  return best;
}

// The counterpart below the baseline, zero or negative; the minimum therefore finds the deepest
// run.
double TMText_::LineDescent(gl::RenderApi& context, const TGLTextItemList& line) {
  double best = 0;
  for (int32_t r = 0; r < line.Count(); ++r) {
    TGLTextItem& run = *line.GetItem(r);
    run.Prepare(context);
    if (run.TextFontEntry() == nullptr) continue;
    double d = 0;
    for (size_t i = 0; i < run.Text().size();) {
      if (const TGlyphData* g = run.TextFontEntry()->Glyph(NextCodePoint(run.Text(), i))) {
        d = std::min<double>(d, g->GlyphMetricsFloat.gmfptGlyphOriginY - g->GlyphMetricsFloat.gmfBlackBoxY);
      }
    }
    best = std::min(best, d * run.TextDescription().TextHeight());
  }
  return best;
}

double TMText_::LineDepth(const TGLTextItemList& line) const {
  double depth = 0;
  for (int32_t r = 0; r < line.Count(); ++r) depth = std::max<double>(depth, line.GetItem(r)->Extrusion());
  return depth;
}

// Needs a render context because the runs must have their glyphs before they can be measured.
// Without lines the previous measures stay.
void TMText_::CalcTextAttributes(gl::RenderApi& context) {
  const int32_t n = FDecodedText->Count();
  if (n == 0) return;
  double width = 0, depth = 0;
  for (int32_t i = 0; i < n; ++i) {
    width = std::max(width, LineAdvance(context, *FDecodedText->GetLine(i)));
    depth = std::max(depth, LineDepth(*FDecodedText->GetLine(i)));
  }
  const double h0 = LineAscent(context, *FDecodedText->GetLine(0));
  FTextAttributes.Width = width;
  FTextAttributes.Depth = depth;
  // First ascent, then 5/3 of it for each further line, then the last line's descent, which is
  // negative and so adds. Three lines with ascent 3 and descent -1 give 3 + 2 * 5 + 1 = 14.
  FTextAttributes.Height = h0 + (n - 1) * h0 * 1.6666666666666667 - LineDescent(context, *FDecodedText->GetLine(n - 1));
}

void TMText_::DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) {
  // The glyphs are flattened for the text's size on screen: when that size
  // asks for another deviation, the text's display list is made again.
  const double pixels_per_unit = ScreenPixelsPerUnit(*rci.gl);
  const float deviation = static_cast<float>(GlyphDeviationForScreen(pixels_per_unit * FTextHeight));
  if (deviation != FListDeviation) FChanges |= ocStructure;
  // A list from another context is of no use here, so it counts as missing and the runs are
  // prepared again.
  const bool list_ready = FListHandle.Handle() != 0 && FListHandle.Context() == rci.gl && (FChanges & ocStructure) == 0;
  if (!list_ready || TextAttribsDirty()) {
    // The runs give up their entries first, so that PrepareAll fetches glyphs suited to the new
    // size on screen.
    FDecodedText->ReleaseAll();
    FDecodedText->PrepareAll(*rci.gl, pixels_per_unit);
    FListDeviation = deviation;
    // The text's measures come from the same glyphs.
    if (FDecodedText->Count() > 0 && TextAttribsDirty()) {
      // The measures must be ready before the base class draws, because BuildList aligns the block
      // with them. The flag is cleared only after measuring, so a text without lines stays marked.
      CalcTextAttributes(*rci.gl);
      FOptions &= static_cast<uint8_t>(~mtoTextAttribsDirty);
    }
  }
  TText_::DoRender(rci, renderSelf, renderChildren, pds);
}

// Projects the origin and one point along each axis of the text's plane and returns the larger
// pixel distance per unit. With 128 units across 128 pixels and h = 10, the x points lie 10 pixels
// apart, giving 1. The result is 0 if there is no projection, a point lies behind the eye or the
// value isn't finite.
double TMText_::ScreenPixelsPerUnit(gl::RenderApi& context) {
  geo::Matrix mvp;
  int32_t vp[4];
  if (!context.CurrentProjection(mvp, vp)) return 0;
  const geo::Matrix m = geo::MatrixMultiply(GetOCS_WCS(), mvp);
  // The window point of a point of the text's plane; false behind the eye.
  auto window = [&](double x, double y, double& wx, double& wy) {
    double c[4];
    for (int j = 0; j < 4; ++j) c[j] = x * m.val[0][j] + y * m.val[1][j] + m.val[3][j];
    // Written as a negation so that NaN is rejected together with zero and negative values.
    if (!(c[3] > 1e-12)) return false;
    // The viewport's own offset is left out, since only differences between window points are
    // used.
    wx = (c[0] / c[3] + 1) / 2 * vp[2];
    wy = (c[1] / c[3] + 1) / 2 * vp[3];
    return true;
  };
  // Measured over the text's height, along both axes of its plane.
  const double h = FTextHeight > 0 && std::isfinite(FTextHeight) ? FTextHeight : 1.0;
  double x0, y0, x1, y1, x2, y2;
  if (!window(0, 0, x0, y0) || !window(h, 0, x1, y1) || !window(0, h, x2, y2)) return 0;
  const double s = std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0)) / h;
  return std::isfinite(s) ? s : 0;
}

// Relies on DoRender having prepared the runs and measured the block. Lines are laid out in the
// block's own frame, with x from its left edge and y from the first baseline.
void TMText_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  gl::RenderApi& api = *rci.gl;
  const TGLTextAdjust adj = Alignment(false);
  ApplyLineSpace();
  const int32_t n = FDecodedText->Count();
  if (n == 0) return;
  const double width = FTextAttributes.Width, height = FTextAttributes.Height;
  const double ascent = LineAscent(api, *FDecodedText->GetLine(0));
  double dx = 0, dy = 0;
  if (adj.Horz() == TGLTextHorzAdjust::haCenter) dx = -width / 2;
  if (adj.Horz() == TGLTextHorzAdjust::haRight) dx = -width;
  if (adj.Vert() == TGLTextVertAdjust::vaBottom) dy = std::fabs(height);
  if (adj.Vert() == TGLTextVertAdjust::vaCenter) dy = height / 2;
  // The text's own frame: moved to its first baseline, turned by its angle,
  // placed by the entity's matrix (row vectors: p * shift * turn * place).
  const double turn = FAngle / kDegPerRad;
  const geo::Matrix local =
      geo::MatrixMultiply(geo::MatrixMultiply(geo::TranslationMatrix({dx, dy - ascent, 0}),
                                              geo::RotationMatrixZ(std::sin(-turn), std::cos(-turn))),
                          GetOCS_WCS());
  // The faces of the flat runs go out in one batch, placed on the CPU;
  // extruded runs are drawn run by run with their walls.
  std::vector<geo::TPoint3D> tris;
  double y = 0;
  for (int32_t l = 0; l < n; ++l) {
    const TGLTextItemList& line = *FDecodedText->GetLine(l);
    double x = 0;
    // Places the line within the block, while dx has already placed the block. In a block 10 wide,
    // a right-aligned line of 6 starts at 4, and dx = -10 brings its end to 0.
    if (adj.Horz() == TGLTextHorzAdjust::haRight) x = width - LineAdvance(api, line);
    if (adj.Horz() == TGLTextHorzAdjust::haCenter) x = (width - LineAdvance(api, line)) / 2;
    // Keeps a line that measures wider than the stored width from starting left of the block.
    if (x < 0) x = 0;
    for (int32_t r = 0; r < line.Count(); ++r) {
      const TGLTextItem& run = *line.GetItem(r);
      const double h = run.TextDescription().TextHeight();
      if (run.TextFontEntry() == nullptr) continue;
      bool complete = true;
      double w = 0;
      if (run.TextFontEntry()->Extrusion > 0) {
        api.PushMatrix();
        api.MultMatrix(local);
        api.Translate(x, y, 0);
        // Only x and y are scaled by the run's height; the depth of the walls stays as the font
        // entry has it.
        api.Scale(h, h, 1);
        run.BuildList(api);
        api.PopMatrix();
        // The triangles are thrown away: this call only supplies the advance width and tells
        // whether every glyph was found, as the flat branch learns from its own call.
        std::vector<geo::TPoint3D> unused;
        w = AppendGlyphTriangles(*run.TextFontEntry(), run.Text(), h, 0, 0, unused, complete);
      } else {
        w = AppendGlyphTriangles(*run.TextFontEntry(), run.Text(), h, x, y, tris, complete);
      }
      // A missing glyph ends the build instead of leaving a gap. At this point the run's matrix is
      // already popped and the batch not yet begun, so the context is left balanced.
      if (!complete) throw std::logic_error("Texteintrag nicht gefunden");
      x += w;
    }
    // Each step down uses the first line's ascent, whatever the later lines hold: ascent 3 with
    // spacing 1.5 moves the baseline by 7.5.
    y -= ascent * 5 / 3 * FLineSpace.SpaceValue();
  }
  if (tris.empty()) return;
  // The face's normal: +Z of the text's frame.
  geo::TPoint3D normal{local.val[2][0], local.val[2][1], local.val[2][2]};
  // A matrix that flattens z gives no usable direction, and dividing by its zero length must be
  // avoided, so the plain z axis stands in.
  const double len = geo::VectorLength(normal);
  normal = len > 0 ? geo::VectorScale(normal, 1 / len) : geo::ZAxis3D;
  api.PushAttrib(gl::kPolygonBit);
  api.Normal(normal);
  api.Begin(gl::Primitive::Triangles);
  // The points are transformed here, so no matrix is pushed for the batch.
  for (const geo::TPoint3D& p : tris) api.Vertex(geo::TransformPointAffine(p, local));
  api.End();
  api.PopAttrib();
}

// Measures from the string through the font manager, so no render context is needed. Without lines
// or a document the extents stay untouched, yet they are still marked as up to date.
void TMText_::CalcExtents() {
  const TGLTextAdjust adj = Alignment(true);
  ApplyLineSpace();
  TFontManager* fm = FontManagerOf();
  if (FDecodedText->Count() > 0 && fm != nullptr) {
    geo::TPoint3D max = kExtentsResetMax, min = kExtentsResetMin;
    // The box turns with the drawn text: counter-clockwise by Angle.
    CalcACTextExtents(max, min, &adj, *fm, FTextStr, FLineSpace.SpaceValue(), FLineSpace.SpaceType(),
                      FLineSpace.SpaceStyle(), 1, FAngle / kDegPerRad, FTextHeight);
    max = geo::VectorAdd(max, Fp1);
    min = geo::VectorAdd(min, Fp1);
    // The corners run round the rectangle from the top left, down and across, so that neighbours
    // in the array are edges of the box.
    FExtentPoints = {{min.x, max.y, max.z}, {min.x, min.y, max.z}, {max.x, min.y, max.z}, {max.x, max.y, max.z}};
    for (geo::TPoint3D& c : FExtentPoints) {
      geo::TPoint3D w;
      // The box was built in the entity's own coordinates; from here on the corners are world
      // points, which BoxMatrix counts on.
      geo::OcsToWcs(FExtrusion, c, w);
      c = w;
      geo::MaxPoint3D(FMaxExtent, c);
      geo::MinPoint3D(FMinExtent, c);
    }
  }
  SetOption(eoExtentsDirty, false);
}

// CalcExtents only widens the stored extents, so they are reset first; otherwise a shortened text
// would keep its old size.
void TMText_::ForceRebuildExtents() {
  FMaxExtent = kExtentsResetMax;
  FMinExtent = kExtentsResetMin;
  CalcExtents();
  SetOption(eoExtentsDirty, false);
}

void TMText_::AssignEntity(const TCAD_Entity& source) {
  if (const auto* m = dynamic_cast<const TMText_*>(&source)) {
    // Copied directly without a notice each, because the NotifyChange at the end covers them and
    // parses the taken-over string.
    Fflag_42 = m->Fflag_42;
    Fflag_43 = m->Fflag_43;
    Fflag_44 = m->Fflag_44;
  }
  TText_::AssignEntity(source);
  NotifyChange(this);
}

bool TMText_::IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) {
  if (!fci.map_fn) return false;
  geo::ScreenPoint lo, hi;
  geo::NormalizeScreenRect(r1, r2, lo, hi);
  // The corners are world points: only the context's matrix applies.
  for (const geo::ScreenPoint& s : ProjectCorners(fci)) {
    if (!(lo.X < s.X && s.X < hi.X && lo.Y < s.Y && s.Y < hi.Y)) return false;
  }
  return true;
}

// The shift is given in world coordinates but P1 is stored in the entity's own, so the point goes
// to world, moves and comes back. With the extrusion along -z, a world shift of +5 in x changes
// the stored x by -5. FAlign_pt is a direction here and doesn't move.
void TMText_::Move_(const geo::TPoint3D& d) {
  geo::TPoint3D w, o;
  geo::OcsToWcs(FExtrusion, Fp1, w);
  geo::WcsToOcsGL(FExtrusion, geo::VectorAdd(w, d), o);
  SetP1(o);
  NotifyChange(this);
}

// --- TAttrib_, TAttdef_ ---------------------------------------------------------

TAttrib_::TAttrib_(const TEntityArgs& a, double angle_rad, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
                   const std::u16string& text, const std::u16string& tag, const std::u16string& style_name,
                   double text_height, double x_scale, double oblique_angle, uint8_t flag70, uint8_t flag71,
                   uint8_t hor_align, uint8_t /*flag73*/, uint8_t flag74)
    : TText_(a, angle_rad, p1, align_pt, text, style_name, text_height, x_scale, oblique_angle, flag71, hor_align,
             flag74),
      FTagStr(tag),
      FAttribFlag(flag70),
      FFlag74(flag74) {
  // The angle arrives in radians, but drawing rotates by degrees, so the value stored by the base
  // constructor is replaced: pi / 2 becomes 90.
  FAngle = angle_rad * kDegPerRad;
}

void TAttrib_::SetTagStr(const std::u16string& v) {
  if (v == FTagStr) return;
  FTagStr = v;
  Notify();
}

void TAttrib_::SetAttribFlag(uint8_t v) {
  if (v == FAttribFlag) return;
  FAttribFlag = v;
  Notify();
}

void TAttrib_::SetFlag74(uint8_t v) {
  if (v == FFlag74) return;
  FFlag74 = v;
  Notify();
}

void TAttrib_::SetInsertRotation(double v) {
  if (v == FInsertRotation) return;
  FInsertRotation = v;
  Notify();
}

// Takes the corner points as they stand and computes none itself; they widen the stored extents
// and don't replace them.
void TAttrib_::CalcExtents() {
  if (FExtentPoints.empty()) {
    FZQFlag |= 256;
  } else {
    for (const geo::TPoint3D& c : FExtentPoints) {
      geo::MaxPoint3D(FMaxExtent, c);
      geo::MinPoint3D(FMinExtent, c);
    }
  }
  SetOption(eoExtentsDirty, false);
}

void TAttrib_::AssignEntity(const TCAD_Entity& source) {
  TText_::AssignEntity(source);
  if (const auto* a = dynamic_cast<const TAttrib_*>(&source)) {
    FTagStr = a->FTagStr;
    FAttribFlag = a->FAttribFlag;
    FFlag74 = a->FFlag74;
    FInsertRotation = a->FInsertRotation;
  }
}

TAttdef_::TAttdef_(const TEntityArgs& a, double angle_rad, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
                   const std::u16string& text, const std::u16string& tag, const std::u16string& prompt,
                   const std::u16string& style_name, double text_height, double x_scale, double oblique_angle,
                   uint8_t flag70, uint8_t flag71, uint8_t hor_align, uint8_t flag73, uint8_t flag74)
    : TAttrib_(a, angle_rad, p1, align_pt, text, tag, style_name, text_height, x_scale, oblique_angle, flag70, flag71,
               hor_align, flag73, flag74) {
  SetPromptstr(prompt);
}

void TAttdef_::SetPromptstr(const std::u16string& v) {
  if (v == FPromptstr) return;
  FPromptstr = v;
  Notify();
}

void TAttdef_::AssignEntity(const TCAD_Entity& source) {
  TAttrib_::AssignEntity(source);
  // A source that is an attribute but no definition has no prompt to give, so the present one
  // stays.
  if (const auto* a = dynamic_cast<const TAttdef_*>(&source)) SetPromptstr(a->FPromptstr);
}

}  // namespace velta::cad
