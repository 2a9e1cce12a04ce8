// Formatted text as lines of uniformly formatted runs: the description of a
// run's format, runs, lines, the alignment and line-spacing records of the
// text entities, the parser of the inline format codes of multi-line text
// ("\P" paragraph, "\H2x;" height, "\Farial|b1;" font, "{...}" limited
// reach, "%%d" degree sign, ...) and the measurement of a formatted text.
//
// The drawing of runs through the shared glyph entries lives with the font
// manager; measuring goes through a glyph-metrics source so that the layout
// arithmetic does not depend on where the metrics come from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/gl/colors.h"
#include "cad/gl/render_api.h"
#include "geometry/types.h"

namespace velta::cad {

struct TFontEntry;
class TFontManager;

// A holder of a shared font entry (font_manager.h). The manager calls
// FontManagerMessage when it gives the holder's reference back or destroys
// the entry: the holder then forgets the entry.
class TFontClient {
 public:
  virtual ~TFontClient() = default;
  virtual void FontManagerMessage(TFontEntry* entry) = 0;
};

// The code point at i of a UTF-16 text (a surrogate pair read as one);
// i moves past it.
char32_t NextCodePoint(const std::u16string& text, size_t& i);

enum class TGLTextHorzAdjust : uint8_t { haLeft, haCenter, haRight, haAligned, haCentrically, haFitIn };
enum class TGLTextVertAdjust : uint8_t { vaTop, vaCenter, vaBottom, vaBaseLine };
enum class TGLTextLineSpaceStyle : uint8_t { lssOne, lssOneAndAHalf, lssTwo, lssAsDefinied };
enum class TGLTextLineSpaceType : uint8_t { lstExact, lstMinimum };

// Font flags of a run, one byte.
enum TGLTextStyle : uint8_t { tsBold = 1, tsItalic = 2, tsUnderline = 4, tsStrikeOut = 8 };
using TGLTextStyles = uint8_t;

template <typename Self>
using TextChangeEvent = std::function<void(Self* sender)>;

class TGLTextLineSpace {
 public:
  double SpaceValue() const { return FSpaceValue; }
  // 1.0, 1.5 and 2.0 select the named styles, any other value the defined one.
  void SetSpaceValue(double v);
  TGLTextLineSpaceStyle SpaceStyle() const { return FSpaceStyle; }
  // The named styles set their factor; the defined style keeps the value.
  void SetSpaceStyle(TGLTextLineSpaceStyle s);
  TGLTextLineSpaceType SpaceType() const { return FSpaceType; }
  void SetSpaceType(TGLTextLineSpaceType t);
  // Copies value and style, without notifying.
  void Assign(const TGLTextLineSpace& source);
  TextChangeEvent<TGLTextLineSpace> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  double FSpaceValue = 1.0;
  TGLTextLineSpaceStyle FSpaceStyle = TGLTextLineSpaceStyle::lssOne;
  TGLTextLineSpaceType FSpaceType = TGLTextLineSpaceType::lstExact;
};

class TGLTextAdjust {
 public:
  TGLTextHorzAdjust Horz() const { return FHorz; }
  void SetHorz(TGLTextHorzAdjust v);
  TGLTextVertAdjust Vert() const { return FVert; }
  void SetVert(TGLTextVertAdjust v);
  void Assign(const TGLTextAdjust& source);
  TextChangeEvent<TGLTextAdjust> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  TGLTextHorzAdjust FHorz = TGLTextHorzAdjust::haLeft;
  TGLTextVertAdjust FVert = TGLTextVertAdjust::vaTop;
};

// The format of one run.
class TGLTextDescription {
 public:
  const std::u16string& Fontname() const { return FFontname; }
  void SetFontname(const std::u16string& v);
  TGLTextStyles TextStyle() const { return FTextStyle; }
  void SetTextStyle(TGLTextStyles v);
  double TextHeight() const { return FTextHeight; }
  void SetTextHeight(double v);
  TGLTextVertAdjust VertAdjust() const { return FVertAdjust; }
  void SetVertAdjust(TGLTextVertAdjust v);
  gl::WinColor FontColor() const { return FFontColor; }
  void SetFontColor(gl::WinColor v);
  // Copies name, styles, height and vertical alignment (not the colour).
  void Assign(const TGLTextDescription& source);
  TextChangeEvent<TGLTextDescription> OnChanged;

