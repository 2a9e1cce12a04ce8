/*
 * Computes a fixed table of 257 indexed colours and manages a list of colour entries that are
 * shared by reference count. Each list starts with the whole table, so the first 257 indexes match
 * the table's, and further colours are appended behind them. Users take an entry with BeginUse and
 * give it back with EndUse, which removes entries marked for deletion once their count is zero. A
 * separate standard entry, kept outside the list, serves indexes that do not exist.
 */
#include "cad/core/cad_colors.h"

#include <algorithm>
#include <cmath>

namespace velta::cad {

namespace {

// Expects 0..1; in the default rounding mode halves go to the even number, so 0.5 (127.5) becomes
// 128.
uint8_t Scale255(double v) { return static_cast<uint8_t>(std::nearbyint(v * 255.0)); }

// Hue in degrees, saturation and value in 0..1.
gl::WinColor FromHsv(double hue, double s, double v) {
  // The hue circle has six sectors of 60 degrees: c is the strongest channel, x the middle one,
  // and the third stays 0. Hue 30 at full saturation and value gives c = 1, x = 0.5, which is
  // (255, 128, 0).
  const double c = v * s;
  const double h = hue / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = c, g = x;
  } else if (h < 2) {
    r = x, g = c;
  } else if (h < 3) {
    g = c, b = x;
  } else if (h < 4) {
    g = x, b = c;
  } else if (h < 5) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  // Lifts all channels equally, so that the strongest equals v; this is what makes colours of
  // lower saturation paler.
  const double m = v - c;
  return gl::MakeWinColor(Scale255(r + m), Scale255(g + m), Scale255(b + m));
}

std::array<gl::WinColor, 257> BuildTable() {
  std::array<gl::WinColor, 257> t{};
  const uint8_t first[10][3] = {{255, 255, 255}, {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
                                {0, 0, 255},     {255, 0, 255}, {0, 0, 0},     {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 10; ++i) t[static_cast<size_t>(i)] = gl::MakeWinColor(first[i][0], first[i][1], first[i][2]);
  constexpr double kValues[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  for (int i = 10; i < 250; ++i) {
    // The tens choose one of 24 hues, 15 degrees apart; the last digit chooses brightness in
    // pairs, with odd digits at half saturation. Index 31 is hue 30, saturation 0.5, value 1:
    // (255, 191, 128).
    const int h = (i - 10) / 10, s = (i - 10) % 10;
    t[static_cast<size_t>(i)] = FromHsv(h * 15.0, (s % 2 == 0) ? 1.0 : 0.5, kValues[s / 2]);
  }
  // These entries differ from the formula and must be set after the loop, which would overwrite
  // them; index 24 would come out as (128, 32, 0).
  t[24] = gl::MakeWinColor(153, 51, 0);
  t[82] = gl::MakeWinColor(30, 166, 0);
  t[94] = gl::MakeWinColor(0, 144, 0);
  t[242] = gl::MakeWinColor(159, 0, 41);
  const uint8_t greys[6] = {84, 118, 152, 187, 221, 255};
  for (int i = 0; i < 6; ++i) t[static_cast<size_t>(250 + i)] = gl::MakeWinColor(greys[i], greys[i], greys[i]);
  t[256] = gl::MakeWinColor(255, 255, 255);
  return t;
}

}  // namespace

const std::array<gl::WinColor, 257>& ACADColorTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::array<gl::WinColor, 257> table = BuildTable();
  return table;
}

// Both faces receive a pointer to this entry, so it must not move in memory; the list holds
// entries by unique_ptr for that reason.
TKRMCADColor::TKRMCADColor(TKRMCADColors* owner_list, bool ref_count_deletion)
    : FRefCountDeletion(ref_count_deletion),
      FOwnerList(owner_list),
      FFront(std::make_unique<TGLKRMFaceProperties>(this)),
      FBack(std::make_unique<TGLKRMFaceProperties>(this)) {}

TKRMCADColors::TKRMCADColors() : FStdColor(std::make_unique<TKRMCADColor>(this, false)) {
  FList.reserve(300);
  for (gl::WinColor c : ACADColorTable()) AddColor(c, false);
}

TKRMCADColors::~TKRMCADColors() {
  // Entries are destroyed while the list member still exists, since each holds a pointer to this
  // owner.
  FStdColor.reset();
  while (!FList.empty()) FList.pop_back();
}

TKRMCADColor* TKRMCADColors::Item(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FList[static_cast<size_t>(index)].get();
}

int32_t TKRMCADColors::AddColor(std::unique_ptr<TKRMCADColor> entry) {
  FList.push_back(std::move(entry));
  return Count() - 1;
}

int32_t TKRMCADColors::AddColor(gl::WinColor color, bool ref_count_deletion) {
  auto entry = std::make_unique<TKRMCADColor>(this, ref_count_deletion);
  entry->FFront->ZQSetColor(color);
  entry->FBack->ZQSetColor(color);
  return AddColor(std::move(entry));
}

int32_t TKRMCADColors::AddOrGetColor(gl::WinColor color, bool ref_count_deletion) {
  // The first match wins: with the table entries unchanged, white yields index 0, not 255 or 256.
  // On a match ref_count_deletion has no effect.
  for (int32_t i = 0; i < Count(); ++i) {
    if (FList[static_cast<size_t>(i)]->AsWinColor() == color) return i;
  }
  return AddColor(color, ref_count_deletion);
}

TKRMCADColor* TKRMCADColors::BeginUse(int32_t color_index) {
  TKRMCADColor* e = Item(color_index);
  if (e == nullptr) e = FStdColor.get();
  ++e->FRefCount;
  return e;
}

void TKRMCADColors::EndUse(TKRMCADColor* entry) {
  if (entry == nullptr) return;
  if (entry->FRefCount > 0) --entry->FRefCount;
  if (entry->FRefCount == 0 && entry->FRefCountDeletion) {
    auto it = std::find_if(FList.begin(), FList.end(), [&](const auto& p) { return p.get() == entry; });
    // Destroys the entry, so the caller's pointer is invalid afterwards, and moves later entries
    // down by one index. Table entries are added without deletion and keep their places.
    if (it != FList.end()) FList.erase(it);
  }
}

void TKRMCADColors::EndUse(int32_t color_index) {
  // BeginUse hands out the standard entry for -1, so the same index gives it back here.
  if (color_index == -1) {
    EndUse(FStdColor.get());
    return;
  }
  if (TKRMCADColor* e = Item(color_index)) EndUse(e);
}

gl::WinColor TKRMCADColors::BlendColors(gl::WinColor c1, gl::WinColor c2, uint8_t intensity) {
  auto mix = [&](uint8_t a, uint8_t b) {
    // Intensity 0 gives c1 and 255 gives c2; going from 0 to 200 at intensity 51 gives 40.
    const long double v = a + (static_cast<long double>(b) - a) * intensity / 255.0L;
    return static_cast<uint8_t>(std::nearbyint(static_cast<double>(v)));
  };
  return gl::MakeWinColor(mix(gl::RedOf(c1), gl::RedOf(c2)), mix(gl::GreenOf(c1), gl::GreenOf(c2)),
                          mix(gl::BlueOf(c1), gl::BlueOf(c2)));
}

}  // namespace velta::cad
