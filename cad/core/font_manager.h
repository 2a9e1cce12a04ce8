// The shared font entries of the drawn texts. One entry serves every text
// with the same face name (compared without case), styles, outline
// deviation, extrusion and rendering context; it counts its users and knows
// them, so that it can tell them when it goes away. Each entry's glyph
// dictionary maps a character to the glyph's outline and metrics, in em
// units, from which the texts draw (DrawGlyphs), and to the display list
// that draws the glyph (and advances the current position by its width)
// once that list has been asked for (TFontManager::GlyphList): the texts
// draw from the outlines, so that a glyph's lists are compiled only for a
// caller that calls them.
//
// Below the entries the manager keeps its glyphs per font variant
// (rendering context, face, styles, extrusion, deviation) and character:
// the document empties the entry list before every frame and multi-line
// texts give their entries back and take them again every frame, and
// neither reads an outline again or makes a list again for a glyph that was
// used before in the same context. The geometry of a glyph shape (its face
// with the advance, and for extruded variants its back and its walls of
// unit depth) is compiled once per context into lists shared by every
// variant that draws the shape: a flat variant's glyph list is the shape's
// face list, an extruded variant's glyph list places the shared lists at
// its depth, so that a variant costs little more than its dictionary. A
// variant's glyphs live while an entry of the variant lives; of the
// variants that lost their last entry, the ones given back last are kept
// for a text that takes them again as long as the glyphs and lists of the
// process stay within kGlyphListBudget, older ones are freed (variants in
// use never are). The lists of a context are made again when the context
// went away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "cad/core/formatted_text.h"
#include "cad/core/glyph_geometry.h"
#include "cad/gl/render_api.h"

namespace velta::cad {

// Glyph metrics in em units: black box, its top left corner relative to
// the pen position on the baseline, and the advance.
struct TGlyphMetricsFloat {
  float gmfBlackBoxX = 0;
  float gmfBlackBoxY = 0;
  float gmfptGlyphOriginX = 0;
  float gmfptGlyphOriginY = 0;
  float gmfCellIncX = 0;
  float gmfCellIncY = 0;
};

struct TGlyphData {
  // Display list of the glyph: 0 until it is asked for (TFontManager::GlyphList).
  uint32_t Base = 0;
  TGlyphMetricsFloat GlyphMetricsFloat;
  std::shared_ptr<const GlyphGeometry> Outline;  // what the list draws
};

class TglDataDictionary : public std::unordered_map<uint32_t, TGlyphData> {
 public:
  TglDataDictionary(float allow_derivation, float extrusion, gl::RenderApi* context)
      : AllowDerivation(allow_derivation), Extrusion(extrusion), FContext(context) {}
  const float AllowDerivation;
  const float Extrusion;
  gl::RenderApi* hContext() const { return FContext; }

 private:
  gl::RenderApi* FContext;
};

struct TFontEntry {
  TFontEntry(const std::u16string& name, TGLTextStyles styles, float extrusion, float deviation, gl::RenderApi* context)
      : Name(name),
        Styles(styles),
        Extrusion(extrusion),
        allowedDeviation(deviation),
        glyphMetricsDict(deviation, extrusion, context) {}
  std::u16string Name;
  gl::ListHandle FVirtualHandle;
  TGLTextStyles Styles;
  float Extrusion;
  int32_t RefCount = 0;
  float allowedDeviation;
  TglDataDictionary glyphMetricsDict;
  std::vector<TFontClient*> FClients;
  // 0 when the entry cannot be used (its context went away).
  uint32_t Handle() const { return FVirtualHandle.Handle(); }
  // The glyph of a character, or null.
  const TGlyphData* Glyph(char32_t ch) const {
    auto it = glyphMetricsDict.find(static_cast<uint32_t>(ch));
    return it == glyphMetricsDict.end() ? nullptr : &it->second;
  }
};

// Draws the glyphs of text from the entry in one batch (what calling their
// display lists one after the other draws) and moves the pen on by the
// width of the text. Raises std::logic_error naming the character and
// `where` for a character the entry lacks.
void DrawGlyphs(gl::RenderApi& api, const TFontEntry& entry, const std::u16string& text, const char* where);

// Appends the face triangles of text, scaled by scale and placed with its
// pen start at (x, y), to triangles; returns the scaled width. Characters
// the entry lacks are left out (false is returned through complete).
double AppendGlyphTriangles(const TFontEntry& entry, const std::u16string& text, double scale, double x, double y,
                            std::vector<geo::TPoint3D>& triangles, bool& complete);

class TFontManager : public TGlyphMetricsSource {
 public:
  // Without an outline source every glyph is empty: texts draw nothing.
  explicit TFontManager(TGlyphOutlineSource* source = nullptr);
  ~TFontManager() override;
  TFontManager(const TFontManager&) = delete;
  TFontManager& operator=(const TFontManager&) = delete;

