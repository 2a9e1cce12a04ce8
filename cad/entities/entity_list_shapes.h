// The factory entries of the texts, polylines, faces, meshes and arrows,
// which the entity list registers with its own when it first makes an entity.
#pragma once

#include <cstdint>
#include <map>

#include "cad/entities/entity_list.h"

namespace velta::cad {

void RegisterTextAndSurfaceKinds(std::map<uint8_t, TCAD_EntityList::Creator>& r);

}  // namespace velta::cad
