// The probe library's own header, beside its source.
#pragma once

namespace velta::structure_probe {

int ProbeLibrary();

}  // namespace velta::structure_probe
