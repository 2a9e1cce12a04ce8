// The one subscriber of the backend's change events: re-emits them as Qt
// signals for the main window and the views.
#pragma once

#include <QObject>

#include "design/model/backend.h"

namespace velta::app {

class TBackendBridge : public QObject {
  Q_OBJECT

 public:
  TBackendBridge(design::TFormBackendMain& backend, QObject* parent = nullptr);
  ~TBackendBridge() override;

  design::TFormBackendMain& Backend() const { return backend_; }

 signals:
  // After every recalculation, in this order.
  void ChangeBemessung();
  void NotifyChange();

 private:
  design::TFormBackendMain& backend_;
};

}  // namespace velta::app
