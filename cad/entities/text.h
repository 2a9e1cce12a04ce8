// The text entities: the single-line text (kind 5), drawn with the outline
// glyphs of the document's font manager; the multi-line formatted text
// (kind 17), whose inline format codes are parsed into lines of runs, each
// drawn with its own font entry and height; the attribute of a block insert
// (kind 6) and the attribute definition of a block (kind 7).
//
// All of them are point entities: P1 is the insertion point, Angle the
// rotation in degrees. Glyph lengths are in em units, so a text height is
// the em height of the drawn glyphs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/core/font_manager.h"
#include "cad/core/formatted_text.h"
#include "cad/entities/point.h"

namespace velta::cad {

class TText_ : public TPoint_, public TFontClient {
 public:
  // An alignment point within 1e-10 of the origin becomes P1.
  TText_(const TEntityArgs& a, double angle, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
         const std::u16string& text, const std::u16string& style_name, double text_height, double x_scale,
         double oblique_angle, uint8_t flag71, uint8_t hor_align, uint8_t flag73);
  ~TText_() override;

  const std::u16string& TextStr() const { return FTextStr; }
  virtual void SetTextStr(const std::u16string& v);
  const std::u16string& TextStyleName() const { return FTextStyleName; }
  void SetTextStyleName(const std::u16string& v);
  const geo::TPoint3D& Align_pt() const { return FAlign_pt; }
  void SetAlign_pt(const geo::TPoint3D& v);
  double TextHeight() const { return FTextHeight; }
  virtual void SetTextHeight(double v);
  double XScale() const { return FXScale; }
  void SetXScale(double v);
  double ObliqueAngle() const { return FObliqueAngle; }
  void SetObliqueAngle(double v);
  uint8_t Flag71() const { return FFlag71; }
  void SetFlag71(uint8_t v);
  uint8_t Hor_Align() const { return FHor_Align; }
  void SetHor_Align(uint8_t v);
  uint8_t Flag73() const { return FFlag73; }
  void SetFlag73(uint8_t v);
  // The font handed to the font manager (face name and styles).
  const std::u16string& FontName() const { return FFontName; }
  void SetFontName(const std::u16string& v);
  TGLTextStyles FontStyles() const { return FFontStyles; }
  void SetFontStyles(TGLTextStyles v);
  double TextExtrusion() const { return FTextExtrusion; }
  void SetTextExtrusion(double v);
  TFontEntry* TextFontEntry() const { return FTextFontEntry; }
  // The four corners of the text box in world coordinates (only the
  // multi-line text fills them).
  const std::vector<geo::TPoint3D>& ExtentPoints() const { return FExtentPoints; }

  // Width (sum of advances), height (highest glyph top) and descent (lowest
  // glyph bottom, 0 or negative) in em units; all 0 without a font entry.
  void MeasureText(const std::u16string& text, double& width, double& height, double& descent) const;

  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void DestroyHandle() override;
  void FontManagerMessage(TFontEntry* entry) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  void ClosestVertex(geo::ScreenPoint p, const TFangContextInfo& fci, TFangResult& result) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  bool Is_Point_Inside_Object3D(geo::ScreenPoint p, const TFangContextInfo& fci) override;
  bool IsTouchRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TText_"; }

 protected:
  // The document's font manager, or null.
  TFontManager* FontManagerOf() const;
  // Takes the text's font entry in the context unless it holds a usable one
  // for the text's font; either way the entry then has every glyph of the
  // text.
  void AcquireFont(gl::RenderApi& context);
  void ReleaseFont();
  // The matrix of the box tests: the context's alone for the kinds whose
  // corners are world points.
  geo::Matrix BoxMatrix(const TFangContextInfo& fci);
  std::vector<geo::ScreenPoint> ProjectCorners(const TFangContextInfo& fci);

  std::u16string FTextStr;
  std::u16string FTextStyleName;
  geo::TPoint3D FAlign_pt;
  double FTextHeight;
  double FXScale;
  double FObliqueAngle;
  uint8_t FFlag71 = 0;
  uint8_t FHor_Align;
  uint8_t FFlag73 = 0;
  std::u16string FFontName = u"Arial";
  TGLTextStyles FFontStyles = 0;
  double FTextExtrusion = 0;
  TFontEntry* FTextFontEntry = nullptr;
  TFontManager* FFontEntryManager = nullptr;  // the manager that handed out the entry
  std::vector<geo::TPoint3D> FExtentPoints;
};

// The box of a multi-line text: widest line, height of all lines, largest
// run extrusion.
struct TGLTextBlackBox {
  double Width = 0;
  double Height = 0;
  double Depth = 0;
};

enum TMTextOption : uint8_t { mtoTextAttribsDirty = 1 };

class TMText_ : public TText_ {
 public:
  TMText_(const TEntityArgs& a, double angle, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
          const std::u16string& text, const std::u16string& style_name, double text_height, double x_scale,
          double flag42, double flag43, double flag44, double oblique_angle, uint8_t flag71, uint8_t hor_align,
          uint8_t flag73);
  ~TMText_() override;

