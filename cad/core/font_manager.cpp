#include "cad/core/font_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace velta::cad {

namespace {

std::u16string Lower(const std::u16string& s) {
  std::u16string out = s;
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

// The face of a glyph at z = 0 facing +Z; then the pen moves on by the advance.
void CompileFace(gl::RenderApi& api, const GlyphGeometry& g) {
  if (!g.Triangles.empty()) {
    api.Begin(gl::Primitive::Triangles);
    api.Normal(0, 0, 1);
    for (const geo::TPoint3D& p : g.Triangles) api.Vertex(p.x, p.y, 0);
    api.End();
  }
  api.Translate(g.Advance, 0, 0);
}

// The back face of a glyph, facing -Z, in the plane z = 0 (a variant moves
// it to its depth).
void CompileBack(gl::RenderApi& api, const GlyphGeometry& g) {
  if (g.Triangles.empty()) return;
  api.Begin(gl::Primitive::Triangles);
  api.Normal(0, 0, -1);
  for (size_t i = 0; i + 2 < g.Triangles.size(); i += 3) {
    for (int k = 2; k >= 0; --k) api.Vertex(g.Triangles[i + k].x, g.Triangles[i + k].y, 0);
  }
  api.End();
}

// The walls along the contours from z = 0 to z = -1 (a variant stretches
// them to its depth; their normals lie in the plane and stay as they are).
void CompileWalls(gl::RenderApi& api, const GlyphGeometry& g) {
  for (const auto& contour : g.Contours) {
    const size_t n = contour.size();
    api.Begin(gl::Primitive::Quads);
    for (size_t i = 0; i < n; ++i) {
      const geo::TPoint3D& a = contour[i];
      const geo::TPoint3D& b = contour[(i + 1) % n];
      // Outer contours run counter-clockwise: the outward normal points
      // to the right of the direction of travel.
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len = std::hypot(dx, dy);
      if (len > 0) api.Normal(dy / len, -dx / len, 0);
      api.Vertex(a.x, a.y, 0);
      api.Vertex(a.x, a.y, -1);
      api.Vertex(b.x, b.y, -1);
      api.Vertex(b.x, b.y, 0);
    }
    api.End();
  }
}

size_t WallVertices(const GlyphGeometry& g) {
  size_t n = 0;
  for (const auto& contour : g.Contours) n += 4 * contour.size();
  return n;
}

// What a compiled list takes: its own record and its vertices (position and
// normal in single precision).
constexpr size_t kListBytes = 256;
constexpr size_t kVertexBytes = 24;
size_t ListBytes(size_t vertices) { return kListBytes + kVertexBytes * vertices; }
// What a variant's glyph takes without its lists: its node in the variant
// and in the entries' dictionaries, with the metrics.
constexpr size_t kGlyphBytes = 128;

// The glyph memory of the process and the budget of its idle variants.
std::atomic<size_t> g_process_bytes{0};
std::atomic<size_t> g_budget{TFontManager::kGlyphListBudget};

}  // namespace

void DrawGlyphs(gl::RenderApi& api, const TFontEntry& entry, const std::u16string& text, const char* where) {
  // Look every glyph up first, so that a missing one draws nothing.
  std::vector<const TGlyphData*> glyphs;
  glyphs.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = NextCodePoint(text, i);
    const TGlyphData* g = entry.Glyph(ch);
    if (g == nullptr) {
      std::string c;
      for (char16_t u : std::u16string(1, static_cast<char16_t>(ch))) c += u < 0x80 ? static_cast<char>(u) : '?';
      throw std::logic_error(std::string("Displaylist for \"") + c + "\" not found (" + where + ")");
    }
    glyphs.push_back(g);
  }
  const double depth = entry.Extrusion;
  // The vertices go to the driver as they are placed: a text of 16 extruded
  // letters has some thousands of them, and copies of them all would only
  // be thrown away again.
  bool front = false, back = false;
  for (const TGlyphData* g : glyphs) {
    if (!g->Outline) continue;
    front = front || !g->Outline->Triangles.empty();
    back = back || (depth > 0 && g->Outline->Triangles.size() >= 3);
  }
  double pen = 0;
  if (front) {
    api.Begin(gl::Primitive::Triangles);
    api.Normal(0, 0, 1);
    for (const TGlyphData* g : glyphs) {
      if (!g->Outline) continue;
      for (const geo::TPoint3D& p : g->Outline->Triangles) api.Vertex(pen + p.x, p.y, 0);
      pen += g->Outline->Advance;
    }
    if (back) {
      api.Normal(0, 0, -1);
      pen = 0;
      for (const TGlyphData* g : glyphs) {
        if (!g->Outline) continue;
        const auto& t = g->Outline->Triangles;
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
          for (int k = 2; k >= 0; --k) api.Vertex(pen + t[i + k].x, t[i + k].y, -depth);
        }
        pen += g->Outline->Advance;
      }
    }
    api.End();
  }
  pen = 0;
  for (const TGlyphData* g : glyphs) {
    if (g->Outline) pen += g->Outline->Advance;
  }
  if (depth > 0) {
    pen = 0;
    api.Begin(gl::Primitive::Quads);
    for (const TGlyphData* g : glyphs) {
      if (!g->Outline) continue;
      for (const auto& contour : g->Outline->Contours) {
        const size_t n = contour.size();
        for (size_t i = 0; i < n; ++i) {
          const geo::TPoint3D& a = contour[i];
          const geo::TPoint3D& b = contour[(i + 1) % n];
          const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
          if (len > 0) api.Normal(dy / len, -dx / len, 0);
          api.Vertex(pen + a.x, a.y, 0);
          api.Vertex(pen + a.x, a.y, -depth);
          api.Vertex(pen + b.x, b.y, -depth);
          api.Vertex(pen + b.x, b.y, 0);
        }
      }
      pen += g->Outline->Advance;
    }
    api.End();
  }
  if (pen != 0) api.Translate(pen, 0, 0);
}

