#pragma once
// The audio system as a PulseAudio server shows it: every capture source (monitors of
// sinks left out) is a device, the ones present at start in the server's order and
// the others as they appear. The server's source events post the device-list
// notification, as udev events do for the ALSA system. The device is always shared.
#include "platform/audio/AudioSystem.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/audio/ServerDeviceTable.h"
#include "platform/audio/pulse/PulseAudioDevice.h"
#include "platform/audio/pulse/PulseConnection.h"

#include <memory>

namespace platform::audio::pulse {

class PulseAudioSystem final : public AudioSystem,
                               public CaptureSource,
                               public std::enable_shared_from_this<PulseAudioSystem> {
public:
    // Null when no server answers. Returns once the sources present at start are known.
    static std::shared_ptr<PulseAudioSystem> create();
    ~PulseAudioSystem() override;

    DeviceList devices() const override;
    std::shared_ptr<CaptureFanout> captureFor(ObjectId device) override;
    std::optional<std::uint32_t> bufferFrameSizeOf(ObjectId device) override;

private:
    explicit PulseAudioSystem(std::shared_ptr<PulseConnection> connection);
    void start();
    static void onSourceListed(pa_context* context, const pa_source_info* info, int eol, void* data);
    static void onSourceAdded(pa_context* context, const pa_source_info* info, int eol, void* data);
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* data);
    void sourceArrived(const pa_source_info& info, bool announce);
    void sourceRemoved(std::uint32_t index);
    void serverGone();

    std::shared_ptr<PulseConnection> connection_;
    bool listed_ = false;  // loop-locked: the start's sources are known
    ServerDeviceTable<PulseAudioDevice> devices_;  // present ones by their source's index
};

}  // namespace platform::audio::pulse
