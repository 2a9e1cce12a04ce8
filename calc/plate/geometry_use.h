// The routines of the geometry core that the plate library uses.
#pragma once

#include "geometry/utilities.h"