double AppendGlyphTriangles(const TFontEntry& entry, const std::u16string& text, double scale, double x, double y,
                            std::vector<geo::TPoint3D>& triangles, bool& complete) {
  double pen = 0;
  for (size_t i = 0; i < text.size();) {
    const TGlyphData* g = entry.Glyph(NextCodePoint(text, i));
    if (g == nullptr) {
      complete = false;
      continue;
    }
    if (!g->Outline) continue;
    for (const geo::TPoint3D& p : g->Outline->Triangles) {
      triangles.push_back({x + (pen + p.x) * scale, y + p.y * scale, 0});
    }
    pen += g->Outline->Advance;
  }
  return pen * scale;
}

TFontManager::TFontManager(TGlyphOutlineSource* source) : FSource(source) {}

TFontManager::~TFontManager() { DestroyAll(); }

size_t TFontManager::ProcessGlyphListBytes() { return g_process_bytes.load(); }
size_t TFontManager::GlyphListBudget() { return g_budget.load(); }
void TFontManager::SetGlyphListBudget(size_t bytes) { g_budget.store(bytes); }

void TFontManager::AddBytes(size_t n) {
  FBytes += n;
  g_process_bytes += n;
}
void TFontManager::SubtractBytes(size_t n) {
  FBytes -= n;
  g_process_bytes -= n;
}

void TFontManager::DestroyAll() {
  // Every holder forgets its entry before the entry goes.
  while (!FLive.empty()) Destroy(FLive.begin()->second.get());
  FIdle.clear();
  while (!FVariants.empty()) EraseVariant(FVariants.begin());
}

void TFontManager::SetOutlineSource(TGlyphOutlineSource* source) {
  if (source == FSource) return;
  FSource = source;
  // The entries' dictionaries name lists made from the old source.
  DestroyAll();
}

void TFontManager::Clear() {
  FList.clear();
  FIndex.clear();
}

size_t TFontManager::GlyphListsHeld() const {
  size_t n = 0;
  for (const auto& [key, variant] : FVariants) n += variant.Glyphs.size();
  return n;
}

