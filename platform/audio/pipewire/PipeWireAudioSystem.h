#pragma once
// The audio system as the PipeWire graph shows it: every capture node is a device, the
// ones present at start in the registry's order and the others as they appear. The
// registry's node arrivals and removals post the device-list notification, as udev
// events do for the ALSA system. The device is always shared with other programs.
//
// There is no default output here: the devices are capture nodes.
#include "platform/audio/AudioSystem.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/ServerDeviceTable.h"
#include "platform/audio/pipewire/PipeWireAudioDevice.h"
#include "platform/audio/pipewire/PipeWireConnection.h"

#include <memory>
#include <mutex>

namespace platform::audio::pipewire {

class PipeWireNodeWatch;

class PipeWireAudioSystem final : public AudioSystem,
                                  public CaptureSource,
                                  public std::enable_shared_from_this<PipeWireAudioSystem> {
public:
    // Null when no PipeWire server answers. Returns once the nodes present at start
    // are known (or after a short wait for a server that does not finish answering).
    static std::shared_ptr<PipeWireAudioSystem> create();
    ~PipeWireAudioSystem() override;

    DeviceList devices() const override;
    std::shared_ptr<CaptureFanout> captureFor(ObjectId device) override;
    std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId device) override;

private:
    explicit PipeWireAudioSystem(std::shared_ptr<PipeWireConnection> connection);
    void start();
    void nodeReady(const PipeWireNode& node);
    void nodeRemoved(std::uint32_t globalId);
    void settingChanged(const std::string& key, const std::string& value);
    void serverGone();
    bool forceRate(std::uint32_t rate);
    ClockSettings clock() const;

    std::shared_ptr<PipeWireConnection> connection_;
    std::unique_ptr<PipeWireNodeWatch> watch_;  // loop-locked
    bool settled_ = false;                       // loop-locked: the start's nodes are listed
    ServerDeviceTable<PipeWireAudioDevice> devices_;  // present ones by their node's global id
    mutable std::mutex clockMutex_;
    ClockSettings clock_;
};

}  // namespace platform::audio::pipewire
