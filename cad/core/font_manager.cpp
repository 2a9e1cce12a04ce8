#include "cad/core/font_manager.h"

#include <algorithm>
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

bool SameName(const std::u16string& a, const std::u16string& b) { return a.size() == b.size() && Lower(a) == Lower(b); }

// Draws one glyph: the face at z = 0 facing +Z; with an extrusion also the
// back face at z = -extrusion and the walls along the contours. Then the
// pen moves on by the advance.
void CompileGlyph(gl::RenderApi& api, const GlyphGeometry& g, double extrusion) {
  if (!g.Triangles.empty()) {
    api.Begin(gl::Primitive::Triangles);
    api.Normal(0, 0, 1);
    for (const geo::TPoint3D& p : g.Triangles) api.Vertex(p.x, p.y, 0);
    api.End();
  }
  if (extrusion > 0) {
    if (!g.Triangles.empty()) {
      api.Begin(gl::Primitive::Triangles);
      api.Normal(0, 0, -1);
      for (size_t i = 0; i + 2 < g.Triangles.size(); i += 3) {
        for (int k = 2; k >= 0; --k) api.Vertex(g.Triangles[i + k].x, g.Triangles[i + k].y, -extrusion);
      }
      api.End();
    }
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
        api.Vertex(a.x, a.y, -extrusion);
        api.Vertex(b.x, b.y, -extrusion);
        api.Vertex(b.x, b.y, 0);
      }
      api.End();
    }
  }
  api.Translate(g.Advance, 0, 0);
}

}  // namespace

