// Places a rich-text document into a box of a given width: runs broken into
// lines at blanks, tabs every 12.7 mm, paragraphs aligned, raised and lowered
// runs shifted off the baseline. Positions are micrometres from the top left
// corner of the box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/format/rich_text.h"
#include "report/report_template.h"
#include "report/text_metrics.h"

namespace velta::report {

struct PlacedRun {
  int32_t x = 0, baseline = 0;
  FontKey font;
  uint32_t colour = 0xFF000000u;
  std::u16string text;
  int32_t shift = 0;  // how far the run is raised (positive) or lowered off its line's baseline
};

struct RichLayout {
  std::vector<PlacedRun> runs;
  int32_t height = 0;
};

// Size and shift of a run: \super and \sub print at two thirds of the size;
// the shift is \up or \dn (half points) when given, else a third of the size
// up for superscripts and a sixth down for subscripts.
int32_t RichRunShift(const RichStyle& style);
int32_t RichRunSize(const RichStyle& style);  // hundredths of a point

// `fallback` gives family and colour where the document names none.
RichLayout LayoutRichText(const RichDocument& doc, const Font& fallback, int32_t width, TextMetrics& metrics);

}  // namespace velta::report
