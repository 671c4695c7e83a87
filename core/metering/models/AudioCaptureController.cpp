#include "core/metering/models/AudioCaptureController.h"

// Steps that need an identifier the controller never got are skipped.
AudioCaptureController::~AudioCaptureController() {
    if (!system_) return;
    if (deviceProcID != nullptr && aggregateDeviceID) {
        if (isRunning) system_->stopDevice(*aggregateDeviceID, deviceProcID);
        system_->destroyIOProcId(*aggregateDeviceID, deviceProcID);
    }
    if (aggregateDeviceID) system_->destroyAggregateDevice(*aggregateDeviceID);
    if (processTapID) system_->destroyProcessTap(*processTapID);
}
