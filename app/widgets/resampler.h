// The picture resampler lives with the report preparation (it needs QtGui
// only); the list and product pictures use it under these names.
#pragma once

#include "Ausdruckbibliothek/SharedUnits/resampler.h"

namespace velta::app {

using print::FitIntoBox;
using print::Resample;
using print::ResampleKernel;
using print::ResampleSupport;
using print::TResampleFilter;

}  // namespace velta::app
