// The dash expansion of the line types: an entity whose line type has dash
// elements is drawn as plain solid lines and points laid along its outline
// (lines, rays, construction lines, circles, arcs, ellipses, lightweight
// and general polylines). The generated entities carry the entity's colour, layer and
// line width and the continuous line type. A complex line type's gap that
// carries a text gets that text, turned along the gap (or by its own
// absolute angle) and shifted by the element's offset.
#pragma once

namespace velta::cad {

class TCAD_Entity;
class TCAD_EntityList;
class TCAD_LType;

// Fills target (cleared first) with the dashes of the entity; nothing
// happens without a target. The document's current colour, handle, layer
// and line type are the same afterwards as before, also on an exception.
void BuildLinetypeEntities(TCAD_Entity& entity, const TCAD_LType& ltype, TCAD_EntityList* target);

// Installs BuildLinetypeEntities as the entities' line-type expander.
void InstallLinetypeExpansion();

}  // namespace velta::cad
