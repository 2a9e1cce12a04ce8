/*
 * Draws a lens flare as a flat picture in window pixels, added onto the scene by blending.
 * BuildList projects the position, tests whether it can be seen, moves FCurrSize towards full size
 * or zero, and then draws the enabled elements: glow, streaks, rays, ring and secondaries. Round
 * shapes read sine and cosine tables that SetResolution must have filled. Rays and secondaries
 * take their numbers from one global random sequence, restarted from FSeed for each picture, so
 * that the pattern does not flicker between frames.
 */
#include "cad/entities/lens_flare.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cad/core/document_base.h"
#include "cad/entities/entity_list.h"
#include "geometry/utilities.h"

namespace velta::cad {

uint32_t& RandSeed() {
  static uint32_t seed = 0;
  return seed;
}

// A linear congruential step that relies on unsigned wrap-around at 2^32; the result is at least 0
// and below 1. From seed 0 the first state is 1, the second 134775814, which gives about 0.0314.
double Random() {
  uint32_t& x = RandSeed();
  x = x * 134775813u + 1u;
  return x / 4294967296.0;
}

namespace {

// Puts the global sequence back as it was when the scope ends.
struct SeedScope {
  // The old seed is saved in the initializer, before the body overwrites it.
  explicit SeedScope(int32_t seed) : saved(RandSeed()) { RandSeed() = static_cast<uint32_t>(seed); }
  ~SeedScope() { RandSeed() = saved; }
  uint32_t saved;
};

geo::TPoint3D At(const geo::TPoint3D& c, double x, double y) { return {c.x + x, c.y + y, 0}; }

}  // namespace

TLensFlare_::TLensFlare_(const TEntityArgs& a, const geo::TPoint3D& position) : TPoint_(a, 0, position) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
  // Set through the setter so that the tables get built. This needs FResolution to start at
  // another value, as the setter returns early on an equal one.
  SetResolution(64);
}

void TLensFlare_::Structure() {
  StructureChanged();
  NotifyChange(this);
}

void TLensFlare_::SetGlowGradient(const TGLFlareGradient& g) {
  FGlow = g;
  Structure();
}

// These setters notify even when the value is unchanged.
#define VELTA_FLARE_SET(Name, Field, Type) \
  void TLensFlare_::Set##Name(Type v) {    \
    Field = v;                             \
    Structure();                           \
  }
VELTA_FLARE_SET(Size, FSize, int32_t)
VELTA_FLARE_SET(Seed, FSeed, int32_t)
VELTA_FLARE_SET(Squeeze, FSqueeze, float)
VELTA_FLARE_SET(NumStreaks, FNumStreaks, int32_t)
VELTA_FLARE_SET(StreakWidth, FStreakWidth, float)
VELTA_FLARE_SET(StreakAngle, FStreakAngle, float)
VELTA_FLARE_SET(NumSecs, FNumSecs, int32_t)
#undef VELTA_FLARE_SET

void TLensFlare_::SetElements(uint8_t v) {
  if (v == FElements) return;
  FElements = v;
  Structure();
}

// The last entry repeats the first direction, which closes fans and rings: 5 entries lie at 0, 90,
// 180, 270 and 360 degrees and make 4 segments. A negative n gives empty tables, and nothing round
// is drawn.
void TLensFlare_::BuildCache(int32_t n, std::vector<float>& sines, std::vector<float>& cosines) {
  const int32_t count = std::max(n, 0);
  sines.assign(static_cast<size_t>(count), 0.0f);
  cosines.assign(static_cast<size_t>(count), 1.0f);
  // Evenly from 0 to 360 degrees inclusive; one entry sits at 0.
  const double step = count > 1 ? (360.0 + 1e-5) / (count - 1) : 0.0;
  for (int32_t k = 0; k < count; ++k) {
    const double a = k * step * std::numbers::pi / 180.0;
    sines[static_cast<size_t>(k)] = static_cast<float>(std::sin(a));
    cosines[static_cast<size_t>(k)] = static_cast<float>(std::cos(a));
  }
}

void TLensFlare_::SetResolution(int32_t v) {
  if (v == FResolution) return;
  FResolution = v;
  Structure();
  // The second table holds one entry per ray, so a resolution of 64 gives 1280 rays.
  BuildCache(v, FSinRes, FCosRes);
  // 20 x Resolution, computed without overflow for any stored value.
  BuildCache(static_cast<int32_t>(std::clamp<int64_t>(int64_t{20} * std::max(v, 0), 0, 1 << 24)), FSin20Res, FCos20Res);
}

