#pragma once

#include <string>

namespace velta::platform {

// Twelve random lowercase hex digits (48 bits per thread's generator) that
// make a temporary's name unlike any other in its folder: ".<name>.tmp-"
// followed by this is how temporaries of a file are named.
std::string TemporarySuffix();

}  // namespace velta::platform
