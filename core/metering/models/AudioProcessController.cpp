/*
 * Ends observation on request or at destruction; repeating it is harmless.
 */
#include "core/metering/models/AudioProcessController.h"

AudioProcessController::~AudioProcessController() { stopObserving(); }

void AudioProcessController::stopObserving() {
    isObserving = false;
    if (refreshTimer) {
        refreshTimer->stop();
        refreshTimer.reset();
    }
    // Drops the set's references; a cancel action runs here unless its Cancellable has another
    // owner.
    cancellables = {};
}