void DrawGlyphs(gl::RenderApi& api, const TFontEntry& entry, const std::u16string& text, const char* where) {
  // Look every glyph up first, so that a missing one draws nothing.
  std::vector<const TGlyphData*> glyphs;
  glyphs.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = NextCodePoint(text, i);
    const TGlyphData* g = entry.Glyph(ch);
    if (g == nullptr || g->Base == 0) {
      std::string c;
      for (char16_t u : std::u16string(1, static_cast<char16_t>(ch))) c += u < 0x80 ? static_cast<char>(u) : '?';
      throw std::logic_error(std::string("Displaylist for \"") + c + "\" not found (" + where + ")");
    }
    glyphs.push_back(g);
  }
  const double depth = entry.Extrusion;
  std::vector<geo::TPoint3D> front, back;
  double pen = 0;
  for (const TGlyphData* g : glyphs) {
    if (!g->Outline) continue;
    const auto& t = g->Outline->Triangles;
    for (const geo::TPoint3D& p : t) front.push_back({pen + p.x, p.y, 0});
    if (depth > 0) {
      for (size_t i = 0; i + 2 < t.size(); i += 3) {
        for (int k = 2; k >= 0; --k) back.push_back({pen + t[i + k].x, t[i + k].y, -depth});
      }
    }
    pen += g->Outline->Advance;
  }
  if (!front.empty()) {
    api.Begin(gl::Primitive::Triangles);
    api.Normal(0, 0, 1);
    for (const geo::TPoint3D& p : front) api.Vertex(p);
    if (!back.empty()) {
      api.Normal(0, 0, -1);
      for (const geo::TPoint3D& p : back) api.Vertex(p);
    }
    api.End();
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

TFontManager::~TFontManager() {
  // Every holder forgets its entry before the entry goes.
  while (!FLive.empty()) Destroy(FLive.back().get());
  FIdle.clear();
  FVariants.clear();
}

void TFontManager::SetOutlineSource(TGlyphOutlineSource* source) {
  if (source == FSource) return;
  FSource = source;
  // The entries' dictionaries name lists made from the old source.
  while (!FLive.empty()) Destroy(FLive.back().get());
  FIdle.clear();
  FVariants.clear();
}

size_t TFontManager::GlyphListsHeld() const {
  size_t n = 0;
  for (const auto& [key, variant] : FVariants) n += variant.Glyphs.size();
  return n;
}

TFontManager::VariantKey TFontManager::KeyOf(const TFontEntry& entry) {
  return {entry.glyphMetricsDict.hContext(), Lower(entry.Name), entry.Styles, entry.Extrusion, entry.allowedDeviation};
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
  while (FIdle.size() > kIdleVariants) {
    // The lists go with their handles (deleted at the context's next frame).
    FVariants.erase(FIdle.begin()->second);
    FIdle.erase(FIdle.begin());
  }
}

TFontEntry* TFontManager::FindFont(const std::u16string& name, TGLTextStyles styles, float extrusion, float deviation,
                                   int32_t /*first_char*/, int32_t /*last_char*/, gl::RenderApi& context) const {
  for (TFontEntry* e : FList) {
    if (e->Styles == styles && e->Extrusion == extrusion && e->allowedDeviation == deviation &&
        e->glyphMetricsDict.hContext() == &context && e->Handle() != 0 && SameName(e->Name, name)) {
      return e;
    }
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
    FLive.push_back(std::move(made));
    FList.push_back(entry);
    EntryMade(*entry);
  }
  UpdateText(*entry, text);
  return entry;
}

const TFontManager::CachedGlyph& TFontManager::GlyphList(gl::RenderApi& context, const TFontEntry& entry,
                                                         Variant& variant, char32_t ch) {
  auto it = variant.Glyphs.find(static_cast<uint32_t>(ch));
  // A list whose context went away (and whose address was reused) is made again.
  if (it != variant.Glyphs.end() && it->second.List->Context() == &context && it->second.List->Handle() != 0) {
    return it->second;
  }
  CachedGlyph made;
  made.List = std::make_unique<gl::ListHandle>();
  const uint32_t list = made.List->AllocateHandle(context);
  if (list == 0) throw std::runtime_error("FontManager: no more display lists available");
  std::shared_ptr<const GlyphGeometry> g;
  if (FSource != nullptr) g = FSource->Outline(entry.Name, entry.Styles, entry.allowedDeviation, ch);
  if (!g) g = std::make_shared<const GlyphGeometry>();
  context.NewList(list);
  CompileGlyph(context, *g, entry.Extrusion);
  context.EndList();
  ++FListsMade;
  FCurrentBase = list;
  made.Outline = g;
  TGlyphMetricsFloat& m = made.Metrics;
  double min_x = 0, max_x = 0;
  bool any = false;
  for (const auto& c : g->Contours) {
    for (const geo::TPoint3D& p : c) {
      min_x = any ? std::min(min_x, p.x) : p.x;
      max_x = any ? std::max(max_x, p.x) : p.x;
      any = true;
    }
  }
  m.gmfBlackBoxX = static_cast<float>(max_x - min_x);
  m.gmfBlackBoxY = static_cast<float>(g->BlackBoxY);
  m.gmfptGlyphOriginX = static_cast<float>(min_x);
  m.gmfptGlyphOriginY = static_cast<float>(g->OriginY);
  m.gmfCellIncX = static_cast<float>(g->Advance);
  m.gmfCellIncY = 0;
  auto placed = variant.Glyphs.insert_or_assign(static_cast<uint32_t>(ch), std::move(made));
  return placed.first->second;
}

void TFontManager::UpdateText(TFontEntry& entry, const std::u16string& text) {
  gl::RenderApi* context = entry.glyphMetricsDict.hContext();
  if (context == nullptr || entry.Handle() == 0) return;
  Variant* variant = nullptr;
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = NextCodePoint(text, i);
    if (entry.glyphMetricsDict.count(static_cast<uint32_t>(ch)) != 0) continue;
    if (variant == nullptr) variant = &VariantOf(entry);
    const CachedGlyph& g = GlyphList(*context, entry, *variant, ch);
    entry.glyphMetricsDict.emplace(static_cast<uint32_t>(ch), TGlyphData{g.List->Handle(), g.Metrics, g.Outline});
  }
}

void TFontManager::Release(TFontEntry* entry, TFontClient* client) {
  if (entry == nullptr) return;
  auto live = std::find_if(FLive.begin(), FLive.end(), [&](const auto& e) { return e.get() == entry; });
  if (live == FLive.end()) return;  // already gone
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
  FList.erase(std::remove(FList.begin(), FList.end(), entry), FList.end());
  auto live = std::find_if(FLive.begin(), FLive.end(), [&](const auto& e) { return e.get() == entry; });
  std::unique_ptr<TFontEntry> owned = std::move(*live);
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