TFontManager::VariantKey TFontManager::KeyOf(gl::RenderApi* context, const std::u16string& name, TGLTextStyles styles,
                                             float extrusion, float deviation) {
  return {context, Lower(name), styles, extrusion, deviation};
}

TFontManager::VariantKey TFontManager::KeyOf(const TFontEntry& entry) {
  return KeyOf(entry.glyphMetricsDict.hContext(), entry.Name, entry.Styles, entry.Extrusion, entry.allowedDeviation);
}

TFontManager::Variant& TFontManager::VariantOf(const TFontEntry& entry) { return FVariants[KeyOf(entry)]; }

void TFontManager::EntryMade(const TFontEntry& entry) {
  Variant& v = VariantOf(entry);
  ++v.Entries;
  if (v.IdleTurn != 0) {
    FIdle.erase(v.IdleTurn);
    v.IdleTurn = 0;
  }
}

void TFontManager::EntryGone(const TFontEntry& entry) {
  const auto it = FVariants.find(KeyOf(entry));
  if (it == FVariants.end()) return;
  if (--it->second.Entries > 0) return;
  it->second.IdleTurn = ++FIdleTurns;
  FIdle.emplace(it->second.IdleTurn, it);
  TrimIdle();
}

void TFontManager::TrimIdle() {
  while (!FIdle.empty() && g_process_bytes.load() > g_budget.load()) {
    const VariantMap::iterator oldest = FIdle.begin()->second;
    FIdle.erase(FIdle.begin());
    EraseVariant(oldest);
  }
}

void TFontManager::DropGlyph(CachedGlyph& glyph) {
  // The lists go with their handles (deleted at the context's next frame).
  SubtractBytes(kGlyphBytes);
  if (glyph.List) {
    glyph.List.reset();
    SubtractBytes(kListBytes);
  }
  Shape& shape = glyph.Shape->second;
  if (--shape.Users > 0) return;
  SubtractBytes(shape.Bytes);
  FShapes.erase(glyph.Shape);
}

void TFontManager::EraseVariant(VariantMap::iterator it) {
  for (auto& [ch, glyph] : it->second.Glyphs) DropGlyph(glyph);
  FVariants.erase(it);
}

TFontEntry* TFontManager::FindFont(const std::u16string& name, TGLTextStyles styles, float extrusion, float deviation,
                                   int32_t /*first_char*/, int32_t /*last_char*/, gl::RenderApi& context) const {
  const auto it = FIndex.find(KeyOf(&context, name, styles, extrusion, deviation));
  if (it == FIndex.end()) return nullptr;
  for (TFontEntry* e : it->second) {
    if (e->Handle() != 0) return e;
  }
  return nullptr;
}

TFontEntry* TFontManager::GetFontBase(gl::RenderApi& context, const std::u16string& name, const std::u16string& text,
                                      TGLTextStyles styles, float extrusion, float deviation, TFontClient* client) {
  TFontEntry* entry = FindFont(name, styles, extrusion, deviation, -1, -1, context);
  if (entry != nullptr) {
    ++entry->RefCount;
    if (client != nullptr &&
        std::find(entry->FClients.begin(), entry->FClients.end(), client) == entry->FClients.end()) {
      entry->FClients.push_back(client);
    }
  } else {
    auto made = std::make_unique<TFontEntry>(name, styles, extrusion, deviation, &context);
    // Every entry has a usable handle from the start.
    if (made->FVirtualHandle.AllocateHandle(context) == 0) {
      throw std::runtime_error("FontManager: no more display lists available");
    }
    FCurrentBase = made->Handle();
    made->RefCount = 1;
    if (client != nullptr) made->FClients.push_back(client);
    entry = made.get();
    FLive.emplace(entry, std::move(made));
    FList.push_back(entry);
    FIndex[KeyOf(*entry)].push_back(entry);
    EntryMade(*entry);
  }
  UpdateText(*entry, text);
  return entry;
}

