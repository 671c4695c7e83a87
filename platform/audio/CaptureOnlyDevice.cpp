/*
 * Implements what capture-only devices share: fixed identity, property answers, listener
 * registration and the link between fan-out and stream. An engine made here finds its capture
 * through the source, and attaching it to this device's fan-out is what leads to startCapture().
 */
#include "platform/audio/CaptureOnlyDevice.h"

namespace platform::audio {

CaptureOnlyDevice::CaptureOnlyDevice(ObjectId id, Identity identity, std::weak_ptr<CaptureSource> captureSource)
    : listeners_(this),
      id_(id),
      uid_(std::move(identity.uid)),
      modelUid_(std::move(identity.modelUid)),
      name_(std::move(identity.name)),
      isUsb_(identity.isUsb),
      serverName_(std::move(identity.serverName)),
      captureSource_(std::move(captureSource)) {}

void CaptureOnlyDevice::attachFanout(const std::shared_ptr<CaptureOnlyDevice>& device) {
    // The device owns the fan-out and the fan-out owns these hooks, so a strong pointer here would
    // form a cycle and neither would be freed. Once the device is gone, the hooks do nothing.
    std::weak_ptr<CaptureOnlyDevice> weak = device;
    device->fanout_ = std::make_shared<CaptureFanout>(
        [weak] {
            if (auto d = weak.lock()) d->startCapture();
        },
        [weak] {
            if (auto d = weak.lock()) d->stopCapture();
        });
}

std::optional<QString> CaptureOnlyDevice::modelUid() const {
    if (!isUsb_) return std::nullopt;
    return modelUid_;
}

TransportType CaptureOnlyDevice::transportType() const { return isUsb_ ? TransportType::usb : TransportType::builtIn; }

std::optional<double> CaptureOnlyDevice::nominalSampleRate() const {
    const double rate = rate_.load();
    // Turns the stored 0 into "no value", so callers don't compute with a zero rate.
    if (rate <= 0) return std::nullopt;
    return rate;
}

std::uint32_t CaptureOnlyDevice::channelCount(Scope scope) const {
    // Both global and output scope report 0 channels.
    return scope == Scope::input ? channels_.load() : 0;
}

std::optional<float> CaptureOnlyDevice::volumeScalar(Scope, std::uint32_t) const { return std::nullopt; }

Status CaptureOnlyDevice::addPropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) {
    return listeners_.add(address, proc, clientData);
}

Status CaptureOnlyDevice::removePropertyListener(const PropertyAddress& address, ListenerProc proc,
                                                 void* clientData) {
    return listeners_.remove(address, proc, clientData);
}

std::unique_ptr<InputEngine> CaptureOnlyDevice::makeInputEngine() {
    // The engine starts unbound: the caller still has to pass a device id to setCurrentDevice().
    return std::make_unique<FanoutInputEngine>(captureSource_);
}

}  // namespace platform::audio
