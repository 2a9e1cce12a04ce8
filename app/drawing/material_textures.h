// The pictures of the design view's two textured materials, made by the
// program itself (no picture files): "Beton", a light concrete surface with
// aggregate and pores, and "Metall", rolled and brushed steel. Both repeat
// seamlessly in both directions, are the same on every run and are made
// once per program; every document and context shares them.
#pragma once

#include <memory>

#include "cad/gl/texture_image.h"

namespace velta::app {

// Millimetres of the drawing covered by one picture.
inline constexpr double kBetonKachel = 400;
inline constexpr double kMetallKachel = 160;

std::shared_ptr<const cad::gl::TextureImage> BetonTextur();
std::shared_ptr<const cad::gl::TextureImage> MetallTextur();

// Starts making both pictures on a thread of their own, so that the views
// find them made; a view that asks before they are done waits for them.
// Later calls do nothing.
void TexturenVorbereiten();

}  // namespace velta::app
