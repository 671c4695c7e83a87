/*
 * Turns the plug events of a SimulatedInterface into the arrival and departure of at most one
 * audio device. start subscribes to the hardware; onPlug then removes the device at once or brings
 * it in through arrive, directly or after a delay on the main thread. mutex_ guards device_ and
 * plugGeneration_, and notifications go out after it is released, so a receiver can call devices()
 * without deadlock.
 */
#include "platform/sim/SimulatedAudioSystem.h"

#include "platform/foundation/MainQueue.h"

using namespace platform::audio;

namespace platform::sim {

// start cannot move into the constructor: it uses weak_from_this, which yields an empty pointer
// until a shared_ptr owns the object.
std::shared_ptr<SimulatedAudioSystem> SimulatedAudioSystem::create(SimulatedInterface& hardware, Pacing pacing) {
    std::shared_ptr<SimulatedAudioSystem> system(new SimulatedAudioSystem(hardware, pacing));
    system->start();
    return system;
}

SimulatedAudioSystem::SimulatedAudioSystem(SimulatedInterface& hardware, Pacing pacing)
    : hardware_(hardware), pacing_(pacing) {}

SimulatedAudioSystem::~SimulatedAudioSystem() {
    hardware_.removePlugListener(plugListener_);
    std::shared_ptr<SimulatedAudioDevice> device;
    {
        std::lock_guard lock(mutex_);
        device = std::move(device_);
    }
    if (device) device->markGone();
}

void SimulatedAudioSystem::start() {
    std::weak_ptr<SimulatedAudioSystem> weak = weak_from_this();
    // The listener holds a weak pointer. A strong one would keep the system alive through its own
    // subscription, and the destructor that unsubscribes would not run.
    plugListener_ = hardware_.addPlugListener([weak](bool plugged) {
        if (auto self = weak.lock()) self->onPlug(plugged);
    });
    // An interface plugged in before the system existed is present, not announced.
    if (hardware_.isPlugged()) {
        std::lock_guard lock(mutex_);
        device_ = SimulatedAudioDevice::create(hardware_, nextId_++, weak, pacing_);
        device_->setDefaultOutput(true);
    }
}

void SimulatedAudioSystem::onPlug(bool plugged) {
    int generation = 0;
    {
        std::lock_guard lock(mutex_);
        // A new number makes pending arrivals stale: plug (1), unplug (2), plug (3) within the
        // delay leaves arrive(1) to find 3 and return, while arrive(3) adds the device.
        generation = ++plugGeneration_;
    }
    if (!plugged) {
        depart();
    } else if (arrivalDelaySeconds_ > 0) {
        std::weak_ptr<SimulatedAudioSystem> weak = weak_from_this();
        platform::runOnMainAfter(arrivalDelaySeconds_, [weak, generation] {
            if (auto self = weak.lock()) self->arrive(generation);
        });
    } else {
        arrive(generation);
    }
}

void SimulatedAudioSystem::arrive(int plugGeneration) {
    std::shared_ptr<SimulatedAudioDevice> added;
    {
        std::lock_guard lock(mutex_);
        if (plugGeneration != plugGeneration_ || device_ || !hardware_.isPlugged()) return;
        device_ = SimulatedAudioDevice::create(hardware_, nextId_++, weak_from_this(), pacing_);
        added = device_;
    }
    added->setDefaultOutput(true);
    postDeviceListChanged({added});
    postDefaultOutputChanged();
}

void SimulatedAudioSystem::depart() {
    std::shared_ptr<SimulatedAudioDevice> removed;
    {
        std::lock_guard lock(mutex_);
        removed = std::move(device_);
    }
    if (!removed) return;
    removed->setDefaultOutput(false);
    removed->markGone();
    postDeviceListChanged({});
    postDefaultOutputChanged();
}

DeviceList SimulatedAudioSystem::devices() const {
    std::lock_guard lock(mutex_);
    if (!device_) return {};
    return {device_};
}

std::shared_ptr<SimulatedAudioDevice> SimulatedAudioSystem::device() const {
    std::lock_guard lock(mutex_);
    return device_;
}

std::shared_ptr<CaptureFanout> SimulatedAudioSystem::captureFor(ObjectId id) {
    std::lock_guard lock(mutex_);
    // An id from an earlier plug-in finds nothing, since nextId_ gives each device a new one.
    if (!device_ || device_->id() != id || device_->isGone()) return nullptr;
    return device_->capture();
}

std::optional<std::uint32_t> SimulatedAudioSystem::bufferFrameSizeOf(ObjectId id) {
    std::lock_guard lock(mutex_);
    if (!device_ || device_->id() != id) return std::nullopt;
    return device_->bufferFrameSize(Scope::input);
}

}  // namespace platform::sim
