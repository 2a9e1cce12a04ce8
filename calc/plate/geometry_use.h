// The routines of the geometry core that the plate library uses.
#pragma once

#include "geometry/curves.h"
#include "geometry/intersections.h"
#include "geometry/utilities.h"
