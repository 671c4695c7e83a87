#pragma once
// One audio device as the mixer sees it. Implemented three times: for the real program
// over the PipeWire graph when a PipeWire server runs (platform/audio/pipewire) and
// over ALSA + udev when none does (platform/audio/alsa), and over the simulated
// interface for tests and the demo (platform/sim/SimulatedAudioDevice). A backend implements AudioSystem,
// AudioDevice and CaptureSource, runs one capture stream per device feeding that
// device's CaptureFanout, and hands out FanoutInputEngine from makeInputEngine();
// PropertyListeners gives it the listener bookkeeping and thread.
//
// Contract for implementations:
// - id() is unique within its AudioSystem for the life of the process and never 0.
// - uid(): a stable text for the device, the same across re-plugs and restarts (the
//   remembered sample rate is kept under it). For USB devices it contains "USB"; the
//   USB monitor announces the uid of the device whose modelUid names the interface.
// - modelUid(): "<name>:VVVV:PPPP" with the USB vendor and product id as four
//   upper-case hexadecimal digits each; absent when unknown.
// - nominalSampleRate(): absent when the device has no rate or the read fails.
//   setNominalSampleRate() reopens the device at that rate (through a sound server:
//   moves the graph to it) and then fires the nominalSampleRate listeners; a rate the
//   device refuses gives an error status and changes nothing.
// - bufferFrameSize(scope): frames per render block; absent when unknown.
// - channelCount(scope): channels of that direction (input = what can be metered).
// - volumeScalar(output, 0): main playback volume 0..1; absent when the read fails.
//   A change fires the virtualMainVolume listeners.
// - Listeners: add/remove match registrations by (address, proc, clientData) exactly,
//   like the macOS property-listener API, so removing with other client data removes
//   nothing. They are called on a listener thread of the device's own, never on the
//   main thread and never on the capture thread (PropertyListeners does this).
// - makeInputEngine(): a fresh, unbound engine; see InputEngine.h.
// All members may be called from any thread; reads never block on the capture thread.
#include "platform/audio/AudioTypes.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform::audio {

class InputEngine;

class AudioDevice {
public:
    // Called with the device whose property changed and the changed addresses.
    using ListenerProc = Status (*)(AudioDevice* object, const PropertyAddress* addresses,
                                    std::uint32_t addressCount, void* clientData);

    virtual ~AudioDevice() = default;

    virtual ObjectId id() const = 0;
    virtual QString name() const = 0;
    virtual std::optional<QString> uid() const = 0;
    virtual std::optional<QString> modelUid() const = 0;
    virtual TransportType transportType() const = 0;
    virtual bool isDefaultOutputDevice() const = 0;

    virtual std::optional<double> nominalSampleRate() const = 0;
    virtual Status setNominalSampleRate(double rate) = 0;
    virtual std::optional<std::uint32_t> bufferFrameSize(Scope scope) const = 0;
    virtual std::uint32_t channelCount(Scope scope) const = 0;

    virtual std::optional<float> volumeScalar(Scope scope, std::uint32_t element) const = 0;

    virtual Status addPropertyListener(const PropertyAddress& address, ListenerProc proc,
                                       void* clientData) = 0;
    virtual Status removePropertyListener(const PropertyAddress& address, ListenerProc proc,
                                          void* clientData) = 0;

    virtual std::unique_ptr<InputEngine> makeInputEngine() = 0;
};

}  // namespace platform::audio
