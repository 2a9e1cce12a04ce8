// The lens flare (kind 33): a camera flare drawn in window pixels at the
// window position of its source point P1 — a glow disc, a ring, streaks,
// rays and secondary flares along the line through the window centre,
// blended additively. It shows only while P1 is on screen, in front of the
// eye and (with AutoZTest) not hidden behind drawn geometry; with Dynamic
// its size grows and shrinks by DeltaTime per frame. The rays and the
// secondaries follow a pseudo-random pattern fixed by Seed; the library's
// global random sequence is left as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "cad/entities/point.h"
#include "cad/gl/colors.h"

namespace velta::cad {

class TCAD_EntityList;

// The library's global pseudo-random sequence: x := x * 134775813 + 1
// (mod 2^32); a value is x / 2^32, in [0, 1).
uint32_t& RandSeed();
double Random();

struct TGLFlareGradient {
  gl::Color4f FromColor, ToColor;
  friend bool operator==(const TGLFlareGradient&, const TGLFlareGradient&) = default;
};

enum TFlareElement : uint8_t { feGlow = 1, feRing = 2, feStreaks = 4, feRays = 8, feSecondaries = 16 };

class TLensFlare_ : public TPoint_ {
 public:
  TLensFlare_(const TEntityArgs& a, const geo::TPoint3D& position);

  const TGLFlareGradient& GlowGradient() const { return FGlow; }
  void SetGlowGradient(const TGLFlareGradient& g);
  const TGLFlareGradient& RingGradient() const { return FRing; }
  const TGLFlareGradient& StreaksGradient() const { return FStreaks; }
  const TGLFlareGradient& RaysGradient() const { return FRays; }
  const TGLFlareGradient& SecondariesGradient() const { return FSecondaries; }

  int32_t Size() const { return FSize; }
  void SetSize(int32_t v);
  int32_t Seed() const { return FSeed; }
  void SetSeed(int32_t v);
  float Squeeze() const { return FSqueeze; }
  void SetSqueeze(float v);
  int32_t NumStreaks() const { return FNumStreaks; }
  void SetNumStreaks(int32_t v);
  float StreakWidth() const { return FStreakWidth; }
  void SetStreakWidth(float v);
  float StreakAngle() const { return FStreakAngle; }
  void SetStreakAngle(float v);
  int32_t NumSecs() const { return FNumSecs; }
  void SetNumSecs(int32_t v);
  int32_t Resolution() const { return FResolution; }
  // Rebuilds the sine and cosine caches.
  void SetResolution(int32_t v);
  bool AutoZTest = true;
  uint8_t Elements() const { return FElements; }
  void SetElements(uint8_t v);
  bool Dynamic = false;
  float DeltaTime = 0;
  bool FlareIsNotOccluded = true;
  float FlareInstantaneousSize() const { return FCurrSize; }

  const std::vector<float>& SinRes() const { return FSinRes; }
  const std::vector<float>& Sin20Res() const { return FSin20Res; }

  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  const char* ClassName() const override { return "TLensFlare_"; }

 private:
  void Structure();
  bool Visible(gl::RenderApi& api, const geo::TPoint3D& world);
  void DrawRays(gl::RenderApi& api, const geo::TPoint3D& c, double size);
  void DrawRing(gl::RenderApi& api, const geo::TPoint3D& c);
  static void BuildCache(int32_t n, std::vector<float>& sines, std::vector<float>& cosines);

  int32_t FSize = 50;
  float FCurrSize = 0;
  int32_t FSeed = 1465;
  float FSqueeze = 1;
  int32_t FNumStreaks = 4;
  float FStreakWidth = 2;
  float FStreakAngle = 0;
  int32_t FNumSecs = 8;
  int32_t FResolution = 0;
  uint8_t FElements = feGlow | feRing | feStreaks | feRays | feSecondaries;
  std::vector<float> FSin20Res, FCos20Res, FSinRes, FCosRes;
  TGLFlareGradient FGlow{{1, 1, 0.8f, 0.3f}, {1, 0.2f, 0, 0}};
  TGLFlareGradient FRing{{0.5f, 0.2f, 0, 0.1f}, {0.5f, 0.4f, 0, 0.1f}};
  TGLFlareGradient FStreaks{{1, 1, 1, 0.2f}, {0.2f, 0, 1, 0}};
  TGLFlareGradient FRays{{1, 0.8f, 0.5f, 0.05f}, {0.5f, 0.2f, 0, 0}};
  TGLFlareGradient FSecondaries{{0, 0.2f, 1, 0}, {0, 0.8f, 0.2f, 0.15f}};
};

// Adds a lens flare at the position with the list's current attributes.
TLensFlare_* AddLensflare(TCAD_EntityList& list, const geo::TPoint3D& position);

}  // namespace velta::cad