uint32_t TFontManager::CompileList(gl::RenderApi& context, gl::ListHandle& list, size_t vertices, Shape& shape) {
  const uint32_t name = list.AllocateHandle(context);
  if (name == 0) throw std::runtime_error("FontManager: no more display lists available");
  ++FListsMade;
  FCurrentBase = name;
  shape.Bytes += ListBytes(vertices);
  AddBytes(ListBytes(vertices));
  return name;
}

void TFontManager::PrepareShape(gl::RenderApi& context, Shape& shape, bool extruded) {
  const GlyphGeometry& g = *shape.Outline;
  if (shape.Face.Context() != &context || shape.Face.Handle() == 0) {
    // Made anew after its context went away: what it held is counted again.
    SubtractBytes(shape.Bytes);
    shape.Bytes = 0;
    shape.Back.DestroyHandle();
    shape.Walls.DestroyHandle();
    context.NewList(CompileList(context, shape.Face, g.Triangles.size(), shape));
    CompileFace(context, g);
    context.EndList();
  }
  if (extruded && shape.Back.Handle() == 0) {
    context.NewList(CompileList(context, shape.Back, g.Triangles.size(), shape));
    CompileBack(context, g);
    context.EndList();
    context.NewList(CompileList(context, shape.Walls, WallVertices(g), shape));
    CompileWalls(context, g);
    context.EndList();
  }
}

const TFontManager::CachedGlyph& TFontManager::GlyphOf(gl::RenderApi& context, const TFontEntry& entry,
                                                       Variant& variant, char32_t ch) {
  // A glyph kept from a context that went away (whose address was reused)
  // keeps its outline and metrics; its lists are made again when asked for.
  auto it = variant.Glyphs.find(static_cast<uint32_t>(ch));
  if (it != variant.Glyphs.end()) return it->second;
  std::shared_ptr<const GlyphGeometry> outline;
  if (FSource != nullptr) outline = FSource->Outline(entry.Name, entry.Styles, entry.allowedDeviation, ch);
  if (!outline) outline = std::make_shared<const GlyphGeometry>();
  CachedGlyph made;
  made.Shape = FShapes.try_emplace({&context, outline.get()}).first;
  Shape& shape = made.Shape->second;
  if (!shape.Outline) shape.Outline = outline;
  ++shape.Users;
  AddBytes(kGlyphBytes);
  const GlyphGeometry& g = *outline;
  TGlyphMetricsFloat& m = made.Metrics;
  double min_x = 0, max_x = 0;
  bool any = false;
  for (const auto& c : g.Contours) {
    for (const geo::TPoint3D& p : c) {
      min_x = any ? std::min(min_x, p.x) : p.x;
      max_x = any ? std::max(max_x, p.x) : p.x;
      any = true;
    }
  }
  m.gmfBlackBoxX = static_cast<float>(max_x - min_x);
  m.gmfBlackBoxY = static_cast<float>(g.BlackBoxY);
  m.gmfptGlyphOriginX = static_cast<float>(min_x);
  m.gmfptGlyphOriginY = static_cast<float>(g.OriginY);
  m.gmfCellIncX = static_cast<float>(g.Advance);
  m.gmfCellIncY = 0;
  return variant.Glyphs.emplace(static_cast<uint32_t>(ch), std::move(made)).first->second;
}

uint32_t TFontManager::MakeLists(gl::RenderApi& context, const TFontEntry& entry, CachedGlyph& glyph) {
  const bool extruded = entry.Extrusion > 0;
  const uint32_t ready = glyph.Name(context, extruded);
  if (ready != 0) return ready;
  Shape& shape = glyph.Shape->second;
  PrepareShape(context, shape, extruded);
  if (!extruded) return shape.Face.Handle();
  // The variant's own list: the shared back, walls and face at its depth.
  if (!glyph.List) {
    glyph.List = std::make_unique<gl::ListHandle>();
    AddBytes(kListBytes);
  }
  const uint32_t name = glyph.List->AllocateHandle(context);
  if (name == 0) throw std::runtime_error("FontManager: no more display lists available");
  ++FListsMade;
  FCurrentBase = name;
  context.NewList(name);
  context.PushMatrix();
  context.Translate(0, 0, -entry.Extrusion);
  context.CallList(shape.Back.Handle());
  context.PopMatrix();
  context.PushMatrix();
  context.Scale(1, 1, entry.Extrusion);
  context.CallList(shape.Walls.Handle());
  context.PopMatrix();
  context.CallList(shape.Face.Handle());
  context.EndList();
  return name;
}

