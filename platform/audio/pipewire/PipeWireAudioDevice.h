#pragma once
// One capture node of the PipeWire graph as an AudioDevice. Its identity follows the
// ALSA devices' conventions (a USB node's UID contains "USB", its model UID is
// "<name>:VVVV:PPPP"), so the rest of the program cannot tell the two apart. The
// object stays the same while the node comes and goes under the same node.name; its
// one capture stream runs while engines are attached and the node is present, and is
// made again when the node comes back.
//
// The nominal rate is the rate the graph runs the node at: the stream's format while
// it streams, otherwise the forced or the default clock rate. Setting it forces the
// graph's rate through the "settings" metadata (clock.force-rate).
#include "platform/audio/CaptureOnlyDevice.h"
#include "platform/audio/pipewire/PipeWireCaptureStream.h"
#include "platform/audio/pipewire/PipeWireConnection.h"
#include "platform/audio/pipewire/PipeWireNode.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::audio::pipewire {

// The graph's clock as the "settings" metadata tells it; 0 where unset.
struct ClockSettings {
    std::uint32_t forcedRate = 0;
    std::uint32_t defaultRate = 48000;
    std::uint32_t quantum = 1024;
};

class PipeWireAudioDevice final : public CaptureOnlyDevice,
                                  public std::enable_shared_from_this<PipeWireAudioDevice> {
public:
    // Asks the graph for a rate (clock.force-rate); false when there is no settings
    // metadata to ask through.
    using ForceRate = std::function<bool(std::uint32_t rate)>;
    using ReadClock = std::function<ClockSettings()>;

    static std::shared_ptr<PipeWireAudioDevice> create(ObjectId id, const PipeWireNode& node,
                                                       std::weak_ptr<PipeWireConnection> connection,
                                                       std::weak_ptr<CaptureSource> source, ForceRate forceRate,
                                                       ReadClock readClock);
    ~PipeWireAudioDevice() override;

    // "USB:<node name>:VVVV:PPPP" for USB nodes, "PipeWire:<node name>" otherwise.
    static QString uidFor(const PipeWireNode& node);
    // "<name>:VVVV:PPPP", the name with any ':' replaced so the text keeps three parts.
    static QString modelUidFor(const PipeWireNode& node);

    Status setNominalSampleRate(double rate) override;
    std::optional<std::uint32_t> bufferFrameSize(Scope scope) const override;

    // Used by the system, on the loop thread or with the loop locked.
    void nodeArrived(const PipeWireNode& node);
    void nodeRemoved();
    void clockChanged(const ClockSettings& clock);
    // The system is going: the stream ends for good.
    void markGone();

private:
    PipeWireAudioDevice(ObjectId id, const PipeWireNode& node, std::weak_ptr<PipeWireConnection> connection,
                        std::weak_ptr<CaptureSource> source, ForceRate forceRate, ReadClock readClock);
    void startCapture() override;
    void stopCapture() override;
    void startStreamLocked();
    void streamRateChanged(std::uint32_t rate);
    void reportRate(double rate);
    bool rateRequestSettled(std::uint32_t rate) const;

    std::weak_ptr<PipeWireConnection> connection_;
    const ForceRate forceRate_;
    const ReadClock readClock_;

    // Guarded by the loop's lock.
    PipeWireNode node_;
    bool wanted_ = false;  // engines are attached
    bool gone_ = false;
    double resumeSampleTime_ = 0;
    std::unique_ptr<PipeWireCaptureStream> stream_;

    std::atomic<bool> streamStarted_{false};
    std::atomic<std::uint32_t> streamRate_{0};  // the stream's format rate, 0 before one

    // A rate change in progress: the graph's answers wake the setter.
    std::mutex rateMutex_;  // one change at a time
    mutable std::mutex requestMutex_;
    std::condition_variable requestAnswered_;
    std::uint32_t requestedRate_ = 0;  // guarded by requestMutex_
};

}  // namespace platform::audio::pipewire
