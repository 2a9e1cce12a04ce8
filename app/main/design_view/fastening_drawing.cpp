/*
 * Ties a drawing to the document and backend it is given; construction alone reads and draws
 * nothing.
 */
#include "app/main/design_view/fastening_drawing.h"

#include "cad/document/cad_document.h"
#include "design/backend.h"

namespace velta::app {

FasteningDrawing::FasteningDrawing(cad::TCAD_Document& doc, design::TFormBackendMain& backend)
    : FDoc(doc), FBackend(backend) {}

FasteningDrawing::~FasteningDrawing() = default;

}  // namespace velta::app