// Whether drawn geometry hides the point: one sample at the point's depth
// is counted against the depth buffer, nothing is written. A canvas that
// cannot count samples leaves the flare visible.
bool TLensFlare_::Visible(gl::RenderApi& api, const geo::TPoint3D& world) {
  api.PushAttrib(gl::kEnableBit);
  api.Enable(gl::Cap::DepthTest);
  api.ColorMask(false, false, false, false);
  api.SetDepthMask(false);
  int64_t samples = -1;
  if (api.BeginSamplesQuery()) {
    api.PointSize(1);
    api.Begin(gl::Primitive::Points);
    api.Vertex(world);
    api.End();
    samples = api.EndSamplesQuery();
  }
  // The enable group does not cover the write masks, so they are switched on again by hand.
  api.SetDepthMask(true);
  api.ColorMask(true, true, true, true);
  api.PopAttrib();
  return samples != 0;
}

void TLensFlare_::DrawRays(gl::RenderApi& api, const geo::TPoint3D& c, double size) {
  api.LineWidth(1);
  api.Begin(gl::Primitive::Lines);
  for (size_t i = 0; i < FSin20Res.size(); ++i) {
    // Each ray gets a random length below size, and every second one up to 1.5 times that.
    double length = size * Random();
    if (i % 2 == 1) length *= 1.5;
    api.Color(FRays.FromColor);
    api.Vertex(c);
    api.Color(FRays.ToColor);
    api.Vertex(At(c, length * FCos20Res[i], length * FSqueeze * FSin20Res[i]));
  }
  api.End();
}

// Two bands of quads meet at radius 0.6 s, coloured by the ring there and fading to the glow's
// outer colour on both sides. For s = 150, w is 10 and the radii are 84, 90 and 96. The first step
// starts and ends at angle 0 and so has no area.
void TLensFlare_::DrawRing(gl::RenderApi& api, const geo::TPoint3D& c) {
  const double s = FCurrSize, w = s / 15;
  double ex = 0.6, ey = 0;
  api.Begin(gl::Primitive::Quads);
  for (size_t k = 0; k < FSinRes.size(); ++k) {
    const double gx = 0.6 * FCosRes[k], gy = 0.6 * FSqueeze * FSinRes[k];
    api.Color(FGlow.ToColor);
    api.Vertex(At(c, ex * (s - w), ey * (s - w)));
    api.Color(FRing.FromColor);
    api.Vertex(At(c, ex * s, ey * s));
    api.Vertex(At(c, gx * s, gy * s));
    api.Color(FGlow.ToColor);
    api.Vertex(At(c, gx * (s - w), gy * (s - w)));
    api.Color(FRing.FromColor);
    api.Vertex(At(c, ex * s, ey * s));
    api.Vertex(At(c, gx * s, gy * s));
    api.Color(FGlow.ToColor);
    api.Vertex(At(c, gx * (s + w), gy * (s + w)));
    api.Vertex(At(c, ex * (s + w), ey * (s + w)));
    ex = gx;
    ey = gy;
  }
  api.End();
}

