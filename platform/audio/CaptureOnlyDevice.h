#pragma once
// What the sound-server devices (PipeWire capture nodes, PulseAudio sources) have in
// common. They only capture: they play nothing, have no output channels and no volume
// the program may read. Their identity is fixed when they are made and stays while the
// server's object comes and goes under the same name. Metering goes through one fanout
// whose first attached engine starts the backend's stream and whose last one stops it.
// How the rate is set and how the stream runs stays with each backend.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/PropertyListeners.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform::audio {

class CaptureOnlyDevice : public AudioDevice {
public:
    struct Identity {
        QString uid;
        QString modelUid;  // reported for USB devices only
        QString name;
        bool isUsb = false;
        std::string serverName;  // the server's name for the object, the same across a re-plug
    };

    ObjectId id() const override { return id_; }
    QString name() const override { return name_; }
    std::optional<QString> uid() const override { return uid_; }
    std::optional<QString> modelUid() const override;
    TransportType transportType() const override;
    bool isDefaultOutputDevice() const override { return false; }

    std::optional<double> nominalSampleRate() const override;
    std::uint32_t channelCount(Scope scope) const override;
    std::optional<float> volumeScalar(Scope scope, std::uint32_t element) const override;

    Status addPropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) override;
    Status removePropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) override;
    std::unique_ptr<InputEngine> makeInputEngine() override;

    const std::string& serverName() const { return serverName_; }
    std::shared_ptr<CaptureFanout> capture() const { return fanout_; }

protected:
    CaptureOnlyDevice(ObjectId id, Identity identity, std::weak_ptr<CaptureSource> captureSource);

    // The backends' create() calls it once the device is owned by a shared_ptr. The
    // fanout's hooks hold the device weakly: engines may outlive it.
    static void attachFanout(const std::shared_ptr<CaptureOnlyDevice>& device);
    // The first engine attached / the last one detached (any thread but the loop's).
    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;

    // Backends call listeners_.stop() first in their destructor, before their stream goes.
    PropertyListeners listeners_;
    std::atomic<bool> present_{false};  // the server shows the object now
    std::atomic<std::uint32_t> channels_{0};
    std::atomic<double> rate_{0.0};  // 0: no rate known

private:
    const ObjectId id_;
    const QString uid_;
    const QString modelUid_;
    const QString name_;
    const bool isUsb_;
    const std::string serverName_;
    std::weak_ptr<CaptureSource> captureSource_;
    std::shared_ptr<CaptureFanout> fanout_;
};

}  // namespace platform::audio
