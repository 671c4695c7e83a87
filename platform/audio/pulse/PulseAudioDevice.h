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
#include "platform/audio/CaptureOnlyDevice.h"
#include "platform/audio/pulse/PulseCaptureStream.h"
#include "platform/audio/pulse/PulseConnection.h"
#include "platform/audio/pulse/PulseSource.h"

#include <memory>
#include <mutex>

namespace platform::audio::pulse {

class PulseAudioDevice final : public CaptureOnlyDevice, public std::enable_shared_from_this<PulseAudioDevice> {
public:
    static std::shared_ptr<PulseAudioDevice> create(ObjectId id, const PulseSource& source,
                                                    std::weak_ptr<PulseConnection> connection,
                                                    std::weak_ptr<CaptureSource> captureSource);
    ~PulseAudioDevice() override;

    // "USB:<source name>:VVVV:PPPP" for USB sources, "Pulse:<source name>" otherwise.
    static QString uidFor(const PulseSource& source);
    // "<name>:VVVV:PPPP", the name with any ':' replaced so the text keeps three parts.
    static QString modelUidFor(const PulseSource& source);

    Status setNominalSampleRate(double rate) override;
    std::optional<std::uint32_t> bufferFrameSize(Scope scope) const override;

    // Used by the system, on the loop thread or with the loop locked.
    void sourceArrived(const PulseSource& source);
    void sourceRemoved();
    void markGone();

private:
    PulseAudioDevice(ObjectId id, const PulseSource& source, std::weak_ptr<PulseConnection> connection,
                     std::weak_ptr<CaptureSource> captureSource);
    void startCapture() override;
    void stopCapture() override;
    void startStreamLocked();

    std::weak_ptr<PulseConnection> connection_;

    // Guarded by the loop's lock.
    PulseSource source_;
    bool wanted_ = false;  // engines are attached
    bool gone_ = false;
    double resumeSampleTime_ = 0;
    std::unique_ptr<PulseCaptureStream> stream_;

    std::mutex rateMutex_;  // one rate change at a time
};

}  // namespace platform::audio::pulse
