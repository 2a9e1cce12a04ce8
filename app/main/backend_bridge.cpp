/*
 * Hooks itself into the backend's two callbacks and clears them on destruction, so that the
 * backend never calls a bridge that is gone.
 */
#include "app/main/backend_bridge.h"

namespace velta::app {

TBackendBridge::TBackendBridge(design::TFormBackendMain& backend, QObject* parent)
    : QObject(parent), backend_(backend) {
  backend_.OnChangeBemessung = [this](void*) { emit ChangeBemessung(); };
  backend_.OnNotifyChange = [this](void*) { emit NotifyChange(); };
}

TBackendBridge::~TBackendBridge() {
  backend_.OnChangeBemessung = nullptr;
  backend_.OnNotifyChange = nullptr;
}

}  // namespace velta::app
