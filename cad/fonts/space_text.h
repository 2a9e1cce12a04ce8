// The stand-alone 3D text object: one or more lines of outline glyphs,
// optionally extruded, aligned by an adjust record, scaled to a text height
// and sheared by an aspect ratio and an oblique angle. Its glyphs come from
// a font manager of its own, shared by every such object of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cad/core/font_manager.h"
#include "cad/core/formatted_text.h"
#include "cad/core/scene_object.h"
#include "geometry/types.h"

namespace velta::cad {

enum class TSpaceTextCharRange : uint8_t { stcrAlphaNum, stcrNumbers, stcrAll };

// The font of a space text: face name and styles.
struct TSpaceTextFont {
  std::u16string Name = u"Arial";
  TGLTextStyles Styles = 0;
  bool operator==(const TSpaceTextFont&) const = default;
};

class TGLSpaceText : public TGLKRMSceneObject, public TFontClient {
 public:
  TGLSpaceText();
  ~TGLSpaceText() override;

  // The font manager of all space texts, made on first use; its glyphs come
  // from the shared glyph cache.
  static TFontManager& SharedFontManager();

  const TSpaceTextFont& Font() const { return FFont; }
  void SetFont(const TSpaceTextFont& v);
  float Extrusion() const { return FExtrusion; }
  // Raises std::invalid_argument "Extrusion must be >=0" below 0.
  void SetExtrusion(float v);
  float AllowedDeviation() const { return FAllowedDeviation; }
  // Values of 0 or below store 0.
  void SetAllowedDeviation(float v);
  TSpaceTextCharRange CharacterRange() const { return FCharacterRange; }
  void SetCharacterRange(TSpaceTextCharRange v);
  const TGLTextAdjust& Adjust() const { return FAdjust; }
  void SetAdjust(const TGLTextAdjust& v);
  float AspectRatio() const { return FAspectRatio; }
  void SetAspectRatio(float v);
  float Oblique() const { return FOblique; }
  void SetOblique(float v);
  float TextHeight() const { return FTextHeight; }
  void SetTextHeight(float v);
  const std::vector<std::u16string>& Lines() const { return FLines; }
  void SetLines(const std::vector<std::u16string>& v);
  // The only line, or all lines joined with line breaks (CR LF); setting it
  // splits at line breaks.
  std::u16string Text() const;
  void SetText(const std::u16string& v);
  bool FontChanged() const { return FFontChanged; }
  TFontEntry* FontEntry() const { return FEntry; }
  // Placement of the object: its local-to-absolute matrix.
  geo::Matrix AbsoluteMatrix = geo::UnitMatrix;

  // Over the characters of str (the whole text when empty) that the entry
  // has: sum of advances, highest glyph top, lowest glyph bottom (0 or
  // below), in em units; all 0 without an entry.
  void TextMetrics(const std::u16string& str, double& width, double& max_height, double& max_under) const;
  double TextWidth(const std::u16string& str) const;
  double TextMaxHeight(const std::u16string& str) const;
  double TextMaxUnder(const std::u16string& str) const;
  // Adds every line's missing glyphs to the entry.
  void CheckText();
  // The centre of the text's box in absolute coordinates.
  geo::TPoint3D BarycenterAbsolutePosition() const;
  // Half the size of the box on each axis, before the object's scale.
  geo::TPoint3D AxisAlignedDimensionsUnscaled() const;

  void Assign(const TGLKRMSceneObject& source) override;
  void NotifyChange(CadObject* sender) override;
  void DestroyHandle() override;
  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void FontManagerMessage(TFontEntry* entry) override;
  const char* ClassName() const override { return "TGLSpaceText"; }

 private:
  void FontChange();
  void ReleaseEntry();

  TSpaceTextFont FFont;
  float FExtrusion = 0;
  float FAllowedDeviation = 0;
  TSpaceTextCharRange FCharacterRange = TSpaceTextCharRange::stcrAll;
  TGLTextAdjust FAdjust;
  float FAspectRatio = 0;
  float FOblique = 0;
  float FTextHeight = 0;
  std::vector<std::u16string> FLines;
  TFontEntry* FEntry = nullptr;
  bool FFontChanged = true;
};

}  // namespace velta::cad