void TLensFlare_::BuildList(TRenderContextInfo& rci, const TParentDrawStates&) {
  TCAD_DocumentBase* doc = Document();
  CadViewPort* view = doc ? doc->CurrentView() : nullptr;
  if (view == nullptr) return;
  gl::RenderApi& api = *rci.gl;
  const int32_t width = view->ViewerWidth(), height = view->ViewerHeight();
  if (width <= 0 || height <= 0) return;
  const geo::TPoint3D world = geo::TransformPoint(geo::Origin3D, GetOCS_WCS());
  geo::TPoint3D eye, look;
  // A point behind the eye can still project into the window, so the side is checked separately.
  // Without an eye position the point counts as in front.
  const bool in_front = !view->EyePosition(eye, look) || geo::DotProduct(look, geo::VectorSubtract(world, eye)) > 0;
  const geo::ScreenPoint sp = view->CAD_to_Screen(world, nullptr);
  const bool on_screen = in_front && sp.X >= 0 && sp.X < width && sp.Y >= 0 && sp.Y < height;
  // The visibility is tested before the size is chosen, so a hidden flare
  // never shows for one frame.
  if (AutoZTest && on_screen) FlareIsNotOccluded = Visible(api, world);
  // With AutoZTest off, or while off screen, FlareIsNotOccluded keeps its last value, so its owner
  // can set it.
  const bool shown = on_screen && FlareIsNotOccluded;
  if (Dynamic) {
    // Full size takes a total DeltaTime of 0.1: with FSize 50, a DeltaTime of 0.02 adds 10 per
    // frame. A hidden flare shrinks at the same rate and is still drawn meanwhile.
    const float step = DeltaTime * 10.0f * static_cast<float>(FSize);
    FCurrSize = shown ? std::min(FCurrSize + step, static_cast<float>(FSize)) : std::max(FCurrSize - step, 0.0f);
  } else {
    FCurrSize = shown ? static_cast<float>(FSize) : 0.0f;
  }
  if (!(FCurrSize > 0)) return;

  // Pixel units about the window centre; c is the flare's pixel (the
  // centre of it), counted upwards.
  api.SetMatrixMode(gl::MatrixMode::ModelView);
  api.PushMatrix();
  api.LoadIdentity();
  api.SetMatrixMode(gl::MatrixMode::Projection);
  api.PushMatrix();
  api.LoadIdentity();
  api.Scale(2.0 / width, 2.0 / height, 1);
  api.SetMatrixMode(gl::MatrixMode::ModelView);
  // Screen rows count downwards, so y is flipped. In a window of 800 by 600, pixel (0, 0) becomes
  // (-399.5, 299.5).
  const geo::TPoint3D c{sp.X + 0.5 - width / 2.0, (height - sp.Y - 0.5) - height / 2.0, 0};
  const double s = FCurrSize;
  {
    SeedScope seed(FSeed);
    api.PushAttrib(gl::kEnableBit | gl::kLineBit);
    api.Disable(gl::Cap::Lighting);
    api.Disable(gl::Cap::DepthTest);
    api.Disable(gl::Cap::Fog);
    api.Disable(gl::Cap::ColorMaterial);
    api.Disable(gl::Cap::CullFace);
    api.Disable(gl::Cap::Texture2D);
    api.SetDepthMask(false);
    api.Enable(gl::Cap::Blend);
    // Additive blending: overlapping elements brighten each other, and a colour with alpha 0 adds
    // nothing.
    api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::One);
    if (FElements & feGlow) {
      api.Begin(gl::Primitive::TriangleFan);
      api.Color(FGlow.FromColor);
      api.Vertex(c);
      api.Color(FGlow.ToColor);
      for (size_t k = 0; k < FSinRes.size(); ++k) api.Vertex(At(c, s * FCosRes[k], s * FSqueeze * FSinRes[k]));
      api.End();
    }
    if ((FElements & feStreaks) && FNumStreaks > 0) {
      api.Enable(gl::Cap::LineSmooth);
      api.LineWidth(FStreakWidth);
      api.Begin(gl::Primitive::Lines);
      for (int32_t i = 0; i < FNumStreaks; ++i) {
        // Evenly spread from FStreakAngle: four streaks at angle 0 point to 0, 90, 180 and 270
        // degrees.
        const double a = FStreakAngle * std::numbers::pi / 180.0 + i * 2 * std::numbers::pi / FNumStreaks;
        api.Color(FStreaks.FromColor);
        api.Vertex(c);
        api.Color(FStreaks.ToColor);
        api.Vertex(At(c, 1.5 * s * std::cos(a), 1.5 * s * FSqueeze * std::sin(a)));
      }
      api.End();
      api.Disable(gl::Cap::LineSmooth);
    }
    // Rays use up random numbers before the secondaries do, so switching them off or changing the
    // resolution also rearranges the secondaries.
    if (FElements & feRays) DrawRays(api, c, s);
    if (FElements & feRing) DrawRing(api, c);
    if (FElements & feSecondaries) {
      for (int32_t i = 1; i <= FNumSecs; ++i) {
        const double r1 = 2 * Random() - 1;
        // Secondaries lie on the line through the flare and the window centre. For c = (200, 100),
        // r1 = 0.5 gives (80, 40) and r1 = -0.5 gives (-100, -50); the factor 0.8 keeps those on
        // the flare's side short of it.
        const double f = r1 >= 0 ? 0.8 * r1 : r1;
        const geo::TPoint3D v{c.x * f, c.y * f, 0};
        const TGLFlareGradient& g = i % 3 == 0 ? FGlow : FSecondaries;
        // Between 0.025 and 0.275 of the current size.
        const double radius = (Random() + 0.1) * s * 0.25;
        api.Begin(gl::Primitive::TriangleFan);
        api.Color(g.FromColor);
        api.Vertex(v);
        api.Color(g.ToColor);
        for (size_t k = 0; k < FSinRes.size(); ++k) api.Vertex(At(v, radius * FCosRes[k], radius * FSinRes[k]));
        api.End();
      }
    }
    api.SetDepthMask(true);
    api.PopAttrib();
  }
  // Both stacks are popped, ending in model view mode as the caller's matrices need.
  api.SetMatrixMode(gl::MatrixMode::Projection);
  api.PopMatrix();
  api.SetMatrixMode(gl::MatrixMode::ModelView);
  api.PopMatrix();
}

TLensFlare_* AddLensflare(TCAD_EntityList& list, const geo::TPoint3D& position) {
  const TEntityArgs a = list.CurrentArgs(1, 1.0, 0, {0, 0, 1}, 0, ekLensFlare);
  auto f = std::make_unique<TLensFlare_>(a, position);
  // Taken before the move empties f. The list owns the flare afterwards, and the pointer is
  // returned only if the list accepted it.
  TLensFlare_* p = f.get();
  if (!list.AddEntity(std::move(f))) return nullptr;
  return p;
}

}  // namespace velta::cad
