// Report templates from JSON files. The loader is strict: an unknown key, an
// unknown kind, a missing required field, a value of the wrong type or out of
// range, a shift reference to no component of the same band, or regions and
// subreports nested deeper than kMaxTemplateDepth refuse the whole template
// with a TemplateError that names the place, for example
//   bands[2].components[5] "Title_Logo": unknown component kind "foo".
//
// Form (lengths in millimetres, font sizes in points, colours "#RRGGBB" or
// "#AARRGGBB"):
//   { "format": "velta-report-template", "version": 1, "name": "...",
//     "paper": {"width": 210, "height": 297},
//     "margins": {"top": 0, "bottom": 0, "left": 0, "right": 0},
//     "passes": 2, "columnWidth": 168,
//     "bands": [ band... ], "groups": [ group... ] }
//   band: { "kind": "title|pageHeader|detail|pageFooter|summary", "height": 8,
//           "spaceBelow", "growsWithContent", "visible", "newPage",
//           "printOnFirstPage", "printOnLastPage", "tag", "userName",
//           "beforePrint", "components": [ component... ] }
//   group: { "breakField" or "breakComponent", "keepTogether",
//            "header": band without kind, "footer": band without kind }
//   component: { "kind", "left", "top", "width", "height" (required), "name",
//           "userName", "font": {"name", "size", "bold", "italic", "underline",
//           "colour"}, "alignment": "left|center|right", "wordWrap", "stretch",
//           "keepAspect", "autoSize", "visible", "keepTogether",
//           "stretchWithBand", "shiftRelativeTo", "bottomOffset", "tag",
//           "text", "lines": [...], "picture": "file name beside the template",
//           "dataField", "variable": "date|pageNumber|pageCount",
//           "shape": "rectangle|roundRect|ellipse", "pen": {"visible", "width",
//           "colour"}, "brush": {"colour"}, "linePosition":
//           "top|bottom|left|right", "components": [...] (region),
//           "report": {"name", "bands", "groups"} (subreport, required) }
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "report/report_template.h"

namespace velta::report {

class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Component lists nest (a band's components, a region's, a subreport's
// bands' components ...) at most this deep; a deeper template is refused.
inline constexpr int kMaxTemplateDepth = 32;

// The pictures of a template together (each file read and decoded once,
// whatever the components that name it and under whatever name: a link of
// the folder to a file and a second hard link are that file) may cost what
// one picture may: a template whose pictures would take more is refused,
// naming the picture that passed the total. A picture is decoded once, when
// the template is read: the template keeps it decoded for its pages.
inline constexpr uint64_t kTemplatePictureBytes = uint64_t{160} << 20;
inline constexpr uint64_t kTemplatePictureWork = uint64_t{2'500'000'000};
// A template's picture file is read up to this size.
inline constexpr uint64_t kTemplatePictureFileBytes = uint64_t{64} << 20;

// Pictures are read from the given folder and must be plain file names in it;
// a link among them is followed only to a file of the folder itself.
ReportTemplate LoadTemplate(std::string_view json, const std::filesystem::path& picture_folder);
ReportTemplate LoadTemplateFile(const std::filesystem::path& file);

}  // namespace velta::report