  void SetTextStr(const std::u16string& v) override;
  double flag_42() const { return Fflag_42; }
  void Setflag_42(double v);
  double flag_43() const { return Fflag_43; }
  void Setflag_43(double v);
  double flag_44() const { return Fflag_44; }
  void Setflag_44(double v);
  const TGLTextLines& DecodedText() const { return *FDecodedText; }
  const TGLTextBlackBox& TextAttributes() const { return FTextAttributes; }
  const TGLTextLineSpace& LineSpace() const { return FLineSpace; }
  bool TextAttribsDirty() const { return (FOptions & mtoTextAttribsDirty) != 0; }
  // The alignment of drawing (starting from left / baseline) or of the
  // extents (starting from left / top) after the attachment point Flag71.
  TGLTextAdjust Alignment(bool for_extents) const;

  // Extents from scratch: corners reset, CalcExtents, clean.
  void ForceRebuildExtents();
  // Measures of one line in drawing units (runs prepare their fonts first).
  double LineAdvance(gl::RenderApi& context, const TGLTextItemList& line);
  double LineAscent(gl::RenderApi& context, const TGLTextItemList& line);
  double LineDescent(gl::RenderApi& context, const TGLTextItemList& line);
  double LineDepth(const TGLTextItemList& line) const;
  void CalcTextAttributes(gl::RenderApi& context);
  // Pixels on screen per drawing unit where the text stands, from the
  // context's current projection (0 when it cannot tell): the glyphs are
  // flattened only as finely as their size on screen needs.
  double ScreenPixelsPerUnit(gl::RenderApi& context);
  // The outline deviation the display list was made with (0: none yet).
  float FListDeviation = 0;

  void DoRender(TRenderContextInfo& rci, bool renderSelf, bool renderChildren, const TParentDrawStates& pds) override;
  void BuildList(TRenderContextInfo& rci, const TParentDrawStates& pds) override;
  void NotifyChange(CadObject* sender) override;
  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  bool IsInsideRect3D(const TFangContextInfo& fci, geo::ScreenPoint r1, geo::ScreenPoint r2) override;
  void Move_(const geo::TPoint3D& d) override;
  const char* ClassName() const override { return "TMText_"; }

 private:
  void TextLinesChanged();
  void ApplyLineSpace();

  double Fflag_42, Fflag_43, Fflag_44;
  std::unique_ptr<TGLTextLines> FDecodedText;
  TGLTextBlackBox FTextAttributes;
  TGLTextLineSpace FLineSpace;
  uint8_t FOptions = 0;
};

class TAttrib_ : public TText_ {
 public:
  // angle in radians (kept in degrees); flag74 is the vertical alignment.
  TAttrib_(const TEntityArgs& a, double angle_rad, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
           const std::u16string& text, const std::u16string& tag, const std::u16string& style_name, double text_height,
           double x_scale, double oblique_angle, uint8_t flag70, uint8_t flag71, uint8_t hor_align, uint8_t flag73,
           uint8_t flag74);

  const std::u16string& TagStr() const { return FTagStr; }
  void SetTagStr(const std::u16string& v);
  uint8_t AttribFlag() const { return FAttribFlag; }
  void SetAttribFlag(uint8_t v);
  uint8_t Flag74() const { return FFlag74; }
  void SetFlag74(uint8_t v);
  double InsertRotation() const { return FInsertRotation; }
  void SetInsertRotation(double v);

  void CalcExtents() override;
  void AssignEntity(const TCAD_Entity& source) override;
  const char* ClassName() const override { return "TAttrib_"; }

 private:
  std::u16string FTagStr;
  uint8_t FAttribFlag;
  uint8_t FFlag74;
  double FInsertRotation = 0;
};

class TAttdef_ : public TAttrib_ {
 public:
  TAttdef_(const TEntityArgs& a, double angle_rad, const geo::TPoint3D& p1, const geo::TPoint3D& align_pt,
           const std::u16string& text, const std::u16string& tag, const std::u16string& prompt,
           const std::u16string& style_name, double text_height, double x_scale, double oblique_angle, uint8_t flag70,
           uint8_t flag71, uint8_t hor_align, uint8_t flag73, uint8_t flag74);

  const std::u16string& Promptstr() const { return FPromptstr; }
  void SetPromptstr(const std::u16string& v);
  void AssignEntity(const TCAD_Entity& source) override;
  const char* ClassName() const override { return "TAttdef_"; }

 private:
  std::u16string FPromptstr;
};

}  // namespace velta::cad
