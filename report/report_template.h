// A report template as data: paper, margins, passes and bands, each band with
// its components. Lengths are micrometres (see units.h); a component's left
// is measured from the left edge of the report's printable area (the paper's
// left margin; inside a subreport, the subreport's left), its top from the top
// of its band.
//
// Templates are loaded from JSON (template_loader.h). A subreport component
// owns a child report; CloneComponent makes a deep copy that keeps names, user
// names, tags and hook keys and shares only the immutable pictures and the
// data pipeline. A report prints: its title band, then its detail band once per
// record of its pipeline (at least once), framed by the group headers and
// footers of its groups, then its summary band; the main report adds its page
// header and page footer to every page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/picture.h"

namespace velta::report {

class Pipeline;

// Component kinds: enumerator, name in template files.
#define VELTA_REPORT_COMPONENT_KINDS(X) \
  X(Label, "label")                     \
  X(Memo, "memo")                       \
  X(RichText, "richText")               \
  X(Image, "image")                     \
  X(DataText, "dataText")               \
  X(DataMemo, "dataMemo")               \
  X(DataRichText, "dataRichText")       \
  X(DataImage, "dataImage")             \
  X(Shape, "shape")                     \
  X(Line, "line")                       \
  X(Region, "region")                   \
  X(PageBreak, "pageBreak")             \
  X(SystemVariable, "systemVariable")   \
  X(SubReport, "subreport")

enum class ComponentKind {
#define X(e, n) e,
  VELTA_REPORT_COMPONENT_KINDS(X)
#undef X
};

// Band kinds: enumerator, name in template files.
#define VELTA_REPORT_BAND_KINDS(X) \
  X(Title, "title")                \
  X(PageHeader, "pageHeader")      \
  X(Detail, "detail")              \
  X(PageFooter, "pageFooter")      \
  X(Summary, "summary")            \
  X(GroupHeader, "groupHeader")    \
  X(GroupFooter, "groupFooter")

enum class BandKind {
#define X(e, n) e,
  VELTA_REPORT_BAND_KINDS(X)
#undef X
};

std::string_view ComponentKindName(ComponentKind kind);
std::optional<ComponentKind> ComponentKindFromName(std::string_view name);
std::string_view BandKindName(BandKind kind);
std::optional<BandKind> BandKindFromName(std::string_view name);

enum class Alignment { Left, Center, Right };
enum class SystemVariableKind { Date, PageNumber, PageCount };
enum class ShapeType { Rectangle, RoundRect, Ellipse };
enum class LinePosition { Top, Bottom, Left, Right };

// Colours are 0xAARRGGBB.
struct Font {
  // "Arial", "Times New Roman" and "Courier New" print with the metric-
  // compatible Liberation fonts.
  std::u16string name = u"Arial";
  int32_t size = 1000;  // hundredths of a point
  bool bold = false, italic = false, underline = false;
  uint32_t colour = 0xFF000000u;
  bool operator==(const Font&) const = default;
};

struct Pen {
  bool visible = true;
  int32_t width = 265;  // micrometres (0.75 pt)
  uint32_t colour = 0xFF000000u;
};

struct Brush {
  bool visible = false;
  uint32_t colour = 0xFFFFFFFFu;
};

struct Rect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

struct ReportTemplate;

struct Component {
  ComponentKind kind = ComponentKind::Label;
  std::u16string name;
  std::u16string userName;
  Rect rect;
  Font font;
  Alignment alignment = Alignment::Left;
  bool wordWrap = false;    // labels and data texts; memos and rich texts always wrap
  bool stretch = false;     // texts: grow with their text; images: scale into the rectangle
  bool keepAspect = false;  // images scaled into the rectangle keep their proportions
  bool autoSize = false;    // images: take the picture's natural size; labels: the text's width
  bool visible = true;
  bool keepTogether = false;       // subreports: moved whole to the next page when they do not fit
  bool stretchWithBand = false;    // shapes and lines: as high as their band
  std::u16string shiftRelativeTo;  // name of a component of the same band
  int32_t bottomOffset = 0;        // kept free below a grown component
  int32_t tag = 0;

  std::u16string text;       // caption, memo lines (separated by "\n") or rich text
  PicturePtr picture;        // image
  std::u16string dataField;  // data components: the pipeline's field
  SystemVariableKind variable = SystemVariableKind::Date;
  ShapeType shape = ShapeType::Rectangle;
  Pen pen;
  Brush brush;
  LinePosition linePosition = LinePosition::Top;
  std::vector<Component> children;         // region
  std::shared_ptr<ReportTemplate> report;  // subreport: its child report
};

struct Band {
  BandKind kind = BandKind::Detail;
  int32_t height = 0;
  int32_t spaceBelow = 0;  // kept free below the band (its bottom offset)
  bool growsWithContent = false;
  bool visible = true;
  bool newPage = false;          // title: alone on its page(s); other bands: start a new page
  bool printOnFirstPage = true;  // page header and footer
  bool printOnLastPage = true;
  int32_t tag = 0;
  std::u16string userName;
  std::u16string beforePrint;  // key of the hook run before each print of the band
  std::vector<Component> components;
};

struct Group {
  // The group breaks when the value of this field, or of the data field of
  // this component, changes from one record to the next.
  std::u16string breakField;
  std::u16string breakComponent;
  bool keepTogether = false;
  Band header = [] {
    Band b;
    b.kind = BandKind::GroupHeader;
    return b;
  }();
  Band footer = [] {
    Band b;
    b.kind = BandKind::GroupFooter;
    return b;
  }();
};

struct ReportTemplate {
  std::u16string name;
  int32_t paperWidth = 210000, paperHeight = 297000;
  int32_t marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
  int passes = 1;  // 2: the page count is known when the first page prints
  int32_t columnWidth = 0;
  std::optional<Band> title, pageHeader, detail, pageFooter, summary;
  std::vector<Group> groups;  // outermost first
  std::shared_ptr<const Pipeline> pipeline;

  std::optional<Band>& band(BandKind kind);
  const std::optional<Band>& band(BandKind kind) const;
};

// Deep copies: the child reports of subreports are copied too.
Component CloneComponent(const Component& c);
ReportTemplate CloneTemplate(const ReportTemplate& t);

// Calls f for every component of the report's bands (title, header, detail,
// footer, summary, then group headers and footers), regions' children after
// their region; not into subreports' child reports.
void ForEachComponent(ReportTemplate& t, const std::function<void(Component&)>& f);
void ForEachComponent(Band& b, const std::function<void(Component&)>& f);

// The first component whose name (case ignored) or user name (case kept)
// matches, searching as ForEachComponent does; nullptr when none.
Component* FindComponentByName(ReportTemplate& t, std::u16string_view name);
Component* FindComponentByUserName(ReportTemplate& t, std::u16string_view user_name);

bool IsTextKind(ComponentKind kind);
bool IsDataKind(ComponentKind kind);

}  // namespace velta::report
