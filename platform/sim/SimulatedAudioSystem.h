#pragma once
// The audio system as the simulated interface shows it: while the interface is
// plugged in it lists one SimulatedAudioDevice, a new device object (with a new id)
// for every plug-in, as a sound system does after a re-plug. Plugging and unplugging
// post the device-list notification (and make the device the default output while it
// is present, posting that change too).
#include "platform/audio/AudioSystem.h"
#include "platform/audio/CaptureFanout.h"
#include "platform/sim/SimulatedAudioDevice.h"

#include <memory>
#include <mutex>

namespace platform::sim {

class SimulatedAudioSystem final : public platform::audio::AudioSystem,
                                   public platform::audio::CaptureSource,
                                   public std::enable_shared_from_this<SimulatedAudioSystem> {
public:
    static std::shared_ptr<SimulatedAudioSystem> create(SimulatedInterface& hardware,
                                                         Pacing pacing = Pacing::realTime);
    ~SimulatedAudioSystem() override;

    platform::audio::DeviceList devices() const override;
    std::shared_ptr<platform::audio::CaptureFanout> captureFor(platform::audio::ObjectId device) override;
    std::optional<std::uint32_t> bufferFrameSizeOf(platform::audio::ObjectId device) override;

    // The device of the current plug-in, or null while unplugged.
    std::shared_ptr<SimulatedAudioDevice> device() const;

    // How long after a plug-in the device appears and is announced, as a sound
    // server's node or a card's PCMs take a moment after the USB device (0: at once).
    // Set on the main thread; an unplug before that drops the arrival.
    void setArrivalDelay(double seconds) { arrivalDelaySeconds_ = seconds; }

private:
    SimulatedAudioSystem(SimulatedInterface& hardware, Pacing pacing);
    void start();
    void onPlug(bool plugged);
    void arrive(int plugGeneration);
    void depart();

    SimulatedInterface& hardware_;
    const Pacing pacing_;
    mutable std::mutex mutex_;
    std::shared_ptr<SimulatedAudioDevice> device_;
    platform::audio::ObjectId nextId_ = 100;
    int plugListener_ = 0;
    double arrivalDelaySeconds_ = 0;
    int plugGeneration_ = 0;  // guarded by mutex_
};

}  // namespace platform::sim
