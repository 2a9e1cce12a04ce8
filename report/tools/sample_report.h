// The sample report: the sample master template (cover, page header and
// footer) with sections cloned from the sample section templates, the way the
// report library fills its templates: headings, tables with data pipelines,
// formula pictures and notes, a group kept together. Used by the sample tool,
// the tests and the benchmark.
#pragma once

#include <filesystem>

#include "report/report_layout.h"
#include "report/report_template.h"

namespace velta::report::sample {

struct SampleSize {
  int tables = 12;  // tables of the verification kind
  int rowsPerTable = 28;
  int formulas = 60;  // formula pictures, all different
};

// `folder` holds sample_report.json and sample_sections.json.
ReportTemplate BuildSampleReport(const std::filesystem::path& folder, const SampleSize& size = {});

// Hooks of the sample: "heading" keeps a section heading out of the lowest
// 50 mm of the body (plus the detail band's space below and the footer), and
// "largest" sets the largest of a table line's three values bold.
LayoutOptions SampleLayoutOptions();

}  // namespace velta::report::sample
