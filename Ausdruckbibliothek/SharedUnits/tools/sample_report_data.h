// A report as the main program sends it for a designed sample project: the
// cover, the anchor block, input values, loads, anchor forces, verification
// tables with rich-text heads, formula sections (some kept together with
// their heading) and notes. Every value is made up; the anchor is a sample
// record. Used by the tests and the benchmark of the report library.
#pragma once

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"

namespace velta::print::sample {

// Fills the three containers of the binding; `formulas` formula sections.
void FillSampleReport(TPrintDLL& dll, int formulas = 24);

}  // namespace velta::print::sample