 private:
  void Changed() {
    if (OnChanged) OnChanged(this);
  }
  std::u16string FFontname = u"Arial";
  TGLTextStyles FTextStyle = 0;
  double FTextHeight = 8.0;
  TGLTextVertAdjust FVertAdjust = TGLTextVertAdjust::vaBaseLine;
  gl::WinColor FFontColor = 0;
};

struct TGLTextCharRange {
  int32_t FirstChar;
  int32_t LastChar;
};

// The outline deviation (em units) for glyphs whose em is pixels_per_em
// pixels high on screen: a quarter of a pixel, as the nearest power of two
// between 1/512 em (the finest, also for 0 or an unknown size) and 1/16 em.
// Powers of two keep the glyphs of texts of about the same size shared.
double GlyphDeviationForScreen(double pixels_per_em);

// One run of uniformly formatted text. A run bound to a font manager holds
// one reference to the shared font entry of its font from Prepare on.
class TGLTextItem : public TFontClient {
 public:
  explicit TGLTextItem(TFontManager* font_manager = nullptr);
  ~TGLTextItem() override;
  TGLTextItem(const TGLTextItem&) = delete;
  TGLTextItem& operator=(const TGLTextItem&) = delete;
  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& v);
  float Extrusion() const { return FExtrusion; }
  void SetExtrusion(float v);
  const TGLTextDescription& TextDescription() const { return *FTextDescription; }
  TGLTextDescription& TextDescription() { return *FTextDescription; }
  void SetTextDescription(const TGLTextDescription& d) { FTextDescription->Assign(d); }
  // The smallest and largest character code; MaxInt and -MaxInt when empty.
  TGLTextCharRange CharRange() const;
  // Copies the description and the text (not the extrusion) and gives the
  // font entry back.
  void Assign(const TGLTextItem& source);
  TextChangeEvent<TGLTextItem> OnChange;

  TFontManager* FontManager() const { return FFontManager; }
  TFontEntry* TextFontEntry() const { return FTextFontEntry; }
  void SetTextFontEntry(TFontEntry* e) { FTextFontEntry = e; }
  // Takes the font entry in the context unless the run holds a usable one.
  // With pixels_per_unit (the size of one drawing unit on screen where the
  // text stands) the glyphs are flattened for the run's height on screen
  // (GlyphDeviationForScreen); a held entry of another deviation is given
  // back then. Without, the run keeps what it holds (or takes the finest).
  void Prepare(gl::RenderApi& context, double pixels_per_unit = 0);
  void Release();
  // Draws the glyphs at the em height 1 from the pen position, which moves
  // on by the run's width. Prepare must have run in the same context;
  // a character missing from the entry raises std::logic_error.
  void BuildList(gl::RenderApi& api) const;
  void FontManagerMessage(TFontEntry* entry) override;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  TFontManager* FFontManager = nullptr;
  TFontEntry* FTextFontEntry = nullptr;
  std::u16string FText;
  float FExtrusion = 0;
  std::unique_ptr<TGLTextDescription> FTextDescription;
};

// One line of runs.
class TGLTextItemList {
 public:
  explicit TGLTextItemList(TFontManager* font_manager = nullptr) : FFontManager(font_manager) {}
  TFontManager* Fontmanager() const { return FFontManager; }
  void PrepareAll(gl::RenderApi& context, double pixels_per_unit = 0);
  void ReleaseAll();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Null outside 0 .. Count - 1.
  TGLTextItem* GetItem(int32_t index) const;
  // -1 for null; otherwise the index of the appended run.
  int32_t Add(std::unique_ptr<TGLTextItem> item);
  TGLTextItem* AddNew();
  void Assign(const TGLTextItemList& source);
  void Clear();
  void Delete(int32_t index);
  void Delete(TGLTextItem* item);
  int32_t IndexOf(const TGLTextItem* item) const;
  TextChangeEvent<TGLTextItemList> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  void Bind(TGLTextItem& item);
  TFontManager* FFontManager;
  std::vector<std::unique_ptr<TGLTextItem>> FItems;
};

