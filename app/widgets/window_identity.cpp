/*
 * The id becomes Qt's desktop file name and so applies to the whole application.
 */
#include "app/widgets/window_identity.h"

#include <QGuiApplication>

namespace velta::app {

void SetAppUserModelID(const QString& id, QWidget*) { QGuiApplication::setDesktopFileName(id); }

void SetRelaunchProperties(const QString&, const QString&, QWidget*) {}

}  // namespace velta::app
