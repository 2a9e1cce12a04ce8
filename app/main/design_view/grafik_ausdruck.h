// Pictures of the fastening for the report: the drawing rebuilt for the
// picture kind (geometry with its dimension chains, or the loads) in a
// document of its own, seen from one view direction and rendered off screen
// through the CAD library's headless context. No window is involved.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

#include "app/main/design_view/fastening_drawing.h"

namespace velta::app {

// The picture of the design of size pixels (white background); seed fixes
// the random source of the member's rough outline. std::runtime_error when
// no off-screen context can be made; std::invalid_argument for an empty size.
QImage GrafikAusdruckBild(const design::DesignSnapshot& werte, TGrafikAnsicht ansicht, TGrafikModus modus, QSize size,
                          std::optional<std::uint32_t> seed = std::nullopt);
// The same of a snapshot taken from the source (the backend) now.
QImage GrafikAusdruckBild(const design::DesignSnapshotSource& quelle, TGrafikAnsicht ansicht, TGrafikModus modus,
                          QSize size, std::optional<std::uint32_t> seed = std::nullopt);

}  // namespace velta::app