// A parsed text: its lines.
class TGLTextLines {
 public:
  explicit TGLTextLines(TFontManager* font_manager = nullptr) : FFontManager(font_manager) {}
  TFontManager* Fontmanager() const { return FFontManager; }
  void PrepareAll(gl::RenderApi& context, double pixels_per_unit = 0);
  void ReleaseAll();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TGLTextItemList* GetLine(int32_t index) const;
  int32_t Add(std::unique_ptr<TGLTextItemList> line);
  TGLTextItemList* AddNew();
  void Assign(const TGLTextLines& source);
  void Clear();
  void Delete(int32_t index);
  void Delete(TGLTextItemList* line);
  int32_t IndexOf(const TGLTextItemList* line) const;
  TextChangeEvent<TGLTextLines> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  void Bind(TGLTextItemList& line);
  TFontManager* FFontManager;
  std::vector<std::unique_ptr<TGLTextItemList>> FItems;
};

// The parser's format state: the current description and the descriptions
// saved by opening braces.
class TGLTextCurrentParseResult {
 public:
  TGLTextCurrentParseResult();
  TGLTextDescription& TextDescription() { return *FCurrent; }
  void BeginAbschnitt();
  // Nothing when no description is saved.
  void EndAbschnitt();
  void SetTextHeightAbsolute(double h) { FCurrent->SetTextHeight(h); }
  void SetTextHeightRelativ(double d) { FCurrent->SetTextHeight(FCurrent->TextHeight() + d); }
  void SetTextHeightRelativEx(double f) { FCurrent->SetTextHeight(FCurrent->TextHeight() * f); }
  void SetTextAttribsAbsolute(TGLTextStyles s) { FCurrent->SetTextStyle(s); }
  void SetTextAttribsRelativ(TGLTextStyle s, bool include);
  void SetTextDescription(const TGLTextDescription& d) { FCurrent->Assign(d); }
  size_t Depth() const { return FStack.size(); }

 private:
  std::unique_ptr<TGLTextDescription> FCurrent;
  std::vector<std::unique_ptr<TGLTextDescription>> FStack;
};

// Turns text with inline format codes into lines of runs.
class TGLTextACTextParser {
 public:
  explicit TGLTextACTextParser(TFontManager* font_manager = nullptr);
  // A start height of 0 keeps the default 8. When lines is given it
  // receives a copy of the result.
  void Parse(const std::u16string& text, double start_height, TGLTextLines* lines);
  const TGLTextLines& TextLines() const { return FTextLines; }

 private:
  void FormatCode();
  std::u16string ReadValue();
  void AddRun(const std::u16string& text);
  bool AtEnd() const { return FPos >= FText.size(); }

  std::u16string FText;
  size_t FPos = 0;
  std::unique_ptr<TGLTextCurrentParseResult> FCurrentRes;
  TGLTextLines FTextLines;
  TGLTextItemList* FTextItemList = nullptr;
};

// Reads a number of a format code: a value without a decimal separator has
// every unit that is not a digit taken as the separator, so "2.5" and "2,5"
// both give 2.5; a minus sign, no digit or a second separator make it
// unreadable (false).
bool ReadFormatNumber(const std::u16string& value, double& number);

// Glyph metrics of one character at the em height 50, y up from the
// baseline: the advance, the top of the black box and its height.
struct TGlyphMetrics {
  double CellIncX = 0;
  double OriginY = 0;
  double BlackBoxY = 0;
};

// Where measurements come from (the font manager's outlines in the system,
// a table in tests). False for a character without metrics, which then
// takes no room.
class TGlyphMetricsSource {
 public:
  virtual ~TGlyphMetricsSource() = default;
  virtual bool GlyphMetrics(const std::u16string& font_name, TGLTextStyles styles, char32_t ch, TGlyphMetrics& m) = 0;
};

// Widens max and min (kept in single precision) by the box of the formatted
// text: W the widest line, H = A + (lines - 1) * A * 5/3 - D with A the
// ascent of the first line and D the descent of the last, aligned by adjust,
// scaled by x_scale along x and turned by rotation (radians). Nothing
// without an adjust record. The line spacing does not enter.
void CalcACTextExtents(geo::TPoint3D& max, geo::TPoint3D& min, const TGLTextAdjust* adjust,
                       TGlyphMetricsSource& metrics, const std::u16string& text, double space_value,
                       TGLTextLineSpaceType space_type, TGLTextLineSpaceStyle space_style, double x_scale,
                       double rotation, double start_height);

}  // namespace velta::cad
