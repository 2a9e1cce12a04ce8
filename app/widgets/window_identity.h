// Window identity: the program's own id under which the desktop groups its
// windows. The relaunch command and name have no meaning on this desktop; the
// calls are kept so that callers stay as they are, and they never fail.
#pragma once

#include <QString>

class QWidget;

namespace velta::app {

inline constexpr const char* kVeltaplanAppId = "krm.velta.anchorcalc";
inline constexpr const char* kVeltastartAppId = "krm.velta.start";

void SetAppUserModelID(const QString& id, QWidget* window);
void SetRelaunchProperties(const QString& command, const QString& displayName, QWidget* window);

}  // namespace velta::app