uint32_t TFontManager::GlyphList(TFontEntry& entry, char32_t ch) {
  gl::RenderApi* context = entry.glyphMetricsDict.hContext();
  const auto listed = entry.glyphMetricsDict.find(static_cast<uint32_t>(ch));
  if (context == nullptr || entry.Handle() == 0 || listed == entry.glyphMetricsDict.end()) return 0;
  Variant& variant = VariantOf(entry);
  const auto it = variant.Glyphs.find(static_cast<uint32_t>(ch));
  if (it == variant.Glyphs.end()) return 0;
  listed->second.Base = MakeLists(*context, entry, it->second);
  // New lists may take the process over its budget: idle variants give way.
  TrimIdle();
  return listed->second.Base;
}

void TFontManager::UpdateText(TFontEntry& entry, const std::u16string& text) {
  gl::RenderApi* context = entry.glyphMetricsDict.hContext();
  if (context == nullptr || entry.Handle() == 0) return;
  Variant* variant = nullptr;
  bool made = false;
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = NextCodePoint(text, i);
    if (entry.glyphMetricsDict.count(static_cast<uint32_t>(ch)) != 0) continue;
    if (variant == nullptr) variant = &VariantOf(entry);
    const CachedGlyph& g = GlyphOf(*context, entry, *variant, ch);
    entry.glyphMetricsDict.emplace(static_cast<uint32_t>(ch), TGlyphData{g.Name(*context, entry.Extrusion > 0),
                                                                         g.Metrics, g.Shape->second.Outline});
    made = true;
  }
  // New glyphs may take the process over its budget: idle variants give way.
  if (made) TrimIdle();
}

void TFontManager::Release(TFontEntry* entry, TFontClient* client) {
  if (entry == nullptr) return;
  if (FLive.count(entry) == 0) return;  // already gone
  --entry->RefCount;
  if (client != nullptr) {
    auto it = std::find(entry->FClients.begin(), entry->FClients.end(), client);
    if (it != entry->FClients.end()) entry->FClients.erase(it);
    client->FontManagerMessage(entry);
  }
  if (entry->RefCount > 0) return;
  Destroy(entry);
}

void TFontManager::Destroy(TFontEntry* entry) {
  entry->FVirtualHandle.DestroyHandle();
  const std::vector<TFontClient*> clients = std::move(entry->FClients);
  entry->FClients.clear();
  // The list is emptied before every frame: an entry is mostly found at its end or not at all.
  const auto listed = std::find(FList.rbegin(), FList.rend(), entry);
  if (listed != FList.rend()) {
    FList.erase(std::next(listed).base());
    const auto indexed = FIndex.find(KeyOf(*entry));
    if (indexed != FIndex.end()) {
      std::erase(indexed->second, entry);
      if (indexed->second.empty()) FIndex.erase(indexed);
    }
  }
  const auto live = FLive.find(entry);
  std::unique_ptr<TFontEntry> owned = std::move(live->second);
  FLive.erase(live);
  for (TFontClient* c : clients) c->FontManagerMessage(entry);
  // The glyph lists belong to the variant, which may outlive the entry.
  EntryGone(*owned);
}

bool TFontManager::GlyphMetrics(const std::u16string& font_name, TGLTextStyles styles, char32_t ch, TGlyphMetrics& m) {
  if (FSource == nullptr) return false;
  std::shared_ptr<const GlyphGeometry> g = FSource->Outline(font_name, styles, 0, ch);
  if (!g || (g->Missing && g->Advance == 0)) return false;
  m.CellIncX = g->Advance * 50;
  m.OriginY = g->OriginY * 50;
  m.BlackBoxY = g->BlackBoxY * 50;
  return true;
}

}  // namespace velta::cad