  TGlyphOutlineSource* OutlineSource() const { return FSource; }
  // Drops the glyph lists made from the previous source.
  void SetOutlineSource(TGlyphOutlineSource* source);

  // The entry in the list for these parameters in the given context whose
  // handle is still usable; null when none. The character range takes no
  // part.
  TFontEntry* FindFont(const std::u16string& name, TGLTextStyles styles, float extrusion, float deviation,
                       int32_t first_char, int32_t last_char, gl::RenderApi& context) const;
  // The entry for these parameters with every character of text in its
  // dictionary; one more reference for the client. Raises std::runtime_error
  // "FontManager: no more display lists available" when the context gives
  // no list (the glyphs made before stay).
  TFontEntry* GetFontBase(gl::RenderApi& context, const std::u16string& name, const std::u16string& text,
                          TGLTextStyles styles, float extrusion, float deviation, TFontClient* client);
  // Adds the glyphs of text that the entry's dictionary lacks (their
  // outlines and metrics; no list is made).
  void UpdateText(TFontEntry& entry, const std::u16string& text);
  // The display list of the glyph of ch in the entry, made now when it is
  // missing (with the lists of the glyph's shape that it calls), and noted
  // as the glyph's Base: calling it draws the glyph and moves the pen on by
  // the glyph's advance. 0 when the entry lacks the character or cannot be
  // used (its context went away). Raises std::runtime_error "FontManager:
  // no more display lists available" when the context gives no list.
  uint32_t GlyphList(TFontEntry& entry, char32_t ch);
  // Gives one reference back; the client (when given) is told and removed.
  // The last reference destroys the entry and tells the remaining clients.
  void Release(TFontEntry* entry, TFontClient* client);
  // Empties the lookup list; the entries live on while they are held.
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TFontEntry* Items(int32_t index) const { return FList.at(static_cast<size_t>(index)); }
  size_t LiveEntries() const { return FLive.size(); }
  uint32_t CurrentBase() const { return FCurrentBase; }
  // Display lists compiled so far for glyphs: the shapes' shared lists and
  // the extruded variants' own lists.
  size_t GlyphListsMade() const { return FListsMade; }
  // The variants' glyphs held now, the variants they belong to, and the
  // glyph shapes they draw (whose lists they share once made).
  size_t GlyphListsHeld() const;
  size_t VariantsHeld() const { return FVariants.size(); }
  size_t GlyphShapesHeld() const { return FShapes.size(); }
  // What the glyphs and glyph lists of this manager, and of every manager
  // of the process, take (an estimate from the glyphs held and what the
  // lists hold).
  size_t GlyphListBytes() const { return FBytes; }
  static size_t ProcessGlyphListBytes();
  // The glyph memory of the process up to which variants no text uses are
  // kept; tests may lower it (0 keeps none).
  static constexpr size_t kGlyphListBudget = size_t{64} << 20;
  static size_t GlyphListBudget();
  static void SetGlyphListBudget(size_t bytes);

