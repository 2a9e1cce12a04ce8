// The colour palette of a CAD document. A colour index (an entity's
// ColIndex) maps to a reference-counted palette entry that carries the
// material of the front and the back face; the entry's colour is the
// emission colour of both faces. Indices 0 .. 256 are the DXF colour index
// colours (0 ByBlock and 256 ByLayer are white, 7 is black); later entries
// are appended at run time for other colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cad/core/krm_color.h"
#include "cad/core/scene_object.h"
#include "cad/gl/colors.h"

namespace velta::cad {

class TKRMCADColors;

// The 257 standard colours, index 0 .. 256, as packed colours 0x00BBGGRR.
const std::array<gl::WinColor, 257>& ACADColorTable();

class TKRMCADColor : public TGLKRMSceneObject {
 public:
  TKRMCADColor(TKRMCADColors* owner_list, bool ref_count_deletion);

  bool RefCountDeletion() const { return FRefCountDeletion; }
  int32_t RefCount() const { return FRefCount; }
  TKRMCADColors* OwnerList() const { return FOwnerList; }
  TGLKRMFaceProperties& FrontProperties() { return *FFront; }
  TGLKRMFaceProperties& BackProperties() { return *FBack; }
  const TGLKRMFaceProperties& FrontProperties() const { return *FFront; }
  const TGLKRMFaceProperties& BackProperties() const { return *FBack; }
  // Copy the given face into the owned one.
  void SetFrontProperties(const TGLKRMFaceProperties& f) { FFront->Assign(&f); }
  void SetBackProperties(const TGLKRMFaceProperties& f) { FBack->Assign(&f); }
  // The front emission colour as a packed colour.
  gl::WinColor AsWinColor() const { return FFront->Emission().AsWinColor(); }
  const char* ClassName() const override { return "TKRMCADColor"; }

 private:
  friend class TKRMCADColors;
  bool FRefCountDeletion;
  int32_t FRefCount = 0;
  TKRMCADColors* FOwnerList;
  std::unique_ptr<TGLKRMFaceProperties> FFront, FBack;
};

class TKRMCADColors {
 public:
  TKRMCADColors();
  ~TKRMCADColors();
  TKRMCADColors(const TKRMCADColors&) = delete;
  TKRMCADColors& operator=(const TKRMCADColors&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  // The entry at an index, or null outside the list (no reference taken).
  TKRMCADColor* Item(int32_t index) const;
  TKRMCADColor& StdColor() { return *FStdColor; }

  int32_t AddColor(std::unique_ptr<TKRMCADColor> entry);
  int32_t AddColor(gl::WinColor color, bool ref_count_deletion);
  // Index of the first entry whose front emission colour is the colour, or
  // a new entry.
  int32_t AddOrGetColor(gl::WinColor color, bool ref_count_deletion);
  // Takes a reference on the entry of the index; -1 and indices outside the
  // list give the standard colour.
  TKRMCADColor* BeginUse(int32_t color_index);
  // Drops a reference; an entry made with RefCountDeletion goes away at its
  // last one (the entries behind it move down by one).
  void EndUse(TKRMCADColor* entry);
  void EndUse(int32_t color_index);

  // Channel by channel c1 + (c2 - c1) x intensity / 255, rounded half to even.
  static gl::WinColor BlendColors(gl::WinColor c1, gl::WinColor c2, uint8_t intensity);

 private:
  std::vector<std::unique_ptr<TKRMCADColor>> FList;
  std::unique_ptr<TKRMCADColor> FStdColor;
};

}  // namespace velta::cad
