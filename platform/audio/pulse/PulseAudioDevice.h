#pragma once
// One capture source of a PulseAudio server as an AudioDevice, with the ALSA devices'
// identity conventions (a USB source's UID contains "USB", its model UID is
// "<name>:VVVV:PPPP"). The object stays the same while the source comes and goes
// under the same name; its one record stream runs while engines are attached and the
// source is present, and is made again when the source comes back.
//
// The server does not let a client set its rate: the nominal rate is the rate of the
// meter's own stream (the source's rate at first), and setting it opens the stream
// again at that rate, which the server resamples to.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/PropertyListeners.h"
#include "platform/audio/pulse/PulseCaptureStream.h"
#include "platform/audio/pulse/PulseConnection.h"
#include "platform/audio/pulse/PulseSource.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::audio::pulse {

class PulseAudioDevice final : public AudioDevice, public std::enable_shared_from_this<PulseAudioDevice> {
public:
    static std::shared_ptr<PulseAudioDevice> create(ObjectId id, const PulseSource& source,
                                                    std::weak_ptr<PulseConnection> connection,
                                                    std::weak_ptr<CaptureSource> captureSource);
    ~PulseAudioDevice() override;

    // "USB:<source name>:VVVV:PPPP" for USB sources, "Pulse:<source name>" otherwise.
    static QString uidFor(const PulseSource& source);
    // "<name>:VVVV:PPPP", the name with any ':' replaced so the text keeps three parts.
    static QString modelUidFor(const PulseSource& source);

    ObjectId id() const override { return id_; }
    QString name() const override { return name_; }
    std::optional<QString> uid() const override { return uid_; }
    std::optional<QString> modelUid() const override;
    TransportType transportType() const override;
    bool isDefaultOutputDevice() const override { return false; }  // a source plays nothing

    std::optional<double> nominalSampleRate() const override;
    Status setNominalSampleRate(double rate) override;
    std::optional<std::uint32_t> bufferFrameSize(Scope scope) const override;
    std::uint32_t channelCount(Scope scope) const override;
    std::optional<float> volumeScalar(Scope scope, std::uint32_t element) const override;

    Status addPropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) override;
    Status removePropertyListener(const PropertyAddress& address, ListenerProc proc, void* clientData) override;
    std::unique_ptr<InputEngine> makeInputEngine() override;

    // Used by the system, on the loop thread or with the loop locked.
    const std::string& sourceName() const { return sourceName_; }
    std::shared_ptr<CaptureFanout> capture() const { return fanout_; }
    void sourceArrived(const PulseSource& source);
    void sourceRemoved();
    void markGone();

private:
    PulseAudioDevice(ObjectId id, const PulseSource& source, std::weak_ptr<PulseConnection> connection,
                     std::weak_ptr<CaptureSource> captureSource);
    void startCapture();
    void stopCapture();
    void startStreamLocked();

    const ObjectId id_;
    const QString uid_;
    const QString modelUid_;
    const QString name_;
    const bool isUsb_;
    const std::string sourceName_;
    std::weak_ptr<PulseConnection> connection_;
    std::weak_ptr<CaptureSource> captureSource_;
    PropertyListeners listeners_;
    std::shared_ptr<CaptureFanout> fanout_;

    // Guarded by the loop's lock.
    PulseSource source_;
    bool wanted_ = false;  // engines are attached
    bool gone_ = false;
    double resumeSampleTime_ = 0;
    std::unique_ptr<PulseCaptureStream> stream_;

    std::atomic<bool> present_{false};
    std::atomic<std::uint32_t> channels_{0};
    std::atomic<double> rate_{0.0};
    std::mutex rateMutex_;  // one rate change at a time
};

}  // namespace platform::audio::pulse