  // Metrics at the em height 50 from the outline source (no context needed).
  bool GlyphMetrics(const std::u16string& font_name, TGLTextStyles styles, char32_t ch, TGlyphMetrics& m) override;

 private:
  // The lists of one glyph shape in one context: the face followed by the
  // advance, and (made when an extruded variant first needs them) the back
  // face in the plane z = 0 and the walls from z = 0 to z = -1.
  struct Shape {
    std::shared_ptr<const GlyphGeometry> Outline;
    gl::ListHandle Face, Back, Walls;
    int32_t Users = 0;  // variant glyphs that draw it
    size_t Bytes = 0;
  };
  using ShapeKey = std::pair<gl::RenderApi*, const GlyphGeometry*>;
  using ShapeMap = std::map<ShapeKey, Shape>;
  struct CachedGlyph {
    ShapeMap::iterator Shape;
    // An extruded variant's own list, once asked for (a flat variant's
    // glyph list is the shape's face list).
    std::unique_ptr<gl::ListHandle> List;
    TGlyphMetricsFloat Metrics;
    // The glyph's list in the context, 0 while it is not made there.
    uint32_t Name(const gl::RenderApi& context, bool extruded) const {
      const gl::ListHandle* own = extruded ? List.get() : &Shape->second.Face;
      return own != nullptr && own->Context() == &context ? own->Handle() : 0;
    }
  };
  using VariantKey = std::tuple<gl::RenderApi*, std::u16string, TGLTextStyles, float, float>;
  struct Variant {
    std::unordered_map<uint32_t, CachedGlyph> Glyphs;
    int32_t Entries = 0;    // live entries of the variant
    uint64_t IdleTurn = 0;  // its place among the idle variants (0: in use)
  };
  using VariantMap = std::map<VariantKey, Variant>;
  static VariantKey KeyOf(const TFontEntry& entry);
  static VariantKey KeyOf(gl::RenderApi* context, const std::u16string& name, TGLTextStyles styles, float extrusion,
                          float deviation);
  Variant& VariantOf(const TFontEntry& entry);
  // The variant's glyph of ch, its outline read when the variant lacks it.
  const CachedGlyph& GlyphOf(gl::RenderApi& context, const TFontEntry& entry, Variant& variant, char32_t ch);
  // The shape's lists that a variant of this extrusion calls, made when missing.
  void PrepareShape(gl::RenderApi& context, Shape& shape, bool extruded);
  // The glyph's own list and the shape's lists it calls, made when missing.
  uint32_t MakeLists(gl::RenderApi& context, const TFontEntry& entry, CachedGlyph& glyph);
  uint32_t CompileList(gl::RenderApi& context, gl::ListHandle& list, size_t vertices, Shape& shape);
  void DropGlyph(CachedGlyph& glyph);
  void AddBytes(size_t n);
  void SubtractBytes(size_t n);
  void Destroy(TFontEntry* entry);
  void DestroyAll();
  // One more (or one less) entry of the entry's variant; a variant left
  // without entries joins the idle ones.
  void EntryMade(const TFontEntry& entry);
  void EntryGone(const TFontEntry& entry);
  // Frees idle variants, the one given back longest ago first, while the
  // process is over its budget.
  void TrimIdle();
  void EraseVariant(VariantMap::iterator it);

  TGlyphOutlineSource* FSource;
  uint32_t FCurrentBase = 0;
  size_t FListsMade = 0;
  size_t FBytes = 0;
  std::vector<TFontEntry*> FList;
  // The entries of FList by their parameters, in list order.
  std::map<VariantKey, std::vector<TFontEntry*>> FIndex;
  std::map<const TFontEntry*, std::unique_ptr<TFontEntry>> FLive;
  ShapeMap FShapes;
  VariantMap FVariants;
  std::map<uint64_t, VariantMap::iterator> FIdle;  // by the turn they went idle
  uint64_t FIdleTurns = 0;
};

}  // namespace velta::cad
