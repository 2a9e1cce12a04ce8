// Why a catalogue picture is left out of the report, in the interface
// language, naming it: a picture refused for what was left of the total
// that the report's catalogue pictures may take together names that total
// and what was left of it; any other refusal reads as the picture boxes of
// the program say it (PictureRefusal). Empty for a picture not refused.
#pragma once

#include <QString>

#include "imaging/picture_decoder.h"

namespace velta::app {

QString ReportPictureRefusal(const QString& name, const imaging::TDecodedPicture& picture);

}  // namespace velta::app
